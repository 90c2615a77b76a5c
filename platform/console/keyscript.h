// Key scripts of the headless console: reading a script file and parsing the script text
// into items (keys, marked keys, dump/snapshot/sync requests), and how the console's error
// lines show what a script or a setting gave (an item, a path). The item syntax is
// documented in console.h.
#pragma once

#include <climits>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace console {

struct ScriptItem {
  enum Kind { kKey, kDump, kSnap, kSync, kPolls } kind = kKey;
  int key = 0;          // kKey: the key code (a CP932 byte or a named key's code);
                        // kPolls: the non-blocking reads that still find no key
  bool marked = false;  // kKey: pending as soon as it comes up (typed ahead)
  std::string arg;      // kDump, kSnap: a file path; kSync: a name
};

// TEXT as an error line shows it: UTF-8 as it stands, except each control character (C0,
// DEL, C1) and each byte that starts no well-formed UTF-8 character as \xHH (a line break
// \x0A, ESC \x1B); cut after LIMIT bytes as shown, never inside a character or its \xHH,
// with "..." where it was cut. One line with nothing a terminal acts on, whatever TEXT holds.
std::string shown_text(std::string_view text, size_t limit);

// The longest part of a bad item or of text CP932 cannot hold that an error line shows.
constexpr size_t kShownItemBytes = 40;
// The longest part of a file path an error line shows: a path as long as any the system
// opens is shown whole (unless its control characters, four bytes each as shown, lengthen
// it past that), so that the line tells which file it is; only a longer one is cut.
constexpr size_t kShownPathBytes = PATH_MAX;

// PATH (OS bytes) as an error line shows it: shown_text() cut after kShownPathBytes.
std::string shown_path(std::string_view path);

// Parses SCRIPT (UTF-8; a script that is not UTF-8 is taken as CP932 bytes, read character
// by character). Throws std::invalid_argument naming the first bad item, or the text CP932
// cannot hold, on one line: in UTF-8 as shown_text() shows it, cut after kShownItemBytes so
// that no item or text, however long, makes a long line (text from its first character
// CP932 cannot hold, when the text before it would fill the part shown).
std::deque<ScriptItem> parse_key_script(std::string_view script);

// The largest key script file read, in bytes (1 MiB, a million keys typed): every byte
// becomes a queued item of several dozen bytes, so a larger file is refused rather than
// loaded; no script written by hand or by a test comes near it.
constexpr size_t kMaxKeyScriptBytes = size_t{1} << 20;

// Reads the key script file PATH whole and parses it. PATH (or the file a symbolic link
// there names) must be a regular file of at most kMaxKeyScriptBytes: it is opened without
// waiting, so a FIFO with no writer is refused at once like a device or a socket. Throws
// std::runtime_error with one line naming PATH and the cause when the file cannot be read
// (missing, a directory, not a regular file, too large, unreadable) or an item is bad.
std::deque<ScriptItem> read_key_script_file(const std::string& path);

// The code of a key name ("Enter", "Esc", ...), or -1.
int key_code_by_name(std::string_view name);

}  // namespace console
