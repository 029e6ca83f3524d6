// A tenant that books WBS invoices, synchronised from the stand-in service:
// the posting tenant "t1" (open active year "fy1", 2025) under a chosen
// method, with the revenue accounts "a3000" and "a3400", the receivable
// account "a1100" (role accounts_receivable), the bank account "a1020" and
// the cash account "a1000" (role cash, the year's default cash account, an
// opening balance of 0), a bookkeeper signed in, and the stand-in's
// documents synchronised: by default invoice "101" (R-101, 1000.00 CHF,
// OPEN) and offer "102". Commands run through the application's registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/command_harness.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"

namespace vt::testing {

class WbsBookingBook {
 public:
  explicit WbsBookingBook(const std::string& method = "accrual",
                          const std::vector<std::string>& permissions = {"read", "book"});

  // Replaces the stand-in's documents (id, status, amount in cents) and syncs.
  void documents(const std::vector<std::tuple<std::string, std::string, long long>>& invoices);
  void sync();

  std::string run(const std::string& name, const nlohmann::ordered_json& request);
  std::string run(const std::string& name) { return app_->run(name, "{}"); }
  nlohmann::ordered_json ok(const std::string& name, const nlohmann::ordered_json& request);
  std::int64_t count(const std::string& sql) { return app_->count(sql); }
  std::string text(const std::string& sql) { return app_->text(sql); }
  void exec(const std::string& sql);
  // Reversals are dated today: the year is stretched to reach it.
  void year_reaching_today() {
    exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31' WHERE fiscal_year_id = 'fy1'");
  }

  // The program started again on the same store: a new connection, the
  // same sign-in.
  void restart();
  // Ready for the year-end check: the equity account "a2800" and the year's
  // reviewed, empty workpaper. `preflight_counts` gives the year's blocking
  // checks as "code:count" (those with a count) and "canClose" when it may
  // be closed.
  void prepare_close();
  std::vector<std::string> preflight_counts();
  // The year's counted cases as "code:sourceKind:documentId".
  std::vector<std::string> preflight_cases();

  // The German text a refused call answers.
  static std::string refusal(const std::string& answer);

  nlohmann::ordered_json revenue_request(const std::string& document_id, std::int64_t first,
                                         std::optional<std::int64_t> second = std::nullopt,
                                         const std::string& date = "2025-03-10") const;
  // Saves and posts a 60000 + 40000 split of "101"; gives the booking result.
  nlohmann::ordered_json book_revenue(const std::string& document_id = "101");
  nlohmann::ordered_json payment_request(const std::string& sales_document_id, std::int64_t amount,
                                         const std::string& account = "a1020",
                                         const std::string& date = "2025-04-01") const;

  CommandHarness& app() { return *app_; }
  TempHome& home() { return home_; }
  WbsFakeService& fake() { return fake_; }

 private:
  TempHome home_;
  WbsFakeService fake_;
  std::optional<CommandHarness> app_;
  std::vector<std::string> permissions_;
};

}  // namespace vt::testing
