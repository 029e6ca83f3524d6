#include "reporting/method_postings.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "fiscal_years/accounting_method.h"
#include "journal/journal_store.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/money.h"
#include "year_end_workpaper/closing_accounts.h"

namespace vt::reporting {
namespace {

constexpr const char* kRecordUnbalanced =
    "Ein Datensatz der Buchhaltungsart ausserhalb des Journals ist nicht ausgeglichen und kann nicht ausgewertet "
    "werden.";
constexpr const char* kRecordWithoutAccount =
    "Ein Datensatz der Buchhaltungsart ausserhalb des Journals nennt kein Konto und kann nicht ausgewertet werden.";
constexpr const char* kRecordWithoutLines =
    "Zu einer Kassenbewegung oder WBS-Zahlung fehlen die Belegzeilen; sie kann nicht ausgewertet werden.";
constexpr const char* kRecordTooLarge = "Ein Betrag der Buchhaltungsart ausserhalb des Journals ist zu gross.";
constexpr const char* kRecordNotRead = "Ein Datensatz der Einnahmen-Ausgaben-Rechnung kann nicht gelesen werden.";

// ?3 the last day counted, or NULL for every one. A reclassification
// counts only while the record it moved is live: reversing that record
// takes its reclassification with it. The last column: for a refund, the
// category its expense was reclassified to, which the refund then lowers.
constexpr const char* kIncomeExpenseRecords =
    "SELECT record_id,reference_case_id,record_kind,amount_minor,expense_effect_minor,bank_effect_minor,"
    "cash_effect_minor,administrative_open_item_effect_minor,owner_clearing_effect_minor,payment_source,"
    "occurred_on,source_record_id,payment_id,origin_record_id,category_account_id,payment_account_id,"
    "clearing_account_id,correction_reason,reversal_of_record_id,allocations_json, record.created_at, "
    "(SELECT document.invoice_number FROM local_creditor_documents document WHERE document.tenant_id = "
    "record.tenant_id AND document.document_id = record.source_record_id), "
    "(SELECT reclass.category_account_id FROM local_income_expense_method_records reclass WHERE "
    "record.reference_case_id = 'IE-06' AND reclass.tenant_id = record.tenant_id AND reclass.reference_case_id = "
    "'IE-09' AND reclass.origin_record_id = record.origin_record_id AND reclass.reversal_of_record_id IS NULL AND "
    "NOT EXISTS (SELECT 1 FROM local_income_expense_method_records undone WHERE undone.tenant_id = "
    "reclass.tenant_id AND undone.reversal_of_record_id = reclass.record_id) "
    "ORDER BY reclass.created_at DESC, reclass.record_id DESC LIMIT 1) "
    "FROM local_income_expense_method_records record WHERE record.tenant_id = ?1 AND record.fiscal_year_id = ?2 "
    "AND record.reversal_of_record_id IS NULL AND NOT EXISTS (SELECT 1 FROM local_income_expense_method_records "
    "reversal WHERE reversal.tenant_id = record.tenant_id AND reversal.reversal_of_record_id = record.record_id) "
    "AND NOT (record.reference_case_id = 'IE-09' AND EXISTS (SELECT 1 FROM local_income_expense_method_records "
    "undone WHERE undone.tenant_id = record.tenant_id AND undone.reversal_of_record_id = record.origin_record_id)) "
    "AND (?3 IS NULL OR record.occurred_on <= ?3)";

constexpr const char* kWbsRevenueRecords =
    "SELECT record.record_id, record.sales_document_id, record.amount_cents, record.payment_account_id, "
    "record.occurred_on, record.created_at, sales.document_number "
    "FROM local_wbs_income_expense_revenue_records record "
    "JOIN local_wbs_payments payment ON payment.tenant_id = record.tenant_id AND payment.payment_id = record.payment_id "
    "LEFT JOIN local_wbs_sales_documents sales ON sales.tenant_id = record.tenant_id "
    "AND sales.sales_document_id = record.sales_document_id "
    "WHERE record.tenant_id = ?1 AND record.fiscal_year_id = ?2 AND payment.reversal_payment_id IS NULL "
    "AND (?3 IS NULL OR record.occurred_on <= ?3)";

constexpr const char* kCashMovements =
    "SELECT movement.movement_id, movement.reference_case_id, movement.cash_account_id, movement.direction, "
    "movement.amount_minor, movement.occurred_on, movement.source_record_id, movement.receipt_reference, "
    "movement.created_at FROM local_cash_book_method_records movement "
    "WHERE movement.tenant_id = ?1 AND movement.fiscal_year_id = ?2 AND movement.reversal_of_movement_id IS NULL "
    "AND movement.reference_case_id <> 'CB-09' AND NOT EXISTS (SELECT 1 FROM local_cash_book_method_records "
    "reversal WHERE reversal.tenant_id = movement.tenant_id AND reversal.reversal_of_movement_id = "
    "movement.movement_id) AND (?3 IS NULL OR movement.occurred_on <= ?3)";

// The opening balances the journal's own opening entry does not carry yet.
constexpr const char* kCashOpenings =
    "SELECT opening.cash_account_id, opening.opening_balance_minor, opening.created_at "
    "FROM local_cash_book_opening_balances opening WHERE opening.tenant_id = ?1 AND opening.fiscal_year_id = ?2 "
    "AND opening.opening_balance_minor > 0 AND NOT EXISTS (SELECT 1 FROM local_accounting_journal_entries entry "
    "JOIN local_accounting_journal_lines line ON line.entry_id = entry.id WHERE entry.tenant_id = ?1 "
    "AND entry.fiscal_year_id = ?2 AND entry.status = 'posted' AND entry.reference LIKE 'ERÖFFNUNG-%' "
    "AND line.account_id = opening.cash_account_id) "
    "ORDER BY opening.cash_account_id";

constexpr const char* kDocumentLines =
    "SELECT account_id, amount_minor FROM local_creditor_document_lines WHERE tenant_id = ?1 AND document_id = ?2 "
    "ORDER BY line_index, creditor_document_line_id";
constexpr const char* kRevenueLines =
    "SELECT line.account_id, line.amount_cents FROM local_wbs_revenue_draft_lines line "
    "JOIN local_wbs_revenue_drafts draft ON draft.tenant_id = line.tenant_id "
    "AND draft.revenue_draft_id = line.revenue_draft_id WHERE line.tenant_id = ?1 AND draft.sales_document_id = ?2 "
    "AND draft.draft_status = 'posted' ORDER BY line.line_index";
constexpr const char* kAccount = "SELECT number, name, kind FROM local_accounting_accounts WHERE tenant_id = ?1 AND id = ?2";

struct WeightedLine {
  std::string account_id;
  std::int64_t amount_minor = 0;
  static constexpr auto columns() { return sql::columns(&WeightedLine::account_id, &WeightedLine::amount_minor); }
};

// One record on its way to an entry: signed amounts per account, debit
// positive, in the order the accounts first appear.
struct Draft {
  std::string id, booked_on, created_at, description;
  std::optional<std::string> reference;
  const char* note = kCashBookPostingNote;
  std::vector<std::pair<std::string, std::int64_t>> amounts;

  bool add(const std::string& account_id, std::int64_t amount) {
    for (auto& [account, sum] : amounts) {
      if (account != account_id) continue;
      auto next = checked_add(sum, amount);
      if (!next) return false;
      sum = *next;
      return true;
    }
    amounts.emplace_back(account_id, amount);
    return true;
  }
};

struct AccountFacts {
  std::string number, name, kind;
};

class Builder {
 public:
  Builder(sql::Connection& db, std::string_view tenant_id) : db_(db), tenant_id_(tenant_id) {}

  // The entry of a draft; a draft that nets to nothing gives none.
  // `balanced` false lets the opening without equity account through.
  Outcome<void> finish(Draft draft, bool balanced = true) {
    std::int64_t net = 0;
    std::vector<LocalJournalLine> lines;
    for (auto& [account, amount] : draft.amounts) {
      auto sum = checked_add(net, amount);
      if (!sum || amount == INT64_MIN) return fail(Failure(kRecordTooLarge));
      net = *sum;
      if (amount == 0) continue;
      if (account.empty()) return fail(Failure(kRecordWithoutAccount));
      auto facts = account_facts(account);
      if (!facts) return fail(std::move(facts.error()));
      lines.push_back(LocalJournalLine{account, facts->number, facts->name, amount > 0 ? amount : 0,
                                       amount < 0 ? -amount : 0});
    }
    if (balanced && net != 0) return fail(Failure(kRecordUnbalanced));
    if (lines.empty()) return {};
    LocalJournalEntry entry;
    entry.id = std::move(draft.id);
    entry.fiscal_year_id = fiscal_year_id;
    entry.booked_on = std::move(draft.booked_on);
    entry.description = std::move(draft.description);
    entry.display_reference = draft.reference;
    entry.reference_editable = false;
    entry.reference = std::move(draft.reference);
    entry.note = std::string(draft.note);
    entry.status = "posted";
    auto total = journal_entry_total_minor(lines);
    if (!total) return fail(Failure(kRecordTooLarge));
    entry.total_minor = *total;
    entry.posted_at = draft.created_at;
    entry.created_at = std::move(draft.created_at);
    entry.attachment_count = 0;
    entry.metadata_correction_allowed = false;
    entry.lines = std::move(lines);
    out.entries.push_back(std::move(entry));
    return {};
  }

  // The lines of a creditor document or of a sales document's revenue.
  Outcome<std::vector<WeightedLine>> weighted_lines(const char* sql, std::string_view document_id) {
    auto st = db_.prepare(sql);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id_, document_id);
    auto rows = sql::read_rows<WeightedLine>(*st);
    if (!rows) return fail(rows.error());
    return std::move(*rows);
  }

  // `amount` spread over the lines, each share added with `sign`.
  Outcome<void> spread(Draft& draft, const std::vector<WeightedLine>& lines, std::int64_t amount, int sign) {
    if (lines.empty()) return fail(Failure(kRecordWithoutLines));
    std::int64_t sum = 0;
    bool all_positive = true;
    std::vector<std::int64_t> weights;
    for (const auto& line : lines) {
      auto next = checked_add(sum, line.amount_minor);
      if (!next) return fail(Failure(kRecordTooLarge));
      sum = *next;
      if (line.amount_minor < 1) all_positive = false;
      weights.push_back(line.amount_minor);
    }
    std::vector<std::int64_t> shares;
    if (sum == amount) {
      shares = std::move(weights);
    } else {
      auto split = all_positive ? split_in_proportion(amount, weights) : std::nullopt;
      if (!split) return fail(Failure(kRecordWithoutLines));
      shares = std::move(*split);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (!draft.add(lines[i].account_id, sign * shares[i])) return fail(Failure(kRecordTooLarge));
    return {};
  }

  // `amount` spread over what the lines still hold after the shares that
  // earlier payments of the same document took (`taken`, one per line, kept
  // up to date): the payments of a document paid in parts add up to its
  // lines once it is paid in full. Lines that are not all positive, or an
  // amount above what they still hold, are spread over the lines themselves.
  Outcome<void> spread_over_open(Draft& draft, const std::vector<WeightedLine>& lines, std::int64_t amount, int sign,
                                 std::vector<std::int64_t>& taken) {
    if (lines.empty()) return fail(Failure(kRecordWithoutLines));
    if (taken.size() != lines.size()) taken.assign(lines.size(), 0);
    std::vector<std::int64_t> open;
    std::vector<std::size_t> holding;
    std::int64_t left = 0;
    bool usable = amount >= 0;
    for (std::size_t i = 0; usable && i < lines.size(); ++i) {
      auto rest = checked_sub(lines[i].amount_minor, taken[i]);
      auto sum = rest ? checked_add(left, *rest) : std::nullopt;
      if (lines[i].amount_minor < 1 || !rest || *rest < 0 || !sum) {
        usable = false;
        break;
      }
      left = *sum;
      if (*rest > 0) {
        open.push_back(*rest);
        holding.push_back(i);
      }
    }
    if (!usable || amount > left || (amount > 0 && open.empty())) return spread(draft, lines, amount, sign);
    std::vector<std::int64_t> shares(lines.size(), 0);
    if (amount > 0) {
      auto split = amount == left ? std::optional<std::vector<std::int64_t>>(open) : split_in_proportion(amount, open);
      if (!split) return spread(draft, lines, amount, sign);
      for (std::size_t k = 0; k < holding.size(); ++k) shares[holding[k]] = (*split)[k];
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!draft.add(lines[i].account_id, sign * shares[i])) return fail(Failure(kRecordTooLarge));
      taken[i] += shares[i];
    }
    return {};
  }

  MethodPostings out;
  std::string fiscal_year_id;

 private:
  Outcome<AccountFacts> account_facts(const std::string& account_id) {
    if (auto known = facts_.find(account_id); known != facts_.end()) return known->second;
    auto st = db_.prepare(kAccount);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id_, account_id);
    auto has = st->step();
    if (!has) return fail(has.error());
    // An account of another tenant or none at all: the line keeps its id.
    AccountFacts facts;
    if (*has) facts = AccountFacts{st->text(0), st->text(1), st->text(2)};
    out.account_kinds.emplace(account_id, facts.kind);
    facts_.emplace(account_id, facts);
    return facts;
  }

  sql::Connection& db_;
  std::string tenant_id_;
  std::unordered_map<std::string, AccountFacts> facts_;
};

std::string case_label(std::string_view case_id) {
  if (case_id == "IE-01") return "Direkt bezahlte Ausgabe";
  if (case_id == "IE-03") return "Zahlung Lieferantenrechnung";
  if (case_id == "IE-04") return "Sammelzahlung";
  if (case_id == "IE-06") return "Rückerstattung";
  if (case_id == "IE-07") return "Private Auslage";
  if (case_id == "IE-08") return "Rückzahlung private Auslage";
  if (case_id == "IE-09") return "Kategorieberichtigung";
  if (case_id == "CB-01") return "Kassenausgabe";
  if (case_id == "CB-02") return "Rückerstattung in bar";
  if (case_id == "CB-05") return "Zahlung Lieferantenrechnung in bar";
  if (case_id == "CB-07") return "Rückzahlung private Auslage in bar";
  if (case_id == "WBS-CB-01") return "WBS Barzahlung";
  return "Einnahmen-Ausgaben-Datensatz";
}

std::string with_detail(std::string label, const std::optional<std::string>& detail) {
  if (detail && !detail->empty()) label += " " + *detail;
  return label;
}

Outcome<void> add_income_expense_records(sql::Connection& db, Builder& builder, std::string_view tenant_id,
                                         std::string_view fiscal_year_id, std::optional<std::string_view> up_to) {
  auto st = db.prepare(kIncomeExpenseRecords);
  if (!st) return fail(st.error());
  st->bind_all(tenant_id, fiscal_year_id, up_to);
  for (;;) {
    auto has = st->step();
    if (!has) return fail(has.error());
    if (!*has) break;
    auto record = read_income_expense_record_row(*st);
    if (!record) return fail(Failure(kRecordNotRead));
    auto created_at = sql::text_column(*st, 20);
    auto document_number = sql::nullable_text_column(*st, 21);
    auto moved_to = sql::nullable_text_column(*st, 22);
    if (!created_at) return fail(created_at.error());
    if (!document_number) return fail(document_number.error());
    if (!moved_to) return fail(moved_to.error());
    Draft draft{record->record_id, record->occurred_on, std::move(*created_at),
                with_detail(case_label(record->reference_case_id), *document_number), *document_number,
                kIncomeExpensePostingNote, {}};
    // The allocations are the expense when they add up to its effect; a
    // credit offset's only attribute an open item.
    std::int64_t allocated = 0;
    bool fits = true;
    for (const auto& share : record->allocations) {
      auto next = checked_add(allocated, share.amount_minor);
      if (!next) {
        fits = false;
        break;
      }
      allocated = *next;
    }
    if (fits && allocated == record->expense_effect_minor)
      for (const auto& share : record->allocations) {
        const bool moved = *moved_to && share.category_id == record->category_account_id;
        if (!draft.add(moved ? **moved_to : share.category_id, share.amount_minor))
          return fail(Failure(kRecordTooLarge));
      }
    if (record->bank_effect_minor != 0 &&
        !draft.add(record->payment_account_id.value_or(""), record->bank_effect_minor))
      return fail(Failure(kRecordTooLarge));
    if (record->owner_clearing_effect_minor != 0) {
      if (record->owner_clearing_effect_minor == INT64_MIN ||
          !draft.add(record->clearing_account_id.value_or(""), -record->owner_clearing_effect_minor))
        return fail(Failure(kRecordTooLarge));
    }
    if (auto done = builder.finish(std::move(draft)); !done) return done;
  }
  return {};
}

struct WbsRevenueRow {
  std::string record_id, sales_document_id;
  std::int64_t amount = 0;
  std::string payment_account_id, occurred_on, created_at;
  std::optional<std::string> document_number;
  static constexpr auto columns() {
    using R = WbsRevenueRow;
    return sql::columns(&R::record_id, &R::sales_document_id, &R::amount, &R::payment_account_id, &R::occurred_on,
                        &R::created_at, &R::document_number);
  }
};

Outcome<void> add_wbs_revenue_records(sql::Connection& db, Builder& builder, std::string_view tenant_id,
                                      std::string_view fiscal_year_id, std::optional<std::string_view> up_to) {
  std::vector<WbsRevenueRow> rows;
  {
    auto st = db.prepare(kWbsRevenueRecords);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id, up_to);
    auto read = sql::read_rows<WbsRevenueRow>(*st);
    if (!read) return fail(read.error());
    rows = std::move(*read);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const WbsRevenueRow& a, const WbsRevenueRow& b) {
    return std::tie(a.occurred_on, a.created_at, a.record_id) < std::tie(b.occurred_on, b.created_at, b.record_id);
  });
  std::map<std::string, std::vector<std::int64_t>> taken;
  for (auto& row : rows) {
    Draft draft{row.record_id, row.occurred_on, row.created_at, with_detail("WBS Zahlung", row.document_number),
                row.document_number, kIncomeExpensePostingNote, {}};
    if (!draft.add(row.payment_account_id, row.amount)) return fail(Failure(kRecordTooLarge));
    auto lines = builder.weighted_lines(kRevenueLines, row.sales_document_id);
    if (!lines) return fail(std::move(lines.error()));
    if (auto spread = builder.spread_over_open(draft, *lines, row.amount, -1, taken[row.sales_document_id]); !spread)
      return spread;
    if (auto done = builder.finish(std::move(draft)); !done) return done;
  }
  return {};
}

struct MovementRow {
  std::string movement_id, case_id, cash_account_id, direction;
  std::int64_t amount = 0;
  std::string occurred_on, source_record_id, receipt, created_at;
  static constexpr auto columns() {
    using M = MovementRow;
    return sql::columns(&M::movement_id, &M::case_id, &M::cash_account_id, &M::direction, &M::amount,
                        &M::occurred_on, &M::source_record_id, &M::receipt, &M::created_at);
  }
};

struct OpeningRow {
  std::string cash_account_id;
  std::int64_t amount = 0;
  std::string created_at;
  static constexpr auto columns() {
    return sql::columns(&OpeningRow::cash_account_id, &OpeningRow::amount, &OpeningRow::created_at);
  }
};

Outcome<void> add_cash_book(sql::Connection& db, Builder& builder, std::string_view tenant_id,
                            std::string_view fiscal_year_id, std::optional<std::string_view> up_to) {
  auto starts_on = sql::query_optional_text(
      db, "SELECT starts_on FROM local_tenant_fiscal_years WHERE tenant_id = ?1 AND fiscal_year_id = ?2", tenant_id,
      fiscal_year_id);
  if (!starts_on) return fail(starts_on.error());
  std::vector<OpeningRow> openings;
  if (*starts_on && (!up_to || **starts_on <= *up_to)) {
    auto st = db.prepare(kCashOpenings);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id);
    auto read = sql::read_rows<OpeningRow>(*st);
    if (!read) return fail(read.error());
    openings = std::move(*read);
  }
  if (!openings.empty()) {
    auto options = list_closing_account_options(db, std::string(tenant_id), std::string(fiscal_year_id));
    if (!options) return fail(std::move(options.error()));
    for (auto& opening : openings) {
      Draft draft{"cash-book-opening:" + std::string(fiscal_year_id) + ":" + opening.cash_account_id, **starts_on,
                  opening.created_at, "Eröffnungsbestand Kasse", std::nullopt, kCashBookPostingNote, {}};
      draft.add(opening.cash_account_id, opening.amount);
      if (!options->empty()) draft.add(options->front().account_id, -opening.amount);
      if (auto done = builder.finish(std::move(draft), !options->empty()); !done) return done;
    }
  }
  std::vector<MovementRow> movements;
  {
    auto st = db.prepare(kCashMovements);
    if (!st) return fail(st.error());
    st->bind_all(tenant_id, fiscal_year_id, up_to);
    auto read = sql::read_rows<MovementRow>(*st);
    if (!read) return fail(read.error());
    movements = std::move(*read);
  }
  // In entry order, so that each payment of a document knows what the
  // earlier ones took of its lines (an earlier one is never after `up_to`).
  std::stable_sort(movements.begin(), movements.end(), [](const MovementRow& a, const MovementRow& b) {
    return std::tie(a.occurred_on, a.created_at, a.movement_id) < std::tie(b.occurred_on, b.created_at, b.movement_id);
  });
  std::map<std::pair<std::string, std::string>, std::vector<std::int64_t>> taken;
  for (auto& movement : movements) {
    const bool in = movement.direction == "in";
    Draft draft{movement.movement_id, movement.occurred_on, movement.created_at,
                with_detail(case_label(movement.case_id), movement.receipt), movement.receipt, kCashBookPostingNote,
                {}};
    if (!draft.add(movement.cash_account_id, in ? movement.amount : -movement.amount))
      return fail(Failure(kRecordTooLarge));
    const bool receipt = movement.case_id == "WBS-CB-01";
    auto lines = builder.weighted_lines(receipt ? kRevenueLines : kDocumentLines, movement.source_record_id);
    if (!lines) return fail(std::move(lines.error()));
    auto& earlier = taken[{movement.case_id, movement.source_record_id}];
    if (auto spread = builder.spread_over_open(draft, *lines, movement.amount, in ? -1 : 1, earlier); !spread)
      return spread;
    if (auto done = builder.finish(std::move(draft)); !done) return done;
  }
  return {};
}

}  // namespace

bool is_method_posting(const LocalJournalEntry& entry) {
  return entry.note && (*entry.note == kCashBookPostingNote || *entry.note == kIncomeExpensePostingNote) &&
         !entry.reference_editable && !entry.document_number;
}

Outcome<std::optional<std::string>> method_keeping_own_records(sql::Connection& db, std::string_view tenant_id,
                                                               std::string_view fiscal_year_id) {
  auto stored = read_fiscal_year_accounting_method(db, tenant_id, fiscal_year_id);
  if (!stored) return fail(std::move(stored.error()));
  if (stored->is_method() && (stored->method == "income_expense" || stored->method == "cash_book"))
    return std::optional<std::string>(stored->method);
  return std::optional<std::string>();
}

Outcome<MethodPostings> load_method_postings(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view fiscal_year_id, std::optional<std::string_view> up_to) {
  auto method = method_keeping_own_records(db, tenant_id, fiscal_year_id);
  if (!method) return fail(std::move(method.error()));
  if (!*method) return MethodPostings{};
  Builder builder(db, tenant_id);
  builder.fiscal_year_id = std::string(fiscal_year_id);
  if (**method == "income_expense") {
    if (auto done = add_income_expense_records(db, builder, tenant_id, fiscal_year_id, up_to); !done)
      return fail(std::move(done.error()));
    if (auto done = add_wbs_revenue_records(db, builder, tenant_id, fiscal_year_id, up_to); !done)
      return fail(std::move(done.error()));
  } else {
    if (auto done = add_cash_book(db, builder, tenant_id, fiscal_year_id, up_to); !done)
      return fail(std::move(done.error()));
  }
  auto& entries = builder.out.entries;
  std::stable_sort(entries.begin(), entries.end(), [](const LocalJournalEntry& a, const LocalJournalEntry& b) {
    if (a.booked_on != b.booked_on) return a.booked_on < b.booked_on;
    if (a.created_at != b.created_at) return a.created_at < b.created_at;
    return a.id < b.id;
  });
  return std::move(builder.out);
}

Outcome<std::int64_t> count_method_records(sql::Connection& db, std::string_view tenant_id,
                                           std::string_view fiscal_year_id) {
  auto count = sql::query_int64(
      db,
      "SELECT (SELECT COUNT(*) FROM local_cash_book_method_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2) + "
      "(SELECT COUNT(*) FROM local_income_expense_method_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2) + "
      "(SELECT COUNT(*) FROM local_wbs_income_expense_revenue_records WHERE tenant_id = ?1 AND fiscal_year_id = ?2)",
      tenant_id, fiscal_year_id);
  if (!count) return fail(count.error());
  return *count;
}

std::optional<std::vector<std::int64_t>> split_in_proportion(std::int64_t amount,
                                                             const std::vector<std::int64_t>& weights) {
  if (weights.empty() || amount < 0) return std::nullopt;
  __int128 total = 0;
  for (auto weight : weights) {
    if (weight < 1) return std::nullopt;
    total += weight;
  }
  std::vector<std::int64_t> shares(weights.size());
  std::vector<std::pair<__int128, std::size_t>> remainders;
  remainders.reserve(weights.size());
  __int128 given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const __int128 product = static_cast<__int128>(amount) * weights[i];
    shares[i] = static_cast<std::int64_t>(product / total);
    given += shares[i];
    remainders.emplace_back(product % total, i);
  }
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  auto left = static_cast<std::int64_t>(amount - given);  // below the number of weights
  for (std::size_t k = 0; left > 0; ++k, --left) ++shares[remainders[k].second];
  return shares;
}

}  // namespace vt::reporting
