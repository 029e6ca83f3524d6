#include "wbs/wbs_normalize.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>

#include "shared/bytes.h"
#include "shared/json_strict.h"
#include "shared/json_text.h"
#include "wbs/wbs_api.h"
#include "wbs/wbs_types.h"
#include "shared/money.h"

namespace vt {
namespace {

constexpr std::array<std::string_view, 6> kSensitiveWords = {"token",  "secret", "password",
                                                            "authorization", "cookie", "credential"};

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json* object_member(const nlohmann::json& object, const char* name) {
  const auto* m = member(object, name);
  return m != nullptr && m->is_object() ? m : nullptr;
}

std::optional<std::string> non_blank_string(const nlohmann::json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (is_wbs_blank(text)) return std::nullopt;
  return text;
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
  const auto* m = member(object, name);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

// The customer rule on one candidate object.
std::optional<std::string> customer_of(const nlohmann::json& candidate) {
  for (const char* name : {"customer_name", "company", "company_name"}) {
    if (auto text = non_blank_string(member(candidate, name))) return text;
  }
  auto first = non_blank_string(member(candidate, "firstname"));
  auto last = non_blank_string(member(candidate, "lastname"));
  if (first && last) return *first + " " + *last;
  if (first) return first;
  return last;
}

std::optional<std::int64_t> amount_of(const nlohmann::json& doc) {
  if (const auto* cents = member(doc, "amount_cents")) {
    if (cents->is_number_unsigned()) {
      const auto v = cents->get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(kMaxAmountMinor)) return static_cast<std::int64_t>(v);
      return std::nullopt;
    }
    if (cents->is_number_integer()) {
      const auto v = cents->get<std::int64_t>();
      if (v >= 0 && amount_within_bound(v)) return v;
    }
    return std::nullopt;
  }
  if (const auto* total = member(doc, "total_amount")) return parse_wbs_paid_amount(*total);
  if (const auto* gross = member(doc, "gross_amount")) return parse_wbs_paid_amount(*gross);
  return std::nullopt;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool contains_sensitive_word(std::string_view lower) {
  for (auto word : kSensitiveWords) {
    if (lower.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// The strict reader's value: an object at any depth with a sensitive name.
bool contains_sensitive_key(const json::Value& value) {
  if (const auto* array = value.array()) {
    for (const auto& element : array->rest) {
      if (contains_sensitive_key(element)) return true;
    }
    return false;
  }
  const auto* object = value.object();
  if (object == nullptr) return false;
  for (const auto& m : object->members) {
    if (is_sensitive_wbs_name(m.key) || contains_sensitive_key(m.value)) return true;
  }
  return false;
}

}  // namespace

bool is_sensitive_wbs_name(std::string_view name) {
  // Plain ASCII names (nearly all) lower-case byte by byte, as ICU would.
  if (name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    char buffer[64];
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return contains_sensitive_word(std::string_view(buffer, name.size()));
  }
  std::string lower;
  lower.reserve(name.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      lower.push_back('?');
      continue;
    }
    c = u_tolower(c);
    char buffer[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buffer), n, c);
    lower.append(buffer, static_cast<std::size_t>(n));
  }
  return contains_sensitive_word(lower);
}

namespace {

void sanitize_in_place(nlohmann::json& value);

// One member, where it lies: false for a sensitive name (its value wiped, not
// looked into), else its value sanitised.
bool redact_in_place(std::string_view name, nlohmann::json& value) {
  if (is_sensitive_wbs_name(name)) {
    wipe_wbs_json(value);
    return false;
  }
  sanitize_in_place(value);
  return true;
}

// Sanitises in place: a sensitive member is erased, every other value is
// kept where it lies (no member is moved into a new object).
void sanitize_in_place(nlohmann::json& value) {
  if (value.is_array()) {
    for (auto& element : value) sanitize_in_place(element);
    return;
  }
  if (!value.is_object()) return;
  auto& members = value.get_ref<nlohmann::json::object_t&>();
  for (auto it = members.begin(); it != members.end();) {
    if (redact_in_place(it->first, it->second)) ++it;
    else it = members.erase(it);
  }
}

}  // namespace

std::optional<std::pair<std::string, nlohmann::json>> redact_sensitive_wbs_entry(std::string name,
                                                                                 nlohmann::json value) {
  if (!redact_in_place(name, value)) return std::nullopt;
  return std::pair<std::string, nlohmann::json>(std::move(name), std::move(value));
}

nlohmann::json sanitize_wbs_detail(nlohmann::json value) {
  sanitize_in_place(value);
  return value;
}

bool contains_sensitive_wbs_key(const nlohmann::json& value) {
  if (value.is_array()) {
    for (const auto& element : value) {
      if (contains_sensitive_wbs_key(element)) return true;
    }
    return false;
  }
  if (!value.is_object()) return false;
  for (const auto& [name, member_value] : value.items()) {
    if (is_sensitive_wbs_name(name) || contains_sensitive_wbs_key(member_value)) return true;
  }
  return false;
}

namespace {

// The compact text the library writes, member names in their sorted order;
// strings and whole numbers through the shell's writer pieces (the library's
// bytes), the rest as the library writes it.
void append_canonical(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        if (!json_text::append_string(out, name)) out += nlohmann::json(name).dump();  // throws the writer's error
        out.push_back(':');
        append_canonical(out, member);
      }
      out.push_back('}');
      return;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_canonical(out, element);
      }
      out.push_back(']');
      return;
    }
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      if (!json_text::append_string(out, text)) out += value.dump();  // throws the writer's error
      return;
    }
    case nlohmann::json::value_t::number_integer:
      json_text::append_integer(out, value.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      json_text::append_unsigned(out, value.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::null:
      out += "null";
      return;
    case nlohmann::json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    default:
      out += value.dump();
  }
}

}  // namespace

std::string canonical_wbs_json(const nlohmann::json& value) {
  std::string out;
  append_canonical(out, value);
  return out;
}

std::optional<std::string> first_wbs_text(const nlohmann::json& object, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto* m = member(object, name);
    if (m == nullptr) continue;
    if (auto text = non_blank_string(m)) return text;
    if (m->is_number()) return m->dump();
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_wbs_paid_amount(const nlohmann::json& value) {
  std::string text;
  if (value.is_string()) text = value.get<std::string>();
  else if (value.is_number()) text = value.dump();
  else return std::nullopt;
  const auto point = text.find('.');
  const std::string_view whole = std::string_view(text).substr(0, point);
  const std::string_view fraction =
      point == std::string::npos ? std::string_view() : std::string_view(text).substr(point + 1);
  if (whole.empty() || fraction.size() > 2) return std::nullopt;
  for (char c : whole) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  for (char c : fraction) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  std::int64_t cents = 0;
  for (char c : whole) {
    if (__builtin_mul_overflow(cents, 10, &cents) || __builtin_add_overflow(cents, c - '0', &cents)) {
      return std::nullopt;
    }
  }
  std::int64_t hundredths = 0;
  if (fraction.size() >= 1) hundredths += (fraction[0] - '0') * 10;
  if (fraction.size() == 2) hundredths += fraction[1] - '0';
  if (__builtin_mul_overflow(cents, 100, &cents) || __builtin_add_overflow(cents, hundredths, &cents)) {
    return std::nullopt;
  }
  // An amount beyond what the books take reads as no amount.
  if (!amount_within_bound(cents)) return std::nullopt;
  return cents;
}

namespace {

bool revision_fields_valid(const WbsDocumentRevision& r) {
  for (const std::string* text : {&r.wbs_document_id, &r.content_sha256, &r.document_number, &r.document_type,
                                  &r.customer_name, &r.currency, &r.wbs_status}) {
    if (is_wbs_blank(*text)) return false;
  }
  return !r.amount_cents || (*r.amount_cents >= 0 && amount_within_bound(*r.amount_cents));
}

// What the strict reader counts of a value written by nlohmann: every object
// member, and every array element after the leading run of whole numbers
// 0..255 (written as plain digits, which it keeps as bytes). False as soon
// as the count passes `left`, the nesting passes the reader's cap or a
// member name is sensitive.
bool readable_within(const nlohmann::json& value, std::size_t depth, std::size_t& left) {
  if (value.is_array()) {
    if (depth + 1 > json::kMaxNesting) return false;
    bool leading = true;
    for (const auto& element : value) {
      if (leading && element.is_number_integer()) {
        if (element.is_number_unsigned() ? element.get<std::uint64_t>() <= 255
                                         : (element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255)) {
          continue;
        }
      }
      leading = false;
      if (left == 0) return false;
      --left;
      if (!readable_within(element, depth + 1, left)) return false;
    }
    return true;
  }
  if (!value.is_object()) return true;
  if (depth + 1 > json::kMaxNesting) return false;
  for (const auto& [name, member] : value.get_ref<const nlohmann::json::object_t&>()) {
    if (left == 0) return false;
    --left;
    if (is_sensitive_wbs_name(name) || !readable_within(member, depth + 1, left)) return false;
  }
  return true;
}

}  // namespace

bool wbs_detail_reads_back(const nlohmann::json& detail) {
  std::size_t left = json::kMaxValues;
  return readable_within(detail, 0, left);
}

bool validate_wbs_document_revision(const WbsDocumentRevision& r) {
  if (!revision_fields_valid(r)) return false;
  auto stored = json::parse(r.sanitized_detail_json);
  return stored && !contains_sensitive_key(*stored);
}

std::optional<WbsNormalizedDocument> normalize_wbs_document(nlohmann::json detail, std::string_view wbs_document_id,
                                                            const WbsRevisionHashes& current_hashes) {
  const nlohmann::json sanitized = sanitize_wbs_detail(std::move(detail));
  WbsNormalizedDocument out;
  WbsDocumentRevision& r = out.revision;
  try {
    r.sanitized_detail_json = canonical_wbs_json(sanitized);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a text the writer cannot write (never from a parsed reply)
  }
  r.content_sha256 = sha256_hex(r.sanitized_detail_json);
  if (!sanitized.is_object()) return std::nullopt;
  const nlohmann::json* doc = &sanitized;
  if (const auto* bill = object_member(sanitized, "bill")) {
    doc = bill;
  } else if (const auto* data = object_member(sanitized, "data")) {
    if (const auto* inner = object_member(*data, "bill")) doc = inner;
  }
  r.wbs_document_id = std::string(wbs_document_id);
  r.amount_cents = amount_of(*doc);
  std::optional<std::string> customer;
  for (const nlohmann::json* candidate : {object_member(*doc, "client"), object_member(*doc, "customer"), doc}) {
    if (candidate == nullptr) continue;
    customer = customer_of(*candidate);
    if (customer) break;
  }
  auto number = first_wbs_text(*doc, {"document_number", "nr"});
  auto type = first_wbs_text(*doc, {"document_type", "type"});
  auto currency = first_wbs_text(*doc, {"currency"});
  auto status = first_wbs_text(*doc, {"status"});
  if (!customer || !number || !type || !currency || !status) return std::nullopt;
  r.customer_name = std::move(*customer);
  r.document_number = std::move(*number);
  r.document_type = std::move(*type);
  r.currency = std::move(*currency);
  r.wbs_status = std::move(*status);
  r.document_date = string_member(*doc, "document_date");
  if (!r.document_date) r.document_date = string_member(*doc, "date");
  r.due_date = string_member(*doc, "due_date");
  // The stored text is the tree's: checked on the tree, not read again.
  if (!revision_fields_valid(r) || !wbs_detail_reads_back(sanitized)) return std::nullopt;
  auto found = current_hashes.find(r.wbs_document_id);
  if (found == current_hashes.end()) out.kind = WbsRevisionClass::Imported;
  else if (found->second == r.content_sha256) out.kind = WbsRevisionClass::Unchanged;
  else out.kind = WbsRevisionClass::Updated;
  return out;
}

std::string summarize_wbs_document_types(const std::vector<WbsDocumentRevision>& documents) {
  std::map<std::string, std::size_t> counts;
  for (const auto& d : documents) ++counts[std::string(wbs_trim(d.document_type))];
  std::string out;
  for (const auto& [type, count] : counts) {
    if (!out.empty()) out.push_back(' ');
    out += type;
    out.push_back('=');
    out += std::to_string(count);
  }
  return out;
}

}  // namespace vt
