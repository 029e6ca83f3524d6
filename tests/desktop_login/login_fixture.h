// An application state on a fresh store and a shell that records the
// addresses it was asked to open, for the desktop login tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/app_handle.h"
#include "config/login_settings.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"

namespace vt::testing {

class RecordingShell final : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::ordered_json&) override {}
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::cancelled(); }
  bool open_url(std::string_view url) override {
    urls.emplace_back(url);
    return opens;
  }
  std::vector<std::string> urls;
  bool opens = true;
};

inline std::unique_ptr<AppState> make_app_state(const TempHome& home) {
  return std::make_unique<AppState>(open_fresh_store(home), DesktopLoginState(std::string(configured_login_origin())),
                                    std::nullopt);
}

// The query of a URL as key -> value (values still percent-encoded).
inline std::map<std::string, std::string> query_of(const std::string& url) {
  std::map<std::string, std::string> out;
  const auto q = url.find('?');
  if (q == std::string::npos) return out;
  std::string rest = url.substr(q + 1);
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('&', start);
    if (end == std::string::npos) end = rest.size();
    const std::string pair = rest.substr(start, end - start);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) out[pair.substr(0, eq)] = pair.substr(eq + 1);
    start = end + 1;
  }
  return out;
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool port_accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace vt::testing
