// Where finished documents go. A job writes into an unnamed file of the print
// directory, so nothing shows while it runs and nothing is left when it is given up or
// the process dies; only a finished job gets its name there, or goes to a print queue
// through `lp` started without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prn {

// The print directory (UTF-8 path): RENKIT_PRINT_DIR, or "./print/" when unset or empty.
std::string print_dir();

// DOC (CP932 document name) made safe as part of a file name (UTF-8): no path
// separators, control or shell-special characters, no leading dots; "print" when empty.
std::string safe_file_name(std::string_view doc);

class OutputFile {
 public:
  // Opens an unnamed file in DIR, creating DIR when missing; where the file system has
  // no unnamed files, or UNNAMED is false, a hidden named one. Either way the file gets
  // the mode a new file gets under the umask. Run-time error 76 when DIR cannot be made,
  // 75 when no file can be created in it.
  explicit OutputFile(const std::string& dir, bool unnamed = true);
  ~OutputFile();  // discards the file unless it was published
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  // Writes all of DATA; false on a write error.
  bool write_all(const char* data, size_t n);
  // Names the file DIR/<safe DOC>_<yyyymmdd-hhmmss>[-k].pdf without replacing any file;
  // returns the path. Run-time error 75 when it cannot.
  std::string publish(std::string_view doc);
  // Drops the file; nothing stays behind.
  void discard();

 private:
  // Writes the file's content to a new file at PATH (which must not exist); false on failure.
  bool copy_to(const std::string& path);

  std::string dir_;
  std::string temp_path_;  // set only when the system gave no unnamed file
  int fd_ = -1;
  bool published_ = false;
};

// Hands the contents of file FD to `lp -d QUEUE -t TITLE -o media=MEDIA` (no shell), so
// that the queue prints on the paper the document was laid out for; the orientation
// needs no option, the document's pages lie as chosen. Returns true when lp accepted it;
// otherwise false with a one-line reason in *ERROR, also when lp has not finished after
// TIMEOUT_MS (it is then stopped).
bool send_to_queue(const std::string& queue, const std::string& title, const std::string& media,
                   int fd, std::string* error, int timeout_ms = 60000);

// The print queues `lpstat -e` lists; empty when there are none or lpstat is missing.
std::vector<std::string> list_queues();

}  // namespace prn
