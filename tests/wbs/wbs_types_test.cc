// The shared WBS rules: the seven error kinds with their texts, the invoice
// type test, the numbered description, and the sales audit writer's one
// failure kind.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "wbs/wbs_source_display.h"
#include "wbs/wbs_types.h"

namespace vt {
namespace {

TEST(WbsErrorCodes, CodeAndUserTextOfEachKind) {
  const std::pair<WbsSyncErrorCode, std::pair<const char*, const char*>> cases[] = {
      {WbsSyncErrorCode::ConnectionMissing, {"connection_missing", "WBS-Verbindung ist nicht eingerichtet."}},
      {WbsSyncErrorCode::CredentialsUnavailable,
       {"credentials_unavailable", "WBS-Verbindung ist auf diesem Gerät nicht verfügbar."}},
      {WbsSyncErrorCode::AuthenticationFailed,
       {"authentication_failed", "WBS-Anmeldung wurde abgelehnt. Bitte die Verbindung prüfen."}},
      {WbsSyncErrorCode::RemoteReadFailed, {"remote_read_failed", "WBS-Dokumente konnten nicht gelesen werden."}},
      {WbsSyncErrorCode::UnexpectedResponse, {"unexpected_response", "WBS hat keine gültigen Dokumentdaten geliefert."}},
      {WbsSyncErrorCode::SyncBusy, {"sync_busy", "Eine WBS-Synchronisation läuft bereits."}},
      {WbsSyncErrorCode::LocalStorageFailed,
       {"local_storage_failed", "WBS-Dokumente konnten nicht sicher gespeichert werden."}},
  };
  for (const auto& [code, texts] : cases) {
    EXPECT_EQ(wbs_error_code_text(code), texts.first);
    EXPECT_EQ(wbs_error_user_text(code), texts.second);
  }
}

TEST(WbsInvoiceType, DOrInvoiceTrimmedInAnyCase) {
  for (const char* type : {"D", "d", "INVOICE", " invoice ", "Invoice\n", "\xC2\xA0" "D"}) {
    EXPECT_TRUE(is_wbs_invoice_type(type)) << type;
  }
  for (const char* type : {"INV", "DD", "F", "", " ", "INVOICES", "Rechnung"}) EXPECT_FALSE(is_wbs_invoice_type(type)) << type;
}

TEST(WbsNumberedDescription, TheTrimmedNumberOrTheLabelAlone) {
  EXPECT_EQ(numbered_description("WBS Rechnung", "  17 "), "WBS Rechnung Nr. 17");
  EXPECT_EQ(numbered_description("WBS Rechnung", "   "), "WBS Rechnung");
  EXPECT_EQ(numbered_description("WBS Zahlung", ""), "WBS Zahlung");
}

TEST(WbsSalesAudit, AnInsertThatFailsIsInvalidDoubleEntry) {
  testing::TempHome home;
  LocalStore store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  ASSERT_TRUE(insert_wbs_sales_audit_event(store.db, "t1", std::nullopt, "user-1", "wbs_payment_draft_created",
                                           R"({"source":"local_review"})", "1750000000"));
  EXPECT_EQ(sql::query_text(store.db, "SELECT tenant_id || '|' || ifnull(sales_document_id, '-') || '|' || actor_id || "
                                      "'|' || event_type || '|' || metadata_json || '|' || occurred_at || '|' || "
                                      "length(audit_event_id) FROM local_wbs_sales_audit_events")
                .value_or(""),
            "t1|-|user-1|wbs_payment_draft_created|{\"source\":\"local_review\"}|1750000000|36");
  ASSERT_TRUE(store.db.exec("DROP TABLE local_wbs_sales_audit_events"));
  auto failed = insert_wbs_sales_audit_event(store.db, "t1", std::string("sd1"), "user-1", "x", "{}", "1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), AccountingError::InvalidDoubleEntry);
}

}  // namespace
}  // namespace vt
