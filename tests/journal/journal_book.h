// A migrated encrypted store with tenants, fiscal years and accounts for the
// journal's tests, and the clock fixed at 2025-06-15T10:00:00Z.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authorization/access.h"
#include "database/store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "journal/journal_records.h"
#include "commands/app_state.h"
#include <memory>

namespace vt::testing {

class JournalBook {
 public:
  JournalBook();
  ~JournalBook();

  LocalStore& store() { return store_; }
  sql::Connection& db() { return store_.db; }

  void add_tenant(const std::string& tenant_id);
  void add_year(const std::string& tenant_id, const std::string& year_id, const std::string& starts_on,
                const std::string& ends_on, const std::string& status = "open", bool active = true);
  void set_year_status(const std::string& tenant_id, const std::string& year_id, const std::string& status);
  void activate_year(const std::string& tenant_id, const std::string& year_id);
  void add_account(const std::string& tenant_id, const std::string& account_id, const std::string& number,
                   const std::string& name, const std::string& kind = "asset", int active = 1, int bookable = 1);

  // Tenant "t1" with the open active year "fy2025" (2025-01-01..2025-12-31)
  // and the accounts "a1000" (1000 Kasse), "a1020" (1020 Bank), "a3000"
  // (3000 Ertrag, revenue).
  void standard_tenant(const std::string& tenant_id = "t1");

  static WorkspaceAccess access(const std::string& tenant_id = "t1",
                                std::vector<std::uint8_t> codes = {kPermissionCodeRead, kPermissionCodeBook},
                                const std::string& user_id = "user-1");
  static AccessContext context(const std::string& tenant_id = "t1", const std::string& user_id = "user-1");

  static JournalDraftInput draft(const std::string& booked_on = "2025-03-07", std::int64_t amount = 10000,
                                 const std::string& debit = "a1000", const std::string& credit = "a1020");

  // Moves the store into an application state (the book's own handle is
  // closed afterwards).
  std::int64_t count(const std::string& sql);
  std::string text(const std::string& sql);

 private:
  TempHome home_;
  LocalStore store_;
};

}  // namespace vt::testing
