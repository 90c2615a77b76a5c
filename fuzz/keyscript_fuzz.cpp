// Fuzz target: the headless console's key-script parser on any bytes. It either refuses
// the script (std::invalid_argument) or gives items that hold together.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/console/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  try {
    for (const console::ScriptItem& it : console::parse_key_script(script)) {
      if (it.kind == console::ScriptItem::kKey) {
        FUZZ_CHECK(it.key >= 0);
        FUZZ_CHECK(it.arg.empty());
      } else if (it.kind == console::ScriptItem::kPolls) {
        FUZZ_CHECK(it.key >= 0);
        FUZZ_CHECK(it.arg.empty());
        FUZZ_CHECK(!it.marked);
      } else {
        FUZZ_CHECK(!it.arg.empty());
        FUZZ_CHECK(!it.marked);
        FUZZ_CHECK(it.arg.size() < size);
      }
    }
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
