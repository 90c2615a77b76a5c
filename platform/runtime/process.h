// Process services: environment variables, the command line, the date and time, file
// tests, and child processes run within a time limit. Names and paths handed in are CP932
// bytes; they become UTF-8 only here, where they meet the operating system (the child
// process's arguments, environment and files are OS bytes already).
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// Returns the value of environment variable NAME, or "" when it is unset.
std::string env(const std::string& name);

// Records the program's command line (the arguments after the program name, joined by
// single blanks), and returns it.
void set_command_line(int argc, char** argv);
const std::string& command_line();

// Returns the local date and time now.
std::tm now_local();

// Returns the OS path (UTF-8) of a CP932 path.
std::string os_path(const std::string& cp932_path);

// True iff a file (not a directory) exists at the CP932 path.
bool file_exists(const std::string& cp932_path);

// Opens the regular file at the CP932 path to read, without waiting on whatever is there:
// the name is looked at first, so that nothing else is opened, and what was opened is
// looked at again, since the name may have changed in between. Returns the descriptor
// (close-on-exec, reads that wait as usual), or -1 with errno set; *NOT_REGULAR (when
// given) tells whether something other than a regular file was found.
int open_regular(const std::string& cp932_path, bool* not_regular = nullptr);

// The same open for an OS path (the bytes the environment or a key script gives), to read
// or (WRITE) to write: a missing file is then made (mode 0666 less the umask), and a file
// is emptied only once it is known to be regular, so that no FIFO, device or socket is
// ever waited on or written to. To read, a symbolic link is followed; to write, one is
// refused, so that nothing is written through a link planted at the name. Returns the
// descriptor (close-on-exec, reads and writes that wait as usual), or -1 with errno set:
// EINVAL when something other than a regular file was found, whose type (its S_IFMT mode
// bits) *FOUND then holds (0 otherwise).
int open_regular_file(const std::string& os_path, bool write, unsigned* found = nullptr);

// open_regular_file() to write, as a stream ("wb"); nullptr with *WHY set to
// open_failure_text() when it fails.
std::FILE* write_regular_file(const std::string& os_path, std::string* why);

// A new regular file to write, as a stream ("wb"), in the directory of the OS path, to be
// renamed into its place: made under a name of its own (*TMP, ".tmp-" and 8 random letters
// and digits, whatever the length of the path's own name) only where nothing is, so that no
// file or link planted there beforehand is written; mode 0666 less the umask. nullptr with
// *WHY set to open_failure_text() when it fails.
std::FILE* write_new_file_beside(const std::string& os_path, std::string* tmp, std::string* why);

// The type (S_IFMT mode bits) of what the OS path names itself (a symbolic link is not
// followed), when that is not a regular file; 0 for a regular file or when nothing is
// found there.
unsigned other_file_type(const std::string& os_path);

// Why open_regular_file() failed, in a few words for an error line: "not a regular file
// (a FIFO)", "not a regular file (a symbolic link)" and the like for the type FOUND, the
// system's text for a directory (EISDIR) or for the error ERR.
std::string open_failure_text(int err, unsigned found);

// A child process to run without a shell, killed (SIGKILL) once its time is up. Fill it
// member by member (g++ 12 warns on designated initializers that leave members out).
struct ChildRun {
  std::vector<std::string> argv;  // the program and its arguments; a name without '/' is
                                  // looked up in PATH
  std::optional<std::vector<std::string>> env;  // "NAME=VALUE" entries; none: ours
  std::string cwd;                              // its working directory ("": ours)
  int stdin_fd = -1;                            // its stdin; /dev/null when < 0
  // Its stdout collected here, or else written to STDOUT_FILE; stderr to STDERR_FILE. A file
  // is created or emptied (after the change to CWD); "" is /dev/null.
  std::string* stdout_text = nullptr;
  std::string stdout_file, stderr_file;
  bool own_group = false;  // in a process group of its own, all of which is killed
  int time_limit_ms = 60000;
  int step_ms = 10;  // how often the wait looks at the child and calls ON_WAIT
  // Called at every step of the wait; returning false stops the child at once.
  std::function<bool()> on_wait;
};

struct ChildEnd {
  bool started = false;    // false: it could not be started (nothing else is set)
  bool timed_out = false;  // killed at its time limit
  bool stopped = false;    // killed because ON_WAIT returned false
  // How it ended: its exit status (-1 when it did not exit) or the signal that ended it
  // (0 when it exited). A child killed as it was ending by itself may show either.
  int exit_status = -1;
  int signal = 0;
};

// Runs RUN's program and waits for it to end, within the time limit.
ChildEnd run_child(const ChildRun& run);

}  // namespace rt
