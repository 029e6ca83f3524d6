// Every command that declares a permission requirement, signed in without
// each of its permissions in turn: the command answers that check's own
// refusal text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "main/app.h"

namespace vt {
namespace {

// Arguments that decode for each command taking one (the body never runs).
const std::map<std::string, std::string> kArguments = {
    {"get_local_journal", R"({"filter":{}})"},
    {"create_local_journal_draft",
     R"({"request":{"input":{"bookedOn":"2026-01-05","description":"x","lines":[]}}})"},
    {"update_local_journal_draft",
     R"({"request":{"entryId":"e","input":{"bookedOn":"2026-01-05","description":"x","lines":[]}}})"},
    {"post_local_journal_entry", R"({"request":{"entryId":"e"}})"},
    {"get_local_fiscal_year_expense_documents", R"({"request":{"fiscalYearId":"f"}})"},
    {"get_local_year_end_workpaper", R"({"request":{"fiscalYearId":"f"}})"},
    {"save_local_year_end_workpaper",
     R"({"request":{"fiscalYearId":"f","expectedRevision":0,"input":{"step":"workpaper","reviewed":false,"items":[]}}})"},
    {"apply_local_year_end_workpaper_action",
     R"({"request":{"fiscalYearId":"f","expectedRevision":0,"itemId":"i","action":"note","note":null}})"},
    {"get_local_year_end_preflight", R"({"request":{"fiscalYearId":"f"}})"},
    {"get_local_year_end_preflight_cases", R"({"request":{"fiscalYearId":"f"}})"},
    {"get_local_year_end_close_preview", R"({"request":{"fiscalYearId":"f","closingAccountId":"a"}})"},
    {"start_local_year_end_close", R"({"request":{"fiscalYearId":"f","closingAccountId":"a"}})"},
    {"get_local_year_end_reopen_eligibility", R"({"request":{"fiscalYearId":"f"}})"},
    {"get_local_year_end_reopen_cases", R"({"request":{"fiscalYearId":"f"}})"},
    {"reopen_local_year_end", R"({"request":{"fiscalYearId":"f","reason":"x"}})"},
    {"get_local_year_end_archives", R"({"request":{"fiscalYearId":"f"}})"},
    {"get_local_year_end_archive_report", R"({"request":{"fiscalYearId":"f","archiveVersionId":"v","reportKey":"journal"}})"},
    {"post_new_local_journal_entry",
     R"({"request":{"input":{"bookedOn":"2026-01-05","description":"x","lines":[]}}})"},
    {"update_local_posted_journal_metadata", R"({"request":{"entryId":"e","input":{"description":"x"}}})"},
    {"reverse_local_journal_entry", R"({"request":{"entryId":"e","reason":"x"}})"},
    {"get_local_wbs_invoice_reversal_dependencies", R"({"request":{"entryId":"e"}})"},
    {"save_local_wbs_connection",
     R"({"request":{"companyId":"c","appKey":"k","appSecret":"s","username":"u","password":"p"}})"},
    {"sync_local_wbs_documents", R"({"request":{"restart":false}})"},
    {"get_local_wbs_document_detail", R"({"request":{"documentId":"d"}})"},
    {"set_local_wbs_document_historical", R"({"request":{"documentId":"d","historical":true}})"},
    {"get_local_wbs_booking_state", R"({"request":{"documentId":"d"}})"},
    {"get_local_wbs_booking_states", R"({"request":{"documentIds":["d"]}})"},
    {"save_local_wbs_revenue_draft", R"({"request":{"wbsDocumentId":"d","bookingDate":"2025-01-01","lines":[]}})"},
    {"book_local_wbs_revenue_direct", R"({"request":{"wbsDocumentId":"d","bookingDate":"2025-01-01","lines":[]}})"},
    {"finalize_local_wbs_revenue_draft", R"({"request":{"revenueDraftId":"r"}})"},
    {"save_local_wbs_payment_draft",
     R"({"request":{"salesDocumentId":"s","paymentDate":"2025-01-01","amountCents":1,"paymentAccountId":"a"}})"},
    {"book_local_wbs_payment_direct",
     R"({"request":{"salesDocumentId":"s","paymentDate":"2025-01-01","amountCents":1,"paymentAccountId":"a"}})"},
    {"finalize_local_wbs_payment_draft", R"({"request":{"paymentDraftId":"p"}})"},
    {"discard_local_wbs_payment_draft", R"({"request":{"paymentDraftId":"p"}})"},
    {"reverse_local_wbs_invoice_and_payments", R"({"request":{"entryId":"e","reason":"x"}})"},
    {"create_local_account", R"({"request":{"number":"1","name":"x","kind":"asset"}})"},
    {"update_local_account",
     R"({"request":{"accountId":"a","number":"1","name":"x","kind":"asset","isDirectlyBookable":true}})"},
    {"get_local_account_usage", R"({"request":{"accountId":"a"}})"},
    {"delete_or_replace_local_account",
     R"({"request":{"accountId":"a","replacementAccountId":null,"defaultKeysToReplace":[],"roleKeysToRemove":[]}})"},
    {"set_account_directly_bookable", R"({"request":{"accountId":"a","isDirectlyBookable":true}})"},
    {"assign_account_role", R"({"request":{"accountId":"a","roleKey":"r"}})"},
    {"remove_account_role", R"({"request":{"accountId":"a","roleKey":"r"}})"},
    {"set_tenant_fiscal_year_account_default", R"({"request":{"defaultKey":"k","accountId":"a"}})"},
    {"preview_local_chart_template", R"({"request":{"templateId":"t","templateVersion":"v","organizationForm":"gmbh","accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]}})"},
    {"compare_local_chart_template", R"({"request":{"templateId":"t","templateVersion":"v","organizationForm":"gmbh","accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]}})"},
    {"adopt_local_chart_template", R"({"request":{"templateId":"t","templateVersion":"v","organizationForm":"gmbh","accountingMethod":"accrual","vatMethod":"none","vatTiming":null,"partnerAccounts":[]}})"},
    {"create_local_fiscal_year_draft", R"({"request":{"startsOn":"2026-01-01","endsOn":"2026-12-31"}})"},
    {"confirm_local_fiscal_year_accounting_method",
     R"({"request":{"fiscalYearId":"f","accountingMethod":"accrual"}})"},
    {"confirm_local_fiscal_year_chart_context", R"({"request":{"fiscalYearId":"f","chartVersionId":"c"}})"},
    {"activate_configured_local_fiscal_year", R"({"request":{"fiscalYearId":"f"}})"},
    {"copy_local_fiscal_year_configuration",
     R"({"request":{"sourceFiscalYearId":"a","targetFiscalYearId":"b"}})"},
    {"complete_local_opening_booking_setup", R"({"request":{"lines":[]}})"},
    {"initialize_local_tenant_setup",
     R"({"request":{"input":{"displayName":"x","organizationForm":"gmbh","startsOn":"2026-01-01",)"
     R"("endsOn":"2026-12-31","openingRoute":"opening_balances_pending"},"accountingMethod":"accrual"}})"},
    {"update_local_tenant_profile", R"({"request":{"displayName":"x"}})"},
    {"update_local_tenant_accounting_setup", R"({"request":{"accountingMethod":"accrual"}})"},
    {"update_local_supplier_contact", R"({"request":{"contactId":"c","displayName":"x"}})"},
    {"archive_local_supplier_contact", R"({"request":{"contactId":"c"}})"},
    {"delete_unused_local_supplier_contact", R"({"request":{"contactId":"c"}})"},
    {"delete_local_creditor_draft", R"({"request":{"documentId":"d"}})"},
    {"get_local_creditor_document", R"({"request":{"documentId":"d"}})"},
    {"create_local_creditor_contact", R"({"request":{"request":{"displayName":"x","roles":["supplier"]}}})"},
    {"get_local_supplier_open_items", R"({"request":{}})"},
    {"record_local_supplier_payment",
     R"({"request":{"openItemId":"o","paymentDate":"2026-01-05","amountMinor":1,"paymentAccountId":"a"}})"},
    {"record_local_supplier_batch_payment",
     R"({"request":{"paymentDate":"2026-01-05","paymentAccountId":"a","reference":null,"allocations":[["o",1]]}})"},
    {"reverse_local_supplier_payment", R"({"request":{"paymentId":"p","reason":"x"}})"},
    {"record_local_supplier_refund",
     R"({"request":["c","2026-01-05",1,"a",null,null]})"},
    {"reverse_local_reimbursement_payment", R"({"request":{"reimbursementPaymentId":"p","reason":"x"}})"},
    {"restore_local_portable_backup", R"({"request":{"restoreToken":"t","replaceExisting":true}})"},
    {"set_local_creditor_review_status", R"({"request":{"documentId":"d","reviewStatus":"reviewed"}})"},
    {"archive_local_creditor_document", R"({"request":{"documentId":"d"}})"},
    {"reverse_local_creditor_document", R"({"request":{"documentId":"d","reason":"x"}})"},
    {"get_local_creditor_document_detail", R"({"request":{"documentId":"d"}})"},
    {"get_local_creditor_document_settlements", R"({"request":{"documentId":"d"}})"},
    {"get_local_reporting_snapshot", R"({"request":{"from":"2026-01-01","to":"2026-12-31"}})"},
    {"save_local_monthly_budgets", R"({"request":{"values":[]}})"},
    {"save_local_annual_budgets", R"({"request":{"values":[]}})"},
    {"get_local_budget_comparison", R"({"request":{"monthKey":"2026-01"}})"},
    {"get_local_accounting_dashboard", R"({"year":2026,"month":1})"},
    {"save_local_dashboard_preferences", R"({"input":{"preferences":[]}})"},
};

// For the commands that show a dialog or send events: no dialog is ever
// reached, the refusal comes first.
class NoDialogApp : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json&) override {}
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::failed(); }
  bool open_url(std::string_view) override { return false; }
};

const std::vector<std::string> kAllPermissions = {"read", "book", "review", "close"};

// The role and permissions that pass every check before `failing` and fail it.
std::pair<std::string, std::vector<std::string>> without(const Requirement& requirement, std::size_t failing) {
  std::string role = "admin";
  std::set<std::string> granted(kAllPermissions.begin(), kAllPermissions.end());
  switch (requirement.checks[failing].rule) {
    case PermissionRule::ReadOrReview: granted.erase("read"), granted.erase("review"); break;
    case PermissionRule::Book: granted.erase("book"); break;
    case PermissionRule::Review: granted.erase("review"); break;
    case PermissionRule::Close: granted.erase("close"); break;
    case PermissionRule::Admin: role = "bookkeeper"; break;
  }
  return {role, {granted.begin(), granted.end()}};
}

TEST(PermissionTable, EachCommandRefusesWithItsOwnTextWithoutEachPermission) {
  testing::TempHome home;
  testing::CommandHarness app(testing::open_fresh_store(home));
  NoDialogApp handle;
  app.set_app(&handle);
  std::size_t refusals = 0;
  for (const auto& command : command_registry().listing()) {
    if (!command.requirement) continue;
    const Requirement& requirement = *command.requirement;
    const auto args = kArguments.contains(command.name) ? kArguments.at(command.name) : std::string("{}");
    for (std::size_t i = 0; i < requirement.check_count; ++i) {
      const auto [role, permissions] = without(requirement, i);
      {
        auto store = app.state().store.lock();
        ASSERT_TRUE(store.has_value());
        testing::sign_in(**store, "tenant-1", role, permissions);
      }
      const auto expected = "err " + nlohmann::ordered_json(std::string(requirement.checks[i].refusal)).dump();
      EXPECT_EQ(app.run(command.name, args), expected)
          << command.name << " (" << requirement.label << ") without "
          << permission_rule_text(requirement.checks[i].rule);
      ++refusals;
    }
  }
  // The table reaches the commands that declare permissions.
  EXPECT_GT(refusals, 0u);
}

TEST(PermissionTable, TheRegistryListsEveryGuardedCommandWithItsRequirement) {
  std::map<std::string, std::string> labels;
  for (const auto& command : command_registry().listing())
    if (command.requirement) labels[command.name] = std::string(command.requirement->label);
  EXPECT_EQ(labels.at("post_local_journal_entry"), "manual booking");
  EXPECT_EQ(labels.at("update_local_posted_journal_metadata"), "posted correction");
  EXPECT_EQ(labels.at("create_local_account"), "chart configuration");
  EXPECT_EQ(labels.at("get_local_fiscal_year_management"), "accounting read");
  EXPECT_EQ(labels.at("import_local_journal_attachment"), "signed in");
  EXPECT_FALSE(labels.contains("begin_desktop_login"));
}

}  // namespace
}  // namespace vt
