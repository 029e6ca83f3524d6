#include "creditors/creditor_source_display.h"

#include <array>
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shared/text_rules.h"
#include "journal/source_display.h"
#include "payments/payment_source_links.h"
#include "shared/failure.h"

namespace vt {
namespace {

constexpr std::string_view kSeparator = " \xE2\x80\x93 ";  // blank, en dash, blank

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kCaseTitles{{
    {"AC-02 Lieferantenrechnung / offener Posten", "Lieferantenrechnung"},
    {"AC-03 Zahlung einer Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"AC-03 Teilzahlung einer Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"AC-04 Sammelzahlung mehrerer Lieferantenrechnungen", "Sammelzahlung Lieferantenrechnungen"},
    {"CA-03 Zahlung einer administrativen Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"CA-03 Teilzahlung einer administrativen Lieferantenrechnung", "Zahlung Lieferantenrechnung"},
    {"CA-04 Sammelzahlung administrativer Lieferantenrechnungen", "Sammelzahlung Lieferantenrechnungen"},
}};

// The links of the source entries, over the whole tenant (?1) or narrowed to
// one source entry (?2); nothing from input ever enters the text.
constexpr const char* kLinksOfTenant =
    "SELECT source.entry_id, source.source_kind, source.source_reference FROM local_journal_source_references source "
    "WHERE source.tenant_id = ?1";
constexpr const char* kLinksOfEntry =
    "SELECT source.entry_id, source.source_kind, source.source_reference FROM local_journal_source_references source "
    "WHERE source.tenant_id = ?1 AND source.entry_id = ?2";

// A link of these kinds names a creditor document itself.
bool is_document_link_kind(std::string_view kind) {
  return kind == "creditor_document" || kind == "payment_origin_document";
}

// The first row per source entry counts: by link id, then document id.
#define VT_DOCUMENT_ROWS(SCOPE)                                                                              \
  "SELECT source.entry_id AS entry_id, source.journal_source_reference_id AS link_id, "                      \
  "doc.document_id AS doc_id, doc.invoice_number, contact.display_name "                                     \
  "FROM local_journal_source_references source "                                                             \
  "JOIN local_creditor_documents doc "                                                                       \
  "ON doc.tenant_id = source.tenant_id AND doc.document_id = source.source_reference "                       \
  "LEFT JOIN local_contacts contact ON contact.tenant_id = doc.tenant_id AND contact.contact_id = doc.supplier_id " \
  "WHERE source.tenant_id = ?1 AND source.source_kind IN ('creditor_document', 'payment_origin_document')" SCOPE \
  " ORDER BY entry_id, link_id, doc_id"

#define VT_ONE_SOURCE " AND source.entry_id = ?2"

constexpr const char* kDocumentRowsOfTenant = VT_DOCUMENT_ROWS("");
constexpr const char* kDocumentRowsOfEntry = VT_DOCUMENT_ROWS(VT_ONE_SOURCE);

// An attachment belongs to one document: the receipts of distinct documents
// are distinct receipts.
constexpr const char* kReadyReceiptsOfTenant =
    "SELECT document_id, COUNT(*) FROM local_creditor_attachments "
    "WHERE tenant_id = ?1 AND storage_status = 'ready' GROUP BY document_id";
constexpr const char* kReadyReceiptsOfDocument =
    "SELECT document_id, COUNT(*) FROM local_creditor_attachments "
    "WHERE tenant_id = ?1 AND storage_status = 'ready' AND document_id = ?2 GROUP BY document_id";

struct DocumentRow {
  std::string entry_id;
  std::string link_id;
  std::string document_id;
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_display_name;
  static constexpr auto columns() {
    return sql::columns(&DocumentRow::entry_id, &DocumentRow::link_id, &DocumentRow::document_id,
                        &DocumentRow::invoice_number, &DocumentRow::supplier_display_name);
  }
};

struct LinkRow {
  std::string entry_id;
  std::string kind;
  std::string reference;
  static constexpr auto columns() { return sql::columns(&LinkRow::entry_id, &LinkRow::kind, &LinkRow::reference); }
};

struct CountRow {
  std::string key;
  std::int64_t count = 0;
  static constexpr auto columns() { return sql::columns(&CountRow::key, &CountRow::count); }
};

Outcome<sql::Statement> scoped(sql::Connection& db, const char* of_tenant, const char* of_entry,
                               const journal::SourceDisplayScope& scope) {
  auto st = db.prepare(scope.source_entry ? of_entry : of_tenant);
  if (!st) return std::unexpected(std::move(st.error()));
  st->bind(1, scope.tenant_id);
  if (scope.source_entry) st->bind(2, *scope.source_entry);
  return std::move(*st);
}

class CreditorRows final : public journal::SourceDisplayRows {
 public:
  std::unordered_map<std::string, CreditorDisplayRow> first;
  std::unordered_map<std::string, std::int64_t> receipts;

  void apply(const std::string& source_entry, journal::SourceDisplay& display) const override {
    if (auto it = receipts.find(source_entry); it != receipts.end()) display.source_receipts += it->second;
    if (!is_creditor_display_code(display.entry.reference)) return;
    std::optional<CreditorDisplayRow> row;
    if (auto it = first.find(source_entry); it != first.end()) row = it->second;
    auto shown = creditor_source_display_reference(display.text, display.entry.reference, row);
    display.text = std::move(shown.text);
    if (shown.display_reference) display.display_reference = std::move(shown.display_reference);
    display.reference_editable = display.reference_editable && shown.reference_editable;
  }
};

// What the source entries link: the documents they name themselves, and
// whether payment links are among them. Only what they link is read further.
struct Links {
  std::unordered_map<std::string, std::unordered_set<std::string>> documents_of;
  bool documents = false;
  bool payments = false;
};

Outcome<Links> read_links(sql::Connection& db, const journal::SourceDisplayScope& scope) {
  Links links;
  // Documents, payments and their receipts are all reached through links.
  if (scope.unreferenced) return links;
  auto st = scoped(db, kLinksOfTenant, kLinksOfEntry, scope);
  if (!st) return std::unexpected(std::move(st.error()));
  auto read = sql::for_each_row<LinkRow>(*st, [&](LinkRow row) {
    if (is_document_link_kind(row.kind)) {
      links.documents = true;
      links.documents_of[std::move(row.entry_id)].insert(std::move(row.reference));
    } else if (is_payment_link_kind(row.kind)) {
      links.payments = true;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return links;
}

// The first document per source entry: a direct link before any payment link.
Outcome<void> read_documents(sql::Connection& db, const journal::SourceDisplayScope& scope, const Links& links,
                             CreditorRows& rows) {
  if (links.documents) {
    auto st = scoped(db, kDocumentRowsOfTenant, kDocumentRowsOfEntry, scope);
    if (!st) return std::unexpected(std::move(st.error()));
    auto direct = sql::for_each_row<DocumentRow>(*st, [&](DocumentRow row) {
      rows.first.try_emplace(std::move(row.entry_id),
                             CreditorDisplayRow{std::move(row.invoice_number), std::move(row.supplier_display_name)});
    });
    if (!direct) return std::unexpected(std::move(direct.error()));
  }
  if (links.payments) {
    auto paid = documents_shown_for_payment_links(db, scope.tenant_id, scope.source_entry);
    if (!paid) return std::unexpected(std::move(paid.error()));
    for (auto& row : *paid)
      rows.first.try_emplace(std::move(row.entry_id),
                             CreditorDisplayRow{std::move(row.invoice_number), std::move(row.supplier_display_name)});
  }
  return {};
}

// Each receipt once per entry, however many links reach its document.
Outcome<void> read_receipts(sql::Connection& db, const journal::SourceDisplayScope& scope, Links& links,
                            CreditorRows& rows) {
  auto& documents_of = links.documents_of;
  if (links.payments) {
    auto reached = documents_reached_by_payment_links(db, scope.tenant_id, scope.source_entry);
    if (!reached) return std::unexpected(std::move(reached.error()));
    for (auto& row : *reached) documents_of[std::move(row.entry_id)].insert(std::move(row.document_id));
  }
  if (documents_of.empty()) return {};

  std::unordered_map<std::string, std::int64_t> ready;
  const auto count_into = [&](sql::Statement& counts) {
    return sql::for_each_row<CountRow>(counts, [&](CountRow row) { ready[std::move(row.key)] = row.count; });
  };
  if (scope.source_entry) {
    for (const auto& document : documents_of.begin()->second) {
      auto counts = db.prepare(kReadyReceiptsOfDocument);
      if (!counts) return std::unexpected(std::move(counts.error()));
      counts->bind_all(scope.tenant_id, document);
      if (auto r = count_into(*counts); !r) return std::unexpected(std::move(r.error()));
    }
  } else {
    auto counts = db.prepare(kReadyReceiptsOfTenant);
    if (!counts) return std::unexpected(std::move(counts.error()));
    counts->bind(1, scope.tenant_id);
    if (auto r = count_into(*counts); !r) return std::unexpected(std::move(r.error()));
  }
  for (const auto& [entry, documents] : documents_of) {
    std::int64_t total = 0;
    for (const auto& document : documents)
      if (auto it = ready.find(document); it != ready.end()) total += it->second;
    if (total > 0) rows.receipts.emplace(entry, total);
  }
  return {};
}

Outcome<std::unique_ptr<journal::SourceDisplayRows>> read_creditor_rows(sql::Connection& db,
                                                                        const journal::SourceDisplayScope& scope) {
  auto rows = std::make_unique<CreditorRows>();
  auto links = read_links(db, scope);
  if (!links) return std::unexpected(std::move(links.error()));
  // The documents are shown only on entries with one of the creditor codes.
  const bool shown = std::ranges::any_of(
      scope.entries, [](const LocalJournalEntry& e) { return is_creditor_display_code(e.reference); });
  if (shown) {
    if (auto r = read_documents(db, scope, *links, *rows); !r) return std::unexpected(std::move(r.error()));
  }
  if (auto r = read_receipts(db, scope, *links, *rows); !r) return std::unexpected(std::move(r.error()));
  return rows;
}

}  // namespace

bool is_creditor_display_code(const std::optional<std::string>& reference) {
  if (!reference) return false;
  return *reference == "AC-02" || *reference == "AC-03" || *reference == "AC-04" || *reference == "CA-03" ||
         *reference == "CA-04";
}

CreditorDisplay creditor_source_display_reference(const std::string& text, const std::optional<std::string>& reference,
                                                  const std::optional<CreditorDisplayRow>& row) {
  if (!is_creditor_display_code(reference)) return {text, std::nullopt, true};
  if (!row) return {text, std::nullopt, false};
  CreditorDisplay out{text, row->invoice_number, false};
  for (const auto& [title, label] : kCaseTitles) {
    if (text != title) continue;
    std::string shown(label);
    if (row->supplier_display_name) {
      const auto name = trim_unicode_white_space(*row->supplier_display_name);
      if (!name.empty()) {
        shown += kSeparator;
        shown += name;
      }
    }
    out.text = std::move(shown);
    break;
  }
  return out;
}

void register_creditor_source_display() { journal::register_source_display({"creditors", read_creditor_rows}); }

}  // namespace vt
