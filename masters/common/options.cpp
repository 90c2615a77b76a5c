// Directory settings and command-line switches.
#include "masters/common/options.h"

#include <stdexcept>

#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "renkit/renkit.h"

std::string DRVSYS, DRVUTL, DRVWRK, DRVPWD;

namespace mc {
namespace {

// True iff NEEDLE occurs in HAY at a character boundary.
bool has_switch(const std::string& hay, const std::string& needle) {
  for (size_t i = 0; i + needle.size() <= hay.size();) {
    if (hay.compare(i, needle.size(), needle) == 0) return true;
    bool dbcs = rt::is_lead_byte(static_cast<uint8_t>(hay[i])) && i + 1 < hay.size() &&
                rt::is_trail_byte(static_cast<uint8_t>(hay[i + 1]));
    i += dbcs ? 2 : 1;
  }
  return false;
}

}  // namespace

ConsoleOptions parse_options(const std::string& cl) {
  ConsoleOptions o;
  o.font_name = rt::cp932(has_switch(cl, "/FN:1") ? "ＭＳ ゴシック" : "ＭＳ 明朝");
  // Tested smallest first, each hit overwriting: the largest size given wins.
  static const int kSizes[] = {12, 14, 18, 20, 22, 24};
  for (int s : kSizes)
    if (has_switch(cl, "/FS:" + std::to_string(s))) o.font_size = static_cast<float>(s);
  if (has_switch(cl, "/CC:1")) {
    o.fcolor = 0;
    o.bcolor = 15;
    o.xcolor = 0;
  }
  return o;
}

std::string drive_prefix(const std::string& value) { return value.empty() ? "./" : value; }

namespace {

// The environment's value of NAME (UTF-8, as the OS holds it) as a CP932 path prefix. A
// value with a character CP932 lacks is kept as given; no file is then found under it,
// and the open reports that.
std::string drive_from_env(const char* name) {
  std::string v = rt::env(name);
  try {
    v = rt::cp932(v);
  } catch (const std::invalid_argument&) {
  }
  return drive_prefix(v);
}

}  // namespace
}  // namespace mc

void DRV_SET() {
  DRVSYS = mc::drive_from_env("DRVSYS");
  DRVDAT = mc::drive_from_env("DRVDAT");
  DRVUTL = mc::drive_from_env("DRVUTL");
  DRVWRK = mc::drive_from_env("DRVWRK");
  DRVPWD = mc::drive_from_env("DRVPWD");
}

void OPTION_SET() {
  // The command line reaches us as the OS gave it (UTF-8); the switches are ASCII, and
  // any other text is looked at as CP932 when it converts.
  std::string cl = rt::command_line();
  try {
    cl = rt::cp932(cl);
  } catch (const std::invalid_argument&) {
  }
  mc::ConsoleOptions o = mc::parse_options(cl);
  G_CRT_FONT_NAME = o.font_name;
  G_CRT_FONT_SIZE = o.font_size;
  G_CRT_FCOLOR = static_cast<int16_t>(o.fcolor);
  G_CRT_BCOLOR = static_cast<int16_t>(o.bcolor);
  G_CRT_XCOLOR = static_cast<int16_t>(o.xcolor);
}
