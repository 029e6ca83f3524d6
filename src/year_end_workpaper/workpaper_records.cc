#include "year_end_workpaper/workpaper_records.h"

#include "shared/json_error.h"
#include "year_end_workpaper/stored_body_reader.h"

namespace vt::decode {

bool TextEncoder<LocalAccount>::write(std::string& out, const LocalAccount& a) {
  bool ok = true;
  const auto text = [&](std::string_view key, const std::string& value) {
    out += key;
    ok = ok && json_text::append_string(out, value);
  };
  const auto flag = [&](std::string_view key, bool value) {
    out += key;
    out += value ? "true" : "false";
  };
  text("{\"id\":", a.id);
  text(",\"chartVersionId\":", a.chart_version_id);
  text(",\"number\":", a.number);
  text(",\"name\":", a.name);
  text(",\"kind\":", a.kind);
  flag(",\"isActive\":", a.is_active);
  flag(",\"isDirectlyBookable\":", a.is_directly_bookable);
  flag(",\"isStandard\":", a.is_standard);
  out.push_back('}');
  return ok;
}

bool TextEncoder<CalculationInput>::write(std::string& out, const CalculationInput& c) {
  const auto number = [&](std::string_view key, const std::optional<std::int64_t>& value) {
    out += key;
    if (value) json_text::append_integer(out, *value);
    else out += "null";
  };
  out += "{\"method\":";
  const bool ok = json_text::append_string(out, c.method);
  number(",\"bookValueMinor\":", c.book_value_minor);
  number(",\"residualMinor\":", c.residual_minor);
  number(",\"baseMinor\":", c.base_minor);
  number(",\"fixedMinor\":", c.fixed_minor);
  number(",\"rateBasisPoints\":", c.rate_basis_points);
  number(",\"usefulMonths\":", c.useful_months);
  number(",\"periodMonths\":", c.period_months);
  number(",\"remainingMonths\":", c.remaining_months);
  number(",\"targetMinor\":", c.target_minor);
  out.push_back('}');
  return ok;
}

}  // namespace vt::decode

namespace vt {
namespace {

// The only way the writers fail: a text that is not UTF-8 (never one read
// from JSON, only one a caller built from other bytes).
Failure unwritable_text() {
  return Failure::refused(json_error_text(JsonError{"invalid UTF-8 in a text of the workpaper"}));
}

template <class T>
Outcome<std::string> compact(const T& value, std::size_t reserve = 0) {
  std::string out;
  out.reserve(reserve);
  if (!decode::TextEncoder<T>::write(out, value)) return std::unexpected(unwritable_text());
  return out;
}

}  // namespace

std::expected<StoredWorkpaper, std::string> parse_stored_workpaper(std::string_view body, std::string* canonical_input) {
  auto read = read_stored_workpaper_body(body);
  if (!read) return std::unexpected(std::move(read.error()));
  if (canonical_input) canonical_input->assign(read->canonical_input);
  return std::move(read->stored);
}

Outcome<std::string> write_stored_workpaper(const StoredWorkpaper& stored) {
  return compact(stored, 512 + 512 * stored.input.items.size());
}

std::string write_calculation_input(const CalculationInput& input) {
  std::string out;
  out.reserve(256);
  // The method is a text read from JSON or set by the system: always UTF-8.
  (void)decode::TextEncoder<CalculationInput>::write(out, input);
  return out;
}

Outcome<std::string> write_workpaper_view(const YearEndWorkpaperView& view) {
  std::string out;
  out.reserve(1024 + view.input_json.size() + (view.input_json.empty() ? 640 : 0) * view.input.items.size() +
              384 * view.items.size() + 160 * view.accounts.size());
  bool ok = true;
  const auto text = [&](const char* key, const std::string& value) {
    out += key;
    ok = ok && json_text::append_string(out, value);
  };
  const auto flag = [&](const char* key, bool value) {
    out += key;
    out += value ? "true" : "false";
  };
  text("{\"fiscalYearId\":", view.fiscal_year_id);
  text(",\"endsOn\":", view.ends_on);
  out += ",\"revision\":";
  json_text::append_integer(out, view.revision);
  out += ",\"input\":";
  if (!view.input_json.empty()) out += view.input_json;
  else ok = ok && decode::TextEncoder<WorkpaperInput>::write(out, view.input);
  out += ",\"items\":";
  ok = ok && decode::TextEncoder<std::vector<WorkpaperItemState>>::write(out, view.items);
  out += ",\"accounts\":";
  ok = ok && decode::TextEncoder<std::vector<LocalAccount>>::write(out, view.accounts);
  flag(",\"complete\":", view.complete);
  flag(",\"readOnly\":", view.read_only);
  flag(",\"canBook\":", view.can_book);
  text(",\"updatedAt\":", view.updated_at);
  out.push_back('}');
  if (!ok) return std::unexpected(unwritable_text());
  return out;
}

Outcome<std::string> write_workpaper_view_indented(const YearEndWorkpaperView& view) {
  auto text = write_workpaper_view(view);
  if (!text) return text;
  return indent_compact_json(*text);
}

std::string indent_compact_json(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() * 2);
  std::size_t depth = 0;
  const auto new_line = [&] {
    out.push_back('\n');
    out.append(2 * depth, ' ');
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    switch (c) {
      case '"': {
        // A string is copied whole; an escaped quotation mark does not end it.
        const std::size_t start = i++;
        while (i < compact.size() && compact[i] != '"') {
          if (compact[i] == '\\') ++i;
          ++i;
        }
        out.append(compact.substr(start, i - start + 1));
        break;
      }
      case '{':
      case '[':
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out.push_back(c);
          out.push_back(compact[++i]);
        } else {
          out.push_back(c);
          ++depth;
          new_line();
        }
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        new_line();
        out.push_back(c);
        break;
      case ',':
        out.push_back(',');
        new_line();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace vt
