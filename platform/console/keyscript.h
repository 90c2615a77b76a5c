// Key scripts of the headless console: reading a script file and parsing the script text
// into items (keys, marked keys, dump/snapshot/sync requests). The item syntax is
// documented in console.h.
#pragma once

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

// Parses SCRIPT (UTF-8; a script that is not UTF-8 is taken as CP932 bytes). Throws
// std::invalid_argument naming the first bad item on one line: the item in UTF-8, each
// control character in it as \xHH (a line break \x0A, ESC \x1B), cut after 40 bytes with
// "..." so that no item, however long, makes a long line.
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
