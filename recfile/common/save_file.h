// The save file of a record file: DRVDAT + name + ".-B", one line per record, each line
// the record length in digits, ",", the record's bytes and CR LF. The writer makes the
// whole file as a temporary file beside it and puts it in place only when told the run
// succeeded; the reader reads it line by line by the format's reading rules, opens only
// regular files, and tells whether a file is still the very file, in the state it had,
// that an earlier read saw. A digest per line tells whether a line read again is the line
// read before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rf {

// The save file's name for record file name BASE (CP932): BASE + ".-B".
std::string save_name(const std::string& base);

// Writes a save file. Run-time errors: 75 when the file cannot be made, written or put
// in place, 61 when the disk is full.
//
// Until the commit the file has no name (O_TMPFILE), so that nothing of it is left
// whatever ends the process. Where the file system cannot make unnamed files it gets a
// temporary name, NAME.-B.XXXXXX, which the discard and the signals that end a process
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, unless ignored) remove; only SIGKILL leaves it.
class SaveFileWriter {
 public:
  enum class Temp { kUnnamed, kNamed };  // kNamed: the temporary name from the start
  // Starts a new, empty file beside PATH (CP932).
  explicit SaveFileWriter(const std::string& path, Temp temp = Temp::kUnnamed);
  SaveFileWriter(const SaveFileWriter&) = delete;
  SaveFileWriter& operator=(const SaveFileWriter&) = delete;
  // Removes the temporary file unless commit() has put it in place: a run that stops
  // half way leaves the previous save file as it was.
  ~SaveFileWriter();

  // One line: PREFIX, RECORD and CR LF, in one output.
  void write_line(const std::string& prefix, const std::string& record);
  // Writes everything out to the disk.
  void finish();
  // Replaces PATH with the finished file (after finish()) and closes it.
  void commit();
  // Gives the run up: closes and removes the temporary file now (PATH stays as it was).
  void discard();

 private:
  [[noreturn]] void fail(int err);
  bool open_unnamed();
  void open_named();
  std::string path_, temp_;  // temp_: the temporary name, empty while the file has none
  std::FILE* f_ = nullptr;
};

// One state of a regular file: which file it is (device and inode), its size, its
// modification time and its change time. The same stamp at two times: the same file, not
// written to in between (to the precision of the file system's times). The change time,
// which no user can set back, moves on with every write even when the modification time
// is set back afterwards, but also when the file is only renamed, linked or given other
// modes.
struct FileStamp {
  unsigned long long dev = 0, ino = 0;
  long long size = 0, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

class LineDigests;

// Reads a save file line by line. A line is the bytes up to the next CR; the CR and an
// LF right behind it end it; NUL bytes belong to no line; a 0x1A that is the file's last
// byte ends the file; bytes behind the last CR form one more line.
//
// Only a regular file is read: what a path names is looked at before it is opened, so
// that no device is ever opened, and again once it is open, without waiting, so that a
// FIFO or device put under the name in between is never read either.
class SaveFileReader {
 public:
  static constexpr size_t kMaxLine = 32767;

  SaveFileReader() = default;
  SaveFileReader(const SaveFileReader&) = delete;
  SaveFileReader& operator=(const SaveFileReader&) = delete;
  ~SaveFileReader() { close(); }

  // Opens the CP932 path for reading: run-time error 63 when nothing is there or it is
  // not a regular file (a directory, a FIFO, a device), 75 when it cannot be read.
  void open(const std::string& path);
  // Opens the CP932 path again for a second read of the file a reader opened before, whose
  // stamp was then WAS and whose lines LINES describes (it must outlive the open). False,
  // with nothing open, when the path no longer names that very file in that state:
  // removed, replaced (by another file, a directory, a FIFO, a device), made unreadable,
  // or written to. A file whose stamp differs in its change time alone is read through
  // once at the open: it is that file unchanged (renamed, linked, given other modes) when
  // it still holds exactly LINES, and written to otherwise. Run-time error 75 when it
  // cannot be opened for want of the system's resources.
  bool open_unchanged(const std::string& path, const FileStamp& was, const LineDigests& lines);
  // The stamp of the file opened, as it was at the open.
  const FileStamp& opened_stamp() const { return opened_; }
  // True when the file opened no longer has the stamp it had at the open: something wrote
  // to it meanwhile. After open_unchanged(), a stamp that differs in its change time alone
  // is looked into as there, the file being read through once more; the next line read
  // is still the one that would have come.
  bool changed_since_open();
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
  void opened(int fd);
  FileStamp stamp();
  long long offset() const;
  void seek(long long offset);
  bool holds_lines(const FileStamp& was, const FileStamp& now);
  std::FILE* f_ = nullptr;
  FileStamp opened_;
  const LineDigests* lines_ = nullptr;  // the lines open_unchanged() was given
  unsigned char buf_[1 << 16];
  size_t at_ = 0, end_ = 0;
};

// The lines of a file as read, in short: a 64-bit digest of each line's bytes, in order
// (8 bytes a line). A line with the digest of the line read at its place is that very
// line, short of a 64-bit collision.
class LineDigests {
 public:
  void clear() { digests_.clear(); }
  void add(const std::string& line);
  size_t size() const { return digests_.size(); }
  // True when LINE is the line read at place I (counted from 0).
  bool same(size_t i, const std::string& line) const;

 private:
  std::vector<uint64_t> digests_;
};

// The value of a length prefix: leading blanks, then decimal digits and nothing else.
// Returns -1 for any other prefix, and for a value above 99,999 (no record is that long);
// an empty prefix or one of blanks only reads as 0.
int32_t prefix_value(const std::string& prefix);

}  // namespace rf
