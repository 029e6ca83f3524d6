// A book for the reports' tests: tenant "t1" with the open active year
// "fy2025" (2025-01-01..2025-12-31) whose chart version "cv2025" holds the
// accounts below, and the previous closed year "fy2024" on the same chart.
// Entries are written straight into the journal's tables, so that a test
// chooses status, year, creation time and amounts freely (also amounts no
// posting would accept).
//
//   a1000 1000 Kasse (asset)        a2000 2000 Kreditoren (liability)
//   a1020 1020 Bank (asset)         a2800 2800 Eigenkapital (equity)
//   a3000 3000 Ertrag (revenue)     a4000 4000 Material (expense)
//   a6000 6000 Miete (expense)      a9999 9999 Alt (asset, inactive)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/journal_book.h"
#include "reporting/reporting_snapshot.h"

namespace vt::testing {

struct BookLine {
  std::string account_id;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;
};

struct BookEntry {
  std::string booked_on;
  std::vector<BookLine> lines;
  std::string status = "posted";
  std::string description = "Buchung";
  std::optional<std::string> reference{};
  std::string created_at = "1700000000";
  std::string fiscal_year_id = "fy2025";
  std::optional<std::string> reversal_of_id{};
  std::string id{};  // empty: "e" and a running number
};

class ReportingBook : public JournalBook {
 public:
  ReportingBook();

  // An account of the year's chart (or of `chart_version_id`).
  void chart_account(const std::string& id, const std::string& number, const std::string& name,
                     const std::string& kind, int active = 1, const std::string& chart_version_id = "cv2025");
  // Writes the entry and its lines (line_index in order); answers its id.
  std::string entry(const BookEntry& entry);
  // A stored budget row of fy2025, written directly.
  void budget(const std::string& account_id, const std::string& month_key, std::int64_t amount_minor);

  TenantFiscalYear year(const std::string& fiscal_year_id = "fy2025");
  // The snapshot, which must build.
  LocalReportingSnapshot snapshot(const std::string& from, const std::string& to);
  // The build's answer as text: "ok <snapshot JSON>" or "err <failure text>",
  // by the grouped build or account by account.
  std::string answer(const std::string& from, const std::string& to, bool account_by_account = false);

 private:
  int next_entry_ = 1;
};

}  // namespace vt::testing
