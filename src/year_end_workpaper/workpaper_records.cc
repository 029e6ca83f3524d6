#include "year_end_workpaper/workpaper_records.h"

#include "shared/json_error.h"
#include "shared/json_strict.h"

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

std::expected<StoredWorkpaper, std::string> parse_stored_workpaper(std::string_view body) {
  // json::parse refuses anything but JSON white space after the value.
  return decode::decode_text<StoredWorkpaper>(body);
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
  return compact(view, 1024 + 1024 * view.items.size() + 160 * view.accounts.size());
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
