// Case folding for catalog search. SQLite's own lower() and LIKE fold ASCII
// only, and product names are Russian and Uzbek, so the store keeps a folded
// copy of every searchable field and searches it with the folded query.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace verbix::backend::store {

// Lower-cased for Latin, Cyrillic (with the Uzbek letters) and "ё" read as "е".
// Other characters pass unchanged; invalid UTF-8 bytes are kept as they are.
std::string fold_case(std::string_view text);

// The same text without blanks, so "роза 60" also finds "роза60см".
std::string without_blanks(std::string_view text);

// What `search_text` holds for a product: each field folded, then the same
// fields without blanks, separated by line breaks so no match spans two fields.
std::string product_search_text(const std::vector<std::string_view>& fields);

}  // namespace verbix::backend::store
