// The admin approval rule dispatch applies to write routes that name the
// permissions they are protected by (Rules::approval).
//
// When the employee at the till needs an administrator's approval for any of
// them ("approval.<key>" true in the permission map, or the key in the
// account's approval list; never an owner), the request passes only with an
// X-Verbix-Admin-Approval token issued to this session, for these permissions
// and for this very request; the token is used up in the write's transaction.
// Otherwise the answer is 403 "ADMIN_APPROVAL_REQUIRED" with `permission`,
// `permissions` and `requestHash`, which the till passes to
// POST /api/pos/admin-approval/verify before repeating the request once.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/clock.h"
#include "http/message.h"
#include "platform/api_error.h"
#include "platform/session.h"
#include "store/db.h"

namespace verbix::backend {

// Lower-case hex SHA-256 of "METHOD\nPATH\nQUERY\nBODY": the method in upper
// case, the path as sent (percent-encoded, without the query), and the query
// and the JSON body each written as compact JSON with object keys sorted ({}
// when empty). The same request repeated gives the same hash; any change of
// method, path, query or body gives another. Throws for a query that is not UTF-8.
std::string approval_request_hash(const Request& request, const json& body);

// nullopt when the request may proceed (nothing needs approval, or a valid
// token came with it and is now used); otherwise the refusal to answer with
// (400 for a query that is not UTF-8, which no hash can be made of).
Checked<> check_admin_approval(store::Db& db, const Session& session,
                               std::span<const std::string> permissions, const Request& request,
                               const json& body, TimePoint now);

}  // namespace verbix::backend
