// File names derived from display texts.
#pragma once

#include <string>
#include <string_view>

namespace vt {

// "Vantorine-Sicherung-" + name part + "-" + suffix + ".vtbackup". The name
// part keeps Unicode letters, numbers and "_", turns every run of other
// characters into one "-", trims "-" at both ends, is cut to 80 characters and
// falls back to "Mandant" when empty. The suffix is used unchanged.
std::string sanitize_file_name_component(std::string_view display_text, std::string_view suffix);

}  // namespace vt
