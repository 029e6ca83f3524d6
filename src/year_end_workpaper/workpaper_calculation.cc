#include "year_end_workpaper/workpaper_calculation.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "shared/bytes.h"
#include "shared/json_text.h"

namespace vt {
namespace {

constexpr const char* kKindMissing = "Bitte eine Abschreibungsart wählen.";
constexpr const char* kResidualAboveBookValue = "Der Restwert darf den aktuellen Buchwert nicht übersteigen.";
constexpr const char* kMethodMissing = "Bitte eine Berechnungsmethode wählen.";
constexpr const char* kFixedAboveLimit = "Der Fixbetrag überschreitet den verfügbaren Buchwert bis zum Restwert.";
constexpr const char* kLinearInconsistent =
    "Nutzungsmonate, Nutzungsdauer oder Restwert passen nicht zur Berechnungsbasis.";
constexpr const char* kTargetOnlyForImpairment =
    "Zielbuchwert ist nur für ausserplanmässige Wertminderungen verfügbar.";
constexpr const char* kTargetOutOfRange = "Der Zielbuchwert muss zwischen Restwert und aktuellem Buchwert liegen.";
constexpr const char* kRateOutOfRange = "Der Prozentsatz muss zwischen 0 und 100 liegen.";
constexpr const char* kInvalidBase = "Ungültige Berechnungsbasis.";
constexpr const char* kAmountTooLarge = "Der berechnete Betrag ist zu gross.";

std::string decimal(std::int64_t v) {
  std::string out;
  json_text::append_integer(out, v);
  return out;
}

struct Proposal {
  std::int64_t amount = 0;
  std::string formula;
};

}  // namespace

Outcome<std::int64_t> require_non_negative_value(const std::optional<std::int64_t>& value, std::string_view label) {
  if (!value || *value < 0 || *value > kWorkpaperMaxValue)
    return std::unexpected(Failure::refused(std::string(label) + ": Bitte einen gültigen, nicht negativen Wert eingeben."));
  return *value;
}

Outcome<std::int64_t> divide_rounding_half_up(__int128 numerator, __int128 divisor) {
  if (numerator < 0 || divisor <= 0) return std::unexpected(Failure::refused(kInvalidBase));
  // numerator < 2^127 - divisor: both operands stem from 64-bit values.
  const __int128 quotient = (numerator + divisor / 2) / divisor;
  if (quotient > std::numeric_limits<std::int64_t>::max()) return std::unexpected(Failure::refused(kAmountTooLarge));
  return static_cast<std::int64_t>(quotient);
}

namespace {

// The array whose SHA-256 is the key: [<input>,<kind>,<months>].
std::string key_text(const CalculationInput& input, std::string_view kind, std::int64_t fiscal_year_months) {
  std::string text;
  text.reserve(288);
  text.push_back('[');
  (void)decode::TextEncoder<CalculationInput>::write(text, input);
  text.push_back(',');
  (void)json_text::append_string(text, kind);
  text.push_back(',');
  json_text::append_integer(text, fiscal_year_months);
  text.push_back(']');
  return text;
}

// Everything a proposal is computed from, as bytes: the method, the kind,
// each number with its presence, the month count.
std::string memo_key(const CalculationInput& input, std::string_view kind, std::int64_t fiscal_year_months) {
  std::string key;
  key.reserve(input.method.size() + kind.size() + 2 * sizeof(std::size_t) + 10 * 9);
  // Each text after its length: texts may hold any byte.
  const auto text = [&](std::string_view value) {
    const std::size_t size = value.size();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += value;
  };
  text(input.method);
  text(kind);
  const auto number = [&](const std::optional<std::int64_t>& value) {
    key.push_back(value ? '\1' : '\0');
    const std::int64_t v = value.value_or(0);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  };
  for (const auto* value : {&input.book_value_minor, &input.residual_minor, &input.base_minor, &input.fixed_minor,
                            &input.rate_basis_points, &input.useful_months, &input.period_months,
                            &input.remaining_months, &input.target_minor})
    number(*value);
  number(fiscal_year_months);
  return key;
}

// Proposals by everything they are computed from. The computation is pure,
// so a proposal once computed stays the answer for the same inputs; every
// read of a large workpaper computes the same proposals again. Bounded:
// emptied when full.
class ProposalMemo {
 public:
  std::optional<Outcome<WorkpaperCalculation>> find(const std::string& text) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(text);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }
  void keep(std::string text, const Outcome<WorkpaperCalculation>& result) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kCapacity) entries_.clear();
    entries_.emplace(std::move(text), result);
  }

 private:
  static constexpr std::size_t kCapacity = 4096;
  std::mutex mutex_;
  std::unordered_map<std::string, Outcome<WorkpaperCalculation>> entries_;
};

ProposalMemo& proposal_memo() {
  static ProposalMemo memo;
  return memo;
}

Outcome<WorkpaperCalculation> compute(const CalculationInput& input, std::string_view kind,
                                      std::int64_t fiscal_year_months, const std::string& text);

}  // namespace

std::string calculation_key(const CalculationInput& input, std::string_view kind, std::int64_t fiscal_year_months) {
  return sha256_hex(key_text(input, kind, fiscal_year_months));
}

Outcome<WorkpaperCalculation> calculate_workpaper_item(const CalculationInput& input, std::string_view kind,
                                                       std::int64_t fiscal_year_months) {
  std::string key = memo_key(input, kind, fiscal_year_months);
  if (auto known = proposal_memo().find(key)) return std::move(*known);
  auto result = compute(input, kind, fiscal_year_months, key_text(input, kind, fiscal_year_months));
  proposal_memo().keep(std::move(key), result);
  return result;
}

namespace {

Outcome<WorkpaperCalculation> compute(const CalculationInput& input, std::string_view kind,
                                      std::int64_t fiscal_year_months, const std::string& text) {
  if (kind != "scheduled" && kind != "impairment") return std::unexpected(Failure::refused(kKindMissing));
  auto book_value = require_non_negative_value(input.book_value_minor, "Aktueller Buchwert");
  if (!book_value) return std::unexpected(book_value.error());
  auto residual = require_non_negative_value(input.residual_minor, "Restwert");
  if (!residual) return std::unexpected(residual.error());
  const std::int64_t limit = *book_value - *residual;  // both within 0 .. 2^53 - 1
  if (limit < 0) return std::unexpected(Failure::refused(kResidualAboveBookValue));

  Outcome<Proposal> proposal = std::unexpected(Failure::refused(kMethodMissing));
  if (input.method == "fixed") {
    proposal = [&]() -> Outcome<Proposal> {
      auto fixed = require_non_negative_value(input.fixed_minor, "Fixbetrag");
      if (!fixed) return std::unexpected(fixed.error());
      if (*fixed > limit) return std::unexpected(Failure::refused(kFixedAboveLimit));
      return Proposal{*fixed, "Fixbetrag für dieses Geschäftsjahr"};
    }();
  } else if (input.method == "linear") {
    proposal = [&]() -> Outcome<Proposal> {
      auto base = require_non_negative_value(input.base_minor, "Ausgangswert");
      if (!base) return std::unexpected(base.error());
      auto useful = require_non_negative_value(input.useful_months, "Nutzungsdauer");
      if (!useful) return std::unexpected(useful.error());
      auto period = require_non_negative_value(input.period_months, "Nutzungsmonate im Geschäftsjahr");
      if (!period) return std::unexpected(period.error());
      auto remaining = require_non_negative_value(input.remaining_months, "Verbleibende Nutzungsmonate");
      if (!remaining) return std::unexpected(remaining.error());
      if (*base < *residual || *period > *remaining || *period > fiscal_year_months || *useful == 0 ||
          *remaining > *useful)
        return std::unexpected(Failure::refused(kLinearInconsistent));
      auto amount = divide_rounding_half_up(static_cast<__int128>(*base - *residual) * *period, *useful);
      if (!amount) return std::unexpected(amount.error());
      return Proposal{*amount, "(" + decimal(*base) + " \u2212 " + decimal(*residual) + ") Rp. \u00d7 " +
                                   decimal(*period) + "/" + decimal(*useful) +
                                   " Monate; auf 1 Rappen kaufmännisch gerundet"};
    }();
  } else if (input.method == "target") {
    proposal = [&]() -> Outcome<Proposal> {
      if (kind != "impairment") return std::unexpected(Failure::refused(kTargetOnlyForImpairment));
      auto target = require_non_negative_value(input.target_minor, "Zielbuchwert");
      if (!target) return std::unexpected(target.error());
      if (*target < *residual || *target > *book_value) return std::unexpected(Failure::refused(kTargetOutOfRange));
      return Proposal{*book_value - *target,
                      decimal(*book_value) + " Rp. Buchwert \u2212 " + decimal(*target) + " Rp. Zielbuchwert"};
    }();
  } else if (input.method == "percentage") {
    proposal = [&]() -> Outcome<Proposal> {
      auto base = require_non_negative_value(input.base_minor, "Berechnungsbasis");
      if (!base) return std::unexpected(base.error());
      auto rate = require_non_negative_value(input.rate_basis_points, "Prozentsatz");
      if (!rate) return std::unexpected(rate.error());
      if (*rate > 10000) return std::unexpected(Failure::refused(kRateOutOfRange));
      auto amount = divide_rounding_half_up(static_cast<__int128>(*base) * *rate, 10000);
      if (!amount) return std::unexpected(amount.error());
      return Proposal{*amount, decimal(*base) + " Rp. \u00d7 " + decimal(*rate) +
                                   "/10000; auf 1 Rappen kaufmännisch gerundet"};
    }();
  }
  if (!proposal) return std::unexpected(proposal.error());

  WorkpaperCalculation out;
  out.formula = std::move(proposal->formula);
  out.key = sha256_hex(text);
  out.limit_minor = limit;
  out.amount_minor = proposal->amount < limit ? proposal->amount : limit;
  out.capped = proposal->amount > limit;
  return out;
}

}  // namespace

Outcome<std::int64_t> fiscal_year_month_count(const TenantFiscalYear& year) {
  const auto start = parse_calendar_date(year.starts_on);
  const auto end = parse_calendar_date(year.ends_on);
  if (!start || !end) return std::unexpected(Failure::refused(kFiscalYearPeriodInvalidText));
  const auto months = [](const std::chrono::year_month_day& d) {
    return static_cast<std::int64_t>(static_cast<int>(d.year())) * 12 +
           static_cast<std::int64_t>(static_cast<unsigned>(d.month()));
  };
  return months(*end) - months(*start) + 1;
}

bool is_calculation_accepted(const WorkItemInput& item, const WorkpaperCalculation& calculation) {
  if (!item.accepted_key || *item.accepted_key != calculation.key) return false;
  if (item.calculation.method == "target" && calculation.amount_minor == 0) return false;
  if (!item.confirmed_minor || *item.confirmed_minor <= 0) return false;
  if (*item.confirmed_minor > calculation.limit_minor) return false;
  return *item.confirmed_minor == calculation.amount_minor ||
         !trim_unicode_white_space(item.override_reason).empty();
}

}  // namespace vt
