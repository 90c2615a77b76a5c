// The watch of a record file that a reader alone reads: the process's notice channel
// (inotify), its watches shared by the handles of one file, and the look between calls.
#include "platform/recmgr/file_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace recmgr {
namespace {

// What changes the file: a write or truncation, the close of a descriptor open to write, a
// change of its attributes (modes, owner, times, number of names), its move or removal. The
// system adds the end of a watch (IN_IGNORED) and the loss of notices (IN_Q_OVERFLOW).
constexpr uint32_t kChanges =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;

// The files beside a record file: while one lies there, a writer may have the file open.
constexpr const char* kBeside[] = {"-wal", "-shm", "-journal"};

// One watched file: the channel's watch of it, the handles' watches that share it, and the
// notices of change read for it so far.
struct Watched {
  int wd;
  int users;
  uint64_t changes;
  bool live;  // false once the system has ended the watch
};

// The notice channel, open while a watch is held, and its watches. Never destroyed with the
// process's other objects: the handles that the end of the process closes drop theirs.
int g_channel = -1;
std::vector<Watched>& g_watched = *new std::vector<Watched>;

Watched* watched(int wd) {
  for (Watched& w : g_watched) {
    if (w.wd == wd) return &w;
  }
  return nullptr;
}

void count_all() {
  for (Watched& w : g_watched) ++w.changes;
}

// Reads every notice waiting on the channel into the counts. A lost notice, or a failure of
// the read, counts as a change of every file.
void take_notices() {
  alignas(struct inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(g_channel, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || errno != EAGAIN) count_all();
      return;
    }
    for (size_t at = 0; at + sizeof(struct inotify_event) <= static_cast<size_t>(n);) {
      struct inotify_event e;
      std::memcpy(&e, buf + at, sizeof e);
      at += sizeof e + e.len;
      if (e.mask & IN_Q_OVERFLOW) {
        count_all();
      } else if (Watched* w = watched(e.wd)) {
        ++w->changes;
        if (e.mask & IN_IGNORED) w->live = false;
      }
    }
  }
}

// Closes the channel once it holds no watch.
void close_if_idle() {
  if (g_watched.empty() && g_channel >= 0) {
    close(g_channel);
    g_channel = -1;
  }
}

// Ends one handle's use of watch WD; the channel's watch goes with the last.
void release(int wd) {
  const auto it = std::find_if(g_watched.begin(), g_watched.end(),
                               [wd](const Watched& w) { return w.wd == wd; });
  if (it == g_watched.end() || --it->users > 0) return;
  if (it->live) inotify_rm_watch(g_channel, wd);
  g_watched.erase(it);
  close_if_idle();
}

// A forked child leaves the channel it shares with its parent unread (what it read the
// parent would miss) and starts with none; its parent's handles are never used in it.
[[maybe_unused]] const bool g_fork_noted = [] {
  pthread_atfork(nullptr, nullptr, [] {
    if (g_channel >= 0) close(g_channel);
    g_channel = -1;
    g_watched.clear();
  });
  return true;
}();

}  // namespace

void FileWatch::start(const std::string& full) {
  // The watch held so far goes last, so that a file watched again keeps the channel's watch.
  const int before = wd_;
  wd_ = -1;
  full_ = full;
  struct statfs fs;
  if (statfs(full.c_str(), &fs) == 0 && watchable_file_system(fs.f_type)) {
    if (g_channel < 0) g_channel = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int wd = g_channel < 0 ? -1 : inotify_add_watch(g_channel, full.c_str(), kChanges);
    if (wd >= 0) {
      // What changed before this moment, the connection made after it reads.
      take_notices();
      Watched* w = watched(wd);
      if (!w) w = &g_watched.emplace_back(Watched{wd, 0, 0, true});
      w->live = true;
      ++w->users;
      wd_ = wd;
      seen_ = w->changes;
    }
  }
  // Its status once notices come: a change after this moment shows in one or the other.
  begun_ = stat(full.c_str(), &st_) == 0 && S_ISREG(st_.st_mode);
  if (before >= 0) release(before);
  close_if_idle();
}

// The files beside are looked at before the notices are read: a writer's session that was
// over before that look, its log and shared memory removed, had written the file before, and
// its notices are waiting.
bool FileWatch::unchanged() {
  if (!begun_) return false;
  struct stat st;
  for (const char* suffix : kBeside) {
    if (lstat((full_ + suffix).c_str(), &st) == 0 || errno != ENOENT) return false;
  }
  if (stat(full_.c_str(), &st) != 0 || st.st_dev != st_.st_dev || st.st_ino != st_.st_ino ||
      st.st_size != st_.st_size || st.st_mtim.tv_sec != st_.st_mtim.tv_sec ||
      st.st_mtim.tv_nsec != st_.st_mtim.tv_nsec || st.st_ctim.tv_sec != st_.st_ctim.tv_sec ||
      st.st_ctim.tv_nsec != st_.st_ctim.tv_nsec) {
    return false;
  }
  if (wd_ < 0) return true;
  take_notices();
  const Watched* w = watched(wd_);
  return w && w->live && w->changes == seen_;
}

void FileWatch::drop() {
  if (wd_ >= 0) release(wd_);
  wd_ = -1;
  begun_ = false;
}

}  // namespace recmgr
