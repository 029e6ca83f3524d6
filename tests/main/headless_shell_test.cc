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
          if (!path.is_chosen()) return std::optional<std::string>{};
          return std::optional<std::string>{path.path.string()};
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

TEST(HeadlessShellLines, TooLongLinesAreDrainedAndRefusedAndServingGoesOn) {
  const std::string ok = R"({"id":1,"cmd":"test_open_the_help_page"})";
  // At the limit still served; one byte more refused; a line of many chunks
  // (longer than one read) refused whole, also while a dialog waits.
  const std::string at_limit = ok + std::string(80 - ok.size(), ' ');
  const std::string input = at_limit + "\n" + at_limit + " \n" + std::string(200000, 'x') + "\n" +
                            R"({"id":2,"cmd":"test_choose_a_file_path","args":{"request":{"title":"T"}}})" "\n" +
                            std::string(70000, '[') + "\n" R"({"dialogAnswer":{"id":1,"path":null}})" "\n" + ok;
  std::istringstream in(input);
  std::ostringstream out;
  const auto registry = shell_registry();
  HeadlessShell shell(in, out, registry, fake_state(), 80);
  shell.run();
  const std::string refused = R"({"id":null,"err":"invalid request line: longer than 80 bytes"})" "\n";
  EXPECT_EQ(out.str(), R"({"id":1,"ok":true})" "\n" + refused + refused +
                           R"({"event":"test-progress","payload":{"step":1}})" "\n"
                           R"({"dialog":{"id":1,"kind":"save","title":"T","defaultName":"Sicherung.vtbackup","filters":[{"name":"Sicherung","extensions":["vtbackup"]}]}})" "\n" +
                           refused + R"({"id":2,"ok":null})" "\n" R"({"id":1,"ok":true})" "\n");
}

TEST(HeadlessShellLines, IdsAreIntegersOrShortStringsAndLongNamesAreCut) {
  std::istringstream in;
  std::ostringstream out;
  const auto registry = shell_registry();
  HeadlessShell shell(in, out, registry, fake_state());
  const std::string refused =
      R"({"id":null,"err":"invalid request line: `id` must be an integer or a string of at most 128 bytes"})" "\n";
  shell.handle_line(R"({"id":[1,2,3],"cmd":"test_open_the_help_page"})");
  shell.handle_line(R"({"id":{"a":1},"cmd":"test_open_the_help_page"})");
  shell.handle_line(R"({"id":1.5,"cmd":"test_open_the_help_page"})");
  shell.handle_line(R"({"id":")" + std::string(129, 'a') + R"(","cmd":"test_open_the_help_page"})");
  shell.handle_line(R"({"id":")" + std::string(128, 'a') + R"(","cmd":"test_open_the_help_page"})");
  shell.handle_line(R"({"id":18446744073709551615,"cmd":"test_open_the_help_page"})");
  // 127 ASCII bytes and a two-byte letter: cut before the letter, not inside it.
  shell.handle_line(R"({"id":3,"cmd":")" + std::string(127, 'n') + "\xc3\xa4" + std::string(1000, 'n') + R"("})");
  EXPECT_EQ(out.str(), refused + refused + refused + refused + R"({"id":")" + std::string(128, 'a') +
                           R"(","ok":true})" "\n" R"({"id":18446744073709551615,"ok":true})" "\n"
                           R"({"id":3,"err":"Command )" + std::string(127, 'n') + R"( not found"})" "\n");
}

}  // namespace
}  // namespace vt
