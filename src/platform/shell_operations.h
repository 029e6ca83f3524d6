// The parts of the window's shell operations that need no window: the path
// helpers (the shell's objects, images, menus and tray icons, are in
// shell_objects.h).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared/json_strict.h"

namespace vt::platform {

// One "path.*" operation with the page's arguments:
//   path.resolve_directory {directory, path?}  a standard folder ("home",
//       "config", "data", "localData", "cache", "document", "download",
//       "desktop", "picture", "audio", "video", "public", "template", "temp",
//       "runtime", "executable", "appConfig", "appData", "appLocalData",
//       "appCache", "appLog"), with `path` joined below it
//   path.resolve {paths}    joined from the working folder and normalised
//   path.normalize {path}   path.join {paths}   path.dirname {path}
//   path.extname {path}     path.basename {path, ext?}   path.is_absolute {path}
// `identifier` names the application's own folders. A missing or wrongly
// typed argument, or a folder the user's environment does not give, fails
// with a German sentence.
std::expected<nlohmann::ordered_json, std::string> path_operation(std::string_view operation,
                                                                   const json::Object& body,
                                                                   std::string_view identifier);

}  // namespace vt::platform
