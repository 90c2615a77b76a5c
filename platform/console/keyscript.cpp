// Key script reading and parsing: plain text becomes CP932 bytes, braces name keys and
// requests.
#include "platform/console/keyscript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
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

// True iff S is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      uint8_t t = static_cast<uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// Appends the keys of TEXT: UTF-8 typed as its CP932 bytes, or (RAW) CP932 bytes as they stand.
void add_text(std::deque<ScriptItem>* out, std::string_view text, bool marked, bool raw) {
  std::string bytes = raw ? std::string(text) : rt::cp932(text);
  for (char c : bytes) {
    ScriptItem it;
    it.key = static_cast<uint8_t>(c);
    it.marked = marked;
    out->push_back(it);
  }
}

// Length in bytes of the character starting at S[0]: UTF-8, or CP932 when RAW.
size_t char_len(std::string_view s, bool raw) {
  uint8_t b = static_cast<uint8_t>(s[0]);
  size_t n = raw ? (rt::is_lead_byte(b) ? 2 : 1) : b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return n > s.size() ? s.size() : n;
}

// The longest part of a bad item an error line shows, in bytes as shown.
constexpr size_t kShownItemBytes = 40;

// ITEM as an error line shows it: UTF-8 (a CP932 item, RAW, converted), each control
// character (C0, DEL, C1) as \xHH, cut after kShownItemBytes bytes, never inside a
// character or its \xHH, with "..." where it was cut. One line with no control
// characters, whatever the item holds.
std::string shown_item(std::string_view item, bool raw) {
  const std::string text = raw ? rt::utf8(item) : std::string(item);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = char_len(std::string_view(text).substr(i), false);
    const uint8_t b = static_cast<uint8_t>(text[i]);
    const uint8_t b2 = n == 2 ? static_cast<uint8_t>(text[i + 1]) : 0;
    const int control = b < 0x20 || b == 0x7F ? b : b == 0xC2 && b2 >= 0x80 && b2 <= 0x9F ? b2 : -1;
    std::string one = text.substr(i, n);
    if (control >= 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(control));
      one = hex;
    }
    if (out.size() + one.size() > kShownItemBytes) return out + "...";
    out += one;
    i += n;
  }
  return out;
}

std::string too_large() {
  return "larger than the " + std::to_string(kMaxKeyScriptBytes >> 20) +
         " MiB a key script may have";
}

}  // namespace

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
      text += c;
      ++i;
      continue;
    }
    if (i + 1 < script.size() && script[i + 1] == '{') {
      text += '{';
      i += 2;
      continue;
    }
    size_t end = script.find('}', i + 2);  // "{!}}" marks the key "}"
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
    throw std::runtime_error("cannot read the key script " + path + ": " + why);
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
    throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
  }
}

}  // namespace console
