// Fuzz target: the CP932 helpers on any bytes. The first byte is a width, the rest the text.
//   utf8() never throws and gives well-formed UTF-8 whose CP932 form, when it has one,
//   converts back to the same text; fit_width() gives exactly the width asked and never
//   ends in or pads after half a double-byte character; cp932() of any bytes taken as UTF-8
//   either converts or throws std::invalid_argument.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/runtime/cp932.h"

namespace {

bool well_formed_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t width = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string u = rt::utf8(text);
  FUZZ_CHECK(well_formed_utf8(u));
  try {
    const std::string back = rt::cp932(u);
    FUZZ_CHECK(rt::utf8(back) == u);
  } catch (const std::invalid_argument&) {
  }

  const size_t prefix = rt::whole_chars_prefix(text, width);
  FUZZ_CHECK(prefix <= width && prefix <= text.size());
  const std::string fitted = rt::fit_width(text, width);
  FUZZ_CHECK(fitted.size() == width);
  FUZZ_CHECK(fitted.compare(0, prefix, text.substr(0, prefix)) == 0);
  FUZZ_CHECK(fitted.find_first_not_of(' ', prefix) == std::string::npos);
  // Walking the result character by character ends exactly at its end.
  size_t i = 0;
  while (i < prefix) i += rt::is_lead_byte(static_cast<uint8_t>(fitted[i])) ? 2 : 1;
  FUZZ_CHECK(i == prefix);
  // Nothing more of the text would have fitted whole.
  if (prefix < text.size()) {
    const size_t next = rt::is_lead_byte(static_cast<uint8_t>(text[prefix])) ? 2 : 1;
    FUZZ_CHECK(prefix + next > width || prefix + next > text.size());
  }

  try {
    (void)rt::cp932(text);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
