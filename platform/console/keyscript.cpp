// Key script reading and parsing: plain text becomes CP932 bytes, braces name keys and
// requests.
#include "platform/console/keyscript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/console/console.h"
#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"

namespace console {
namespace {

const std::pair<const char*, int> kNames[] = {
    {"Enter", KC_ENTER},  {"Esc", KC_ESC},       {"BS", KC_BS},
    {"Up", KC_UP},        {"Down", KC_DOWN},     {"Left", KC_LEFT},
    {"Right", KC_RIGHT},  {"Home", KC_HOME},     {"Ins", KC_INS},
    {"Del", KC_DEL},      {"Clear", KC_CLEAR},   {"PgUp", KC_PGUP},
    {"PgDn", KC_PGDN},    {"End", KC_END},       {"Tab", 9},
    {"Space", ' '},       {"Escape", KC_ESC},    {"Return", KC_ENTER},
    {"Backspace", KC_BS}, {"Insert", KC_INS},    {"Delete", KC_DEL},
    {"PageUp", KC_PGUP},  {"PageDown", KC_PGDN},
};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Length of the well-formed UTF-8 character at the start of S (no overlong form, surrogate
// or value past U+10FFFF), with *CP its value; 0 when none starts there.
size_t utf8_char(std::string_view s, uint32_t* cp) {
  if (s.empty()) return 0;
  const uint8_t b = static_cast<uint8_t>(s[0]);
  const size_t n = b < 0x80           ? 1
                   : (b >> 5) == 0x6  ? 2
                   : (b >> 4) == 0xE  ? 3
                   : (b >> 3) == 0x1E ? 4
                                      : 0;
  if (n == 0 || n > s.size()) return 0;
  uint32_t v = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const uint8_t t = static_cast<uint8_t>(s[k]);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// True iff S is well-formed UTF-8.
bool is_utf8(std::string_view s) {
  uint32_t cp;
  for (size_t i = 0, n; i < s.size(); i += n)
    if ((n = utf8_char(s.substr(i), &cp)) == 0) return false;
  return true;
}

// Length in bytes of the character starting at S[0] (S not empty): UTF-8, or CP932 when RAW
// (a lead byte with its trail byte, which may be '{' or '}'); 1 for a byte that starts none.
size_t char_len(std::string_view s, bool raw) {
  uint32_t cp;
  if (!raw) return std::max<size_t>(utf8_char(s, &cp), 1);
  return s.size() > 1 && rt::is_lead_byte(static_cast<uint8_t>(s[0])) &&
                 rt::is_trail_byte(static_cast<uint8_t>(s[1]))
             ? 2
             : 1;
}

// ITEM as its error line shows it: UTF-8 (a CP932 item, RAW, converted), cut short.
std::string shown_item(std::string_view item, bool raw) {
  return shown_text(raw ? rt::utf8(item) : std::string(item), kShownItemBytes);
}

// TEXT (UTF-8) that CP932 cannot hold as its error line shows it, cut short like an item
// but never before the first character CP932 cannot hold: from that character on, after
// "...", when the text before it is already as long as the part shown.
std::string shown_unrepresentable(std::string_view text) {
  size_t bad = 0, n = 0;
  for (; bad < text.size(); bad += n) {
    n = char_len(text.substr(bad), false);
    try {
      rt::cp932(text.substr(bad, n));
    } catch (const std::invalid_argument&) {
      break;
    }
  }
  if (shown_text(text.substr(0, bad + n), SIZE_MAX).size() <= kShownItemBytes)
    return shown_text(text, kShownItemBytes);
  return "..." + shown_text(text.substr(bad), kShownItemBytes);
}

// Appends the keys of TEXT: UTF-8 typed as its CP932 bytes, or (RAW) CP932 bytes as they stand.
void add_text(std::deque<ScriptItem>* out, std::string_view text, bool marked, bool raw) {
  std::string bytes(text);
  if (!raw) {
    try {
      bytes = rt::cp932(text);
    } catch (const std::invalid_argument&) {
      throw std::invalid_argument("text not representable in CP932: " +
                                  shown_unrepresentable(text));
    }
  }
  for (char c : bytes) {
    ScriptItem it;
    it.key = static_cast<uint8_t>(c);
    it.marked = marked;
    out->push_back(it);
  }
}

// The position of the '}' that closes the item whose '{' is at SCRIPT[OPEN], or npos. The
// scan goes character by character (CP932 when RAW), and a marked item's one character is
// passed over first, so that "{!}}" marks the key "}".
size_t item_end(std::string_view script, size_t open, bool raw) {
  size_t i = open + 1;
  if (i < script.size() && script[i] == '!' && ++i < script.size())
    i += char_len(script.substr(i), raw);
  for (; i < script.size(); i += char_len(script.substr(i), raw))
    if (script[i] == '}') return i;
  return std::string_view::npos;
}

std::string too_large() {
  return "larger than the " + std::to_string(kMaxKeyScriptBytes >> 20) +
         " MiB a key script may have";
}

}  // namespace

std::string shown_text(std::string_view text, size_t limit) {
  std::string out;
  for (size_t i = 0, n; i < text.size(); i += n) {
    uint32_t cp = 0;
    n = utf8_char(text.substr(i), &cp);
    std::string one(text.substr(i, n));
    if (n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X",
                    n == 0 ? static_cast<uint8_t>(text[i]) : static_cast<unsigned>(cp));
      one = hex;
      n = std::max<size_t>(n, 1);
    }
    if (out.size() + one.size() > limit) return out + "...";
    out += one;
  }
  return out;
}

std::string shown_path(std::string_view path) { return shown_text(path, kShownPathBytes); }

int key_code_by_name(std::string_view name) {
  for (auto& [n, code] : kNames)
    if (same_name(name, n)) return code;
  return -1;
}

std::deque<ScriptItem> parse_key_script(std::string_view script) {
  // A script that is not UTF-8 is taken to be written in CP932: its text is typed as it stands.
  const bool raw = !is_utf8(script);
  std::deque<ScriptItem> out;
  size_t i = 0;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) add_text(&out, text, false, raw);
    text.clear();
  };
  while (i < script.size()) {
    char c = script[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '{') {
      const size_t n = char_len(script.substr(i), raw);
      text += script.substr(i, n);
      i += n;
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      text += '{';
      i += 2;
      continue;
    }
    const size_t end = item_end(script, i, raw);
    if (end == std::string_view::npos)
      throw std::invalid_argument("key script: unclosed '{' at byte " + std::to_string(i));
    std::string_view item = script.substr(i + 1, end - i - 1);
    i = end + 1;
    flush();
    bool marked = false;
    if (!item.empty() && item[0] == '!') {
      marked = true;
      item.remove_prefix(1);
    }
    auto colon = item.find(':');
    std::string_view head = item.substr(0, colon);
    std::string arg = colon == std::string_view::npos ? "" : std::string(item.substr(colon + 1));
    ScriptItem it;
    it.marked = marked;
    if (int code = key_code_by_name(item); code >= 0) {
      it.key = code;
      out.push_back(it);
    } else if (head == "Key" && !arg.empty()) {
      try {
        it.key = std::stoi(arg);
      } catch (const std::exception&) {
        it.key = -1;
      }
      if (it.key < 0 || it.key > 255)
        throw std::invalid_argument("key script: bad key code {" + shown_item(item, raw) + "}");
      out.push_back(it);
    } else if (!marked && head == "Polls" && !arg.empty()) {
      it.kind = ScriptItem::kPolls;
      it.key = -1;
      if (arg.find_first_not_of("0123456789") == std::string::npos && arg.size() <= 9)
        it.key = std::stoi(arg);
      if (it.key < 0)
        throw std::invalid_argument("key script: bad count {" + shown_item(item, raw) + "}");
      out.push_back(it);
    } else if (!marked && (head == "Dump" || head == "Snap" || head == "Sync") && !arg.empty()) {
      it.kind = head == "Dump"   ? ScriptItem::kDump
                : head == "Snap" ? ScriptItem::kSnap
                                 : ScriptItem::kSync;
      it.arg = arg;
      out.push_back(it);
    } else if (marked && !item.empty() && char_len(item, raw) == item.size()) {
      add_text(&out, item, true, raw);  // {!x}: one marked character
    } else {
      throw std::invalid_argument("key script: unknown item {" + shown_item(item, raw) + "}");
    }
  }
  flush();
  return out;
}

std::deque<ScriptItem> read_key_script_file(const std::string& path) {
  auto refuse = [&path](const std::string& why) {
    throw std::runtime_error("cannot read the key script " + shown_path(path) + ": " + why);
  };
  // Without waiting: a FIFO with no writer is refused at once, like a device or a socket.
  unsigned found = 0;
  const int fd = rt::open_regular_file(path, false, &found);
  if (fd < 0) refuse(rt::open_failure_text(errno, found));
  struct stat st;
  std::string why;
  if (fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (static_cast<unsigned long long>(st.st_size) > kMaxKeyScriptBytes)
    why = too_large() + " (" + std::to_string(st.st_size) + " bytes)";
  // A regular file read to its end, though never past the bound (one that grows meanwhile).
  std::string text;
  if (why.empty()) text.reserve(static_cast<size_t>(st.st_size));
  for (char buf[4096]; why.empty();) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > kMaxKeyScriptBytes) why = too_large();
    } else if (errno != EINTR) {
      why = std::strerror(errno);
    }
  }
  ::close(fd);
  if (!why.empty()) refuse(why);
  try {
    return parse_key_script(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(e.what()) + " (" + shown_path(path) + ")");
  }
}

}  // namespace console
