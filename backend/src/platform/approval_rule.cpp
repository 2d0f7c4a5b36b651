/*
 * Decides whether a write may go ahead without, or with, an administrator's approval.
 * check_admin_approval works out which permissions need one, hashes the request, and compares that
 * hash, the session and the permissions with the stored token. The refusal carries the same hash,
 * which ties a later token to this request.
 */
#include "platform/approval_rule.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "platform/permissions.h"
#include "store/approval_tokens.h"
#include "store/sessions.h"

namespace verbix::backend {
namespace {

constexpr const char* kApprovalHeader = "x-verbix-admin-approval";

// nlohmann::json keeps object keys sorted, whatever order they arrived in.
std::string sorted_json(const json& value) {
  // The second parse sorts keys at every depth: {"b":1,"a":2} and {"a":2,"b":1} both come out as
  // {"a":2,"b":1}.
  return nlohmann::json::parse(value.dump()).dump();
}

// A query decoded from percent-escapes may hold any bytes; JSON, and so the
// hash, takes only UTF-8.
bool utf8_query(const json& query) {
  // dump() throws type_error on bytes that are not UTF-8; its text is not needed here.
  try {
    (void)query.dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

bool covers(const std::vector<std::string>& granted, const std::vector<std::string>& needed) {
  return std::all_of(needed.begin(), needed.end(), [&](const std::string& key) {
    return std::find(granted.begin(), granted.end(), key) != granted.end();
  });
}

// An expiry that does not parse counts as expired, and so does one equal to now.
bool still_valid(const store::ApprovalToken& token, TimePoint now) {
  auto expires = parse_iso8601(token.expires_at);
  return !token.used_at && expires && *expires > now;
}

}  // namespace

std::string approval_request_hash(const Request& request, const json& body) {
  // A query that is not an object, such as null, hashes like {}; the body is treated the same way
  // below.
  const json& query = request.query.is_object() ? request.query : json::object();
  return store::token_hash(request.method + "\n" + request.path + "\n" + sorted_json(query) + "\n" +
                           sorted_json(body.is_object() ? body : json::object()));
}

Checked<> check_admin_approval(store::Db& db, const Session& session,
                               std::span<const std::string> permissions, const Request& request,
                               const json& body, TimePoint now) {
  std::vector<std::string> needed = needing_approval(person_at_till(db, session), permissions);
  if (needed.empty()) return {};
  // Must come before the hash, which dumps the query and would throw on such bytes.
  if (!utf8_query(request.query)) {
    return std::unexpected(ApiError::bad_request(
        "Параметры в адресе запроса должны быть текстом в UTF-8", "VALIDATION_ERROR"));
  }
  std::string hash = approval_request_hash(request, body);
  // Prepared early because both refusals below use it; the later one changes just the message.
  ApiError refusal = ApiError::approval_required(needed.front(), needed, hash);

  std::string_view presented = trim(request.header(kApprovalHeader));
  if (presented.empty()) return std::unexpected(refusal);
  auto token = store::find_approval_token(db, store::token_hash(presented));
  // Spending the token stands last in the chain, so a token that fails an earlier test is not used
  // up. If spending it fails, the request is refused too.
  if (token && token->session_id == session.id && token->request_hash == hash &&
      covers(token->permissions, needed) && still_valid(*token, now) &&
      store::use_approval_token(db, token->id, now)) {
    return {};
  }
  refusal.message =
      "Подтверждение администратора недействительно или уже использовано. Подтвердите действие "
      "снова.";
  return std::unexpected(refusal);
}

}  // namespace verbix::backend
