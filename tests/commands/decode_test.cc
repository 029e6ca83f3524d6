#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "commands/command.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/json_strict.h"

// Records shaped like the command interface's own, declared here so that the
// decoder's rules are tested independently of the subsystems.
namespace vt {
namespace {

struct LocalJournalActionInput {
  std::string entry_id;
  static constexpr auto decoding() {
    return decode::record<LocalJournalActionInput>("LocalJournalActionInput", decode::UnknownKeys::Ignore,
                                                   decode::field("entryId", &LocalJournalActionInput::entry_id));
  }
};

struct LocalCreditorDocumentActionCommand {
  std::string document_id;
  static constexpr auto decoding() {
    return decode::record<LocalCreditorDocumentActionCommand>(
        "LocalCreditorDocumentActionCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &LocalCreditorDocumentActionCommand::document_id));
  }
};

struct JournalLineInput {
  std::string account_id;
  std::int64_t debit_minor = 0;
  std::int64_t credit_minor = 0;
  static constexpr auto decoding() {
    return decode::record<JournalLineInput>("JournalLineInput", decode::UnknownKeys::Ignore,
                                            decode::field("accountId", &JournalLineInput::account_id),
                                            decode::field("debitMinor", &JournalLineInput::debit_minor),
                                            decode::field("creditMinor", &JournalLineInput::credit_minor));
  }
};

struct JournalFilter {
  std::optional<std::string> from, to, account_id, status;
  static constexpr auto decoding() {
    return decode::record<JournalFilter>("JournalFilter", decode::UnknownKeys::Ignore,
                                         decode::field("from", &JournalFilter::from),
                                         decode::field("to", &JournalFilter::to),
                                         decode::field("accountId", &JournalFilter::account_id),
                                         decode::field("status", &JournalFilter::status));
  }
};

struct JournalDraftInput {
  std::string description;
  std::vector<JournalLineInput> lines;
  static constexpr auto decoding() {
    return decode::record<JournalDraftInput>("JournalDraftInput", decode::UnknownKeys::Ignore,
                                             decode::field("description", &JournalDraftInput::description),
                                             decode::field("lines", &JournalDraftInput::lines));
  }
};

struct ReceiptUpload {
  std::string file_name;
  Bytes bytes;
  bool confirmed = false;
  static constexpr auto decoding() {
    return decode::record<ReceiptUpload>("ReceiptUpload", decode::UnknownKeys::Reject,
                                         decode::field("fileName", &ReceiptUpload::file_name),
                                         decode::field("bytes", &ReceiptUpload::bytes),
                                         decode::field("confirmed", &ReceiptUpload::confirmed));
  }
};

struct ExistingSupplier {
  std::string contact_id;
  static constexpr auto decoding() {
    return decode::record<ExistingSupplier>("ExistingSupplier", decode::UnknownKeys::Reject,
                                            decode::field("contact_id", &ExistingSupplier::contact_id));
  }
};
struct NewSupplier {
  std::string display_name;
  static constexpr auto decoding() {
    return decode::record<NewSupplier>("NewSupplier", decode::UnknownKeys::Reject,
                                       decode::field("display_name", &NewSupplier::display_name));
  }
};
using SupplierReference = std::variant<ExistingSupplier, NewSupplier>;

}  // namespace

template <>
inline constexpr auto decode::choice_of<SupplierReference> = decode::Choice<ExistingSupplier, NewSupplier>{
    "SupplierReference", "kind", {decode::variant<ExistingSupplier>("existing"), decode::variant<NewSupplier>("new")}};

namespace {

// Decodes the JSON text as T under the key and command, answering the
// refusal text or "ok".
template <class T>
std::string outcome(std::string_view key, std::string_view command, std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "parse error: " + json_error_text(value.error());
  auto decoded = read_command_argument<T>(command, key, *value);
  if (!decoded) return decoded.error();
  return "ok";
}

TEST(ArgumentDecoding, EdgeCases) {
  struct Case {
    const char* name;
    std::string (*run)(std::string_view);
    const char* json;
    const char* expected;
  };
  auto journal_action = [](std::string_view t) {
    return outcome<LocalJournalActionInput>("request", "post_local_journal_entry", t);
  };
  auto creditor_action = [](std::string_view t) {
    return outcome<LocalCreditorDocumentActionCommand>("request", "finalize_local_supplier_invoice", t);
  };
  auto line = [](std::string_view t) { return outcome<JournalLineInput>("request", "cmd_for_lines_test", t); };
  auto month = [](std::string_view t) {
    return outcome<std::uint8_t>("month", "get_local_accounting_dashboard", t);
  };
  auto year = [](std::string_view t) { return outcome<std::int32_t>("year", "get_local_accounting_dashboard", t); };
  auto receipt = [](std::string_view t) {
    return outcome<ReceiptUpload>("request", "import_local_journal_attachment", t);
  };
  auto filter = [](std::string_view t) { return outcome<JournalFilter>("filter", "get_local_journal", t); };
  auto draft = [](std::string_view t) { return outcome<JournalDraftInput>("request", "create_local_journal_draft", t); };
  auto supplier = [](std::string_view t) { return outcome<SupplierReference>("request", "save_local_creditor_draft", t); };
  auto marker = [](std::string_view t) { return outcome<std::string>("marker", "desktop_login_trace", t); };

  const Case cases[] = {
      {"ignored unknown key", journal_action, R"({"entryId": "e1", "note": "x"})", "ok"},
      {"array form", journal_action, R"(["e1"])", "ok"},
      {"rejected unknown key", creditor_action, R"({"documentId": "d1", "note": "x"})",
       "invalid args `request` for command `finalize_local_supplier_invoice`: unknown field `note`, expected `documentId`"},
      {"null record", journal_action, "null",
       "invalid args `request` for command `post_local_journal_entry`: invalid type: unit value, expected struct "
       "LocalJournalActionInput"},
      {"integer for text", journal_action, R"({"entryId": 5})",
       "invalid args `request` for command `post_local_journal_entry`: invalid type: integer `5`, expected a string"},
      {"empty array", journal_action, "[]",
       "invalid args `request` for command `post_local_journal_entry`: invalid length 0, expected struct "
       "LocalJournalActionInput with 1 element"},
      {"long array", journal_action, R"(["e1", "e2"])",
       "invalid args `request` for command `post_local_journal_entry`: invalid length 2, expected fewer elements in "
       "array"},
      {"missing field", journal_action, R"({"note": 1})",
       "invalid args `request` for command `post_local_journal_entry`: missing field `entryId`"},
      {"string for record", journal_action, R"("e1")",
       "invalid args `request` for command `post_local_journal_entry`: invalid type: string \"e1\", expected struct "
       "LocalJournalActionInput"},
      {"fractional amount", line, R"({"accountId": "a", "debitMinor": 12.5, "creditMinor": 0})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid type: floating point `12.5`, expected i64"},
      {"whole float amount", line, R"({"accountId": "a", "debitMinor": 5.0, "creditMinor": 0})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid type: floating point `5.0`, expected i64"},
      {"amount above i64", line, R"({"accountId": "a", "debitMinor": 9223372036854775808, "creditMinor": 0})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid value: integer `9223372036854775808`, "
       "expected i64"},
      {"amount above u64 is a float", line,
       R"({"accountId": "a", "debitMinor": 18446744073709551616, "creditMinor": 0})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid type: floating point "
       "`18446744073709552000.0`, expected i64"},
      {"amount at i64 minimum", line, R"({"accountId": "a", "debitMinor": -9223372036854775808, "creditMinor": 0})",
       "ok"},
      {"missing side", line, R"({"accountId": "a", "debitMinor": 100})",
       "invalid args `request` for command `cmd_for_lines_test`: missing field `creditMinor`"},
      {"line as array", line, R"(["acc", 100, 0])", "ok"},
      {"line array too short", line, R"(["acc", 100])",
       "invalid args `request` for command `cmd_for_lines_test`: invalid length 2, expected struct JournalLineInput "
       "with 3 elements"},
      {"unknown key sorts before wrong type", creditor_action, R"({"documentId": 7, "aaa": 1})",
       "invalid args `request` for command `finalize_local_supplier_invoice`: unknown field `aaa`, expected "
       "`documentId`"},
      {"wrong type before missing field", line, R"({"debitMinor": "x"})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid type: string \"x\", expected i64"},
      {"keys in byte order, not written order", line, R"({"debitMinor": "x", "accountId": 1})",
       "invalid args `request` for command `cmd_for_lines_test`: invalid type: integer `1`, expected a string"},
      {"duplicate key", journal_action, R"({"entryId": "a", "entryId": "b"})",
       "invalid args `request` for command `post_local_journal_entry`: duplicate field `entryId`"},
      {"duplicate key inside an ignored value", journal_action, R"({"entryId": "a", "x": {"k": 1, "k": 2}})",
       "invalid args `request` for command `post_local_journal_entry`: duplicate field `k`"},
      {"month 256", month, "256",
       "invalid args `month` for command `get_local_accounting_dashboard`: invalid value: integer `256`, expected u8"},
      {"month -1", month, "-1",
       "invalid args `month` for command `get_local_accounting_dashboard`: invalid value: integer `-1`, expected u8"},
      {"month 13", month, "13", "ok"},
      {"month as text", month, R"("3")",
       "invalid args `month` for command `get_local_accounting_dashboard`: invalid type: string \"3\", expected u8"},
      {"year beyond i32", year, "2147483648",
       "invalid args `year` for command `get_local_accounting_dashboard`: invalid value: integer `2147483648`, "
       "expected i32"},
      {"year", year, "2026", "ok"},
      {"receipt byte 256", receipt, R"({"fileName": "a.pdf", "bytes": [1, 2, 256], "confirmed": true})",
       "invalid args `request` for command `import_local_journal_attachment`: invalid value: integer `256`, expected "
       "u8"},
      {"receipt bytes as text", receipt, R"({"fileName": "a.pdf", "bytes": "AAEC", "confirmed": true})",
       "invalid args `request` for command `import_local_journal_attachment`: invalid type: string \"AAEC\", "
       "expected a sequence"},
      {"receipt bytes", receipt, R"({"fileName": "a.pdf", "bytes": [0, 255, 37], "confirmed": false})", "ok"},
      {"boolean as integer", receipt, R"({"fileName": "a.pdf", "bytes": [], "confirmed": 1})",
       "invalid args `request` for command `import_local_journal_attachment`: invalid type: integer `1`, expected a "
       "boolean"},
      {"unknown key of three", receipt, R"({"fileName": "a.pdf", "bytes": [], "confirmed": true, "zz": 0})",
       "invalid args `request` for command `import_local_journal_attachment`: unknown field `zz`, expected one of "
       "`fileName`, `bytes`, `confirmed`"},
      {"filter optional nulls", filter, R"({"from": null, "status": "posted", "x": [1]})", "ok"},
      {"filter array needs every element", filter, R"([null, null, null])",
       "invalid args `filter` for command `get_local_journal`: invalid length 3, expected struct JournalFilter with "
       "4 elements"},
      {"filter wrong optional type", filter, R"({"to": false})",
       "invalid args `filter` for command `get_local_journal`: invalid type: boolean `false`, expected a string"},
      {"mixed line forms", draft, R"({"description": "d", "lines": [["a", 1, 0], {"accountId": "b", "debitMinor": 0, "creditMinor": 1}]})",
       "ok"},
      {"bad nested line", draft, R"({"description": "d", "lines": [["a", 1, 0], {"accountId": "b", "debitMinor": 0}]})",
       "invalid args `request` for command `create_local_journal_draft`: missing field `creditMinor`"},
      {"lines not a list", draft, R"({"description": "d", "lines": {}})",
       "invalid args `request` for command `create_local_journal_draft`: invalid type: map, expected a sequence"},
      {"choice existing", supplier, R"({"kind": "existing", "contact_id": "c1"})", "ok"},
      {"choice missing tag", supplier, R"({"contact_id": "c1"})",
       "invalid args `request` for command `save_local_creditor_draft`: missing field `kind`"},
      {"choice unknown tag", supplier, R"({"kind": "other"})",
       "invalid args `request` for command `save_local_creditor_draft`: unknown variant `other`, expected `existing` "
       "or `new`"},
      {"choice variant rejects unknown keys", supplier, R"({"kind": "new", "display_name": "A", "contact_id": "c"})",
       "invalid args `request` for command `save_local_creditor_draft`: unknown field `contact_id`, expected "
       "`display_name`"},
      {"choice variant missing field", supplier, R"({"kind": "new"})",
       "invalid args `request` for command `save_local_creditor_draft`: missing field `display_name`"},
      {"choice array form", supplier, R"(["existing", "c1"])", "ok"},
      {"choice empty array", supplier, R"([])",
       "invalid args `request` for command `save_local_creditor_draft`: missing field `kind`"},
      {"choice array without value", supplier, R"(["new"])",
       "invalid args `request` for command `save_local_creditor_draft`: invalid length 0, expected struct NewSupplier "
       "with 1 element"},
      {"choice array with two values", supplier, R"(["new", "A", "B"])",
       "invalid args `request` for command `save_local_creditor_draft`: invalid length 2, expected fewer elements in "
       "array"},
      {"choice array tag not a text", supplier, R"([5, "c1"])",
       "invalid args `request` for command `save_local_creditor_draft`: invalid type: integer `5`, expected variant "
       "identifier"},
      {"choice array unknown tag", supplier, R"(["other", "c1"])",
       "invalid args `request` for command `save_local_creditor_draft`: unknown variant `other`, expected `existing` "
       "or `new`"},
      {"escaped text in refusal", journal_action, R"({"entryId": ["a\"b\n"]})",
       "invalid args `request` for command `post_local_journal_entry`: invalid type: sequence, expected a string"},
      {"escaped string found", marker, R"(5.25e1)",
       "invalid args `marker` for command `desktop_login_trace`: invalid type: floating point `52.5`, expected a "
       "string"},
      {"marker", marker, R"("START x")", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(c.json), c.expected) << c.name;
  }
}

TEST(ArgumentDecoding, ValuesArriveInTheRecord) {
  auto v = json::parse(R"({"description": "d", "lines": [["a", 100, 0], {"creditMinor": 100, "debitMinor": 0, "accountId": "b"}]})");
  ASSERT_TRUE(v);
  auto d = decode::decode_value<JournalDraftInput>(*v);
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->lines.size(), 2u);
  EXPECT_EQ(d->lines[0].account_id, "a");
  EXPECT_EQ(d->lines[0].debit_minor, 100);
  EXPECT_EQ(d->lines[1].account_id, "b");
  EXPECT_EQ(d->lines[1].credit_minor, 100);

  auto f = json::parse(R"(["2026-01-01", null, "a1", null])");
  ASSERT_TRUE(f);
  auto filter = decode::decode_value<JournalFilter>(*f);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->from, "2026-01-01");
  EXPECT_EQ(filter->to, std::nullopt);
  EXPECT_EQ(filter->account_id, "a1");

  auto s = json::parse(R"({"display_name": "Muster AG", "kind": "new"})");
  ASSERT_TRUE(s);
  auto supplier = decode::decode_value<SupplierReference>(*s);
  ASSERT_TRUE(supplier);
  ASSERT_TRUE(std::holds_alternative<NewSupplier>(*supplier));
  EXPECT_EQ(std::get<NewSupplier>(*supplier).display_name, "Muster AG");
}

TEST(ArgumentDecoding, StoredText) {
  auto line = decode::decode_text<JournalLineInput>(R"({"accountId":"a","debitMinor":1,"creditMinor":0})");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->debit_minor, 1);
  EXPECT_EQ(decode::decode_text<JournalLineInput>("{\"accountId\":").error(),
            "EOF while parsing a value at line 1 column 13");
  EXPECT_EQ(decode::decode_text<JournalLineInput>(R"(["a",1])").error(),
            "invalid length 2, expected struct JournalLineInput with 3 elements");
}

TEST(ArgumentDecoding, LargeReceiptGoesStraightIntoBytes) {
  // 25 MiB of receipt bytes as JSON (about 100 MB of text).
  constexpr std::size_t kSize = 25u * 1024 * 1024;
  std::string text = R"({"fileName": "scan.pdf", "confirmed": true, "bytes": [)";
  text.reserve(kSize * 4 + 100);
  for (std::size_t i = 0; i < kSize; ++i) {
    if (i > 0) text.push_back(',');
    text += std::to_string(i % 256);
  }
  text += "]}";
  auto value = json::parse(text);
  ASSERT_TRUE(value);
  const auto* bytes = value->object()->find("bytes");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->array()->leading.size(), kSize);
  EXPECT_TRUE(bytes->array()->rest.empty());
  auto upload = decode::decode_value<ReceiptUpload>(*value);
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->bytes.size(), kSize);
  EXPECT_EQ(upload->bytes[257], 1);
  EXPECT_EQ(upload->bytes[kSize - 1], (kSize - 1) % 256);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// An optional key may be left out of the object and off the end of the
// array; the record is written back from the same declaration.
struct Trailing {
  std::string head;
  std::optional<std::string> middle;
  std::vector<std::int64_t> tail;
  static constexpr auto decoding() {
    return decode::record<Trailing>("Trailing", decode::UnknownKeys::Reject, decode::field("head", &Trailing::head),
                                    decode::field("middle", &Trailing::middle),
                                    decode::optional_field("tail", &Trailing::tail));
  }
};

struct TrailingByLength {
  std::string head;
  std::string second;
  std::vector<std::int64_t> tail;
  static constexpr auto decoding() {
    return decode::record<TrailingByLength>("TrailingByLength", decode::UnknownKeys::Reject,
                                            decode::field("head", &TrailingByLength::head),
                                            decode::field("second", &TrailingByLength::second),
                                            decode::optional_field("tail", &TrailingByLength::tail))
        .short_array_by_length_first();
  }
};

template <class T>
std::string round_trip(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "parse";
  auto decoded = decode::decode_value<T>(*value);
  if (!decoded) return "err " + decoded.error();
  return decode::Encoder<T>::write(*decoded).dump();
}

TEST(ArgumentDecoding, OptionalKeysAndShortArrays) {
  const struct {
    std::string_view text;
    std::string expected;
    bool by_length;
  } cases[] = {
      {R"({"head":"a"})", R"({"head":"a","middle":null,"tail":[]})", false},
      {R"({"head":"a","tail":[1,2]})", R"({"head":"a","middle":null,"tail":[1,2]})", false},
      {R"({"tail":[1]})", "err missing field `head`", false},
      {R"(["a","m"])", R"({"head":"a","middle":"m","tail":[]})", false},
      {R"(["a"])", "err invalid length 1, expected struct Trailing with 3 elements", false},
      {R"([7])", "err invalid type: integer `7`, expected a string", false},
      {R"(["a",null,[3],4])", "err invalid length 4, expected fewer elements in array", false},
      {R"({"head":"a","tail":null})", "err invalid type: unit value, expected a sequence", false},
      // Refused by its length before any element is read.
      {R"([7])", "err invalid length 1, expected struct TrailingByLength with 3 elements", true},
      {R"(["a","b"])", R"({"head":"a","second":"b","tail":[]})", true},
  };
  for (const auto& c : cases) {
    const auto got = c.by_length ? round_trip<TrailingByLength>(c.text) : round_trip<Trailing>(c.text);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace vt
