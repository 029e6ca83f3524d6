#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/command.h"
#include "fixtures/command_harness.h"
#include "shared/encode.h"

namespace vt {
namespace {

struct Line {
  std::string account_id;
  std::int64_t debit_minor = 0;
  static constexpr auto decoding() {
    return decode::record<Line>("Line", decode::UnknownKeys::Ignore, decode::field("accountId", &Line::account_id),
                                decode::field("debitMinor", &Line::debit_minor));
  }
};

struct Draft {
  std::string booking_date;
  std::optional<std::string> note;
  std::vector<Line> lines;
  std::vector<std::uint8_t> bytes;
  static constexpr auto decoding() {
    return decode::record<Draft>("Draft", decode::UnknownKeys::Ignore, decode::field("bookingDate", &Draft::booking_date),
                                 decode::field("note", &Draft::note), decode::field("lines", &Draft::lines),
                                 decode::field("bytes", &Draft::bytes));
  }
};

CommandAnswer call(const CommandRegistry& registry, std::string_view args) {
  return testing::decode_arguments(registry, "create_test_record_command", args);
}

TEST(ArgumentsOnly, DecodesWithoutRunningTheBodyAndWritesTheRecordBack) {
  CommandRegistry registry;
  bool body_ran = false;
  ASSERT_TRUE(registry.add("create_test_record_command",
                           state_command<Draft>({"input"}, [&](AppState&, Draft) -> std::expected<std::monostate, std::string> {
                             body_ran = true;
                             return std::monostate{};
                           })));

  // Array form, unknown keys ignored, the byte list: written back in object form.
  auto first = call(registry, R"({"input":["2025-01-31",null,[{"accountId":"a","debitMinor":5,"x":1}],[1,2,255]]})");
  ASSERT_TRUE(first) << first.error().dump();
  EXPECT_FALSE(body_ran);
  EXPECT_EQ(first->dump(),
            R"({"input":{"bookingDate":"2025-01-31","note":null,"lines":[{"accountId":"a","debitMinor":5}],"bytes":[1,2,255]}})");
  auto second = call(registry, first->dump());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->dump(), first->dump());

  // A refusal is the wrapper's decoding text, as for a real call.
  auto refused = call(registry, R"({"input":{"bookingDate":1}})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().get<std::string>().rfind("invalid args `input` for command `create_test_record_command`: ", 0), 0u);
}

}  // namespace
}  // namespace vt
