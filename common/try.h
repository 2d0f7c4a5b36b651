// Error propagation for std::expected: write
//   VERBIX_TRY(auto x, reader.required<bool>("allowed"));
// and an error return leaves the enclosing function with that error; or
//   VERBIX_TRY_VOID(step());
// for a std::expected<void, E>.
#pragma once

#include <expected>
#include <utility>

#define VERBIX_CONCAT_INNER(a, b) a##b
#define VERBIX_CONCAT(a, b) VERBIX_CONCAT_INNER(a, b)
#define VERBIX_TRY_IMPL(tmp, decl, expr)                    \
  auto tmp = (expr);                                        \
  if (!tmp) return std::unexpected(std::move(tmp).error()); \
  decl = std::move(*tmp)
#define VERBIX_TRY(decl, expr) VERBIX_TRY_IMPL(VERBIX_CONCAT(verbix_try_, __LINE__), decl, expr)
#define VERBIX_TRY_VOID_IMPL(tmp, expr) \
  auto tmp = (expr);                    \
  if (!tmp) return std::unexpected(std::move(tmp).error())
#define VERBIX_TRY_VOID(expr) VERBIX_TRY_VOID_IMPL(VERBIX_CONCAT(verbix_try_, __LINE__), expr)
