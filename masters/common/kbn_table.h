// The category name table TRHKBN.TBL: 33 CP932 lines in the data directory, the names
// of the partner category flags in three groups of eleven slots (slot 0 of each group is
// read and shown nowhere). Read once at start-up; no program writes it.
#pragma once

#include <array>
#include <cstdio>
#include <string>

// Category names by group, slots 0 to 10; empty until read.
extern std::array<std::string, 11> KBN_NAME1, KBN_NAME2, KBN_NAME3;

namespace mc {

// Sequential reader of the table's lines. A line ends at CR (an LF right after it
// belongs to the line end; an LF without a CR before it is a byte of the name, so an
// LF-only table reads as one long line); the last line may end at the end of the file;
// a 0x1A that is the file's last byte ends the data; NUL bytes are dropped.
class KbnTableFile {
 public:
  KbnTableFile() = default;
  KbnTableFile(const KbnTableFile&) = delete;
  KbnTableFile& operator=(const KbnTableFile&) = delete;
  ~KbnTableFile() { close(); }

  // Opens the CP932 path for reading. Raises 63 when the file or its directory is
  // missing, 75 for anything that is not a regular file (a directory, a FIFO, a device)
  // or any other refusal.
  void open(const std::string& path);
  // Returns the next line. Raises 57 when not open, 54 at the end of the data, 15 for a
  // line over 32767 bytes.
  std::string read_line();
  // Closes the file; does nothing when it is not open.
  void close();

 private:
  bool at_end();  // true iff no byte follows
  std::FILE* f_ = nullptr;
};

}  // namespace mc

// Prints the names of slots 1 to 10 on rows 18 to 27 (slot s on row 17 + s), group g's at
// column COLS[g-1], each whole (control bytes as blanks), then ":" 14 columns on from each,
// so that only a name's first 14 bytes show cleanly.
void KBN_NAMES_SHOW(const std::array<int, 3>& cols);

// Reads DRVDAT + "TRHKBN.TBL" into KBN_NAME1..3, showing JOB_TABLE(9) meanwhile. A
// missing table leaves the names empty; a short or unreadable one goes to the error trap.
void KBN_TBL_READ();
