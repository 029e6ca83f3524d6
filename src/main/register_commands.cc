// Each subsystem registers its own commands; add one include and one call.
#include "main/register_commands.h"

#include <mutex>

#include "accounts/chart_commands.h"
#include "creditors/creditor_source_display.h"
#include "creditors/creditors_commands.h"
#include "desktop_login/login_commands.h"
#include "expenses/expense_commands.h"
#include "fiscal_years/fiscal_year_commands.h"
#include "journal/journal_commands.h"
#include "main/state_commands.h"
#include "payments/payment_commands.h"
#include "phase6_attachments/creditor_attachment_commands.h"
#include "phase6_attachments/journal_attachment_commands.h"
#include "phase6_cash_book/cash_book_commands.h"
#include "phase6_income_expense/income_expense_commands.h"
#include "portable_backup/backup_commands.h"
#include "portable_backup/restore_commands.h"
#include "reporting/dashboard_commands.h"
#include "reporting/reporting_commands.h"
#include "tenant/tenant_setup_commands.h"
#include "tenant/workspace_commands.h"
#include "wbs/wbs_commands.h"
#include "wbs/wbs_reversed_entry.h"
#include "wbs/wbs_source_display.h"
#include "year_end/year_end_commands.h"
#include "year_end_archive/year_archive_commands.h"
#include "year_end_workpaper/workpaper_commands.h"
#include "year_end_workpaper/workpaper_links.h"

namespace vt {

// The WBS display first: the creditor display decides on the text it gave.
void register_source_displays() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_wbs_source_display();
    register_creditor_source_display();
    register_workpaper_draft_links();
    register_wbs_reversal_follower();
  });
}

void register_commands(CommandRegistry& registry) {
  register_source_displays();
  register_state_commands(registry);
  backup::register_backup_commands(registry);
  register_desktop_login_commands(registry);
  register_fiscal_year_commands(registry);
  register_chart_commands(registry);
  register_journal_commands(registry);
  attachments::register_journal_attachment_commands(registry);
  attachments::register_creditor_attachment_commands(registry);
  register_tenant_setup_commands(registry);
  register_workspace_commands(registry);
  register_creditor_commands(registry);
  register_expense_commands(registry);
  register_payment_commands(registry);
  register_cash_book_commands(registry);
  register_income_expense_commands(registry);
  register_wbs_commands(registry);
  register_reporting_commands(registry);
  register_dashboard_commands(registry);
  backup::register_portable_restore_commands(registry);
  register_year_end_workpaper_commands(registry);
  register_year_end_commands(registry);
  year_archive::register_year_archive_commands(registry);
}

}  // namespace vt
