#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <string>
#include <vector>

#include <sodium.h>

#include "config/application_context.h"
#include "config/content_security_policy.h"
#include "config/permissions.h"
#include "config/updater_config.h"
#include "shared/bytes.h"

namespace vt::config {
namespace {

std::string from_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return "<invalid>";
  }
  out.resize(len);
  return out;
}

ApplicationContext built() {
  auto context = application_context(embedded_asset_table());
  EXPECT_TRUE(context.has_value()) << (context ? "" : context.error());
  return std::move(*context);
}

TEST(ApplicationContext, ProductVersionAndPackage) {
  ApplicationContext c = built();
  EXPECT_EQ(c.config.product_name, "Vantorine");
  EXPECT_EQ(c.config.version, "1.2.1");
  EXPECT_EQ(c.package.name, "Vantorine");
  EXPECT_EQ(c.package.version, (SemanticVersion{1, 2, 1, "", ""}));
  EXPECT_EQ(c.package.version.text(), "1.2.1");
  EXPECT_EQ(c.package.authors, "Vantorine");
  EXPECT_EQ(c.package.description, "Vantorine Offline-First Desktop-Testversion");
  EXPECT_EQ(c.package.package_name, "vantorine-offline-test");
  EXPECT_EQ(c.config.frontend_dist, "../dist");
  EXPECT_EQ(c.config.bundle_icons, std::vector<std::string>{"icons/icon.ico"});
  EXPECT_FALSE(c.tray_icon);
  EXPECT_EQ(c.default_window_icon.width, 32);
  EXPECT_EQ(c.default_window_icon.height, 32);
  EXPECT_EQ(c.default_window_icon.rgba.size(), 4096u);
}

TEST(ApplicationContext, ShippedIdentifierIsTheProductionOne) {
  ApplicationContext c = built();
  EXPECT_EQ(c.config.identifier, configured_identifier());
  EXPECT_TRUE(is_production_identifier(c.config.identifier));
  EXPECT_FALSE(is_production_identifier(std::string(c.config.identifier) + ".test"));
  EXPECT_FALSE(is_production_identifier(""));
  // Reverse-domain form.
  EXPECT_NE(production_identifier().find('.'), std::string_view::npos);
}

TEST(ApplicationContext, OneMainWindow) {
  ApplicationContext c = built();
  ASSERT_EQ(c.config.windows.size(), 1u);
  const WindowConfig& w = c.config.windows[0];
  EXPECT_EQ(c.window("main"), &w);
  EXPECT_EQ(c.window("other"), nullptr);
  EXPECT_EQ(w.title, "Vantorine");
  EXPECT_EQ(w.start_page, "index.html");
  EXPECT_EQ(w.inner_size, (LogicalSize{1200, 820}));
  EXPECT_EQ(w.min_inner_size, (LogicalSize{880, 640}));
  EXPECT_FALSE(w.max_inner_size.has_value());
  EXPECT_FALSE(w.centered);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.skip_taskbar || w.private_browsing);
  EXPECT_TRUE(w.visible && w.focus && w.decorations && w.file_drop_enabled && w.javascript_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
}

TEST(ApplicationContext, DevelopmentServerOnlyForDevelopmentBuilds) {
  ApplicationContext c = built();
  EXPECT_EQ(c.config.development_server.scheme, "http");
  EXPECT_EQ(c.config.development_server.host, "localhost");
  EXPECT_EQ(c.config.development_server.port, 1420);
  EXPECT_EQ(c.config.development_server.path, "/");
  EXPECT_FALSE(is_development_build());
}

TEST(ApplicationContext, PluginsHoldOnlyTheUpdater) {
  ApplicationContext c = built();
  ASSERT_TRUE(c.config.plugins.is_object());
  ASSERT_EQ(c.config.plugins.size(), 1u);
  ASSERT_TRUE(c.config.plugins.contains("updater"));
  const auto& updater = c.config.plugins["updater"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"endpoints", "pubkey", "windows"}));
  EXPECT_EQ(updater["windows"], (nlohmann::ordered_json{{"installMode", "passive"}}));

  auto settings = read_updater_settings(updater);
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 1u);
  const std::string& endpoint = settings->endpoints[0];
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/updates/stable/latest.json")) << endpoint;
  EXPECT_EQ(endpoint.find_first_of("?{}#"), std::string::npos) << endpoint;
}

TEST(ApplicationContext, UpdaterKeyIsAMinisignPublicKeyFile) {
  const std::string pubkey = updater_settings().pubkey;
  EXPECT_EQ(pubkey.size(), 152u);
  const std::string file = from_base64(pubkey);
  auto newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: "));
  EXPECT_TRUE(file.ends_with("\n"));
  const std::string key_line = from_base64(std::string_view(file).substr(newline + 1, file.size() - newline - 2));
  ASSERT_EQ(key_line.size(), 42u);  // algorithm tag, key id, Ed25519 key
  EXPECT_EQ(key_line.substr(0, 2), "Ed");
}

TEST(UpdaterSettings, ReadingRefusesOtherShapes) {
  auto good = updater_settings_json(updater_settings());
  EXPECT_TRUE(read_updater_settings(good));
  auto extra = good;
  extra["dangerousInsecureTransportProtocol"] = true;
  EXPECT_FALSE(read_updater_settings(extra));
  auto no_endpoints = good;
  no_endpoints["endpoints"] = nlohmann::ordered_json::array();
  EXPECT_FALSE(read_updater_settings(no_endpoints));
  EXPECT_FALSE(read_updater_settings(nlohmann::ordered_json::array()));
}

TEST(Permissions, TheGrantedSetsAndTheirOperations) {
  const PermissionTables tables = built().permissions;
  // The grant, set by set: the collection, the permission and the number of
  // operations it brings.
  const std::vector<std::tuple<std::string, std::string, std::size_t>> expected = {
      {"app", "default", 8},    {"event", "default", 4},   {"image", "default", 5},
      {"menu", "default", 22},  {"path", "default", 8},    {"resources", "default", 1},
      {"tray", "default", 12},  {"webview", "default", 4}, {"window", "default", 28},
      {"window", "allow-set-title", 1}, {"process", "default", 2}, {"updater", "default", 4},
  };
  std::vector<std::tuple<std::string, std::string, std::size_t>> sets;
  for (const GrantedSet& set : granted_sets())
    sets.emplace_back(std::string(set.collection), std::string(set.permission), set.operations);
  EXPECT_EQ(sets, expected);
  std::size_t total = 0;
  for (const auto& [collection, permission, count] : expected) {
    const PermissionCollection* c = tables.collection(collection);
    ASSERT_NE(c, nullptr) << collection;
    if (permission == "default") {
      EXPECT_EQ(c->default_set.size(), count) << collection;
    }
    total += count;
  }
  EXPECT_EQ(total, 99u);
  EXPECT_EQ(tables.granted.size(), 99u);

  // Every granted operation: exactly one record, local pages, the window
  // "main", no web view named, no scope; and it is an operation of the catalogue.
  for (const auto& [op, grants] : tables.granted) {
    ASSERT_EQ(grants.size(), 1u) << op;
    EXPECT_EQ(grants[0].context, PageOrigin::Local) << op;
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"}) << op;
    EXPECT_TRUE(grants[0].webviews.empty()) << op;
    EXPECT_FALSE(grants[0].scoped) << op;
    const PermissionCollection* c = tables.collection(op.substr(0, op.find('.')));
    ASSERT_NE(c, nullptr) << op;
    EXPECT_NE(std::find(c->operations.begin(), c->operations.end(), op), c->operations.end()) << op;
  }
}

TEST(Permissions, TheCatalogueOfTwelveCollections) {
  const PermissionTables tables = built().permissions;
  std::vector<std::string> names;
  for (const auto& c : tables.catalogue) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"app", "event", "image", "menu", "path", "resources", "tray", "webview",
                                             "window", "core", "process", "updater"}));
  // The core's default set is the union of the nine modules' default sets.
  std::vector<std::string> nine;
  for (const auto& c : tables.catalogue) {
    if (c.name == "core") break;
    nine.insert(nine.end(), c.default_set.begin(), c.default_set.end());
  }
  EXPECT_EQ(tables.collection("core")->default_set, nine);
  EXPECT_EQ(nine.size(), 92u);
  // One allowing and one denying permission for every operation, beside the default set.
  for (const auto& c : tables.catalogue) {
    EXPECT_EQ(c.permissions.size(), 1 + 2 * c.operations.size()) << c.name;
    EXPECT_EQ(c.permissions.front(), c.name + ":default");
  }
  const auto& window = tables.collection("window")->permissions;
  for (std::string_view p : {"window:allow-set-title", "window:deny-set-title", "window:allow-set-position",
                             "window:deny-close", "window:allow-toggle-maximize"})
    EXPECT_NE(std::find(window.begin(), window.end(), p), window.end()) << p;
}

TEST(Permissions, DecisionsByNameWindowAndOrigin) {
  const PermissionTables tables = built().permissions;
  struct Case {
    std::string_view op;
    std::string_view window;
    PageOrigin origin;
    bool allowed;
  } cases[] = {
      // What the web interface itself calls.
      {kOpWindowSetTitle, "main", PageOrigin::Local, true},
      {kOpEventListen, "main", PageOrigin::Local, true},
      {kOpEventUnlisten, "main", PageOrigin::Local, true},
      {kOpUpdaterCheck, "main", PageOrigin::Local, true},
      {kOpUpdaterDownloadAndInstall, "main", PageOrigin::Local, true},
      {kOpProcessRestart, "main", PageOrigin::Local, true},
      // What the default sets bring besides.
      {kOpProcessExit, "main", PageOrigin::Local, true},
      {kOpEventEmit, "main", PageOrigin::Local, true},
      {kOpEventEmitTo, "main", PageOrigin::Local, true},
      {kOpWindowToggleMaximize, "main", PageOrigin::Local, true},
      {"window.is_maximized", "main", PageOrigin::Local, true},
      {"window.inner_size", "main", PageOrigin::Local, true},
      {"app.version", "main", PageOrigin::Local, true},
      {"path.join", "main", PageOrigin::Local, true},
      {"menu.new", "main", PageOrigin::Local, true},
      {"tray.new", "main", PageOrigin::Local, true},
      {"image.from_bytes", "main", PageOrigin::Local, true},
      {"webview.toggle_devtools", "main", PageOrigin::Local, true},
      {kOpResourcesClose, "main", PageOrigin::Local, true},
      {kOpUpdaterDownload, "main", PageOrigin::Local, true},
      {kOpUpdaterInstall, "main", PageOrigin::Local, true},
      // Changing the window beyond its title is not granted.
      {"window.set_size", "main", PageOrigin::Local, false},
      {"window.set_position", "main", PageOrigin::Local, false},
      {"window.hide", "main", PageOrigin::Local, false},
      {"window.close", "main", PageOrigin::Local, false},
      {"window.set_decorations", "main", PageOrigin::Local, false},
      {"window.maximize", "main", PageOrigin::Local, false},
      {"webview.create", "main", PageOrigin::Local, false},
      {"app.hide", "main", PageOrigin::Local, false},
      {"invoke", "main", PageOrigin::Local, false},  // application commands are not shell operations
      {"get_local_journal", "main", PageOrigin::Local, false},
      {"", "main", PageOrigin::Local, false},
      // Another window, or a remote page, gets nothing.
      {kOpWindowSetTitle, "other", PageOrigin::Local, false},
      {kOpWindowSetTitle, "main2", PageOrigin::Local, false},
      {kOpWindowSetTitle, "Main", PageOrigin::Local, false},
      {kOpWindowSetTitle, "", PageOrigin::Local, false},
      {"app.name", "probe", PageOrigin::Local, false},
      {kOpProcessRestart, "main", PageOrigin::Remote, false},
      {kOpUpdaterCheck, "main", PageOrigin::Remote, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tables.allows(c.op, c.window, c.origin), c.allowed) << c.op << " / " << c.window;
  }
  // No application command is named by the tables.
  for (const auto& [op, grants] : tables.granted) EXPECT_NE(op.find('.'), std::string::npos) << op;
}

TEST(Permissions, GlobPatterns) {
  struct Case {
    std::string_view pattern, text;
    bool match;
  } cases[] = {
      {"main", "main", true},   {"main", "Main", false}, {"main", "mains", false}, {"ma*", "main", true},
      {"*", "", true},          {"m?in", "main", true},  {"m?in", "min", false},   {"*n", "main", true},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}, {"", "", true},   {"", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(SemanticVersion, ParsingAndPrecedence) {
  for (std::string_view bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1..2", "1.2.3-", "1.2.3+", "v1.2.3",
                               "1.2.3-a..b", " 1.2.3"}) {
    EXPECT_FALSE(SemanticVersion::parse(bad)) << bad;
  }
  auto v = [](std::string_view text) {
    auto parsed = SemanticVersion::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemanticVersion{});
  };
  EXPECT_EQ(v("1.2.1+build.5").build, "build.5");
  EXPECT_EQ(v("1.2.1-rc.1").pre_release, "rc.1");
  // Each is lower than the next.
  std::vector<std::string_view> ordered = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.2.1",
                                           "1.2.2", "1.10.0", "2.0.0"};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(v(ordered[i]), v(ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
  }
  EXPECT_EQ(v("1.2.1+a"), v("1.2.1+b"));
}

TEST(ContentSecurityPolicy, BuiltFromTheScriptHashRecord) {
  AssetTable table = embedded_asset_table();
  const std::string policy = content_security_policy(table, "https://login.example.ch bad;source 'unsafe-eval'");
  std::string script = "script-src vantorine:";
  for (std::string_view hash : table.script_hashes) script += " " + std::string(hash);
  EXPECT_NE(policy.find(script + ";"), std::string::npos) << policy;
  for (std::string_view directive : {"default-src 'none'", "object-src 'none'", "frame-src blob:",
                                     "img-src vantorine: data: blob:", "base-uri 'none'",
                                     "connect-src vantorine: https://login.example.ch;"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive << " in " << policy;
  }
  // A source that would open another directive or loosen scripts is dropped.
  EXPECT_EQ(policy.find("bad;source"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  const auto start = policy.find("script-src");
  const std::string script_directive = policy.substr(start, policy.find(';', start) - start);
  EXPECT_EQ(script_directive.find("'unsafe"), std::string::npos) << script_directive;
}

}  // namespace
}  // namespace vt::config
