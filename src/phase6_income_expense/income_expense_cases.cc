#include "phase6_income_expense/income_expense_cases.h"

namespace vt {

std::string_view income_expense_case_id(const IncomeExpenseReferenceCase& reference_case) {
  constexpr auto choice = decode::choice_of<IncomeExpenseReferenceCase>;
  std::string_view id;
  std::size_t index = 0;
  std::apply([&](const auto&... variant) { ((id = index++ == reference_case.index() ? variant.tag : id), ...); },
             choice.variants);
  return id;
}

}  // namespace vt
