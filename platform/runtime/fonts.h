// Font names of the system -> font files. The screen and print font names ("ＭＳ ゴシック",
// "ＭＳ 明朝" and their proportional forms) resolve through aliases that this module loads
// into fontconfig itself (no file or environment setting needed) to the IPA fonts; any other
// name is matched by fontconfig as it is. Knows nothing of the console or the printer.
#pragma once

#include <string>

namespace rt {

struct FontFile {
  std::string path;    // UTF-8 path of the font file; "" when nothing matched
  int index = 0;       // face index inside the file
  std::string family;  // the family fontconfig chose (UTF-8)
};

// Loads the aliases into the process's current fontconfig configuration, so that any
// fontconfig user (Cairo, ...) resolves the system's names too. Idempotent; font_file()
// calls it.
void load_font_aliases();

// Returns the font file for the font named NAME (CP932 bytes). Thread-compatible.
FontFile font_file(const std::string& cp932_name);

// The family an alias maps to (UTF-8), or "" when NAME (CP932) is no alias of ours.
std::string font_alias(const std::string& cp932_name);

}  // namespace rt
