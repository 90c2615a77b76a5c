// The save file of a record file: DRVDAT + name + ".-B", one line per record, each line
// the record length in digits, ",", the record's bytes and CR LF. The writer makes the
// whole file under a temporary name beside it and puts it in place only when told the run
// succeeded; the reader reads it line by line by the format's reading rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace rf {

// The save file's name for record file name BASE (CP932): BASE + ".-B".
std::string save_name(const std::string& base);

// Writes a save file. Run-time errors: 75 when the file cannot be made, written or put
// in place, 61 when the disk is full.
class SaveFileWriter {
 public:
  // Starts a new, empty file under a temporary name beside PATH (CP932).
  explicit SaveFileWriter(const std::string& path);
  SaveFileWriter(const SaveFileWriter&) = delete;
  SaveFileWriter& operator=(const SaveFileWriter&) = delete;
  // Removes the temporary file unless commit() has put it in place: a run that stops
  // half way leaves the previous save file as it was.
  ~SaveFileWriter();

  // One line: PREFIX, RECORD and CR LF, in one output.
  void write_line(const std::string& prefix, const std::string& record);
  // Writes everything out to the disk and closes the temporary file.
  void finish();
  // Replaces PATH with the finished file (after finish()).
  void commit();
  // Gives the run up: closes and removes the temporary file now (PATH stays as it was).
  void discard();

 private:
  void fail(int err);
  std::string path_, temp_;
  std::FILE* f_ = nullptr;
  bool committed_ = false;
};

// Reads a save file line by line. A line is the bytes up to the next CR; the CR and an
// LF right behind it end it; NUL bytes belong to no line; a 0x1A that is the file's last
// byte ends the file; bytes behind the last CR form one more line.
class SaveFileReader {
 public:
  static constexpr size_t kMaxLine = 32767;

  SaveFileReader() = default;
  SaveFileReader(const SaveFileReader&) = delete;
  SaveFileReader& operator=(const SaveFileReader&) = delete;
  ~SaveFileReader() { close(); }

  // Opens the CP932 path for reading: run-time error 63 when nothing is there, 75 when it
  // cannot be read.
  void open(const std::string& path);
  // True when no line is left (run-time error 57 when not open).
  bool at_end();
  // Returns the next line; a line over kMaxLine bytes comes back cut to kMaxLine + 1
  // bytes, so that it never equals a line that fits. Run-time error 57 when not open.
  std::string read_line();
  void close();

 private:
  int get();   // next byte or -1
  int peek();  // next byte without taking it, or -1
  bool fill();
  std::FILE* f_ = nullptr;
  unsigned char buf_[1 << 16];
  size_t at_ = 0, end_ = 0;
};

// The value of a length prefix: leading blanks, then decimal digits and nothing else.
// Returns -1 for any other prefix, and for a value above 99,999 (no record is that long);
// an empty prefix or one of blanks only reads as 0.
int32_t prefix_value(const std::string& prefix);

}  // namespace rf
