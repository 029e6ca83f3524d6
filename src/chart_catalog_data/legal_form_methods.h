// Which accounting methods a legal form may keep its books with, whatever
// chart it uses: a GmbH or an AG keeps double-entry books (the Swiss code of
// obligations asks a company for its full bookkeeping), so the
// income/expense method and the cash book are refused for it. The chart
// templates say so among their activation blockers; the starter chart, the
// change of method in the settings and a fiscal year's own method are
// refused with the sentence below.
#pragma once

#include <string_view>

namespace vt::chart {

inline constexpr const char* kCorporationNeedsFullBookkeepingText =
    "GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und das Kassenbuch sind "
    "für diese Rechtsform nicht zulässig; wählen Sie die doppelte Buchhaltung.";

inline bool method_allowed_for_organization_form(std::string_view form, std::string_view method) {
  return !((form == "gmbh" || form == "ag") && (method == "income_expense" || method == "cash_book"));
}

}  // namespace vt::chart
