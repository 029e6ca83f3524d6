#include "config/content_security_policy.h"

#include "config/build_settings.h"

namespace vt::config {

std::string content_security_policy(const AssetTable& table, std::string_view connect_sources) {
  const std::string self = std::string(kAssetScheme) + ":";
  std::string script = "script-src " + self;
  for (std::string_view hash : table.script_hashes) {
    script += ' ';
    script += hash;
  }
  std::string connect = "connect-src " + self;
  // Only well-formed source words pass; a stray ";" would open a directive.
  std::size_t pos = 0;
  while (pos < connect_sources.size()) {
    std::size_t end = connect_sources.find(' ', pos);
    if (end == std::string_view::npos) end = connect_sources.size();
    std::string_view word = connect_sources.substr(pos, end - pos);
    if (!word.empty() && word.find_first_of(";,'\"") == std::string_view::npos) {
      connect += ' ';
      connect += word;
    }
    pos = end + 1;
  }
  return "default-src 'none'; " + script + "; style-src " + self + " 'unsafe-inline'; img-src " + self +
         " data: blob:; font-src " + self + " data:; " + connect + "; frame-src blob:; object-src 'none'; " +
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string content_security_policy(const AssetTable& table) {
  return content_security_policy(table, VANTORINE_CSP_CONNECT_SOURCES);
}

}  // namespace vt::config
