#include "wbs/wbs_observations.h"

#include <utility>
#include <vector>

#include "shared/json_strict.h"
#include "shared/time.h"
#include "shared/uuid.h"
#include "wbs/wbs_normalize.h"
#include "wbs/wbs_types.h"

namespace vt {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_date_shape(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (!is_digit(s[i])) return false;
  }
  return true;
}

// The strict reader's value as a library value; a repeated member is
// refused before this is reached.
nlohmann::json to_library_value(const json::Value& v) {
  return std::visit(
      [](const auto& x) -> nlohmann::json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                             std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, json::Float>) {
          return x.value;
        } else if constexpr (std::is_same_v<T, json::Array>) {
          nlohmann::json out = nlohmann::json::array();
          for (auto b : x.leading) out.push_back(static_cast<std::int64_t>(b));
          for (const auto& e : x.rest) out.push_back(to_library_value(e));
          return out;
        } else {
          nlohmann::json out = nlohmann::json::object();
          for (const auto& m : x.members) out[m.key] = to_library_value(m.value);
          return out;
        }
      },
      v.v);
}

struct PostedSale {
  std::string sales_document_id;
  std::int64_t amount_cents = 0;
  static constexpr auto columns() { return sql::columns(&PostedSale::sales_document_id, &PostedSale::amount_cents); }
};

std::optional<std::int64_t> candidate_amount(const WbsPaymentStatus& status, std::int64_t a, std::int64_t b) {
  if (a < b || a <= 0 || b < 0) return std::nullopt;
  if (std::holds_alternative<WbsPaid>(status)) {
    if (a > b) return a - b;
    return std::nullopt;
  }
  const auto& partial = std::get<WbsPartiallyPaid>(status);
  if (partial.paid_cents && b < *partial.paid_cents && *partial.paid_cents <= a) return *partial.paid_cents - b;
  return std::nullopt;
}

}  // namespace

std::string wbs_current_revision_select(std::string_view columns) {
  constexpr const char* kConnected =
      "(SELECT c.wbs_company_id FROM local_wbs_connections c WHERE c.tenant_id = ?1)";
  return std::string("SELECT ") + std::string(columns) +
         " FROM (SELECT 0 AS preference, * FROM local_wbs_document_revisions WHERE tenant_id = ?1 AND "
         "wbs_company_id = " + kConnected + " AND wbs_document_id = ?2 AND is_current = 1 "
         "UNION ALL SELECT 1, * FROM local_wbs_document_revisions WHERE NOT EXISTS (SELECT 1 FROM "
         "local_wbs_document_revisions p WHERE p.tenant_id = ?1 AND p.wbs_company_id = " + kConnected +
         " AND p.wbs_document_id = ?2 AND p.is_current = 1) AND tenant_id = ?1 AND wbs_document_id = ?2 AND "
         "is_current = 1) r ORDER BY r.preference, CAST(r.imported_at AS INTEGER) DESC, r.revision_id DESC LIMIT 1";
}

std::string wbs_connected_revision_select(std::string_view columns) {
  return std::string("SELECT ") + std::string(columns) +
         " FROM local_wbs_document_revisions r WHERE r.tenant_id = ?1 AND r.wbs_company_id = (SELECT "
         "c.wbs_company_id FROM local_wbs_connections c WHERE c.tenant_id = ?1) AND r.wbs_document_id = ?2 AND "
         "r.is_current = 1";
}

std::optional<nlohmann::json> read_stored_wbs_json(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || json::first_duplicate_key(*parsed)) return std::nullopt;
  return to_library_value(*parsed);
}

WbsPaymentStatus parse_wbs_payment_status(std::string_view status, const nlohmann::json& detail) {
  std::optional<std::string> date;
  if (detail.is_object()) {
    auto it = detail.find("payment_date");
    if (it != detail.end() && it->is_string() && is_date_shape(it->get_ref<const std::string&>())) {
      date = it->get<std::string>();
    }
  }
  if (status == "PAID") return WbsPaid{std::move(date)};
  if (status == "PARTIAL_PAID") {
    std::optional<std::int64_t> paid;
    if (detail.is_object()) {
      auto it = detail.find("paid_amount");
      if (it != detail.end()) paid = parse_wbs_paid_amount(*it);
    }
    return WbsPartiallyPaid{paid, std::move(date)};
  }
  return WbsNotPaid{};
}

sql::Result<std::int64_t> sum_unreversed_wbs_payments(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view sales_document_id) {
  return sql::query_int64(db,
                          "SELECT COALESCE(SUM(amount_cents), 0) FROM local_wbs_payments WHERE tenant_id = ?1 AND "
                          "sales_document_id = ?2 AND reversal_payment_id IS NULL",
                          tenant_id, sales_document_id);
}

namespace {

// The observation's reads and writes inside the caller's transaction.
Outcome<void> observe_wbs_payment(sql::Connection& db, std::string_view tenant_id, std::string_view actor_id,
                                  std::string_view wbs_document_id) {
  const auto failed = std::unexpected(Failure::refused(kWbsObservationFailedText));
  const std::string trimmed_id(wbs_trim(wbs_document_id));
  const std::string now = unix_seconds_text();

  // The current revision by the id as the run stored it.
  // The connected company's row first: the one the sync has just stored,
  // found through the revision key; the others only without it.
  constexpr const char* kColumns = "r.content_sha256, r.wbs_status, r.sanitized_detail_json";
  auto st = db.prepare(wbs_connected_revision_select(kColumns));
  if (!st) return failed;
  st->bind(1, tenant_id).bind(2, wbs_document_id);
  auto has = st->step();
  if (!has) return failed;
  if (!*has) {
    st = db.prepare(wbs_current_revision_select(kColumns));
    if (!st) return failed;
    st->bind(1, tenant_id).bind(2, wbs_document_id);
    has = st->step();
  }
  if (!has || !*has) return failed;
  auto hash = sql::text_column(*st, 0);
  auto status_text = sql::text_column(*st, 1);
  auto detail_text = sql::text_column(*st, 2);
  if (!hash || !status_text || !detail_text) return failed;
  st = sql::Statement();
  // The whole stored text must read (strictly); only the two members the
  // payment reading looks at are taken over.
  auto parsed = json::parse(*detail_text);
  if (!parsed || json::first_duplicate_key(*parsed)) return failed;
  nlohmann::json detail = nlohmann::json::object();
  if (const auto* object = parsed->object()) {
    for (const char* name : {"payment_date", "paid_amount"}) {
      if (const auto* value = object->find(name)) detail[name] = to_library_value(*value);
    }
  } else {
    detail = nullptr;
  }

  const WbsPaymentStatus status = parse_wbs_payment_status(*status_text, detail);
  if (std::holds_alternative<WbsNotPaid>(status)) return {};
  std::optional<std::int64_t> observed_paid;
  std::optional<std::string> payment_date;
  if (const auto* paid = std::get_if<WbsPaid>(&status)) {
    payment_date = paid->payment_date;
  } else {
    const auto& partial = std::get<WbsPartiallyPaid>(status);
    observed_paid = partial.paid_cents;
    payment_date = partial.payment_date;
  }

  auto posted_st = db.prepare(
      "SELECT sales_document_id, amount_cents FROM local_wbs_sales_documents WHERE tenant_id = ?1 AND "
      "wbs_document_id = ?2 AND lifecycle_status = 'posted' ORDER BY posted_at DESC, sales_document_id");
  if (!posted_st) return failed;
  posted_st->bind(1, tenant_id).bind(2, trimmed_id);
  auto posted = sql::read_rows<PostedSale>(*posted_st);
  if (!posted) return failed;
  std::optional<std::string> sales_document_id;
  std::optional<std::int64_t> candidate;
  if (posted->size() == 1) {
    sales_document_id = (*posted)[0].sales_document_id;
    auto booked = sum_unreversed_wbs_payments(db, tenant_id, *sales_document_id);
    if (!booked) return failed;
    candidate = candidate_amount(status, (*posted)[0].amount_cents, *booked);
  }
  const std::string kind = candidate ? "candidate" : "hint";
  const std::string key = *hash + ":" + *status_text + ":" +
                          (observed_paid ? std::to_string(*observed_paid) : std::string("none")) + ":" +
                          payment_date.value_or("none") + ":" + kind;
  auto inserted = sql::execute(
      db,
      "INSERT INTO local_wbs_payment_observations (observation_id, tenant_id, wbs_document_id, sales_document_id, "
      "content_sha256, wbs_status, observed_paid_cents, candidate_amount_cents, payment_date, observation_kind, "
      "observation_key, observed_at, observed_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) "
      "ON CONFLICT (tenant_id, wbs_document_id, observation_key) DO NOTHING",
      new_uuid_v4(), tenant_id, trimmed_id, sales_document_id, *hash, *status_text, observed_paid, candidate,
      payment_date, kind, key, now, actor_id);
  if (!inserted) return failed;
  if (*inserted == 1) {
    nlohmann::ordered_json metadata = {
        {"candidate_amount_present", candidate.has_value()}, {"observation_kind", kind}, {"wbs_status", *status_text}};
    if (!insert_wbs_sales_audit_event(db, tenant_id, sales_document_id, actor_id, "wbs_payment_observation_recorded",
                                      metadata.dump(), now)) {
      return failed;
    }
  }
  return {};
}

}  // namespace

Outcome<void> record_wbs_payment_observation(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view actor_id, std::string_view wbs_document_id) {
  const auto failed = std::unexpected(Failure::refused(kWbsObservationFailedText));
  if (is_wbs_blank(tenant_id) || is_wbs_blank(actor_id) || is_wbs_blank(wbs_document_id)) return failed;
  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return failed;
  if (auto observed = observe_wbs_payment(db, tenant_id, actor_id, wbs_document_id); !observed) return observed;
  if (!tx->commit()) return failed;
  return {};
}

Outcome<void> record_wbs_payment_observation_within(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view actor_id, std::string_view wbs_document_id) {
  const auto failed = std::unexpected(Failure::refused(kWbsObservationFailedText));
  if (is_wbs_blank(tenant_id) || is_wbs_blank(actor_id) || is_wbs_blank(wbs_document_id)) return failed;
  // Cached statements: the sync opens one savepoint per document.
  if (!sql::execute(db, "SAVEPOINT wbs_payment_observation")) return failed;
  auto observed = observe_wbs_payment(db, tenant_id, actor_id, wbs_document_id);
  if (!observed) (void)sql::execute(db, "ROLLBACK TO wbs_payment_observation");
  if (!sql::execute(db, "RELEASE wbs_payment_observation")) return failed;
  return observed;
}

}  // namespace vt
