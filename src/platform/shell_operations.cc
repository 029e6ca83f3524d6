#include "platform/shell_operations.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/app_data.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;
using Answer = std::expected<nlohmann::ordered_json, std::string>;

std::string argument_error(std::string_view operation, std::string_view key, std::string_view kind) {
  return "Die Shell-Operation " + std::string(operation) + " erwartet `" + std::string(key) + "` als " +
         std::string(kind) + ".";
}

std::expected<std::string, std::string> text_argument(std::string_view operation, const json::Object& body,
                                                      std::string_view key) {
  const json::Value* v = body.find(key);
  if (v == nullptr || v->string() == nullptr) return std::unexpected(argument_error(operation, key, "Text"));
  return *v->string();
}

std::expected<std::vector<std::string>, std::string> texts_argument(std::string_view operation,
                                                                    const json::Object& body, std::string_view key) {
  const json::Value* v = body.find(key);
  const json::Array* list = v ? v->array() : nullptr;
  if (list == nullptr || !list->leading.empty()) return std::unexpected(argument_error(operation, key, "Liste von Texten"));
  std::vector<std::string> out;
  for (const json::Value& item : list->rest) {
    if (item.string() == nullptr) return std::unexpected(argument_error(operation, key, "Liste von Texten"));
    out.push_back(*item.string());
  }
  return out;
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// A folder of the XDG user-dirs set: $XDG_<NAME>_DIR when set, else the usual name below $HOME.
std::expected<fs::path, std::string> user_dir(const char* variable, const char* fallback) {
  if (std::string set = env_text(variable); !set.empty()) return fs::path(set);
  const std::string home = env_text("HOME");
  if (home.empty()) return std::unexpected(std::string("unknown path"));
  return fs::path(home) / fallback;
}

std::expected<fs::path, std::string> xdg_or_home(const char* variable, const char* below_home) {
  if (std::string set = env_text(variable); !set.empty()) return fs::path(set);
  const std::string home = env_text("HOME");
  if (home.empty()) return std::unexpected(std::string("unknown path"));
  return fs::path(home) / below_home;
}

std::expected<fs::path, std::string> standard_folder(std::string_view name, std::string_view identifier) {
  const std::string id(identifier);
  auto below = [&](std::expected<fs::path, std::string> base, const char* extra = nullptr)
      -> std::expected<fs::path, std::string> {
    if (!base) return base;
    fs::path out = *base / id;
    if (extra != nullptr) out /= extra;
    return out;
  };
  if (name == "home") {
    const std::string home = env_text("HOME");
    if (home.empty()) return std::unexpected(std::string("unknown path"));
    return fs::path(home);
  }
  if (name == "config") return user_config_dir();
  if (name == "data" || name == "localData") return local_app_data_dir();
  if (name == "cache") return xdg_or_home("XDG_CACHE_HOME", ".cache");
  if (name == "document") return user_dir("XDG_DOCUMENTS_DIR", "Documents");
  if (name == "download") return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
  if (name == "desktop") return user_dir("XDG_DESKTOP_DIR", "Desktop");
  if (name == "picture") return user_dir("XDG_PICTURES_DIR", "Pictures");
  if (name == "audio") return user_dir("XDG_MUSIC_DIR", "Music");
  if (name == "video") return user_dir("XDG_VIDEOS_DIR", "Videos");
  if (name == "public") return user_dir("XDG_PUBLICSHARE_DIR", "Public");
  if (name == "template") return user_dir("XDG_TEMPLATES_DIR", "Templates");
  if (name == "temp") {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return std::unexpected(std::string("unknown path"));
    return temp;
  }
  if (name == "runtime") {
    if (std::string run = env_text("XDG_RUNTIME_DIR"); !run.empty()) return fs::path(run);
    return std::unexpected(std::string("unknown path"));
  }
  if (name == "executable") {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(std::string("unknown path"));
    return self.parent_path();
  }
  if (name == "appConfig") return below(user_config_dir());
  if (name == "appData" || name == "appLocalData") return below(local_app_data_dir());
  if (name == "appCache") return below(xdg_or_home("XDG_CACHE_HOME", ".cache"));
  if (name == "appLog") return below(local_app_data_dir(), "logs");
  return std::unexpected(std::string("Der Ordner ") + std::string(name) + " ist nicht bekannt.");
}

// Lexically normal, without a trailing separator (except the root itself).
std::string normal_text(const fs::path& path) {
  if (path.empty()) return ".";
  std::string out = path.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

fs::path joined(const std::vector<std::string>& parts) {
  fs::path out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // Joining keeps every part below the one before, as a text join would.
    out /= fs::path(part).is_absolute() && !out.empty() ? fs::path(part).relative_path() : fs::path(part);
  }
  return out;
}

}  // namespace

Answer path_operation(std::string_view operation, const json::Object& body, std::string_view identifier) {
  const std::string_view name = operation.substr(operation.find('.') + 1);
  if (name == "resolve_directory") {
    auto directory = text_argument(operation, body, "directory");
    if (!directory) return std::unexpected(directory.error());
    auto folder = standard_folder(*directory, identifier);
    if (!folder) {
      if (folder.error() == "unknown path") {
        return std::unexpected("Der Ordner " + *directory + " ist in dieser Umgebung nicht bestimmt.");
      }
      return std::unexpected(folder.error());
    }
    fs::path out = *folder;
    if (const json::Value* below = body.find("path"); below != nullptr && !below->is_null()) {
      if (below->string() == nullptr) return std::unexpected(argument_error(operation, "path", "Text"));
      out = joined({out.string(), *below->string()});
    }
    return normal_text(out);
  }
  if (name == "resolve" || name == "join") {
    auto parts = texts_argument(operation, body, "paths");
    if (!parts) return std::unexpected(parts.error());
    if (name == "join") return normal_text(joined(*parts));
    std::error_code ec;
    fs::path out = fs::current_path(ec);
    if (ec) return std::unexpected(std::string("Der Arbeitsordner ist nicht bestimmt."));
    for (const std::string& part : *parts) out = fs::path(part).is_absolute() ? fs::path(part) : out / part;
    return normal_text(out);
  }
  auto path = text_argument(operation, body, "path");
  if (!path) return std::unexpected(path.error());
  const fs::path p(*path);
  if (name == "normalize") return normal_text(p);
  if (name == "is_absolute") return p.is_absolute();
  const fs::path trimmed(normal_text(p));
  if (name == "dirname") return normal_text(trimmed.parent_path());
  if (name == "extname") {
    const std::string ext = trimmed.extension().string();
    if (ext.empty()) return std::unexpected("Der Pfad " + *path + " hat keine Endung.");
    return ext.substr(1);
  }
  if (name == "basename") {
    std::string base = trimmed.filename().string();
    if (const json::Value* ext = body.find("ext"); ext != nullptr && ext->string() != nullptr) {
      const std::string& cut = *ext->string();
      if (!cut.empty() && base.size() > cut.size() && base.ends_with(cut)) base.resize(base.size() - cut.size());
    }
    return base;
  }
  return std::unexpected("Die Shell-Operation " + std::string(operation) + " ist nicht bekannt.");
}

}  // namespace vt::platform
