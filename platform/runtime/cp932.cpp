// CP932 <-> UTF-8 through iconv (one converter per direction and thread, kept open), and
// width cutting that respects double-byte characters.
#include "platform/runtime/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace rt {
namespace {

// A converter between two encodings, opened once per thread and never closed: the
// console's exit handlers still convert text after thread-local objects are destroyed.
iconv_t open_converter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  return cd;
}

// Returns CD in its initial state.
iconv_t reset(iconv_t cd) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

iconv_t to_cp932() {
  thread_local iconv_t cd = open_converter("CP932", "UTF-8");
  return reset(cd);
}

iconv_t to_utf8() {
  thread_local iconv_t cd = open_converter("UTF-8", "CP932");
  return reset(cd);
}

// One iconv conversion; returns false at the first byte it cannot convert, with
// *consumed set to the bytes converted before it.
bool convert(iconv_t cd, std::string_view in, std::string* out, size_t* consumed) {
  out->clear();
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[256];
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, dst - buf);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  if (ok) {
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out->append(buf, dst - buf);
  }
  *consumed = in.size() - left;
  return ok;
}

}  // namespace

std::string cp932(std::string_view utf8_text) {
  std::string out;
  size_t used = 0;
  if (!convert(to_cp932(), utf8_text, &out, &used))
    throw std::invalid_argument("text not representable in CP932: " + std::string(utf8_text));
  return out;
}

std::vector<std::string> cp932_chars(std::string_view utf8_text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8_text.size();) {
    auto b = static_cast<uint8_t>(utf8_text[i]);
    size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    n = std::min(n, utf8_text.size() - i);
    try {
      out.push_back(cp932(utf8_text.substr(i, n)));
    } catch (const std::invalid_argument&) {
      out.push_back("?");
    }
    i += n;
  }
  return out;
}

std::string utf8(std::string_view bytes) {
  std::string result;
  while (!bytes.empty()) {
    std::string part;
    size_t used = 0;
    bool ok = convert(to_utf8(), bytes, &part, &used);
    result += part;
    if (ok) break;
    result += "\xEF\xBF\xBD";  // U+FFFD for the bad byte
    bytes.remove_prefix(used + 1);
  }
  return result;
}

size_t whole_chars_prefix(std::string_view text, size_t width) {
  size_t i = 0;
  while (i < text.size() && i < width) {
    size_t n = is_lead_byte(static_cast<uint8_t>(text[i])) ? 2 : 1;
    if (i + n > width || i + n > text.size()) break;
    i += n;
  }
  return i;
}

std::string fit_width(std::string_view text, size_t width) {
  std::string out(text.substr(0, whole_chars_prefix(text, width)));
  out.resize(width, ' ');
  return out;
}

}  // namespace rt
