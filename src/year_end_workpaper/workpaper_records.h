// The year-end workpaper's records and their JSON forms.
//
// What the user enters (`WorkpaperInput` with its items and their
// calculation inputs), what the system keeps beside it (the links from items
// to their journal drafts and the notes on items; together with the input
// the stored body `StoredWorkpaper`), and what the system shows
// (`YearEndWorkpaperView`).
//
// One declaration per record serves both readings of the input records: the
// command arguments and the stored body match keys with the same matcher,
// refuse unknown keys the same way and take the object or the exact-length
// array form. The stored body alone skips unknown keys at its top and in
// notes, and holds the two maps keyed by item id.
//
// The compact writer is the one writer of stored bodies and of the command
// answers, and its bytes of `CalculationInput` are hashed into the
// calculation key: keys in the listed order, nulls written, maps in byte
// order of their keys, no white space, only the quotation mark, the reverse
// solidus and the control characters escaped (the short escapes where JSON
// has them, else \u00xx in lower case). A change of any of that voids every
// acceptance ever stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/local_account.h"
#include "shared/decode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/json_text.h"

namespace vt::decode {

// An object keyed by item id (links, notes): object form only, each id at
// most once (a repeated id is refused like a repeated record key, although
// ids are data and not keys of a record).
template <class V>
struct Decoder<std::map<std::string, V>> {
  static std::string_view expected() { return "a map"; }
  static Result<std::map<std::string, V>> read(const json::Value& v) {
    const auto* o = v.object();
    if (!o) return std::unexpected(invalid_type(v, expected()));
    const auto members = sorted_members(*o);
    std::map<std::string, V> out;
    for (std::size_t m = 0; m < members.size(); ++m) {
      if (m > 0 && members[m - 1]->key == members[m]->key) return std::unexpected(duplicate_field(members[m]->key));
      auto value = Decoder<V>::read(members[m]->value);
      if (!value) return std::unexpected(std::move(value.error()));
      out.emplace_hint(out.end(), members[m]->key, std::move(*value));
    }
    return out;
  }
};

// Written in the map's order, which for std::string keys is byte order.
template <class V>
  requires TextEncodable<V>
struct TextEncoder<std::map<std::string, V>> {
  static bool write(std::string& out, const std::map<std::string, V>& v) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : v) {
      if (!first) out.push_back(',');
      first = false;
      if (!json_text::append_string(out, key)) return false;
      out.push_back(':');
      if (!TextEncoder<V>::write(out, value)) return false;
    }
    out.push_back('}');
    return true;
  }
};

// The chart's account in the form every account list answers.
template <>
struct TextEncoder<LocalAccount> {
  static bool write(std::string& out, const LocalAccount& a);
};

}  // namespace vt::decode

namespace vt {

// The inputs of an item's proposed amount. Which numbers a method reads is
// the calculation's business (year_end_workpaper/workpaper_calculation.h);
// every one of them enters the calculation key.
struct CalculationInput {
  std::string method;  // "fixed", "linear", "percentage", "target"; any text is read
  std::optional<std::int64_t> book_value_minor;
  std::optional<std::int64_t> residual_minor;
  std::optional<std::int64_t> base_minor;
  std::optional<std::int64_t> fixed_minor;
  std::optional<std::int64_t> rate_basis_points;
  std::optional<std::int64_t> useful_months;
  std::optional<std::int64_t> period_months;
  std::optional<std::int64_t> remaining_months;
  std::optional<std::int64_t> target_minor;

  bool operator==(const CalculationInput&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using C = CalculationInput;
    return decode::record<C>("CalculationInput", decode::UnknownKeys::Reject, field("method", &C::method),
                             field("bookValueMinor", &C::book_value_minor), field("residualMinor", &C::residual_minor),
                             field("baseMinor", &C::base_minor), field("fixedMinor", &C::fixed_minor),
                             field("rateBasisPoints", &C::rate_basis_points), field("usefulMonths", &C::useful_months),
                             field("periodMonths", &C::period_months),
                             field("remainingMonths", &C::remaining_months), field("targetMinor", &C::target_minor));
  }
};

}  // namespace vt

namespace vt::decode {

// The calculation input is written for every key that is computed: one
// writer with its keys as written text, the same bytes as the declaration's.
template <>
struct TextEncoder<CalculationInput> {
  static bool write(std::string& out, const CalculationInput& c);
};

}  // namespace vt::decode

namespace vt {

// One depreciation or value-adjustment position. Texts are kept as given;
// the save enforces the value sets and lengths.
struct WorkItemInput {
  std::string id;
  std::string description;
  std::string kind;  // "scheduled" or "impairment"
  std::string reference;
  std::string note;
  CalculationInput calculation;
  std::optional<std::int64_t> confirmed_minor;
  std::optional<std::string> accepted_key;
  std::string override_reason;
  std::string decision;  // "open", "ready", "no_booking"
  std::string debit_account_id;
  std::string credit_account_id;
  std::string booked_on;

  // Every field, texts byte for byte.
  bool operator==(const WorkItemInput&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using I = WorkItemInput;
    return decode::record<I>("WorkItemInput", decode::UnknownKeys::Reject, field("id", &I::id),
                             field("description", &I::description), field("kind", &I::kind),
                             field("reference", &I::reference), field("note", &I::note),
                             field("calculation", &I::calculation), field("confirmedMinor", &I::confirmed_minor),
                             field("acceptedKey", &I::accepted_key), field("overrideReason", &I::override_reason),
                             field("decision", &I::decision), field("debitAccountId", &I::debit_account_id),
                             field("creditAccountId", &I::credit_account_id), field("bookedOn", &I::booked_on));
  }
};

struct WorkpaperInput {
  std::string step = "workpaper";  // "workpaper" or "review"
  std::optional<std::string> closing_account_id;
  bool reviewed = false;
  std::vector<WorkItemInput> items;

  bool operator==(const WorkpaperInput&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using W = WorkpaperInput;
    return decode::record<W>("WorkpaperInput", decode::UnknownKeys::Reject, field("step", &W::step),
                             field("closingAccountId", &W::closing_account_id), field("reviewed", &W::reviewed),
                             field("items", &W::items));
  }
};

struct WorkpaperNote {
  std::string text;
  std::string author;      // the user id of whoever added it
  std::string created_at;  // unix seconds as text

  bool operator==(const WorkpaperNote&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using N = WorkpaperNote;
    return decode::record<N>("WorkpaperNote", decode::UnknownKeys::Ignore, field("text", &N::text),
                             field("author", &N::author), field("createdAt", &N::created_at));
  }
};

// Item id to the journal entry drafted for it.
using WorkpaperLinks = std::map<std::string, std::string>;
// Item id to its notes, oldest first.
using WorkpaperNotes = std::map<std::string, std::vector<WorkpaperNote>>;

// The body of a year's row of local_year_end_workpapers.
struct StoredWorkpaper {
  WorkpaperInput input;
  WorkpaperLinks links;
  WorkpaperNotes notes;

  bool operator==(const StoredWorkpaper&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using S = StoredWorkpaper;
    return decode::record<S>("StoredWorkpaper", decode::UnknownKeys::Ignore, field("input", &S::input),
                             field("links", &S::links), field("notes", &S::notes));
  }
};

// The proposal for one item (written only).
struct WorkpaperCalculation {
  std::int64_t amount_minor = 0;
  std::int64_t limit_minor = 0;
  std::string formula;
  std::string key;
  bool capped = false;

  bool operator==(const WorkpaperCalculation&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using C = WorkpaperCalculation;
    return decode::record<C>("WorkpaperCalculation", decode::UnknownKeys::Reject,
                             field("amountMinor", &C::amount_minor), field("limitMinor", &C::limit_minor),
                             field("formula", &C::formula), field("key", &C::key), field("capped", &C::capped));
  }
};

// What the view shows of one item (written only).
struct WorkpaperItemState {
  std::string item_id;
  std::optional<WorkpaperCalculation> calculation;
  std::optional<std::string> calculation_error;
  std::optional<std::string> journal_entry_id;
  std::string status;  // "open", "ready", "draft", "posted", "reversed", "no_booking"
  std::vector<WorkpaperNote> notes;

  static constexpr auto decoding() {
    using decode::field;
    using S = WorkpaperItemState;
    return decode::record<S>("WorkpaperItemState", decode::UnknownKeys::Reject, field("itemId", &S::item_id),
                             field("calculation", &S::calculation), field("calculationError", &S::calculation_error),
                             field("journalEntryId", &S::journal_entry_id), field("status", &S::status),
                             field("notes", &S::notes));
  }
};

// The answer of the three workpaper commands and the archive's report of it.
struct YearEndWorkpaperView {
  std::string fiscal_year_id;
  std::string ends_on;
  std::int64_t revision = 0;
  WorkpaperInput input;
  std::vector<WorkpaperItemState> items;
  std::vector<LocalAccount> accounts;
  bool complete = false;
  bool read_only = false;
  bool can_book = false;
  std::string updated_at;
  // The compact JSON of `input` when it is known already (the stored
  // body's own bytes); written in place of `input`. Empty: written from it.
  std::string input_json;

  static constexpr auto decoding() {
    using decode::field;
    using V = YearEndWorkpaperView;
    return decode::record<V>("YearEndWorkpaperView", decode::UnknownKeys::Reject,
                             field("fiscalYearId", &V::fiscal_year_id), field("endsOn", &V::ends_on),
                             field("revision", &V::revision), field("input", &V::input), field("items", &V::items),
                             field("accounts", &V::accounts), field("complete", &V::complete),
                             field("readOnly", &V::read_only), field("canBook", &V::can_book),
                             field("updatedAt", &V::updated_at));
  }
};

// The one reader of stored bodies: one JSON value (white space may follow,
// nothing else), read strictly in one pass; the first problem refuses the
// whole body with the reader's English detail. With `canonical_input`, it
// also receives the body's bytes of `input` when they are exactly the
// compact form of the input read (else it is cleared).
std::expected<StoredWorkpaper, std::string> parse_stored_workpaper(std::string_view body,
                                                                   std::string* canonical_input = nullptr);

// Compact JSON of the stored body. Fails only for a text that is not
// well-formed UTF-8 (the JSON writer's error text).
Outcome<std::string> write_stored_workpaper(const StoredWorkpaper& stored);

// Compact JSON of a calculation input (the first element of the key's array).
std::string write_calculation_input(const CalculationInput& input);

// The view as the commands answer it (compact) and as the year archive
// stores it (the same content, two spaces of indentation per level).
Outcome<std::string> write_workpaper_view(const YearEndWorkpaperView& view);
Outcome<std::string> write_workpaper_view_indented(const YearEndWorkpaperView& view);

// Compact JSON text with line breaks and two spaces of indentation per
// nesting level added (": " after keys, empty objects and arrays kept as
// "{}" and "[]").
std::string indent_compact_json(std::string_view compact);

}  // namespace vt
