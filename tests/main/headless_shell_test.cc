#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "commands/app_state.h"
#include "main/headless_shell.h"

namespace vt {
namespace {

AppState* fake_state() {
  alignas(AppState) static unsigned char storage[sizeof(AppState)];
  return reinterpret_cast<AppState*>(storage);
}

struct PathRequest {
  std::string title;
  static constexpr auto decoding() {
    return decode::record<PathRequest>("PathRequest", decode::UnknownKeys::Reject,
                                       decode::field("title", &PathRequest::title));
  }
};

// Test-only commands that use the application handle.
CommandRegistry shell_registry() {
  CommandRegistry r;
  r.add("test_choose_a_file_path", app_state_command<PathRequest>({"request"}, [](AppHandle& app, AppState&, PathRequest req) -> std::expected<std::optional<std::string>, std::string> {
          app.emit("test-progress", Json::object({{"step", 1}}));
          auto path = app.file_dialog({FileDialogRequest::Kind::Save, req.title, "Sicherung.vtbackup", {{"Sicherung", {"vtbackup"}}}});
          if (!path) return std::optional<std::string>{};
          return std::optional<std::string>{path->string()};
        }));
  r.add("test_open_the_help_page", state_command<>({}, [](AppState&) -> std::expected<bool, std::string> {
          return true;
        }));
  r.add("test_open_a_web_address", stateless_command<std::string>({"url"}, [](std::string) -> std::expected<std::monostate, std::string> {
          return std::monostate{};
        }));
  return r;
}

std::string run(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  const auto registry = shell_registry();
  HeadlessShell shell(in, out, registry, fake_state());
  shell.run();
  return out.str();
}

TEST(HeadlessShellLines, DialogEventsAndHeldRequests) {
  const std::string input =
      R"({"id":1,"cmd":"test_choose_a_file_path","args":{"request":{"title":"Speichern"}}})" "\n"
      R"({"id":2,"cmd":"test_open_the_help_page"})" "\n"
      R"({"dialogAnswer":{"id":7,"path":"/stale"}})" "\n"
      R"({"dialogAnswer":{"id":1,"path":"/tmp/a.vtbackup"}})" "\n"
      R"({"id":3,"cmd":"test_choose_a_file_path","args":{"request":{"title":"Nochmals"}}})" "\n"
      R"({"dialogAnswer":{"id":2,"path":null}})" "\n";
  const std::string expected =
      R"({"event":"test-progress","payload":{"step":1}})" "\n"
      R"({"dialog":{"id":1,"kind":"save","title":"Speichern","defaultName":"Sicherung.vtbackup","filters":[{"name":"Sicherung","extensions":["vtbackup"]}]}})" "\n"
      R"({"id":1,"ok":"/tmp/a.vtbackup"})" "\n"
      R"({"id":2,"ok":true})" "\n"
      R"({"event":"test-progress","payload":{"step":1}})" "\n"
      R"({"dialog":{"id":2,"kind":"save","title":"Nochmals","defaultName":"Sicherung.vtbackup","filters":[{"name":"Sicherung","extensions":["vtbackup"]}]}})" "\n"
      R"({"id":3,"ok":null})" "\n";
  EXPECT_EQ(run(input), expected);
}

TEST(HeadlessShellLines, InputEndingDuringADialogCancelsIt) {
  EXPECT_EQ(run(R"({"id":1,"cmd":"test_choose_a_file_path","args":{"request":{"title":"T"}}})" "\n"),
            R"({"event":"test-progress","payload":{"step":1}})" "\n"
            R"({"dialog":{"id":1,"kind":"save","title":"T","defaultName":"Sicherung.vtbackup","filters":[{"name":"Sicherung","extensions":["vtbackup"]}]}})" "\n"
            R"({"id":1,"ok":null})" "\n");
}

TEST(HeadlessShellLines, OpenUrlAndRejections) {
  std::istringstream in;
  std::ostringstream out;
  const auto registry = shell_registry();
  HeadlessShell shell(in, out, registry, fake_state());
  EXPECT_TRUE(shell.open_url("https://example.invalid/hilfe"));
  shell.handle_line(R"({"id":5,"cmd":"test_choose_a_file_path","args":{"request":{"title":"T","x":1}}})");
  shell.handle_line(R"({"id":6,"cmd":"test_open_a_web_address","args":{"url":7}})");
  shell.handle_line("  [1]  ");
  shell.handle_line(R"({"id":7,"cmd":"test_open_the_help_page","cmd":"x"})");
  EXPECT_EQ(out.str(),
            R"({"openUrl":"https://example.invalid/hilfe"})" "\n"
            R"({"id":5,"err":"invalid args `request` for command `test_choose_a_file_path`: unknown field `x`, expected `title`"})" "\n"
            R"({"id":6,"err":"invalid args `url` for command `test_open_a_web_address`: invalid type: integer `7`, expected a string"})" "\n"
            R"({"id":null,"err":"invalid request line: expected an object"})" "\n"
            R"({"id":7,"err":"invalid request line: duplicate field `cmd`"})" "\n");
}

}  // namespace
}  // namespace vt
