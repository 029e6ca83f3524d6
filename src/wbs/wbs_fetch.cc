#include "wbs/wbs_fetch.h"

#include <utility>

namespace vt {
namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json* object_member(const nlohmann::json& object, const char* name) {
  const auto* m = member(object, name);
  return m != nullptr && m->is_object() ? m : nullptr;
}

// The container of a list page: "data", else "result", when that object
// holds "aaData"; else the reply itself.
std::pair<const nlohmann::json*, std::string_view> list_container(const nlohmann::json& reply) {
  for (const char* name : {"data", "result"}) {
    if (const auto* inner = object_member(reply, name); inner != nullptr && inner->contains("aaData")) {
      return {inner, name};
    }
  }
  return {&reply, "root"};
}

std::optional<std::uint64_t> total_of(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
    return std::nullopt;
  }
  if (!value->is_string()) return std::nullopt;
  std::string_view text = value->get_ref<const std::string&>();
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t total = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(total, 10u, &total) || __builtin_add_overflow(total, static_cast<unsigned>(c - '0'), &total)) {
      return std::nullopt;
    }
  }
  return total;
}

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string_view wbs_json_type_name(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "bool";
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array";
  return "object";
}

std::optional<std::string> extract_wbs_document_id(const nlohmann::json& row) {
  if (!row.is_object()) return std::nullopt;
  for (const char* name : {"id", "document_id", "bill_id"}) {
    const auto* m = member(row, name);
    if (m == nullptr) continue;
    if (m->is_string() && !is_wbs_blank(m->get_ref<const std::string&>())) return m->get<std::string>();
    if (m->is_number_unsigned() && m->get<std::uint64_t>() > 0) return std::to_string(m->get<std::uint64_t>());
    if (m->is_number_integer() && !m->is_number_unsigned() && m->get<std::int64_t>() > 0) {
      return std::to_string(m->get<std::int64_t>());
    }
  }
  return std::nullopt;
}

std::string summarize_wbs_list_page(const nlohmann::json& reply) {
  if (!reply.is_object()) return "root=" + std::string(wbs_json_type_name(reply));
  const auto [container, source] = list_container(reply);
  std::string out = "root=object source=" + std::string(source) + " aaData=";
  const auto* rows = member(*container, "aaData");
  out += rows == nullptr ? "missing" : std::string(wbs_json_type_name(*rows));
  if (rows != nullptr && rows->is_array() && !rows->empty()) {
    const auto& first = (*rows)[0];
    out += " rows=" + std::to_string(rows->size()) + " row0=" + std::string(wbs_json_type_name(first));
    if (first.is_object()) {
      out += std::string(" id=") + flag(first.contains("id")) + " document_id=" + flag(first.contains("document_id")) +
             " bill_id=" + flag(first.contains("bill_id"));
    }
  }
  const auto* total = member(*container, "iTotalDisplayRecords");
  out += " total=";
  out += total == nullptr ? "missing" : (total_of(total) ? "valid" : "invalid");
  return out;
}

std::string summarize_wbs_detail_reply(const nlohmann::json& reply) {
  if (!reply.is_object()) return "root=" + std::string(wbs_json_type_name(reply));
  const nlohmann::json* container = &reply;
  std::string_view source = "root";
  if (const auto* data = object_member(reply, "data")) {
    container = data;
    source = "data";
  } else if (const auto* result = object_member(reply, "result")) {
    container = result;
    source = "result";
  }
  const nlohmann::json* bill = container;
  if (const auto* own = object_member(*container, "bill")) {
    bill = own;
  } else if (const auto* data = object_member(*container, "data")) {
    if (const auto* inner = object_member(*data, "bill")) bill = inner;
  }
  std::string out = "root=object source=" + std::string(source);
  for (const char* key : {"id", "nr", "document_number", "type", "date", "due_date", "gross_amount", "total_amount",
                          "currency", "status", "client_id", "company", "customer_name"}) {
    out += ' ';
    out += key;
    out += '=';
    out += flag(bill->contains(key));
  }
  out += " positions=";
  std::string positions = "missing";
  for (const char* name : {"articles", "items", "Items"}) {
    const auto* list = member(*bill, name);
    if (list != nullptr && list->is_array()) {
      positions = std::to_string(list->size());
      break;
    }
  }
  return out + positions;
}

std::optional<WbsListPage> read_wbs_list_page(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto* container = list_container(reply).first;
  const auto* rows = member(*container, "aaData");
  if (rows == nullptr || !rows->is_array()) return std::nullopt;
  auto total = total_of(member(*container, "iTotalDisplayRecords"));
  if (!total) return std::nullopt;
  WbsListPage page;
  page.total = *total;
  page.ids.reserve(rows->size());
  for (const auto& row : *rows) {
    auto id = extract_wbs_document_id(row);
    if (!id) return std::nullopt;
    page.ids.push_back(std::move(*id));
  }
  if (page.ids.size() > page.total) return std::nullopt;
  return page;
}

nlohmann::json wbs_detail_of_reply(nlohmann::json reply) {
  auto& members = reply.get_ref<nlohmann::json::object_t&>();
  nlohmann::json bill;
  nlohmann::json result;
  if (auto it = members.find("bill"); it != members.end()) {
    bill = std::move(it->second);
    members.erase(it);
  }
  if (bill.is_object()) return bill;
  if (auto it = members.find("result"); it != members.end()) {
    result = std::move(it->second);
    members.erase(it);
  }
  if (result.is_object()) return result;
  return reply;
}

std::expected<WbsFetchResult, WbsSyncErrorCode> fetch_wbs_documents(sql::Connection& db, WbsClient& client,
                                                                    std::string_view tenant_id,
                                                                    std::string_view company_id,
                                                                    const WbsConnectionSecret& secret,
                                                                    const WbsTrace& trace) {
  const auto code = [](WbsSyncErrorCode c) { return std::string(wbs_error_code_text(c)); };
  trace("phase=credentials_unlocking");
  auto credentials = unlock_wbs_credentials(secret, tenant_id, company_id);
  if (!credentials) {
    trace("failed phase=credentials_unlocking error=credentials_unavailable");
    return std::unexpected(WbsSyncErrorCode::CredentialsUnavailable);
  }
  trace("phase=credentials_unlocked");
  auto session = authenticate_wbs_session(client, *credentials);
  *credentials = WbsCredentials{};
  if (!session) {
    trace("failed phase=authentication error=" + code(session.error()));
    return std::unexpected(session.error());
  }
  trace("phase=authentication_accepted");

  std::vector<std::string> ids;
  std::uint64_t offset = 0;
  while (true) {
    const std::string start = std::to_string(offset);
    auto reply = call_wbs_api(client, "/BillingDocs/search",
                              {{"app_token", session->app_token.view()},
                               {"token", session->token.view()},
                               {"type", "all"},
                               {"iDisplayStart", start},
                               {"iDisplayLength", "100"}});
    if (!reply) {
      trace("failed phase=document_list error=" + code(reply.error()));
      return std::unexpected(reply.error());
    }
    trace("phase=document_list_response offset=" + start + " " + summarize_wbs_list_page(*reply));
    auto page = read_wbs_list_page(*reply);
    if (!page) {
      trace("failed phase=document_list_parse error=unexpected_response");
      trace("failed phase=document_list error=unexpected_response");
      return std::unexpected(WbsSyncErrorCode::UnexpectedResponse);
    }
    const std::size_t rows = page->ids.size();
    for (auto& id : page->ids) ids.push_back(std::move(id));
    if (ids.size() == page->total) break;
    if (rows == 0 || ids.size() > page->total) {
      trace("failed phase=document_list error=unexpected_response");
      return std::unexpected(WbsSyncErrorCode::UnexpectedResponse);
    }
    offset += rows;
  }
  trace("phase=document_list_accepted count=" + std::to_string(ids.size()));

  auto hashes = load_current_wbs_revision_hashes(db, tenant_id, company_id);
  if (!hashes) {
    trace("failed phase=local_cache_read error=local_storage_failed");
    return std::unexpected(WbsSyncErrorCode::LocalStorageFailed);
  }

  WbsFetchResult result;
  result.documents.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string batch = std::to_string(i / kWbsDetailBatchSize);
    auto reply = call_wbs_api(client, "/BillingDocs/getBill",
                              {{"app_token", session->app_token.view()},
                               {"token", session->token.view()},
                               {"id", ids[i]}});
    if (!reply) {
      trace("failed phase=document_detail_fetch batch=" + batch + " error=" + code(reply.error()));
      return std::unexpected(reply.error());
    }
    trace("phase=document_detail_response " + summarize_wbs_detail_reply(*reply));
    if (!reply->is_object()) {
      trace("failed phase=document_detail_fetch batch=" + batch + " error=unexpected_response");
      return std::unexpected(WbsSyncErrorCode::UnexpectedResponse);
    }
    auto normalized = normalize_wbs_document(wbs_detail_of_reply(std::move(*reply)), ids[i], *hashes);
    if (!normalized) {
      trace("failed phase=document_detail_normalize batch=" + batch + " error=unexpected_response");
      return std::unexpected(WbsSyncErrorCode::UnexpectedResponse);
    }
    switch (normalized->kind) {
      case WbsRevisionClass::Imported: ++result.counts.imported; break;
      case WbsRevisionClass::Updated: ++result.counts.updated; break;
      case WbsRevisionClass::Unchanged: ++result.counts.unchanged; break;
    }
    result.documents.push_back(std::move(normalized->revision));
  }
  trace("phase=document_details_accepted count=" + std::to_string(result.documents.size()));
  trace("phase=document_types " + summarize_wbs_document_types(result.documents));
  return result;
}

}  // namespace vt
