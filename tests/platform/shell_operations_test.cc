// The window's shell operations that need no window: the path helpers as a
// page calls them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixtures/temp_home.h"
#include "platform/shell_operations.h"

namespace vt {
namespace {

// "ok <JSON>" or "err <text>" of one path operation with a JSON body.
std::string path_call(std::string_view op, std::string_view body) {
  auto parsed = json::parse(body);
  EXPECT_TRUE(parsed) << body;
  if (!parsed || !parsed->object()) return "<bad body>";
  auto answer = platform::path_operation(op, *parsed->object(), "ch.example.app");
  return answer ? "ok " + answer->dump() : "err " + answer.error();
}

TEST(ShellPaths, JoinNormaliseAndSplitAsAPageCallsThem) {
  struct Case {
    std::string_view op, body, answer;
  } cases[] = {
      {"path.join", R"({"paths":["/a","b","../c"]})", R"(ok "/a/c")"},
      {"path.join", R"({"paths":["a/","/b","c/"]})", R"(ok "a/b/c")"},
      {"path.join", R"({"paths":[]})", R"(ok ".")"},
      {"path.normalize", R"({"path":"/x/./y/../z/"})", R"(ok "/x/z")"},
      {"path.normalize", R"({"path":""})", R"(ok ".")"},
      {"path.dirname", R"({"path":"/x/y/beleg.pdf"})", R"(ok "/x/y")"},
      {"path.dirname", R"({"path":"beleg.pdf"})", R"(ok ".")"},
      {"path.extname", R"({"path":"/x/beleg.tar.gz"})", R"(ok "gz")"},
      {"path.extname", R"({"path":"/x/README"})", "err Der Pfad /x/README hat keine Endung."},
      {"path.basename", R"({"path":"/x/beleg.pdf"})", R"(ok "beleg.pdf")"},
      {"path.basename", R"({"path":"/x/beleg.pdf","ext":".pdf"})", R"(ok "beleg")"},
      {"path.basename", R"({"path":"/x/y/"})", R"(ok "y")"},
      {"path.is_absolute", R"({"path":"/x"})", "ok true"},
      {"path.is_absolute", R"({"path":"x/y"})", "ok false"},
      {"path.resolve", R"({"paths":["/base","rel","../other"]})", R"(ok "/base/other")"},
      {"path.resolve", R"({"paths":["/base","/abs"]})", R"(ok "/abs")"},
      // Wrong or missing arguments are refused in German.
      {"path.join", R"({"paths":"a"})", "err Die Shell-Operation path.join erwartet `paths` als Liste von Texten."},
      {"path.join", R"({"paths":["a",1]})", "err Die Shell-Operation path.join erwartet `paths` als Liste von Texten."},
      {"path.normalize", "{}", "err Die Shell-Operation path.normalize erwartet `path` als Text."},
      {"path.resolve_directory", R"({"directory":"nirgends"})", "err Der Ordner nirgends ist nicht bekannt."},
  };
  for (const Case& c : cases) EXPECT_EQ(path_call(c.op, c.body), c.answer) << c.op << " " << c.body;
}

TEST(ShellPaths, StandardFoldersFollowTheUsersEnvironment) {
  testing::TempHome home;
  const std::string data = home.data_home().string();
  const std::string config = home.config_home().string();
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"home"})"), "ok \"" + home.home().string() + "\"");
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"appData"})"), "ok \"" + data + "/ch.example.app\"");
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"appConfig","path":"x/../y.json"})"),
            "ok \"" + config + "/ch.example.app/y.json\"");
  ::setenv("XDG_DOWNLOAD_DIR", "/srv/downloads", 1);
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"download"})"), R"(ok "/srv/downloads")");
  ::unsetenv("XDG_DOWNLOAD_DIR");
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"download"})"),
            "ok \"" + home.home().string() + "/Downloads\"");
  // Without a runtime folder in the environment there is none to name.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(path_call("path.resolve_directory", R"({"directory":"runtime"})"),
            "err Der Ordner runtime ist in dieser Umgebung nicht bestimmt.");
  if (runtime) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
}

}  // namespace
}  // namespace vt
