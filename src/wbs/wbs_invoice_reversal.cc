#include "wbs/wbs_invoice_reversal.h"

#include "journal/journal_arguments.h"
#include "journal/journal_reversal.h"
#include "journal/journal_store.h"
#include "shared/accounting_error.h"
#include "shared/time.h"
#include "wbs/wbs_reversed_entry.h"
#include "wbs/wbs_types.h"

namespace vt {

Outcome<std::vector<std::string>> list_wbs_invoice_payment_entries(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view entry_id) {
  auto st = db.prepare(
      "SELECT e.id FROM local_accounting_journal_entries e "
      "WHERE e.tenant_id = ?1 AND e.status = 'posted' AND e.reversal_of_id IS NULL "
      "AND EXISTS (SELECT 1 FROM local_journal_source_references pl "
      "  JOIN local_wbs_payments p ON p.tenant_id = ?1 AND p.payment_id = pl.source_reference "
      "   AND p.reversal_payment_id IS NULL "
      "  JOIN local_journal_source_references il ON il.tenant_id = ?1 AND il.entry_id = ?2 "
      "   AND il.source_kind = 'wbs_sales_document' AND il.source_reference = p.sales_document_id "
      "  WHERE pl.tenant_id = ?1 AND pl.entry_id = e.id AND pl.source_kind = 'wbs_sales_payment') "
      "ORDER BY e.booked_on, e.created_at, e.id");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, entry_id);
  auto ids = sql::read_column<std::string>(*st);
  if (!ids) return std::unexpected(ids.error());
  return std::move(*ids);
}

}  // namespace vt

namespace vt {

namespace {

}  // namespace

Outcome<std::vector<LocalJournalEntry>> reverse_wbs_invoice_and_payments(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const std::string& entry_id,
                                                                         const std::string& reason) {
  if (!has_accounting_permission(access, "book")) {
    return fail("Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.");
  }
  if (wbs_trim(reason).empty()) return fail("Für eine Stornobuchung ist ein Korrekturgrund erforderlich.");
  auto loaded = load_stored_journal_entry(db, access.tenant_id, entry_id);
  if (!loaded) return fail(std::move(loaded.error()));
  if (!*loaded) return fail("Buchung wurde für diesen Mandanten nicht gefunden.");
  const LocalJournalEntry invoice = std::move(**loaded);
  if (invoice.reversal_of_id || invoice.reversed_by_id) {
    return fail("Ein Eintrag mit bestehendem Stornobezug kann nicht erneut storniert werden.");
  }
  if (invoice.status != "posted") return fail("Nur gebuchte Einträge können storniert werden.");
  auto linked = sql::query_int64(db,
                                 "SELECT EXISTS (SELECT 1 FROM local_journal_source_references WHERE tenant_id = ?1 "
                                 "AND entry_id = ?2 AND source_kind = 'wbs_sales_document')",
                                 access.tenant_id, entry_id);
  if (!linked) return fail(std::move(linked.error()));
  if (*linked == 0) return fail("Diese Buchung ist keine lokal gebuchte WBS-Rechnung.");
  auto payment_ids = list_wbs_invoice_payment_entries(db, access.tenant_id, entry_id);
  if (!payment_ids) return fail(std::move(payment_ids.error()));
  if (payment_ids->empty()) return fail("Für diese WBS-Rechnung bestehen keine aktiven lokalen Zahlungen.");
  auto active = sql::query_int64(db,
                                 "SELECT COUNT(DISTINCT p.payment_id) FROM local_wbs_payments p "
                                 "JOIN local_journal_source_references il ON il.tenant_id = p.tenant_id "
                                 "AND il.entry_id = ?2 AND il.source_kind = 'wbs_sales_document' "
                                 "AND il.source_reference = p.sales_document_id "
                                 "WHERE p.tenant_id = ?1 AND p.reversal_payment_id IS NULL",
                                 access.tenant_id, entry_id);
  if (!active) return fail(std::move(active.error()));
  if (*active != static_cast<std::int64_t>(payment_ids->size())) {
    return fail("Mindestens eine lokale WBS-Zahlung kann nicht sicher über das Journal storniert werden.");
  }
  std::vector<LocalJournalEntry> payments;
  for (const auto& id : *payment_ids) {
    auto payment = load_stored_journal_entry(db, access.tenant_id, id);
    if (!payment) return fail(std::move(payment.error()));
    if (!*payment) return fail("Lokale WBS-Zahlungsbuchung wurde nicht gefunden.");
    if ((*payment)->status != "posted" || (*payment)->reversal_of_id || (*payment)->reversed_by_id) {
      return fail("Eine lokale WBS-Zahlung wurde bereits verändert und kann nicht gesammelt storniert werden.");
    }
    payments.push_back(std::move(**payment));
  }
  // Each counter-entry lands in its own entry's year: a payment booked after
  // the invoice's year ended is taken back in the payment's year.
  const std::string today = local_date_text();
  payments.push_back(invoice);
  std::vector<CounterBookingDay> days;
  for (const auto& reversed : payments) {
    auto day = counter_entry_day(db, access.tenant_id, reversed, today);
    if (!day) return fail(std::move(day.error()));
    days.push_back(std::move(*day));
  }

  auto tx = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!tx) return fail(std::move(tx.error()));
  std::vector<std::string> counter_ids;
  for (std::size_t i = 0; i < payments.size(); ++i) {
    const LocalJournalEntry& reversed = payments[i];
    auto counter = create_reversal_entry(db, access, reversed, reason, days[i].date, days[i].year.fiscal_year_id);
    if (!counter) return fail(std::move(counter.error()));
    if (auto r = set_counter_entry_description(db, access.tenant_id, *counter, "Storno: " + reversed.description); !r)
      return fail(std::move(r.error()));
    if (auto r = release_wbs_records_of_reversed_entry(db, access, reversed.id, *counter, unix_seconds_text()); !r)
      return fail(std::move(r.error()));
    counter_ids.push_back(std::move(*counter));
  }
  if (auto r = tx->commit(); !r) return fail(std::move(r.error()));

  std::vector<LocalJournalEntry> answer;
  for (const auto& id : counter_ids) {
    auto counter = load_journal_entry(db, access.tenant_id, id);
    if (!counter) return fail(std::move(counter.error()));
    if (!*counter) return fail("Stornobuchung konnte nicht geladen werden.");
    answer.push_back(std::move(**counter));
  }
  return answer;
}

}  // namespace vt
