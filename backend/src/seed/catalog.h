// The demo shop's goods: a flower shop's catalog of a few hundred items with
// drawn photos, stock in every branch, a price list, loyalty rules, payment
// methods, currencies and the finance categories and cash balances.
#pragma once

#include <cstdint>
#include <string>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::seed {

// Fills the organisation's catalog; call once, inside the seeding transaction,
// after its branches exist (each branch gets a warehouse, stock and a cash balance).
void seed_catalog(store::Db& db, std::int64_t organisation_id, TimePoint now);

// What a product photo is drawn as.
enum class Picture {
  kRose,
  kTulip,
  kDaisy,
  kLily,
  kCluster,
  kCup,
  kLeaf,
  kRoll,
  kRibbon,
  kBox,
  kCard,
  kService
};

// A small SVG picture in `color` ("#c8102e") as a data URL, which the desktop's
// content policy admits where a plain-http image from a local server is blocked.
std::string picture_url(Picture picture, const std::string& color);

}  // namespace verbix::backend::seed
