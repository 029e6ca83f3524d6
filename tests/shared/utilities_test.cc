#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shared/bytes.h"
#include "shared/file_name.h"
#include "shared/json_error.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

using namespace std::chrono;

SystemTime at_millis(std::int64_t ms) { return SystemTime{milliseconds{ms}}; }

TEST(UnixSecondsText, DropsFractionAndClampsBeforeEpoch) {
  struct Case { std::int64_t millis; const char* expected; };
  const std::vector<Case> cases = {
      {0, "0"}, {999, "0"}, {1999, "1"}, {-1, "0"}, {-86'400'000, "0"},
      {1'735'689'600'123, "1735689600"},
  };
  for (const auto& c : cases) EXPECT_EQ(unix_seconds_text(at_millis(c.millis)), c.expected) << c.millis;
}

TEST(UnixSecondsText, UsesTheClockSeam) {
  set_clock_for_tests([] { return at_millis(42'500); });
  EXPECT_EQ(unix_seconds_text(), "42");
  set_clock_for_tests({});
}

TEST(Rfc3339MillisUtc, WritesThreeFractionDigitsAndZ) {
  EXPECT_EQ(rfc3339_millis_utc(at_millis(0)), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(rfc3339_millis_utc(at_millis(1'735'689'600'123)), "2025-01-01T00:00:00.123Z");
  EXPECT_EQ(rfc3339_millis_utc(SystemTime{microseconds{1'999'999}}), "1970-01-01T00:00:01.999Z");
}

TEST(ReversalDate, TodayWithinTheOriginalsDateAndItsYearsEnd) {
  struct Case {
    const char* today;
    const char* original;
    const char* year_end;
    const char* expected;
  } cases[] = {
      {"2026-06-15", "2026-03-05", "2026-12-31", "2026-06-15"},  // the usual case: today
      {"2027-02-10", "2026-03-05", "2026-12-31", "2026-12-31"},  // closed after its end: its last day
      {"2026-12-29", "2027-01-15", "2027-12-31", "2027-01-15"},  // a year opened early: the entry's own date
      {"2026-03-05", "2026-03-05", "2026-12-31", "2026-03-05"},  // reversed on its own day
      {"2026-12-31", "2026-12-31", "2026-12-31", "2026-12-31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vt::reversal_date(c.today, c.original, c.year_end), c.expected) << c.today << " " << c.original;
  }
}

TEST(ToLowerHex, TwoDigitsPerByte) {
  const Bytes b{0, 255, 10};
  EXPECT_EQ(to_lower_hex(ByteView{b}), "00ff0a");
  EXPECT_EQ(to_lower_hex(ByteView{}), "");
}

TEST(Sha256Hex, MatchesFipsVectors) {
  EXPECT_EQ(sha256_hex(std::string_view("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(SanitizeFileNameComponent, Table) {
  struct Case { std::string display; std::string suffix; std::string expected; };
  const std::string hundred(100, 'a');
  const std::string seventy_nine(79, 'b');
  const std::vector<Case> cases = {
      {"  Müller & Söhne AG  ", "2025-03-01", "Vantorine-Sicherung-Müller-Söhne-AG-2025-03-01.vtbackup"},
      {"...", "x", "Vantorine-Sicherung-Mandant-x.vtbackup"},
      {"", "x", "Vantorine-Sicherung-Mandant-x.vtbackup"},
      {"a--b__c", "s", "Vantorine-Sicherung-a-b__c-s.vtbackup"},
      {hundred, "s", "Vantorine-Sicherung-" + std::string(80, 'a') + "-s.vtbackup"},
      // The 80th character is the "-" of a separator run: the cut keeps it.
      {seventy_nine + " / c", "s", "Vantorine-Sicherung-" + seventy_nine + "--s.vtbackup"},
      {"\u3000Café\u00a0Zürich\u2003", "s", "Vantorine-Sicherung-Café-Zürich-s.vtbackup"},
      {"٣ Brüder", "s", "Vantorine-Sicherung-٣-Brüder-s.vtbackup"},
      {"Ⅻ", "suffix/kept", "Vantorine-Sicherung-Ⅻ-suffix/kept.vtbackup"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sanitize_file_name_component(c.display, c.suffix), c.expected) << c.display;
}

TEST(JsonErrorText, AppendsPositionOnlyWhenPresent) {
  EXPECT_EQ(json_error_text({"EOF while parsing", 0, 0}), "EOF while parsing");
  EXPECT_EQ(json_error_text({"expected value", 3, 14}), "expected value at line 3 column 14");
}

TEST(Uuid, V4FormsAreRandomAndWellFormed) {
  const auto a = new_uuid_v4();
  const auto b = new_uuid_v4();
  EXPECT_NE(a, b);
  EXPECT_TRUE(is_uuid_v4_hyphenated(a)) << a;
  const auto simple = new_uuid_v4_simple();
  EXPECT_EQ(simple.size(), 32u);
  EXPECT_EQ(simple.find('-'), std::string::npos);
  EXPECT_FALSE(is_uuid_v4_hyphenated("3F2B0000-0000-4000-8000-000000000000"));
  EXPECT_FALSE(is_uuid_v4_hyphenated("3f2b0000-0000-1000-8000-000000000000"));
  EXPECT_TRUE(is_uuid_v4_hyphenated("3f2b0000-0000-4000-b000-000000000000"));
}

TEST(Money, CheckedArithmeticReportsOverflow) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(checked_add(1, 2), 3);
  EXPECT_FALSE(checked_add(kMax, 1));
  EXPECT_FALSE(checked_sub(kMin, 1));
  EXPECT_FALSE(checked_neg(kMin));
  EXPECT_FALSE(checked_mul(kMax, 2));
  EXPECT_EQ(checked_sum(std::vector<std::int64_t>{10, -3, 5}), 12);
  EXPECT_FALSE(checked_sum(std::vector<std::int64_t>{kMax, 1, -5}));
}

}  // namespace
}  // namespace vt
