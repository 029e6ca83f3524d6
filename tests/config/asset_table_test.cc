#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sodium.h>

#include "config/application_context.h"
#include "config/asset_table.h"
#include "shared/bytes.h"

namespace vt::config {
namespace {

std::string served_text(const AssetTable& table, std::string_view path) {
  auto served = serve_asset(table, path);
  EXPECT_TRUE(served.has_value()) << path;
  if (!served) return {};
  return std::string(as_chars(served->body));
}

std::string base64(ByteView bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The asset paths the start page loads (script src and stylesheet href).
std::set<std::string> referenced_assets(const std::string& page) {
  std::set<std::string> found;
  std::regex ref(R"re((?:src|href)="(/[^"]+)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), ref); it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

TEST(EmbeddedAssets, RootAndIndexGiveTheSameStartPage) {
  AssetTable table = embedded_asset_table();
  auto root = serve_asset(table, "/");
  auto index = serve_asset(table, "/index.html");
  ASSERT_TRUE(root && index);
  EXPECT_EQ(root->body, index->body);
  EXPECT_EQ(root->media_type, "text/html");
  EXPECT_EQ(root->path, "/index.html");
  const std::string page(as_chars(index->body));
  EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(EmbeddedAssets, UnknownPathsGiveTheStartPage) {
  AssetTable table = embedded_asset_table();
  const std::string start = served_text(table, "/index.html");
  for (std::string_view path : {"/nicht-vorhanden", "/assets/", "/assets/missing.js", "", "/index", "/a/b/c.css"}) {
    auto served = serve_asset(table, path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(served->media_type, "text/html") << path;
    EXPECT_EQ(std::string(as_chars(served->body)), start) << path;
  }
}

TEST(EmbeddedAssets, StartPageAndTableNameTheSameFiles) {
  AssetTable table = embedded_asset_table();
  const std::string page = served_text(table, "/index.html");
  std::set<std::string> in_table;
  for (const AssetRecord& record : table.records) {
    if (record.path != "/index.html") in_table.insert(std::string(record.path));
  }
  EXPECT_EQ(referenced_assets(page), in_table);
  bool has_script = false;
  for (const std::string& path : in_table) has_script = has_script || path.ends_with(".js");
  EXPECT_TRUE(has_script);
  // One module script, no inline script or style: the policy admits scripts by source only.
  EXPECT_NE(page.find("<script type=\"module\" crossorigin src=\"/assets/index-"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<style"), std::string::npos);
}

TEST(EmbeddedAssets, EveryRecordDecompressesToItsSizeWithItsMediaType) {
  AssetTable table = embedded_asset_table();
  ASSERT_FALSE(table.records.empty());
  for (const AssetRecord& record : table.records) {
    auto served = serve_asset(table, record.path);
    ASSERT_TRUE(served) << record.path;
    EXPECT_EQ(served->path, record.path);
    EXPECT_EQ(served->body.size(), record.size) << record.path;
    EXPECT_LT(record.brotli.size(), record.size) << record.path;
    if (record.path.ends_with(".js")) {
      EXPECT_EQ(served->media_type, "text/javascript");
    }
    if (record.path.ends_with(".css")) {
      EXPECT_EQ(served->media_type, "text/css");
    }
    if (record.path.ends_with(".html")) {
      EXPECT_EQ(served->media_type, "text/html");
    }
  }
}

TEST(EmbeddedAssets, ScriptHashRecordMatchesTheServedBundles) {
  AssetTable table = embedded_asset_table();
  std::set<std::string> expected;
  for (const AssetRecord& record : table.records) {
    if (!record.path.ends_with(".js")) continue;
    auto served = serve_asset(table, record.path);
    ASSERT_TRUE(served);
    auto digest = sha256(served->body);
    expected.insert("'sha256-" + base64(digest) + "'");
  }
  std::set<std::string> recorded;
  std::regex form(R"re('sha256-[A-Za-z0-9+/]{43}=')re");
  for (std::string_view hash : table.script_hashes) {
    EXPECT_EQ(hash.size(), 53u) << hash;
    EXPECT_TRUE(std::regex_match(std::string(hash), form)) << hash;
    recorded.insert(std::string(hash));
  }
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(recorded.size(), table.script_hashes.size());
}

TEST(EmbeddedAssets, StartPageTitleIsTheWindowTitle) {
  auto context = application_context(embedded_asset_table());
  ASSERT_TRUE(context);
  const std::string page = served_text(context->assets, "/index.html");
  const WindowConfig* main = context->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_NE(page.find("<title>" + main->title + "</title>"), std::string::npos);
}

// Path rules on a table of our own (reusing the start page's stream).
TEST(AssetPaths, DirectoryHtmlAndIndexFallbacks) {
  const AssetRecord* start = embedded_asset_table().find("/index.html");
  ASSERT_NE(start, nullptr);
  const AssetRecord records[] = {
      {"/index.html", start->brotli, start->size},
      {"/docs/index.html", start->brotli, start->size},
      {"/about.html", start->brotli, start->size},
      {"/guide/index.html", start->brotli, start->size},
      {"/Logo.SVG", start->brotli, start->size},
  };
  AssetTable table{records, {}};
  struct Case {
    std::string_view request;
    std::string_view answered_by;
  } cases[] = {
      {"/", "/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/docs", "/docs/index.html"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/GUIDE", "/index.html"},  // lookups are exact
      {"/docs/index.html/", "/index.html"},
      {"/logo.svg", "/index.html"},
  };
  for (const Case& c : cases) {
    const AssetRecord* found = resolve_asset(table, c.request);
    ASSERT_NE(found, nullptr) << c.request;
    EXPECT_EQ(found->path, c.answered_by) << c.request;
  }
  EXPECT_EQ(media_type_for("/Logo.SVG"), "application/octet-stream");
  EXPECT_EQ(media_type_for("/x/app.mjs"), "text/javascript");
  EXPECT_EQ(media_type_for("/x.y/noext"), "application/octet-stream");
}

TEST(AssetPaths, BrokenRecordIsAnErrorNotATruncatedAnswer) {
  const AssetRecord* start = embedded_asset_table().find("/index.html");
  ASSERT_NE(start, nullptr);
  const AssetRecord truncated[] = {{"/index.html", start->brotli.first(start->brotli.size() / 2), start->size}};
  EXPECT_FALSE(serve_asset(AssetTable{truncated, {}}, "/").has_value());
  const AssetRecord wrong_size[] = {{"/index.html", start->brotli, start->size + 1}};
  EXPECT_FALSE(serve_asset(AssetTable{wrong_size, {}}, "/").has_value());
  EXPECT_FALSE(serve_asset(AssetTable{}, "/").has_value());
}

}  // namespace
}  // namespace vt::config
