#include <gtest/gtest.h>

#include <string>

#include "commands/command.h"
#include "main/app.h"
#include "commands/app_state.h"

namespace vt {
namespace {

struct EntryAction {
  std::string entry_id;
  static constexpr auto decoding() {
    return decode::record<EntryAction>("LocalJournalActionInput", decode::UnknownKeys::Ignore,
                                       decode::field("entryId", &EntryAction::entry_id));
  }
};

struct EchoResult {
  std::string entry_id;
  std::optional<std::string> note;
  std::int64_t amount_minor = 0;
};
void to_json(Json& j, const EchoResult& r) {
  j = Json::object();
  j["entryId"] = r.entry_id;
  j["note"] = r.note ? Json(*r.note) : Json(nullptr);
  j["amountMinor"] = r.amount_minor;
}

// A stand-in state pointer: the test bodies below never touch it.
AppState* fake_state() {
  alignas(AppState) static unsigned char storage[sizeof(AppState)];
  return reinterpret_cast<AppState*>(storage);
}

CommandRegistry test_registry(int* body_calls) {
  CommandRegistry r;
  EXPECT_TRUE(r.add("post_local_journal_entry",
                    state_command<EntryAction>({"request"}, [body_calls](AppState&, EntryAction a) -> std::expected<EchoResult, std::string> {
                      ++*body_calls;
                      if (a.entry_id == "foreign") {
                        return std::unexpected("Die angeforderten Daten gehören nicht zum aktiven Mandanten.");
                      }
                      return EchoResult{a.entry_id, std::nullopt, -5};
                    })));
  EXPECT_TRUE(r.add("get_local_accounting_dashboard",
                    state_command<std::int32_t, std::uint8_t>({"year", "month"}, [body_calls](AppState&, std::int32_t y, std::uint8_t m) -> std::expected<Json, std::string> {
                      ++*body_calls;
                      return Json::array({y, m});
                    })));
  EXPECT_TRUE(r.add("desktop_login_trace", stateless_command<std::string>({"marker"}, [](std::string) -> std::expected<std::monostate, std::string> {
                      return std::monostate{};
                    })));
  return r;
}

Invocation call(std::string name, std::string_view args, AppState* state = fake_state()) {
  Invocation c;
  c.command = std::move(name);
  auto parsed = json::parse(args);
  EXPECT_TRUE(parsed && parsed->is_object()) << args;
  if (parsed && parsed->is_object()) c.payload = *parsed->object();
  c.state = state;
  return c;
}

std::string text_of(const CommandAnswer& a) { return a ? "ok " + a->dump() : "err " + a.error().dump(); }

TEST(Dispatcher, ExactNamesOnly) {
  int calls = 0;
  const auto r = test_registry(&calls);
  struct Case { std::string name; std::string expected; };
  const Case cases[] = {
      {"post_local_journal_entry", R"(ok {"entryId":"e1","note":null,"amountMinor":-5})"},
      {"Post_local_journal_entry", R"(err "Command Post_local_journal_entry not found")"},
      {"POST_LOCAL_JOURNAL_ENTRY", R"(err "Command POST_LOCAL_JOURNAL_ENTRY not found")"},
      {" post_local_journal_entry", R"(err "Command  post_local_journal_entry not found")"},
      {"post_local_journal_entry ", R"(err "Command post_local_journal_entry  not found")"},
      {"post_local_journal", R"(err "Command post_local_journal not found")"},
      {"post_local_journal_entryx", R"(err "Command post_local_journal_entryx not found")"},
      {std::string(16, 'a'), "err \"Command " + std::string(16, 'a') + " not found\""},
      {std::string(61, 'a'), "err \"Command " + std::string(61, 'a') + " not found\""},
      {"", R"(err "Command  not found")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(dispatch_or_reject(r, call(c.name, R"({"request": {"entryId": "e1"}})"))), c.expected) << c.name;
  }
  EXPECT_FALSE(dispatch_command(r, call("Post_local_journal_entry", "{}")).has_value());
  EXPECT_EQ(calls, 1);
}

TEST(Dispatcher, RegistryRefusesBadNames) {
  CommandRegistry r;
  auto h = [](const Invocation&) -> CommandAnswer { return Json(nullptr); };
  EXPECT_FALSE(r.add(std::string(16, 'a'), h));
  EXPECT_FALSE(r.add(std::string(61, 'a'), h));
  EXPECT_TRUE(r.add(std::string(17, 'a'), h));
  EXPECT_TRUE(r.add(std::string(60, 'a'), h));
  EXPECT_FALSE(r.add(std::string(17, 'a'), h));  // once only
  EXPECT_EQ(r.size(), 2u);
}

TEST(Wrappers, ArgumentsAndAnswers) {
  int calls = 0;
  const auto r = test_registry(&calls);
  struct Case { const char* cmd; const char* args; std::string expected; };
  const Case cases[] = {
      {"post_local_journal_entry", "{}",
       "err \"invalid args `request` for command `post_local_journal_entry`: command post_local_journal_entry missing "
       "required key request\""},
      {"post_local_journal_entry", R"({"request": {"entryId": "e1"}, "other": 1, "state": 3})",
       R"(ok {"entryId":"e1","note":null,"amountMinor":-5})"},
      {"post_local_journal_entry", R"({"request": {"entryId": "foreign"}})",
       R"(err "Die angeforderten Daten gehören nicht zum aktiven Mandanten.")"},
      {"post_local_journal_entry", R"({"request": {"entryId": "a"}, "request": {"entryId": "b"}})",
       "err \"invalid args `request` for command `post_local_journal_entry`: duplicate field `request`\""},
      {"get_local_accounting_dashboard", R"({"year": 2026, "month": 300})",
       "err \"invalid args `month` for command `get_local_accounting_dashboard`: invalid value: integer `300`, "
       "expected u8\""},
      {"get_local_accounting_dashboard", R"({"month": 3})",
       "err \"invalid args `year` for command `get_local_accounting_dashboard`: command get_local_accounting_dashboard "
       "missing required key year\""},
      {"get_local_accounting_dashboard", R"({"year": 2026, "month": 13})", "ok [2026,13]"},
      {"desktop_login_trace", R"({"marker": "anything"})", "ok null"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(dispatch_or_reject(r, call(c.cmd, c.args))), c.expected) << c.args;
  EXPECT_EQ(calls, 3);  // refused calls never reach the body
}

TEST(Wrappers, StateAndPayloadKinds) {
  int calls = 0;
  const auto r = test_registry(&calls);
  EXPECT_EQ(text_of(dispatch_or_reject(r, call("post_local_journal_entry", R"({"request": ["e1"]})", nullptr))),
            "err \"state not managed for field `state` on command `post_local_journal_entry`. You must call "
            "`.manage()` before using this command\"");
  // The login trace needs no state.
  EXPECT_EQ(text_of(dispatch_or_reject(r, call("desktop_login_trace", R"({"marker": "x"})", nullptr))), "ok null");

  Invocation bytes;
  bytes.command = "post_local_journal_entry";
  bytes.state = fake_state();
  EXPECT_EQ(text_of(dispatch_or_reject(r, bytes)),
            "err \"invalid args `request` for command `post_local_journal_entry`: command post_local_journal_entry "
            "expected a value for key request but the IPC call used a bytes payload\"");
  EXPECT_EQ(calls, 0);
}

TEST(Wrappers, UnwritableResultGivesTheWritersText) {
  auto written = write_json(Json(std::string("\xff")));
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("invalid UTF-8"), std::string::npos);
}

TEST(ProductRegistry, OnlyTableNamesOfValidLength) {
  for (const auto& name : command_registry().names()) {
    EXPECT_GE(name.size(), 17u);
    EXPECT_LE(name.size(), 60u);
    for (char ch : name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << name;
  }
  EXPECT_NE(command_registry().find("take_local_startup_migration_safety_notice"), nullptr);
}

}  // namespace
}  // namespace vt
