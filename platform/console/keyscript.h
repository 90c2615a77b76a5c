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
// std::invalid_argument naming the first bad item.
std::deque<ScriptItem> parse_key_script(std::string_view script);

// Reads the key script file PATH whole and parses it. Throws std::runtime_error with one
// line naming PATH and the cause when the file cannot be read (missing, a directory,
// unreadable) or an item is bad.
std::deque<ScriptItem> read_key_script_file(const std::string& path);

// The code of a key name ("Enter", "Esc", ...), or -1.
int key_code_by_name(std::string_view name);

}  // namespace console
