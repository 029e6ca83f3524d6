#include "config/application_context.h"

#include <charconv>
#include <utility>

#include "config/build_settings.h"
#include "config/updater_config.h"

namespace vt::config {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_identifier_text(std::string_view text, bool allow_dots) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
              (allow_dots && c == '.');
    if (!ok) return false;
  }
  return text.front() != '.' && text.back() != '.' && text.find("..") == std::string_view::npos;
}

bool is_numeric(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

std::expected<SemanticVersion, std::string> SemanticVersion::parse(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!is_identifier_text(v.build, true)) return std::unexpected("invalid build metadata in " + std::string(text));
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(core.substr(dash + 1));
    if (!is_identifier_text(v.pre_release, true)) return std::unexpected("invalid pre-release in " + std::string(text));
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    std::string_view piece = i < 2 ? core.substr(0, dot) : core;
    if ((i < 2 && dot == std::string_view::npos) || (i == 2 && piece.find('.') != std::string_view::npos)) {
      return std::unexpected("not a semantic version: " + std::string(text));
    }
    auto n = parse_number(piece);
    if (!n) return std::unexpected("not a semantic version: " + std::string(text));
    *parts[i] = *n;
    if (i < 2) core = core.substr(dot + 1);
  }
  return v;
}

std::string SemanticVersion::text() const {
  std::string t = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) t += "-" + pre_release;
  if (!build.empty()) t += "+" + build;
  return t;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (pre_release.empty() || other.pre_release.empty()) {
    if (pre_release.empty() && other.pre_release.empty()) return std::strong_ordering::equal;
    return pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Dot-separated identifiers: numeric ones compare as numbers and sort
  // before alphanumeric ones; a longer list wins when all else is equal.
  std::string_view a = pre_release, b = other.pre_release;
  while (true) {
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? std::strong_ordering::equal
                                                           : (a.empty() ? std::strong_ordering::less : std::strong_ordering::greater);
    auto da = a.find('.'), db = b.find('.');
    std::string_view x = a.substr(0, da), y = b.substr(0, db);
    a = da == std::string_view::npos ? std::string_view{} : a.substr(da + 1);
    b = db == std::string_view::npos ? std::string_view{} : b.substr(db + 1);
    bool nx = is_numeric(x), ny = is_numeric(y);
    if (nx && ny) {
      if (x.size() != y.size()) return x.size() <=> y.size();
      if (auto c = x.compare(y); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (nx != ny) {
      return nx ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y); c != 0) {
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
}

std::string Url::text() const {
  std::string t = scheme + "://" + host;
  if (port != 0) t += ":" + std::to_string(port);
  return t + path;
}

std::expected<Url, std::string> Url::parse(std::string_view text) {
  Url url;
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::unexpected("not a URL: " + std::string(text));
  url.scheme = std::string(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto port = parse_number(authority.substr(colon + 1));
    if (!port || *port == 0 || *port > 65535) return std::unexpected("invalid port in " + std::string(text));
    url.port = static_cast<std::uint16_t>(*port);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::unexpected("no host in " + std::string(text));
  url.host = std::string(authority);
  return url;
}

const WindowConfig* ApplicationContext::window(std::string_view label) const {
  for (const WindowConfig& w : config.windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

std::string_view production_identifier() { return VANTORINE_PRODUCTION_IDENTIFIER; }
std::string_view configured_identifier() { return VANTORINE_APP_IDENTIFIER; }
bool is_production_identifier(std::string_view identifier) { return identifier == production_identifier(); }
bool is_development_build() { return VANTORINE_DEVELOPMENT_BUILD != 0; }

std::expected<ApplicationContext, std::string> application_context(AssetTable assets) {
  ApplicationContext context;

  Configuration& config = context.config;
  config.product_name = std::string(kProductName);
  config.version = "1.2.1";
  config.identifier = std::string(configured_identifier());
  WindowConfig main;
  main.label = std::string(kMainWindowLabel);
  main.start_page = "index.html";
  main.title = std::string(kProductName);
  main.inner_size = {1200, 820};
  main.min_inner_size = {880, 640};
  config.windows.push_back(std::move(main));
  config.bundle_icons = {"icons/icon.ico"};
  auto dev = Url::parse(VANTORINE_DEV_SERVER_URL);
  if (!dev) return std::unexpected(dev.error());
  config.development_server = std::move(*dev);
  config.frontend_dist = "../dist";
  config.plugins = nlohmann::ordered_json::object();
  config.plugins["updater"] = updater_settings_json(updater_settings());

  auto version = SemanticVersion::parse("1.2.1");
  if (!version) return std::unexpected(version.error());
  context.package = PackageInfo{std::string(kProductName), std::move(*version), "Vantorine",
                                "Vantorine Offline-First Desktop-Testversion", "vantorine-offline-test"};

  context.permissions = permission_tables();
  context.assets = assets;
  context.default_window_icon = default_window_icon();
  context.tray_icon = false;
  return context;
}

}  // namespace vt::config
