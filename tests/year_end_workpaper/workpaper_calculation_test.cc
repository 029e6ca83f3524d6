// The proposal of a workpaper item: the four methods with their caps,
// rounding and refusals, the month count of a fiscal year, the calculation
// key and the rules of acceptance.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "year_end_workpaper/workpaper_calculation.h"

namespace vt {
namespace {

using I = std::optional<std::int64_t>;

CalculationInput calc(std::string method, I book, I residual) {
  CalculationInput c;
  c.method = std::move(method);
  c.book_value_minor = book;
  c.residual_minor = residual;
  return c;
}
CalculationInput fixed(I book, I residual, I amount) {
  auto c = calc("fixed", book, residual);
  c.fixed_minor = amount;
  return c;
}
CalculationInput linear(I book, I residual, I base, I useful, I period, I remaining) {
  auto c = calc("linear", book, residual);
  c.base_minor = base;
  c.useful_months = useful;
  c.period_months = period;
  c.remaining_months = remaining;
  return c;
}
CalculationInput percentage(I book, I residual, I base, I rate) {
  auto c = calc("percentage", book, residual);
  c.base_minor = base;
  c.rate_basis_points = rate;
  return c;
}
CalculationInput target(I book, I residual, I value) {
  auto c = calc("target", book, residual);
  c.target_minor = value;
  return c;
}

constexpr std::int64_t kMax = 9'007'199'254'740'991;
const std::string kLinearMismatch = "Nutzungsmonate, Nutzungsdauer oder Restwert passen nicht zur Berechnungsbasis.";

TEST(WorkpaperCalculation, MethodsCapsRoundingAndRefusals) {
  struct Case {
    const char* what;
    CalculationInput input;
    std::string kind;
    std::int64_t months;
    // The amount, limit and cap, or the refusal.
    std::int64_t amount = 0, limit = 0;
    bool capped = false;
    std::string refusal{};
  };
  const std::vector<Case> cases = {
      {"fixed", fixed(100000, 0, 20000), "scheduled", 12, 20000, 100000},
      {"fixed at the limit", fixed(100000, 10000, 90000), "scheduled", 12, 90000, 90000},
      {"fixed above the limit", fixed(100000, 10000, 90001), "scheduled", 12, 0, 0, false,
       "Der Fixbetrag überschreitet den verfügbaren Buchwert bis zum Restwert."},
      {"linear", linear(100000, 10000, 100000, 60, 12, 60), "impairment", 12, 18000, 90000},
      {"linear rounds down below a half", linear(1000, 0, 1000, 3, 1, 3), "scheduled", 12, 333, 1000},
      {"linear rounds up above a half", linear(1000, 0, 1000, 3, 2, 3), "scheduled", 12, 667, 1000},
      {"linear, no months of use", linear(1000, 0, 1000, 3, 0, 3), "scheduled", 12, 0, 1000},
      {"linear beyond the year's months", linear(1000, 0, 1000, 24, 13, 24), "scheduled", 12, 0, 0, false, kLinearMismatch},
      {"linear without a useful life", linear(1000, 0, 1000, 0, 0, 0), "scheduled", 12, 0, 0, false, kLinearMismatch},
      {"linear, remaining above useful", linear(1000, 0, 1000, 3, 1, 4), "scheduled", 12, 0, 0, false, kLinearMismatch},
      {"linear, base below residual", linear(1000, 500, 400, 3, 1, 3), "scheduled", 12, 0, 0, false, kLinearMismatch},
      {"linear capped", linear(100, 0, 100000, 10, 10, 10), "scheduled", 12, 100, 100, true},
      {"percentage half rounds up", percentage(10, 0, 1, 5000), "scheduled", 12, 1, 10},
      {"percentage just below a half", percentage(10, 0, 1, 4999), "scheduled", 12, 0, 10},
      {"percentage capped", percentage(50000, 0, 100000, 10000), "scheduled", 12, 50000, 50000, true},
      {"percentage of 0", percentage(50000, 0, 100000, 0), "scheduled", 12, 0, 50000},
      {"percentage above 100", percentage(50000, 0, 100000, 10001), "scheduled", 12, 0, 0, false,
       "Der Prozentsatz muss zwischen 0 und 100 liegen."},
      {"percentage on a residual equal to the book value", percentage(500, 500, 100, 5000), "scheduled", 12, 0, 0, true},
      {"fixed 0 with no room", fixed(500, 500, 0), "scheduled", 12, 0, 0},
      {"fixed 1 with no room", fixed(500, 500, 1), "scheduled", 12, 0, 0, false,
       "Der Fixbetrag überschreitet den verfügbaren Buchwert bis zum Restwert."},
      {"target on a scheduled item, even without a target", calc("target", 100, 0), "scheduled", 12, 0, 0, false,
       "Zielbuchwert ist nur für ausserplanmässige Wertminderungen verfügbar."},
      {"target at the book value", target(100, 10, 100), "impairment", 12, 0, 90},
      {"target at the residual", target(100, 10, 10), "impairment", 12, 90, 90},
      {"target below the residual", target(100, 10, 9), "impairment", 12, 0, 0, false,
       "Der Zielbuchwert muss zwischen Restwert und aktuellem Buchwert liegen."},
      {"an unknown kind", fixed(100, 0, 1), "linear", 12, 0, 0, false, "Bitte eine Abschreibungsart wählen."},
      {"an unknown method", calc("degressive", 100, 0), "scheduled", 12, 0, 0, false,
       "Bitte eine Berechnungsmethode wählen."},
      {"an empty method", calc("", 100, 0), "scheduled", 12, 0, 0, false, "Bitte eine Berechnungsmethode wählen."},
      {"book value missing", fixed(std::nullopt, 0, 1), "scheduled", 12, 0, 0, false,
       "Aktueller Buchwert: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"residual negative", fixed(100, -1, 1), "scheduled", 12, 0, 0, false,
       "Restwert: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"residual above the book value", fixed(100, 101, 1), "scheduled", 12, 0, 0, false,
       "Der Restwert darf den aktuellen Buchwert nicht übersteigen."},
      {"the largest value", fixed(kMax, 0, kMax), "scheduled", 12, kMax, kMax},
      {"one above the largest value", fixed(kMax + 1, 0, 1), "scheduled", 12, 0, 0, false,
       "Aktueller Buchwert: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"the fixed amount's label", fixed(100, 0, std::nullopt), "scheduled", 12, 0, 0, false,
       "Fixbetrag: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"linear's base label", linear(100, 0, -1, 1, 1, 1), "scheduled", 12, 0, 0, false,
       "Ausgangswert: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"percentage's base label", percentage(100, 0, std::nullopt, 1), "scheduled", 12, 0, 0, false,
       "Berechnungsbasis: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"the month labels in order", linear(100, 0, 100, 3, std::nullopt, std::nullopt), "scheduled", 12, 0, 0, false,
       "Nutzungsmonate im Geschäftsjahr: Bitte einen gültigen, nicht negativen Wert eingeben."},
      {"the rate's label", percentage(100, 0, 100, std::nullopt), "scheduled", 12, 0, 0, false,
       "Prozentsatz: Bitte einen gültigen, nicht negativen Wert eingeben."},
  };
  for (const auto& c : cases) {
    auto result = calculate_workpaper_item(c.input, c.kind, c.months);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().text, c.refusal) << c.what;
      continue;
    }
    ASSERT_TRUE(result) << c.what << ": " << result.error().text;
    EXPECT_EQ(result->amount_minor, c.amount) << c.what;
    EXPECT_EQ(result->limit_minor, c.limit) << c.what;
    EXPECT_EQ(result->capped, c.capped) << c.what;
    EXPECT_EQ(result->key.size(), 64u) << c.what;
  }
  // An absent useful life on a fixed item is not read.
  auto with_stray = fixed(100, 0, 10);
  with_stray.useful_months = std::nullopt;
  EXPECT_TRUE(calculate_workpaper_item(with_stray, "scheduled", 12));
}

TEST(WorkpaperCalculation, FormulasAndTheKey) {
  EXPECT_EQ(calculate_workpaper_item(fixed(100000, 0, 20000), "scheduled", 12)->formula,
            "Fixbetrag für dieses Geschäftsjahr");
  EXPECT_EQ(calculate_workpaper_item(linear(100000, 10000, 100000, 60, 12, 60), "scheduled", 12)->formula,
            "(100000 \u2212 10000) Rp. \u00d7 12/60 Monate; auf 1 Rappen kaufmännisch gerundet");
  EXPECT_EQ(calculate_workpaper_item(target(100, 10, 40), "impairment", 12)->formula,
            "100 Rp. Buchwert \u2212 40 Rp. Zielbuchwert");
  EXPECT_EQ(calculate_workpaper_item(percentage(100, 0, 100, 1250), "scheduled", 12)->formula,
            "100 Rp. \u00d7 1250/10000; auf 1 Rappen kaufmännisch gerundet");

  // One fixed key: every byte of the compact input, the kind and the months enter it.
  const auto base = fixed(100000, 0, 20000);
  EXPECT_EQ(calculate_workpaper_item(base, "scheduled", 12)->key,
            "e4e81743feb1e95cb4b10a45f73b5704a1ae9a967358be21dcda393cf34ef8e4");
  EXPECT_EQ(calculate_workpaper_item(base, "scheduled", 12)->key, calculation_key(base, "scheduled", 12));
  auto ignored = base;
  ignored.useful_months = 60;  // not read by "fixed", still part of the key
  EXPECT_NE(calculation_key(ignored, "scheduled", 12), calculation_key(base, "scheduled", 12));
  EXPECT_NE(calculation_key(base, "impairment", 12), calculation_key(base, "scheduled", 12));
  EXPECT_NE(calculation_key(base, "scheduled", 11), calculation_key(base, "scheduled", 12));
}

TEST(WorkpaperCalculation, MonthCountOfAFiscalYear) {
  const auto months = [](std::string starts, std::string ends) {
    return fiscal_year_month_count(TenantFiscalYear{"fy", "t", std::move(starts), std::move(ends), "open", "", ""});
  };
  EXPECT_EQ(months("2024-01-01", "2024-12-31").value(), 12);
  EXPECT_EQ(months("2024-07-01", "2025-06-30").value(), 12);
  EXPECT_EQ(months("2024-05-15", "2024-12-31").value(), 8);
  EXPECT_EQ(months("2024-02-29", "2024-03-01").value(), 2);
  EXPECT_EQ(months("2023-12-01", "2024-11-30").value(), 12);
  // A stored date that is no real day.
  EXPECT_EQ(months("2023-02-29", "2023-12-31").error().text, "Das Geschäftsjahr ist ungültig.");
  EXPECT_EQ(months("2023-01-01", "2023-12-32").error().text, "Das Geschäftsjahr ist ungültig.");
}

TEST(WorkpaperCalculation, RoundingDivisionLimits) {
  EXPECT_EQ(divide_rounding_half_up(-1, 3).error().text, "Ungültige Berechnungsbasis.");
  EXPECT_EQ(divide_rounding_half_up(1, 0).error().text, "Ungültige Berechnungsbasis.");
  EXPECT_EQ(divide_rounding_half_up(static_cast<__int128>(1) << 63, 1).error().text,
            "Der berechnete Betrag ist zu gross.");
  EXPECT_EQ(divide_rounding_half_up(5, 10).value(), 1);
  EXPECT_EQ(divide_rounding_half_up(4, 10).value(), 0);
}

TEST(WorkpaperCalculation, AcceptanceRules) {
  const auto input = fixed(100000, 10000, 20000);
  const auto calculation = *calculate_workpaper_item(input, "scheduled", 12);
  const auto item = [&](std::optional<std::string> key, I confirmed, std::string reason = "") {
    WorkItemInput i;
    i.kind = "scheduled";
    i.calculation = input;
    i.accepted_key = std::move(key);
    i.confirmed_minor = confirmed;
    i.override_reason = std::move(reason);
    return i;
  };
  EXPECT_TRUE(is_calculation_accepted(item(calculation.key, 20000), calculation));
  // 1: the key must be the proposal's.
  EXPECT_FALSE(is_calculation_accepted(item(std::nullopt, 20000), calculation));
  EXPECT_FALSE(is_calculation_accepted(item(std::string(64, '0'), 20000), calculation));
  // 3 and 4: above zero and within the limit, whatever the reason.
  EXPECT_FALSE(is_calculation_accepted(item(calculation.key, 0, "Grund"), calculation));
  EXPECT_FALSE(is_calculation_accepted(item(calculation.key, std::nullopt, "Grund"), calculation));
  EXPECT_FALSE(is_calculation_accepted(item(calculation.key, 90001, "Grund"), calculation));
  EXPECT_TRUE(is_calculation_accepted(item(calculation.key, 90000, "Grund"), calculation));
  // 5: another amount needs a reason that is not only white space.
  EXPECT_FALSE(is_calculation_accepted(item(calculation.key, 15000), calculation));
  EXPECT_FALSE(is_calculation_accepted(item(calculation.key, 15000, " \t\u00a0"), calculation));
  EXPECT_TRUE(is_calculation_accepted(item(calculation.key, 15000, "Teilabschreibung"), calculation));
  // 2: a target proposal of 0 is never accepted.
  auto zero_target = item(std::nullopt, 5, "Grund");
  zero_target.kind = "impairment";
  zero_target.calculation = target(100, 0, 100);
  const auto zero = *calculate_workpaper_item(zero_target.calculation, "impairment", 12);
  zero_target.accepted_key = zero.key;
  EXPECT_FALSE(is_calculation_accepted(zero_target, zero));
}


// Proposals are kept by their inputs: a text holding a zero byte never
// stands in for another split of the same bytes.
TEST(WorkpaperCalculation, KeptProposalsAreThoseOfTheirOwnInputs) {
  CalculationInput a;
  a.method = std::string("fixed\0x", 7);
  a.book_value_minor = 100;
  a.residual_minor = 0;
  a.fixed_minor = 10;
  CalculationInput b = a;
  b.method = "fixed";
  const std::string kind_a = "scheduled";
  const std::string kind_b = std::string("x\0scheduled", 11);
  EXPECT_EQ(calculate_workpaper_item(a, kind_a, 12).error().text, "Bitte eine Berechnungsmethode wählen.");
  EXPECT_EQ(calculate_workpaper_item(b, kind_b, 12).error().text, "Bitte eine Abschreibungsart wählen.");
  // Asked again, each gets its own answer.
  EXPECT_EQ(calculate_workpaper_item(a, kind_a, 12).error().text, "Bitte eine Berechnungsmethode wählen.");
  EXPECT_EQ(calculate_workpaper_item(b, "scheduled", 12)->amount_minor, 10);
  EXPECT_EQ(calculate_workpaper_item(b, "scheduled", 11)->key, calculation_key(b, "scheduled", 11));
}

}  // namespace
}  // namespace vt
