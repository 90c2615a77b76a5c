// Tests of the files beside a record file that the manager did not make: a rollback journal
// of any kind, a log or shared memory that is a FIFO or a symbolic link, and a regular log
// or shared memory owned by a user who may not write the file, planted by such a user (in
// a sticky and in a group-shared directory), between the open's look and SQLite's own
// open, or while a reader reads the file alone. Each is refused within the busy wait,
// nothing is applied to the file, and every file stays as it was; the logs of users who may
// write the file are taken. Also: a reader whose log goes and comes back as it opens, a
// reader alone that keeps its connection between calls only while nobody writes the file,
// a reader alone held inside a call while the owner writes the file, a file opened under
// another name (moved, or mounted over another path) while a writer has it open, a create
// at the name of a moved file whose last writes lie there, a file that lost its mark moved
// without its logs, a writer's close while a viewer has the file open (renamed meanwhile or
// not), a member of the file's group who may write it but not the logs its owner left, paths
// longer than SQLite takes, and a damaged file format version in the header.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/file_watch.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;
using recmgr::code_of;
using recmgr::integrity;
using recmgr::PosBlock;
using Clock = std::chrono::steady_clock;

// The busy wait of every call in these tests; a refusal must come well within it.
constexpr int kBusyMs = 1000;
[[maybe_unused]] const bool g_busy_set = [] {
  setenv("RENKIT_RECMGR_BUSY_MS", std::to_string(kBusyMs).c_str(), 1);
  return true;
}();

// Records of 240 bytes, key 0 = bytes 1-6: the rest of a record may change freely.
const recmgr::FileSpec kSpec{240, 512, 0, {recmgr::KeySpec{false, false, {{1, 6}}}}};

std::string record(const std::string& code, const std::string& text) {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  r.replace(6, text.size(), text);
  return r;
}

// One position block and the calls made through it.

int16_t create(const std::string& path) {
  PosBlock pb;
  std::string buf = recmgr::create_buffer(kSpec);
  uint32_t len = static_cast<uint32_t>(buf.size());
  buf.resize(512, '\0');
  std::string key = path;
  return RECCALL(BTR_CREATE, pb.block, buf.data(), &len, key.data(),
                 static_cast<int16_t>(key.size()), 0);
}

// The record file at PATH holding 000001..000005, each with the text "REAL", closed.
void make_file(const std::string& path) {
  ASSERT_EQ(create(path), BST_OK);
  PosBlock pb;
  ASSERT_EQ(pb.open(path), BST_OK);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(pb.insert(record("00000" + std::to_string(i), "REAL")), 0);
  ASSERT_EQ(pb.close(), BST_OK);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name in DIR with its kind, owner, permissions and content (a regular file's bytes,
// a symbolic link's target), the shared memory's content left out: readers may change it.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    std::string v = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    if (S_ISLNK(st.st_mode)) {
      v += fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode) && !name.ends_with("-shm")) {
      v += file_bytes(e.path());
    }
    m[name] = v;
  }
  return m;
}

// ---------------------------------------------------------------------------------------
// Other processes, as other users

struct User {
  uid_t uid;
  std::vector<gid_t> groups;  // the first is the primary group
};
constexpr gid_t kGroup = 60100;  // the group of the group-shared directory
const User kRoot{0, {0}};
const User kOwner{60101, {60101, kGroup}};    // owns the record file (0644)
const User kPlanter{60102, {60102, kGroup}};  // may create files beside it, not write it
const User kReader{60103, {60103, kGroup}};   // may read it

// Two pipes between the test and a child it holds: the child says it is ready by closing
// its end of one, and waits until the test lets it go by closing its end of the other.
struct Handshake {
  int ready[2] = {-1, -1}, go[2] = {-1, -1};
  Handshake() {
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(go), 0);
  }
  // In the child.
  void child_ready() {
    shut(ready[0]);
    shut(go[1]);
    shut(ready[1]);
  }
  void child_wait() {
    char b;
    while (read(go[0], &b, 1) > 0) {
    }
  }
  // In the test.
  void wait_ready() {
    shut(ready[1]);
    shut(go[0]);
    char b;
    while (read(ready[0], &b, 1) > 0) {
    }
    shut(ready[0]);
  }
  void let_go() { shut(go[1]); }
  // In another child that lives on while the test waits on this one: its copies of the
  // ends the test still has open, which would hold the wait up.
  void leave() {
    for (int* fd : {&ready[0], &ready[1], &go[0], &go[1]}) shut(*fd);
  }

 private:
  static void shut(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A child process that runs a job as a user and hands back the text it returns. Another
// user than the test's own gets its groups and ids (which only root may give) first.
class Child {
 public:
  Child(const User& user, const std::function<std::string()>& job) {
    int p[2];
    if (pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(p[0]);
      if (user.uid != geteuid() &&
          (setgroups(user.groups.size(), user.groups.data()) != 0 ||
           setresgid(user.groups[0], user.groups[0], user.groups[0]) != 0 ||
           setresuid(user.uid, user.uid, user.uid) != 0)) {
        _exit(126);
      }
      // As a process the user started: one whose ids were changed may not use its own
      // descriptors' names in /proc.
      prctl(PR_SET_DUMPABLE, 1);
      const std::string out = job();
      if (write(p[1], out.data(), out.size()) < 0) _exit(1);
      _exit(0);
    }
    ::close(p[1]);
    fd_ = p[0];
  }
  ~Child() { result(std::chrono::milliseconds(0)); }
  // The job's text, or "(no answer)" when the job has not ended within LIMIT: the process is
  // then killed.
  std::string result(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return out_;
    const auto end = Clock::now() + limit;
    bool ended = false;
    while (!ended) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      struct pollfd pfd {
        fd_, POLLIN, 0
      };
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[256];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) ended = true;
      if (n > 0) out_.append(buf, static_cast<size_t>(n));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      out_ = "(no answer)";
    }
    ::close(fd_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return out_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
};

// A refused call must answer within the busy wait; one that hangs is killed well after.
std::string answer(Child& c) { return c.result(std::chrono::milliseconds(kBusyMs + 4000)); }

// Runs CALL: "STATUS", and " slow" when it took the busy wait or longer.
std::string timed(const std::function<int16_t()>& call) {
  const auto t0 = Clock::now();
  const int16_t s = call();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  return std::to_string(s) + (ms >= kBusyMs ? " slow" : "");
}

// Opens PATH, timed; the file is closed again when it opened.
std::string timed_open(const std::string& path) {
  PosBlock pb;
  int16_t s = -1;
  const std::string out = timed([&] { return s = pb.open(path); });
  if (s == BST_OK) pb.close();
  return out;
}

std::string side_file() { return std::to_string(BST_SIDE_FILE); }

// ---------------------------------------------------------------------------------------
// What may be planted beside a record file

enum class Plant {
  kHotJournal,
  kEmptyJournal,
  kFifoJournal,
  kFifoLog,
  kLinkLog,
  kFifoShm,
  kLinkShm,
  kCopied  // regular files: the log and shared memory of a copy of the file, changed
};

struct PlantCase {
  const char* name;
  Plant plant;
  const char* suffix;
  const char* also = nullptr;  // a second file planted with it
};

const PlantCase kPlants[] = {
    {"hot journal", Plant::kHotJournal, "-journal"},
    {"empty journal", Plant::kEmptyJournal, "-journal"},
    {"FIFO journal", Plant::kFifoJournal, "-journal"},
    {"FIFO log", Plant::kFifoLog, "-wal"},
    {"log linked to the file", Plant::kLinkLog, "-wal"},
    {"FIFO shared memory", Plant::kFifoShm, "-shm"},
    {"shared memory linked to the file", Plant::kLinkShm, "-shm"},
    {"log from a changed copy", Plant::kCopied, "-wal"},
    {"log and shared memory from a changed copy", Plant::kCopied, "-wal", "-shm"},
    {"shared memory from a changed copy", Plant::kCopied, "-shm"},
};

bool is_journal(Plant p) {
  return p == Plant::kHotJournal || p == Plant::kEmptyJournal || p == Plant::kFifoJournal;
}

// The bytes of the regular files planted: a hot journal, and the log and shared memory of
// a changed copy (by suffix).
struct PlantBytes {
  std::string journal;
  std::map<std::string, std::string> copied;
};

// Makes a new regular file at PATH holding BYTES, open to everyone.
bool put(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok && chmod(path.c_str(), 0666) == 0;
}

// Puts C's files beside the record file at PATH, open to everyone. False when the system
// refused.
bool plant(const PlantCase& c, const std::string& path, const PlantBytes& bytes) {
  const std::string side = path + c.suffix;
  switch (c.plant) {
    case Plant::kHotJournal: return put(side, bytes.journal);
    case Plant::kEmptyJournal: return put(side, "");
    case Plant::kCopied:
      return put(side, bytes.copied.at(c.suffix)) &&
             (!c.also || put(path + c.also, bytes.copied.at(c.also)));
    case Plant::kFifoJournal:
    case Plant::kFifoLog:
    case Plant::kFifoShm: return mkfifo(side.c_str(), 0666) == 0 && chmod(side.c_str(), 0666) == 0;
    case Plant::kLinkLog:
    case Plant::kLinkShm: return symlink(path.c_str(), side.c_str()) == 0;
  }
  return false;
}

// SQL that makes record 000003 hold REC at VERSION.
std::string set_record3(const std::string& rec, int version) {
  return "UPDATE rm_record SET version = " + std::to_string(version) + ", data = CAST('" + rec +
         "' AS BLOB) WHERE k0 = CAST('000003' AS BLOB);";
}

// The planted files for the record file at PATH, made on copies in SCRATCH, each of which
// would make record 000003 hold "PLANTED" at a version nobody wrote. The hot journal,
// rolled back into it, comes from a tool that died in the middle of a transaction that had
// spilled into its copy. The log and shared memory, taken for the file's own, come from a
// tool that committed the change in its copy's log and died with the copy open.
PlantBytes planted_bytes(const std::string& path, const std::string& scratch) {
  PlantBytes bytes;
  const std::string copy = scratch + "/copy", logged = scratch + "/logged";
  fs::copy_file(path, copy);
  fs::copy_file(path, logged);
  const std::string real = record("000003", "REAL"), planted = record("000003", "PLANTED");
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(logged.c_str(), &db);
    sqlite3_exec(db, ("PRAGMA wal_autocheckpoint = 0; " + set_record3(planted, 777)).c_str(),
                 nullptr, nullptr, nullptr);
    _exit(0);  // dies with the copy open: its log and shared memory stay
  }
  waitpid(pid, nullptr, 0);
  bytes.copied["-wal"] = file_bytes(logged + "-wal");
  bytes.copied["-shm"] = file_bytes(logged + "-shm");

  recmgr::sql(copy, "PRAGMA journal_mode = DELETE; " + set_record3(planted, 777));
  pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    // A cache of one page spills the open transaction into the file, syncing the journal.
    sqlite3_exec(db,
                 ("PRAGMA cache_size = 1; BEGIN; " + set_record3(real, 1) +
                  " CREATE TABLE bulk(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1"
                  " FROM n WHERE i < 300) INSERT INTO bulk SELECT randomblob(1000) FROM n;")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    _exit(0);  // dies with the transaction open
  }
  waitpid(pid, nullptr, 0);
  bytes.journal = file_bytes(copy + "-journal");
  return bytes;
}

std::string needs_root() {
  return geteuid() == 0 ? "" : "needs root, to act as the file's owner, a planter and a reader";
}

// ---------------------------------------------------------------------------------------
// Planted by a user who may not write the file

// The directories a planter may create files in: one anybody may write, where only a
// file's owner may remove it, and one its group shares, whose new files take its group.
struct Dir {
  const char* name;
  mode_t mode;
  gid_t group;
};
const Dir kDirs[] = {{"sticky", 01777, 0}, {"group-shared", 02775, kGroup}};

// A record file of kOwner's (group kGroup, MODE) in a directory D, made by root, and what
// may be planted beside it; all under a fresh temporary directory.
struct SharedFile {
  testsupport::TempDir tmp{"recmgr_side."};
  std::string dir = tmp.path() + "/data";
  std::string path = dir + "/ZZ-TRH";
  PlantBytes bytes;
};

void share(SharedFile& f, const Dir& d, mode_t mode) {
  ASSERT_EQ(chmod(f.tmp.path().c_str(), 0755), 0);
  const std::string scratch = f.tmp.path() + "/scratch";
  ASSERT_TRUE(fs::create_directory(f.dir) && fs::create_directory(scratch));
  make_file(f.path);
  f.bytes = planted_bytes(f.path, scratch);
  ASSERT_GT(f.bytes.journal.size(), 512u);
  ASSERT_GT(f.bytes.copied.at("-wal").size(), 32u);
  ASSERT_EQ(chown(f.dir.c_str(), 0, d.group), 0);
  ASSERT_EQ(chmod(f.dir.c_str(), d.mode), 0);
  ASSERT_EQ(chown(f.path.c_str(), kOwner.uid, kGroup), 0);
  ASSERT_EQ(chmod(f.path.c_str(), mode), 0);
}

TEST(SideFiles, PlantedByAnotherUserAreRefusedAndChangeNothing) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  for (const Dir& d : kDirs) {
    SharedFile f;
    ASSERT_NO_FATAL_FAILURE(share(f, d, 0644));
    const std::string &dir = f.dir, &path = f.path;
    const PlantBytes& bytes = f.bytes;
    const auto clean = snapshot(dir);

    for (const PlantCase& c : kPlants) {
      // A journal is also planted while the owner has the file open: its log and shared
      // memory are there, and the planter may not replace them.
      for (bool held : {false, true}) {
        if (held && !is_journal(c.plant)) continue;
        const std::string label =
            std::string(d.name) + ", " + c.name + (held ? ", owner holding the file" : "");
        int stop[2];
        ASSERT_EQ(pipe(stop), 0);
        std::optional<Child> holder;
        if (held) {
          holder.emplace(kOwner, [&] {
            ::close(stop[1]);
            PosBlock pb;
            const int16_t s = pb.open(path);
            std::string out = std::to_string(s);
            // Tells the test it is open by the log's appearing; holds it until told.
            char b;
            while (read(stop[0], &b, 1) > 0) {
            }
            if (s == BST_OK) pb.close();
            return out;
          });
          for (int i = 0; i < 500 && !fs::exists(path + "-shm"); ++i) usleep(2000);
          ASSERT_TRUE(fs::exists(path + "-shm")) << label;
        }
        ::close(stop[0]);
        const auto before = snapshot(dir);
        Child planter(kPlanter, [&] { return plant(c, path, bytes) ? "planted" : "refused"; });
        ASSERT_EQ(answer(planter), "planted") << label;
        const auto planted = snapshot(dir);

        for (const User* opener : {&kRoot, &kOwner, &kReader}) {
          Child opened(*opener, [&] { return timed_open(path); });
          EXPECT_EQ(answer(opened), side_file()) << label << ", opened by " << opener->uid;
          EXPECT_TRUE(snapshot(dir) == planted)
              << label << ", opened by " << opener->uid << ": a file was changed, made or removed";
        }
        for (const auto& [name, what] : planted) {
          if (!before.contains(name)) {
            EXPECT_EQ(unlink((dir + "/" + name).c_str()), 0) << label;
          }
        }
        ::close(stop[1]);
        if (holder) {
          EXPECT_EQ(answer(*holder), "0") << label;
        }
        EXPECT_TRUE(snapshot(dir) == clean) << label;
      }
    }
    // Nothing planted was ever applied: record 000003 is as its owner wrote it.
    Child owner(kOwner, [&] {
      PosBlock pb;
      std::string rec;
      if (pb.open(path) != BST_OK || pb.get("000003", &rec) != BST_OK) return std::string("fail");
      pb.close();
      return rec.substr(6, 7);
    });
    EXPECT_EQ(answer(owner), "REAL   ") << d.name;
  }
}

// ---------------------------------------------------------------------------------------
// Files of the owner's that the planter may write, planted as the log and shared memory

enum class Borrowed {
  kLinkedForgedLog,      // two files of the owner's that all may write, made to hold a changed
                         // copy's log and shared memory, linked as both
  kLinkedEmptyFile,      // an empty file of the owner's that all may write, linked as the log
  kLinkedTeamFile,       // another record file of the owner's, that the group may write
  kForgedAllMayWrite,    // the owner's only names of a changed copy's log and shared memory,
  kForgedGroupMayWrite,  // writable by all, or by the group that may not write the file
};

TEST(SideFiles, LogsThatOthersThanTheFilesWritersMayWriteAreRefused) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    Borrowed what;
    mode_t file_mode;
  } cases[] = {
      {"log and shared memory linked to files of the owner's, holding a forged log",
       Borrowed::kLinkedForgedLog, 0644},
      {"log linked to an empty file of the owner's, beside a 0600 file", Borrowed::kLinkedEmptyFile,
       0600},
      {"log linked to another record file of the group's", Borrowed::kLinkedTeamFile, 0644},
      {"a forged log and shared memory of the owner's that all may write",
       Borrowed::kForgedAllMayWrite, 0644},
      {"a forged log and shared memory of the owner's that the group may write",
       Borrowed::kForgedGroupMayWrite, 0644},
  };
  for (const Dir& d : kDirs) {
    for (const Case& c : cases) {
      const std::string label = std::string(d.name) + ", " + c.name;
      SharedFile f;
      ASSERT_NO_FATAL_FAILURE(share(f, d, c.file_mode));
      // The owner's own files elsewhere, that all may write, and a file of the team's.
      const std::string own = f.tmp.path() + "/own", team = f.dir + "/ZZ-ADR";
      const std::string a = own + "/a", b = own + "/b";
      ASSERT_TRUE(fs::create_directory(own));
      ASSERT_TRUE(put(a, "") && put(b, "")) << label;
      make_file(team);
      for (const std::string& p : {own, a, b, team}) {
        ASSERT_EQ(chown(p.c_str(), kOwner.uid, kGroup), 0) << p;
      }
      ASSERT_EQ(chmod(team.c_str(), 0664), 0);
      auto write_file = [](const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        return static_cast<bool>(out << bytes);
      };
      const std::string log = f.path + "-wal", shm = f.path + "-shm";
      if (c.what == Borrowed::kForgedAllMayWrite || c.what == Borrowed::kForgedGroupMayWrite) {
        const mode_t mode = c.what == Borrowed::kForgedAllMayWrite ? 0666 : 0664;
        for (const char* suffix : {"-wal", "-shm"}) {
          const std::string side = f.path + suffix;
          ASSERT_TRUE(put(side, f.bytes.copied.at(suffix))) << label;
          ASSERT_EQ(chown(side.c_str(), kOwner.uid, kGroup), 0);
          ASSERT_EQ(chmod(side.c_str(), mode), 0);
        }
      } else {
        Child planter(kPlanter, [&] {
          bool ok = true;
          switch (c.what) {
            case Borrowed::kLinkedForgedLog:
              ok = write_file(a, f.bytes.copied.at("-wal")) &&
                   write_file(b, f.bytes.copied.at("-shm")) && link(a.c_str(), log.c_str()) == 0 &&
                   link(b.c_str(), shm.c_str()) == 0;
              break;
            case Borrowed::kLinkedEmptyFile: ok = link(a.c_str(), log.c_str()) == 0; break;
            default: ok = link(team.c_str(), log.c_str()) == 0; break;
          }
          return std::string(ok ? "planted" : "refused: ") + (ok ? "" : std::strerror(errno));
        });
        ASSERT_EQ(answer(planter), "planted") << label;
      }
      const auto planted = snapshot(f.dir);
      const std::string own_bytes = file_bytes(a) + "|" + file_bytes(b);

      std::vector<const User*> openers{&kOwner, &kRoot};
      if (c.file_mode & S_IROTH) openers.push_back(&kReader);
      for (const User* opener : openers) {
        // What an open that took the log would show and do: the forged record, and an
        // insert that writes the file's pages into the log.
        Child opened(*opener, [&] {
          PosBlock pb;
          const std::string out = timed([&] { return pb.open(f.path); });
          if (out != "0") return out;
          std::string rec = "(none)";
          const int16_t got = pb.get("000003", &rec);
          const int16_t ins = pb.insert(record("000009", "OPENER"));
          pb.close();
          return out + ", get " + std::to_string(got) + " " + rec.substr(6, 7) + ", insert " +
                 std::to_string(ins);
        });
        const std::string who = label + ", opened by " + std::to_string(opener->uid);
        EXPECT_EQ(answer(opened), side_file()) << who;
        EXPECT_TRUE(snapshot(f.dir) == planted) << who << ": a file was changed, made or removed";
        EXPECT_TRUE(file_bytes(a) + "|" + file_bytes(b) == own_bytes) << who;
      }
      // Once they are gone the file opens, as its owner wrote it, and so does the team's.
      ASSERT_EQ(unlink(log.c_str()), 0) << label;
      if (fs::exists(shm)) {
        ASSERT_EQ(unlink(shm.c_str()), 0) << label;
      }
      Child owner(kOwner, [&] {
        std::string out;
        for (const std::string& p : {f.path, team}) {
          PosBlock pb;
          std::string rec = "(none)";
          out += std::to_string(pb.open(p));
          out += " " + std::to_string(pb.get("000003", &rec));
          out += " " + rec.substr(6, 4) + "; ";
          pb.close();
        }
        return out;
      });
      EXPECT_EQ(answer(owner), "0 0 REAL; 0 0 REAL; ") << label;
    }
  }
}

// ---------------------------------------------------------------------------------------
// A reader's next call after a refusal

TEST(SideFiles, AReadersNextCallAfterARefusalIsGuardedToo) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  // The reader reads the file alone; the owner opens it and a FIFO is planted as its
  // journal, which the reader's next call meets. At the call after that the FIFO is still
  // there, or the owner has left and a changed copy's log and shared memory are in place
  // of the owner's.
  for (const Dir& d : kDirs) {
    for (bool forged : {false, true}) {
      const std::string label = std::string(d.name) + (forged ? ", forged log" : ", FIFO journal");
      SharedFile f;
      ASSERT_NO_FATAL_FAILURE(share(f, d, 0644));
      const std::string clean = file_bytes(f.path);
      Handshake opened, refused;
      Child reader(kReader, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(f.path));
        opened.child_ready();
        opened.child_wait();
        out += ", get " + timed([&] { return pb.get("000003"); });
        refused.child_ready();
        refused.child_wait();
        std::string rec = "(none)";
        out += ", get " + timed([&] { return pb.get("000003", &rec); });
        if (rec != "(none)") out += " " + rec.substr(6, 7);
        pb.close();
        return out;
      });
      opened.wait_ready();
      Handshake held;
      Child owner(kOwner, [&] {
        opened.leave();
        refused.leave();
        PosBlock pb;
        const std::string out = std::to_string(pb.open(f.path));
        held.child_ready();
        held.child_wait();
        return out + " " + std::to_string(pb.close());
      });
      held.wait_ready();
      ASSERT_TRUE(fs::exists(f.path + "-wal") && fs::exists(f.path + "-shm")) << label;
      const PlantCase fifo{"", Plant::kFifoJournal, "-journal"};
      Child planter(kPlanter, [&] { return plant(fifo, f.path, f.bytes) ? "planted" : "refused"; });
      ASSERT_EQ(answer(planter), "planted") << label;
      opened.let_go();
      refused.wait_ready();
      if (forged) {
        held.let_go();
        EXPECT_EQ(answer(owner), "0 0") << label;
        const PlantCase copied{"", Plant::kCopied, "-wal", "-shm"};
        Child swap(kPlanter, [&] {
          const bool ok =
              unlink((f.path + "-journal").c_str()) == 0 && plant(copied, f.path, f.bytes);
          return ok ? "planted" : "refused";
        });
        ASSERT_EQ(answer(swap), "planted") << label;
      }
      const auto planted = snapshot(f.dir);
      refused.let_go();
      EXPECT_EQ(answer(reader), "open 0, get " + side_file() + ", get " + side_file()) << label;
      EXPECT_TRUE(file_bytes(f.path) == clean) << label;
      EXPECT_TRUE(snapshot(f.dir) == planted) << label << ": a file was changed, made or removed";
      held.let_go();
      if (!forged) {
        EXPECT_EQ(answer(owner), "0 0") << label;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Planted after the open's look, before SQLite's own open

using OpenCall = int (*)(const char*, int, int);
OpenCall g_prev_open = nullptr;
std::function<int(const char*, int, int)> g_spy;

int spying_open(const char* path, int flags, int mode) { return g_spy(path, flags, mode); }

// Puts SPY in front of every open() of SQLite's Unix file systems in this process (it calls
// g_prev_open itself). Only in a child process: it stays for the process's life.
void spy_on_opens(std::function<int(const char*, int, int)> spy) {
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  g_prev_open = reinterpret_cast<OpenCall>(unix_vfs->xGetSystemCall(unix_vfs, "open"));
  g_spy = std::move(spy);
  unix_vfs->xSetSystemCall(unix_vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(spying_open));
}

TEST(SideFiles, PlantedBetweenTheOpensLookAndSQLitesOpenAreRefusedToo) {
  for (const PlantCase& c : kPlants) {
    // A regular log or shared memory is refused for its owner, who may not write the file:
    // only root may give a file to another user.
    if (c.plant == Plant::kCopied && geteuid() != 0) continue;
    testsupport::TempDir tmp("recmgr_race.");
    const std::string dir = tmp.path() + "/data", scratch = tmp.path() + "/scratch";
    const std::string path = dir + "/ZZ-TRH";
    ASSERT_TRUE(fs::create_directory(dir) && fs::create_directory(scratch));
    make_file(path);
    const PlantBytes bytes = planted_bytes(path, scratch);
    const auto clean = snapshot(dir);
    // The file is planted when SQLite opens the record file itself: after the manager
    // looked beside it, before SQLite does.
    const std::string sqlite_path = fs::canonical(path);
    auto give_away = [&](const char* suffix) {
      return !suffix || lchown((path + suffix).c_str(), kPlanter.uid, kPlanter.groups[0]) == 0;
    };
    Child writer(geteuid() == 0 ? kRoot : User{geteuid(), {getegid()}}, [&] {
      bool done = false;
      spy_on_opens([&](const char* p, int flags, int mode) {
        if (!done && sqlite_path == p) {
          done = plant(c, path, bytes) &&
                 (c.plant != Plant::kCopied || (give_away(c.suffix) && give_away(c.also)));
        }
        return g_prev_open(p, flags, mode);
      });
      const std::string status = timed_open(path);
      return status + (done ? "" : " (not planted)");
    });
    // SQLite takes an empty journal for none, and never opens it: nothing to refuse.
    EXPECT_EQ(answer(writer), c.plant == Plant::kEmptyJournal ? "0" : side_file()) << c.name;
    auto after = snapshot(dir);
    EXPECT_EQ(after.erase(std::string("ZZ-TRH") + c.suffix), 1u) << c.name;
    if (c.also) {
      EXPECT_EQ(after.erase(std::string("ZZ-TRH") + c.also), 1u) << c.name;
    }
    EXPECT_TRUE(after == clean) << c.name << ": a file was changed, made or removed";
  }
}

// ---------------------------------------------------------------------------------------
// A reader: its log and shared memory, planted or coming and going

// A user who may read the record file but not write it: another user under root (root
// may write any file), this one when the file is read-only to it.
User reader() { return geteuid() == 0 ? kReader : User{geteuid(), {getegid()}}; }

TEST(SideFiles, AReaderAloneMeetsPlantedLogsAtItsNextCallAndIsRefused) {
  // With no writer there the reader reads the file alone and looks again at every call:
  // with the connection of its open, and with one it kept from calls before.
  struct Case {
    const char* name;
    Plant log, shm;  // kFifo*, kLink*, kCopied, or kEmptyJournal for an empty regular file
  } cases[] = {
      {"FIFO log and shared memory", Plant::kFifoLog, Plant::kFifoShm},
      {"empty log, FIFO shared memory", Plant::kEmptyJournal, Plant::kFifoShm},
      {"empty log, shared memory linked to the file", Plant::kEmptyJournal, Plant::kLinkShm},
      {"log and shared memory from a changed copy", Plant::kCopied, Plant::kCopied},
  };
  for (const Case& c : cases) {
    // The reader's own regular files are refused when it is not the file's owner.
    if (c.log == Plant::kCopied && geteuid() != 0) continue;
    for (int reads : {0, 2}) {
      const std::string label = std::string(c.name) + ", after " + std::to_string(reads) + " reads";
      testsupport::TempDir tmp("recmgr_alone."), scratch("recmgr_alone_copy.");
      ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
      const std::string path = tmp.path() + "/ZZ-TRH";
      make_file(path);
      const PlantBytes bytes = planted_bytes(path, scratch.path());
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
      const std::string clean = file_bytes(path);
      Child r(reader(), [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(path));
        for (int i = 0; i < reads; ++i) out += ", get " + std::to_string(pb.get("000001"));
        const PlantCase log{"", c.log, "-wal"}, shm{"", c.shm, "-shm"};
        if (!plant(log, path, bytes) || !plant(shm, path, bytes)) return out + " (not planted)";
        const auto t0 = Clock::now();
        out += ", get " + std::to_string(pb.get("000001"));
        if (Clock::now() - t0 >= std::chrono::milliseconds(kBusyMs)) out += " slow";
        pb.close();
        return out;
      });
      std::string want = "open 0";
      for (int i = 0; i < reads; ++i) want += ", get 0";
      EXPECT_EQ(answer(r), want + ", get " + side_file()) << label;
      // The file as it was, and beside it only what was planted.
      EXPECT_TRUE(file_bytes(path) == clean) << label;
      EXPECT_EQ(snapshot(tmp.path()).size(), 3u) << label;
    }
  }
}

TEST(SideFiles, AReaderWhoseLogGoesAndComesBackAsItOpensTriesAgain) {
  // A writer's close removes the log and shared memory, and the next writer's open makes
  // them again, between a reader's look for them and its open of them: the reader's two
  // looks agree, but the log was not there when it opened it.
  testsupport::TempDir tmp("recmgr_flux.");
  ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
  const std::string path = tmp.path() + "/ZZ-TRH";
  make_file(path);
  PosBlock writer;
  ASSERT_EQ(writer.open(path), BST_OK);
  ASSERT_EQ(writer.insert(record("000006", "LOGGED")), BST_OK);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const std::string log = fs::canonical(path).string() + "-wal";
  Child r(reader(), [&] {
    bool done = false;
    spy_on_opens([&](const char* p, int flags, int mode) {
      if (done || log != p) return g_prev_open(p, flags, mode);
      done = true;
      const std::string away = log + ".away";
      rename(log.c_str(), away.c_str());
      const int fd = g_prev_open(p, flags, mode);
      const int e = errno;
      rename(away.c_str(), log.c_str());
      errno = e;
      return fd;
    });
    PosBlock pb;
    std::string out = "open " + std::to_string(pb.open(path));
    out += ", get " + std::to_string(pb.get("000006"));
    pb.close();
    if (!done) out += " (the log was never opened)";
    return out;
  });
  EXPECT_EQ(answer(r), "open 0, get 0");
  writer.close();
}

// ---------------------------------------------------------------------------------------
// A reader alone: the connection it keeps between calls

// The record file ZZ-TRH of kOwner's (0644, holding 000001..000005) in a directory of the
// owner's under TMP, as its SQLite path.
std::string owners_file(const testsupport::TempDir& tmp) {
  const std::string dir = tmp.path() + "/data", path = dir + "/ZZ-TRH";
  EXPECT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  EXPECT_TRUE(fs::create_directory(dir));
  make_file(path);
  for (const std::string& p : {dir, path}) {
    EXPECT_EQ(chown(p.c_str(), kOwner.uid, kOwner.groups[0]), 0) << p;
  }
  EXPECT_EQ(chmod(path.c_str(), 0644), 0);
  return fs::canonical(path);
}

// The owner's session on PATH: opens it, sets record 000003's text to TEXT, closes it. "0 0"
// when the update and the close succeeded.
std::string set_text3(const std::string& path, const std::string& text) {
  PosBlock pb;
  std::string rec = record("000003", text);
  if (pb.open(path) != BST_OK || pb.get("000003") != BST_OK) return "no record";
  const int16_t updated = pb.call(BTR_UPDATE, rec, "");
  return std::to_string(updated) + " " + std::to_string(pb.close());
}

// Get equal of 000003 through PB: its status and the record's bytes 7-10.
std::string text3(PosBlock& pb) {
  std::string rec(240, ' ');
  const int16_t s = pb.get("000003", &rec);
  return std::to_string(s) + " " + rec.substr(6, 4);
}

// A line from FD, up to its newline; "(no answer)" when none comes well after the busy wait.
std::string line_from(int fd) {
  std::string line;
  for (char c = 0; c != '\n';) {
    struct pollfd pfd {
      fd, POLLIN, 0
    };
    if (poll(&pfd, 1, kBusyMs + 4000) <= 0 || read(fd, &c, 1) != 1) return "(no answer)";
    line += c;
  }
  return line;
}

// A child process that does a step as a user whenever the test asks, each answered with
// a line. A server made later must go first: it holds a copy of the way to ask this one.
class Server {
 public:
  Server(const User& user, const std::function<std::string()>& step) {
    if (pipe(ask_) != 0 || pipe(tell_) != 0) return;
    child_.emplace(user, [&] {
      ::close(ask_[1]);
      ::close(tell_[0]);
      for (char b; read(ask_[0], &b, 1) == 1;) {
        const std::string line = step() + "\n";
        if (write(tell_[1], line.data(), line.size()) < 0) break;
      }
      return std::string("done");
    });
    ::close(ask_[0]);
    ::close(tell_[1]);
  }
  ~Server() {
    ::close(ask_[1]);
    if (child_) answer(*child_);
    ::close(tell_[0]);
  }
  // The step's line, without its newline.
  std::string step() {
    if (write(ask_[1], "?", 1) != 1) return "(not asked)";
    std::string line = line_from(tell_[0]);
    if (line.ends_with('\n')) line.pop_back();
    return line;
  }

 private:
  int ask_[2] = {-1, -1}, tell_[2] = {-1, -1};
  std::optional<Child> child_;
};

TEST(SideFiles, AReaderAloneSeesEveryWritersSessionAtItsNextCall) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  // Right after two calls of a reader alone, the owner opens the file, updates a record and
  // closes it: the log is copied into the file and removed, and the file's size and, on a
  // coarse clock, its times are as they were. The reader's next call reads the new record
  // through a new connection, and the call after it, nothing having changed, through the
  // same one; many times over.
  testsupport::TempDir tmp("recmgr_kept.");
  const std::string path = owners_file(tmp);
  struct statfs where;
  ASSERT_EQ(statfs(path.c_str(), &where), 0);
  const std::string kept = recmgr::watchable_file_system(where.f_type) ? "kept" : "connected";
  // Each step: two gets of 000003, each "STATUS TEXT kept" or "STATUS TEXT connected".
  int opens = 0;
  PosBlock reading;
  Server reader(kReader, [&] {
    if (opens == 0) {
      spy_on_opens([&](const char* p, int flags, int mode) {
        if (path == p) ++opens;
        return g_prev_open(p, flags, mode);
      });
      if (reading.open(path) != BST_OK) return std::string("not open");
    }
    std::string line;
    for (int i = 0; i < 2; ++i) {
      const int before = opens;
      line += text3(reading);
      line += opens == before ? " kept; " : " connected; ";
    }
    return line;
  });
  int round = 0;
  Server owner(kOwner, [&] {
    char text[8];
    std::snprintf(text, sizeof text, "V%03d", round++);
    return set_text3(path, text);
  });
  for (; round < 200; ++round) {
    ASSERT_EQ(owner.step(), "0 0") << "round " << round;
    char text[8];
    std::snprintf(text, sizeof text, "V%03d", round);
    const std::string t = text;
    ASSERT_EQ(reader.step(), "0 " + t + " connected; 0 " + t + " " + kept + "; ")
        << "round " << round;
  }
}

TEST(SideFiles, AReaderAlonesForkedChildLeavesItsParentsNoticesToIt) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  // A reader alone forks; parent and child each read the file through a connection kept
  // from an earlier call. The owner updates a record, the child reads first, and the parent
  // still sees that its own connection is out of date.
  testsupport::TempDir tmp("recmgr_kept_fork.");
  const std::string path = owners_file(tmp);
  Handshake held;
  Child reader(kReader, [&] {
    PosBlock pb;
    std::string out = std::to_string(pb.open(path));
    out += ", " + text3(pb);
    int go[2], back[2];
    if (pipe(go) != 0 || pipe(back) != 0) return std::string("no pipe");
    const pid_t child = fork();
    if (child == 0) {
      held.leave();
      PosBlock own;
      std::string said = std::to_string(own.open(path));
      said += ", " + text3(own);
      said += ", " + text3(own) + "\n";
      char b;
      if (write(back[1], said.data(), said.size()) < 0 || read(go[0], &b, 1) != 1) _exit(1);
      said = text3(own) + "\n";
      _exit(write(back[1], said.data(), said.size()) < 0 ? 1 : 0);
    }
    out += "; child " + line_from(back[0]);
    out += text3(pb);
    out += ", " + text3(pb);
    held.child_ready();
    held.child_wait();
    const bool asked = write(go[1], "?", 1) == 1;
    out += "; child " + (asked ? line_from(back[0]) : "(not asked)\n");
    waitpid(child, nullptr, 0);
    out += text3(pb);
    pb.close();
    return out;
  });
  held.wait_ready();
  Child owner(kOwner, [&] { return set_text3(path, "NEW"); });
  EXPECT_EQ(answer(owner), "0 0");
  held.let_go();
  EXPECT_EQ(answer(reader),
            "0, 0 REAL; child 0, 0 REAL, 0 REAL\n0 REAL, 0 REAL; child 0 NEW \n0 NEW ");
}

// ---------------------------------------------------------------------------------------
// A reader alone held inside a call

using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
PreadCall g_prev_pread = nullptr;
std::function<void(int)> g_before_pread;

ssize_t spying_pread(int fd, void* buf, size_t n, off_t at) {
  g_before_pread(fd);
  return g_prev_pread(fd, buf, n, at);
}

// Puts SPY before every read of a file by SQLite's Unix file systems in this process (by
// pread64() or pread(), whichever the build reads with; SPY gets the descriptor). False when
// the build reads with neither. Only in a child process: it stays for the process's life.
bool spy_on_reads(std::function<void(int)> spy) {
  sqlite3_vfs* unix_vfs = sqlite3_vfs_find("unix");
  for (const char* name : {"pread64", "pread"}) {
    g_prev_pread = reinterpret_cast<PreadCall>(unix_vfs->xGetSystemCall(unix_vfs, name));
    if (g_prev_pread) {
      g_before_pread = std::move(spy);
      return unix_vfs->xSetSystemCall(
                 unix_vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(spying_pread)) == SQLITE_OK;
    }
  }
  return false;
}

// A page of key 0's index near its middle, in the record file at PATH: the place of its first
// record in key order (from 0) and its number of records. It is the one after a divider of
// the index's top page: a get of the record before it (the divider) reads the top page and
// the page left of the divider, none of this page. first = -1 unless the index is two pages
// deep.
struct IndexPage {
  int first = -1, count = 0;
};
IndexPage a_page_of_the_index(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<int> cells;  // the top page's, then its children's, in key order
  bool two_deep = true;
  if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pagetype, ncell FROM dbstat WHERE name = 'rm_key0' ORDER BY path",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      const bool top =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) == std::string("internal");
      two_deep = two_deep && top == cells.empty();
      cells.push_back(sqlite3_column_int(st, 1));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  IndexPage page;
  if (!two_deep || cells.size() < 3) return page;
  // Divider J comes after children 0..J and the J dividers before it.
  const int j = cells[0] / 2;
  page.first = j + 1;
  for (int i = 0; i <= j; ++i) page.first += cells[1 + i];
  page.count = cells[2 + j];
  return page;
}

TEST(SideFiles, AReaderAloneHeldInACallWhileTheOwnerWritesGetsTheRecordAsStored) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  // A reader alone keeps the pages its connection has read. After a first get, its get of
  // a record on a page of the key it has not read yet is held at its read of that page,
  // while the owner's sessions insert records on both sides of the record sought and the
  // one before it, so that the key's pages around them split and move. The get went on
  // from that page as the owner left it and from the key's top page as it was before: no
  // such record (4), a damaged file (116), or another record. The two records are never
  // touched and nothing comes between them: every moment of the file gives the same
  // answer, and the reader's buffers get it and nothing else. A get equal or greater seeks
  // a record inside a page; a get next walks from the record before a page to its first.
  constexpr int kRecords = 20000, kSessions = 60, kInserts = 10;
  // The codes in the file, in order: 000001..000005 and 000000, 000010, ..., 199990.
  std::vector<std::string> codes{"000000", "000001", "000002", "000003", "000004", "000005"};
  for (int i = 1; i < kRecords; ++i) codes.push_back(code_of(i * 10));
  const struct Case {
    const char* name;
    int16_t op;
  } cases[] = {
      {"get equal", BTR_GET_EQUAL}, {"get greater", BTR_GET_GREATER}, {"get next", BTR_GET_NEXT}};
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_held.");
    const std::string path = owners_file(tmp);
    Child load(kOwner, [&] {
      PosBlock pb;
      if (pb.open(path, RECMGR_OPEN_LOAD) != BST_OK) return std::string("not open");
      for (int i = 0; i < kRecords; ++i) {
        if (pb.insert(record(code_of(i * 10), "FILLED")) != BST_OK) {
          return "insert " + code_of(i * 10);
        }
      }
      return "close " + std::to_string(pb.close());
    });
    ASSERT_EQ(load.result(std::chrono::minutes(2)), "close 0") << c.name;
    const IndexPage page = a_page_of_the_index(path);
    ASSERT_GT(page.first, 400) << c.name << ": key 0's index is not two pages deep";
    const bool walk = c.op == BTR_GET_NEXT;
    const int at = walk ? page.first : page.first + page.count / 2;
    const std::string before = codes[at - 1], sought = codes[at];
    // The record read first: the walk's place, or one on another page.
    const std::string first = walk ? before : codes[10];
    const std::string key = c.op == BTR_GET_EQUAL ? sought : walk ? "??????" : before;
    const int low = std::stoi(before), high = std::stoi(sought);
    const std::string stored = record(sought, "FILLED"), theirs = code_of(high + 5);
    struct stat file;
    ASSERT_EQ(stat(path.c_str(), &file), 0);

    Handshake held;
    Child reader(kReader, [&] {
      PosBlock pb;
      std::string out = "open " + std::to_string(pb.open(path));
      out += ", " + std::to_string(pb.get(first));
      // The get's first read of the record file is held until the test lets it go.
      bool armed = false, met = false;
      const bool spied = spy_on_reads([&](int fd) {
        struct stat st;
        if (!armed || fstat(fd, &st) != 0 || st.st_dev != file.st_dev || st.st_ino != file.st_ino) {
          return;
        }
        armed = false;
        met = true;
        held.child_ready();
        held.child_wait();
      });
      std::string data(250, '#'), key_buf = key + "**";
      uint32_t len = static_cast<uint32_t>(data.size());
      armed = spied;
      const int16_t s = RECCALL(c.op, pb.block, data.data(), &len, key_buf.data(),
                                static_cast<int16_t>(key_buf.size()), 0);
      armed = false;
      if (!met) {
        held.child_ready();
        out += " (never held)";
      }
      out += ", held " + std::to_string(s) + " ";
      out += data == stored + std::string(10, '#') ? "the record" : "'" + data.substr(0, 20) + "'";
      out += " " + std::to_string(len) + " " + key_buf;
      std::string rec(240, ' ');
      const int16_t then = pb.get(theirs, &rec);
      out += ", then " + std::to_string(then) + " " + rec.substr(0, 11);
      pb.close();
      return out;
    });
    held.wait_ready();
    // Sessions of 10 inserts each, 5 on each side, nearest first.
    Child owner(kOwner, [&] {
      held.leave();
      std::string failures;
      for (int s = 0; s < kSessions; ++s) {
        PosBlock pb;
        std::vector<int16_t> statuses{pb.open(path)};
        for (int i = 0; i < kInserts / 2; ++i) {
          const int k = s * kInserts / 2 + i;
          for (int n : {low - 5 - 10 * k, high + 5 + 10 * k}) {
            statuses.push_back(pb.insert(record(code_of(n), "OWNER")));
          }
        }
        statuses.push_back(pb.close());
        for (int16_t st : statuses) {
          if (st != BST_OK) failures += " session " + std::to_string(s) + ": " + std::to_string(st);
        }
      }
      return "failures:" + failures;
    });
    EXPECT_EQ(owner.result(std::chrono::minutes(2)), "failures:") << c.name;
    held.let_go();
    EXPECT_EQ(answer(reader),
              "open 0, 0, held 0 the record 240 " + sought + "**, then 0 " + theirs + "OWNER")
        << c.name << ", " << before << " then " << sought;
  }
}

// ---------------------------------------------------------------------------------------
// Logs of users who may write the file

// A user other than root in the user database, with a group of its own as its primary
// group: a member of that group for every process's look at the database.
std::optional<User> database_user() {
  std::optional<User> found;
  setpwent();
  while (const struct passwd* pw = getpwent()) {
    if (pw->pw_uid != 0 && pw->pw_gid != 0 && pw->pw_uid < 60000 && pw->pw_gid < 60000) {
      found = User{pw->pw_uid, {pw->pw_gid}};
      break;
    }
  }
  endpwent();
  return found;
}

TEST(SideFiles, TheLogsOfUsersWhoMayWriteTheFileAreTaken) {
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  const std::optional<User> member = database_user();
  if (!member) GTEST_SKIP() << "needs a user other than root in the user database";
  const gid_t group = member->groups[0];
  const User owner{kOwner.uid, {kOwner.uid, group}};
  const User other{kReader.uid, {kReader.uid}};  // not in the group: may only read 0664
  struct Case {
    const char* name;
    mode_t dir_mode;
    gid_t dir_group;
    mode_t file_mode;  // the record file's, owned by OWNER and GROUP
    const User* maker;
  } cases[] = {
      {"a group member, setgid group directory", 02775, group, 0664, &*member},
      {"a group member, group-writable directory", 0775, group, 0664, &*member},
      {"another user, a file everyone may write", 01777, 0, 0666, &kPlanter},
      {"the owner, sticky directory", 01777, 0, 0644, &owner},
      // Its log is made in its own primary group, and given the file's.
      {"the owner, a file its group may write, sticky directory", 01777, 0, 0664, &owner},
      {"root, sticky directory", 01777, 0, 0644, &kRoot},
  };
  for (const Case& c : cases) {
    // The maker writes a record and keeps the file open while the others open it, or dies
    // with it open, leaving its log and shared memory for the next open.
    for (bool held : {true, false}) {
      const std::string label = std::string(c.name) + (held ? ", held" : ", left by a crash");
      testsupport::TempDir tmp("recmgr_shared.");
      ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
      const std::string dir = tmp.path() + "/data", path = dir + "/ZZ-TRH";
      ASSERT_TRUE(fs::create_directory(dir));
      make_file(path);
      ASSERT_EQ(chown(dir.c_str(), 0, c.dir_group), 0);
      ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
      ASSERT_EQ(chown(path.c_str(), owner.uid, group), 0);
      ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);

      Handshake hs;
      Child maker(*c.maker, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(path));
        out += ", insert " + std::to_string(pb.insert(record("000006", "MAKER")));
        hs.child_ready();
        if (!held) return out;  // ends without closing the file
        hs.child_wait();
        return out + ", close " + std::to_string(pb.close());
      });
      hs.wait_ready();
      if (!held) {
        EXPECT_EQ(answer(maker), "open 0, insert 0") << label;
      }
      // The log is the maker's; root's are given to the file's owner.
      struct stat log;
      ASSERT_EQ(lstat((path + "-wal").c_str(), &log), 0) << label;
      EXPECT_EQ(log.st_uid, c.maker->uid == 0 ? owner.uid : c.maker->uid) << label;

      // The first to open meets the maker's log; a writer that opens with nobody else there
      // takes it into the file at its close.
      int n = 0;
      for (const User* opener : {&other, &owner, &kRoot}) {
        const bool writes = opener != &other;
        const std::string mine = "00001" + std::to_string(n++);
        Child opened(*opener, [&] {
          PosBlock pb;
          std::string rec(240, '?');
          std::string out = "open " + std::to_string(pb.open(path));
          const int16_t got = pb.get("000006", &rec);
          out += ", get " + std::to_string(got) + " " + rec.substr(6, 5);
          if (writes) out += ", insert " + std::to_string(pb.insert(record(mine, "OPENER")));
          pb.close();
          return out;
        });
        EXPECT_EQ(answer(opened), std::string("open 0, get 0 MAKER") + (writes ? ", insert 0" : ""))
            << label << ", opened by " << opener->uid;
      }
      hs.let_go();
      if (held) {
        EXPECT_EQ(answer(maker), "open 0, insert 0, close 0") << label;
      }
      Child last(owner, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(path));
        for (const char* code : {"000006", "000011", "000012"})
          out += " " + std::to_string(pb.get(code));
        pb.close();
        return out;
      });
      EXPECT_EQ(answer(last), "open 0 0 0 0") << label;
      EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm")) << label;
    }
  }
}

TEST(SideFiles, AWriterWhoseGroupTheUserDatabaseDoesNotListTakesItsOwnLogOnly) {
  // The writer may write the file through a group it was given, which the user database
  // does not list for it: its own log serves it, but nobody else's open may take it.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempDir tmp("recmgr_unlisted.");
  ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
  const std::string path = tmp.path() + "/ZZ-TRH";
  make_file(path);
  ASSERT_EQ(chown(path.c_str(), kOwner.uid, kGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  Handshake hs;
  Child writer(kPlanter, [&] {
    PosBlock pb;
    std::string out = "open " + std::to_string(pb.open(path));
    out += ", insert " + std::to_string(pb.insert(record("000006", "WRITER")));
    hs.child_ready();
    hs.child_wait();
    out += ", get " + std::to_string(pb.get("000006"));
    return out + ", close " + std::to_string(pb.close());
  });
  hs.wait_ready();
  const auto held = snapshot(tmp.path());
  Child owner(kOwner, [&] { return timed_open(path); });
  EXPECT_EQ(answer(owner), side_file());
  EXPECT_TRUE(snapshot(tmp.path()) == held);
  hs.let_go();
  EXPECT_EQ(answer(writer), "open 0, insert 0, get 0, close 0");
  // Closed, its log is in the file and gone.
  Child after(kOwner, [&] {
    PosBlock pb;
    std::string out = "open " + std::to_string(pb.open(path));
    out += ", get " + std::to_string(pb.get("000006"));
    pb.close();
    return out;
  });
  EXPECT_EQ(answer(after), "open 0, get 0");
  EXPECT_EQ(snapshot(tmp.path()).size(), 1u);
}

// ---------------------------------------------------------------------------------------
// A create's temporary

// The log of a new file of kSpec's layout that adds record 000009, "FORGED", to it: what
// somebody who may create files beside a create's temporary would put there.
std::string forged_log(const std::string& scratch) {
  const std::string forge = scratch + "/forge";
  EXPECT_EQ(create(forge), BST_OK);
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(forge.c_str(), &db);
    sqlite3_exec(db,
                 ("PRAGMA wal_autocheckpoint = 0; INSERT INTO rm_record(version, data, k0) "
                  "VALUES (1, CAST('" +
                  record("000009", "FORGED") + "' AS BLOB), CAST('000009' AS BLOB));")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    _exit(0);  // dies with the file open: its log stays
  }
  waitpid(pid, nullptr, 0);
  return file_bytes(forge + "-wal");
}

TEST(SideFiles, ACreatesTemporaryTakesNoFileBesideItThatItDidNotMake) {
  // A log is planted at the temporary's name before the create's first, second, ... open
  // of a file beside its temporary (its journals, its log, its shared memory), until the
  // create makes no more: by a planter, a link to its own log or a file of its own, or by
  // the creator's own user, a file the rules of an open would take. The create either
  // refuses it or made its file before the plant: the new file never holds the forged
  // record, and the planted file is never written.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  enum class How { kPlantersLink, kPlantersFile, kCreatorsFile };
  for (How how : {How::kPlantersLink, How::kPlantersFile, How::kCreatorsFile}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE("plant " + std::to_string(static_cast<int>(how)) + " at open " +
                   std::to_string(k));
      testsupport::TempDir tmp("recmgr_create.");
      ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
      const std::string dir = tmp.path() + "/data", path = dir + "/ZZ-NEW";
      ASSERT_TRUE(fs::create_directory(dir));
      const std::string forged = forged_log(tmp.path());
      ASSERT_GT(forged.size(), 32u);
      ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
      const std::string planters = dir + "/mine-wal";
      ASSERT_TRUE(put(planters, forged));
      ASSERT_EQ(chown(planters.c_str(), kPlanter.uid, kPlanter.groups[0]), 0);
      const std::string temp_prefix = fs::canonical(dir).string() + "/ZZ-NEW.rmnew.";
      Child creator(kRoot, [&] {
        int opens = 0;
        bool planted = false;
        spy_on_opens([&](const char* p, int flags, int mode) {
          const std::string s = p;
          const size_t dash = s.find_last_of('-');
          if (s.starts_with(temp_prefix) && dash != std::string::npos &&
              s.find('.', temp_prefix.size()) < dash && ++opens == k) {
            const std::string log = s.substr(0, dash) + "-wal";
            switch (how) {
              case How::kPlantersLink: planted = link(planters.c_str(), log.c_str()) == 0; break;
              case How::kPlantersFile:
                planted = put(log, forged) && lchown(log.c_str(), kPlanter.uid, kPlanter.uid) == 0;
                break;
              case How::kCreatorsFile:
                planted = put(log, forged) && chmod(log.c_str(), 0644) == 0;
                break;
            }
          }
          return g_prev_open(p, flags, mode);
        });
        std::string out = "create " + std::to_string(create(path));
        if (opens < k) return out + ", no open left";
        PosBlock pb;
        if (pb.open(path) == BST_OK) {
          out += ", forged " + std::to_string(pb.get("000009"));
          pb.close();
        }
        return out + (planted ? "" : ", not planted");
      });
      const std::string got = answer(creator);
      EXPECT_TRUE(file_bytes(planters) == forged) << "the planted log was written";
      if (got.ends_with(", no open left")) {
        // The create with nobody planting makes its file.
        EXPECT_EQ(got, "create 0, no open left");
        EXPECT_EQ(integrity(path), "ok");
        break;
      }
      // A log planted after SQLite last looked for one is never opened; the create then
      // removes it with its temporary (as root here).
      if (got.ends_with(", not planted") || got == "create 0, forged 4") {
        EXPECT_EQ(got.substr(0, 18), "create 0, forged 4");
      } else {
        EXPECT_EQ(got, "create " + side_file());
        EXPECT_FALSE(fs::exists(path));
      }
      ASSERT_LT(k, 20) << "the create never stopped opening files";
    }
  }
}

// ---------------------------------------------------------------------------------------
// A record file with two names

TEST(SideFiles, ARecordFileWithTwoNamesIsRefusedUntilOneGoes) {
  // A hard-link backup of a directory while a writer has the file open: the backup holds a
  // second name of the file and of its log. SQLite keeps a log for each name of a file, so
  // an open through either name is refused, after the writer's close too (the backup's log
  // would then be a stale copy of the file's log, but its close empties it), by a writer and
  // by a reader alike. The writer that had the file open goes on.
  testsupport::TempDir tmp("recmgr_names.");
  ASSERT_EQ(chmod(tmp.path().c_str(), 0777), 0);
  const std::string dir = tmp.path() + "/data", backup = tmp.path() + "/backup";
  const std::string path = dir + "/ZZ-TRH", copy = backup + "/ZZ-TRH";
  ASSERT_TRUE(fs::create_directory(dir) && fs::create_directory(backup));
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  make_file(path);
  Handshake hs;
  Child writer(User{geteuid(), {getegid()}}, [&] {
    PosBlock pb;
    std::string out = "open " + std::to_string(pb.open(path));
    out += ", insert " + std::to_string(pb.insert(record("000006", "BEFORE")));
    hs.child_ready();
    hs.child_wait();
    out += ", insert " + std::to_string(pb.insert(record("000007", "DURING")));
    return out + ", close " + std::to_string(pb.close());
  });
  hs.wait_ready();
  for (const char* side : {"", "-wal", "-shm"}) {
    ASSERT_EQ(link((path + side).c_str(), (copy + side).c_str()), 0) << side;
  }
  auto opens = [&](const std::string& at) {
    std::string out;
    for (const User& u : {User{geteuid(), {getegid()}}, reader()}) {
      if (!out.empty() && u.uid == geteuid()) break;  // no other user to read as
      Child c(u, [&] { return timed_open(at); });
      out += (out.empty() ? "" : " ") + answer(c);
    }
    return out;
  };
  const std::string refused = geteuid() == 0 ? side_file() + " " + side_file() : side_file();
  EXPECT_EQ(opens(path), refused);
  EXPECT_EQ(opens(copy), refused);
  // The writer's close copies its log into the file and removes it.
  hs.let_go();
  EXPECT_EQ(answer(writer), "open 0, insert 0, insert 0, close 0");
  // The backup's name of the log is left empty: no stale copy of it to take.
  EXPECT_FALSE(fs::exists(path + "-wal"));
  ASSERT_TRUE(fs::exists(copy + "-wal"));
  EXPECT_EQ(fs::file_size(copy + "-wal"), 0u);
  EXPECT_EQ(opens(copy), refused);
  EXPECT_EQ(opens(path), refused);
  // With the backup's name gone, the file opens and holds every record written.
  fs::remove(copy);
  PosBlock after;
  ASSERT_EQ(after.open(path), BST_OK);
  for (const char* code : {"000001", "000005", "000006", "000007"}) {
    EXPECT_EQ(after.get(code), BST_OK) << code;
  }
  ASSERT_EQ(after.close(), BST_OK);
  EXPECT_EQ(integrity(path), "ok");
}

TEST(SideFiles, ASecondNameMadeBetweenTheLookAndSQLitesOpenIsRefused) {
  testsupport::TempDir tmp("recmgr_name_race.");
  const std::string path = tmp.path() + "/ZZ-TRH", other = tmp.path() + "/ZZ-TRH.bak";
  make_file(path);
  const std::string clean = file_bytes(path);
  const std::string sqlite_path = fs::canonical(path);
  Child writer(User{geteuid(), {getegid()}}, [&] {
    bool linked = false;
    spy_on_opens([&](const char* p, int flags, int mode) {
      if (!linked && sqlite_path == p) linked = link(path.c_str(), other.c_str()) == 0;
      return g_prev_open(p, flags, mode);
    });
    const std::string status = timed_open(path);
    return status + (linked ? "" : " (not linked)");
  });
  EXPECT_EQ(answer(writer), side_file());
  EXPECT_TRUE(file_bytes(path) == clean);
  EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm"));
}

// ---------------------------------------------------------------------------------------
// A record file moved away from its log

// The records a writer leaves in its log, from 000100 on.
constexpr int kLogged = 100;

// Opens the record file at PATH through PB and inserts the logged records: "open S,
// inserts S", the second the first insert's status that is not 0.
std::string write_logged(PosBlock& pb, const std::string& path) {
  std::string out = "open " + std::to_string(pb.open(path));
  int16_t failed = BST_OK;
  for (int i = 0; i < kLogged && failed == BST_OK; ++i) {
    failed = pb.insert(record(code_of(100 + i), "LOGGED"));
  }
  return out + ", inserts " + std::to_string(failed);
}

// Opens the record file at PATH (in open mode MODE) and gets 000001..000005 and the logged
// records: "open S", then, when some are not found, how many and the first (", lacks N from
// CODE").
std::string opened_with(const std::string& path, int16_t mode = RECMGR_OPEN_NORMAL) {
  PosBlock pb;
  const int16_t s = pb.open(path, mode);
  std::string out = "open " + std::to_string(s);
  if (s != BST_OK) return out;
  std::vector<int> want{1, 2, 3, 4, 5};
  for (int i = 0; i < kLogged; ++i) want.push_back(100 + i);
  std::vector<std::string> lacked;
  for (int i : want) {
    if (pb.get(code_of(i)) != BST_OK) lacked.push_back(code_of(i));
  }
  pb.close();
  if (lacked.empty()) return out;
  return out + ", lacks " + std::to_string(lacked.size()) + " from " + lacked[0];
}

// Opens the record file at PATH: the open's status; closed again when it opened.
std::string open_status(const std::string& path) {
  PosBlock pb;
  const int16_t s = pb.open(path);
  if (s == BST_OK) pb.close();
  return std::to_string(s);
}

// opened_with() of the record file at PATH, and " NOT CODE" with the first of ALSO (codes of
// other records it should hold) that it lacks.
std::string opened_holding(const std::string& path, const std::vector<std::string>& also) {
  std::string out = opened_with(path);
  PosBlock pb;
  if (pb.open(path) != BST_OK) return out;
  for (const std::string& code : also) {
    if (pb.get(code) != BST_OK) {
      out += " NOT " + code;
      break;
    }
  }
  pb.close();
  return out;
}

// opened_holding() of the record file at PATH alone: a copy of it without its logs, in a
// scratch directory of its own.
std::string alone_opened_with(const std::string& path, const std::vector<std::string>& also = {}) {
  testsupport::TempDir scratch("recmgr_alone.");
  const std::string alone = scratch.path() + "/ZZ-TRH";
  fs::copy_file(path, alone);
  return opened_holding(alone, also);
}

// The job of a viewer of the record file at PATH, a user who may only read it, as a program
// showing the file on screen: opens it, reads a logged record and keeps the file open until
// the test lets it go through HS; "open S, get S, close S". It first lets go of its copies of
// the ends of LEAVE, another child's handshake, when there is one.
std::function<std::string()> viewer(const std::string& path, Handshake& hs,
                                    Handshake* leave = nullptr) {
  return [&path, &hs, leave] {
    if (leave) leave->leave();
    PosBlock pb;
    std::string out = "open " + std::to_string(pb.open(path));
    out += ", get " + std::to_string(pb.get(code_of(100)));
    hs.child_ready();
    hs.child_wait();
    return out + ", close " + std::to_string(pb.close());
  };
}

// Leaves WRITER's log and shared memory beside the record file at PATH, holding the logged
// records, which the file alone lacks: the writer dies with the file open, or, with
// READER_LAST, dies with it open while a reader has it open, and the reader closes it last
// (it may not copy the log into the file).
void leave_logs(const std::string& path, const User& writer, bool reader_last) {
  Handshake written;
  Child w(writer, [&] {
    PosBlock pb;
    const std::string out = write_logged(pb, path);
    if (reader_last) {
      written.child_ready();
      written.child_wait();
    }
    return out;  // ends without closing the file
  });
  if (reader_last) {
    written.wait_ready();
    Handshake read;
    Child r(kReader, viewer(path, read, &written));
    read.wait_ready();
    written.let_go();
    ASSERT_EQ(answer(w), "open 0, inserts 0");
    read.let_go();
    ASSERT_EQ(answer(r), "open 0, get 0, close 0");
  } else {
    ASSERT_EQ(answer(w), "open 0, inserts 0");
  }
  ASSERT_TRUE(fs::exists(path + "-wal") && fs::exists(path + "-shm"));
  ASSERT_NE(alone_opened_with(path), "open 0") << "the logged records are in the file already";
}

// A mount of the file FROM over the file TO, taken away when it goes.
class BindMount {
 public:
  BindMount(const std::string& from, const std::string& to)
      : to_(to), made_(mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0) {}
  ~BindMount() {
    if (made_) umount2(to_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool made() const { return made_; }

 private:
  std::string to_;
  bool made_;
};

// Mounts the file FROM over TO (an empty file made there) into MOUNTED, for the case NAME:
// false where it cannot, with a note where mounts are not permitted here and a failure
// otherwise; the case is then left out.
bool mount_over(std::optional<BindMount>& mounted, const std::string& from, const std::string& to,
                const char* name) {
  if (!put(to, "")) {
    ADD_FAILURE() << name << ": cannot make " << to;
    return false;
  }
  mounted.emplace(from, to);
  if (mounted->made()) return true;
  if (errno == EPERM) {
    std::printf("(%s: not run, mounts are not permitted here)\n", name);
  } else {
    ADD_FAILURE() << name << ": mount --bind: " << std::strerror(errno);
  }
  return false;
}

TEST(SideFiles, AFileOpenUnderOneNameIsRefusedUnderAnotherUntilItsWriterCloses) {
  // A writer has the file open, its inserts in its log alone, when the file is moved (mv F
  // F.old) or mounted over another path. SQLite names the log after the path: an open under
  // the other name would read the file without the writer's records and write it through a
  // log of its own beside the writer's. Every open there is refused, by a writer in another
  // process or in this one and by a reader, and makes or changes nothing; once the writer
  // has closed, its log copied into the file, the file opens under that name with them.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    bool mounted;
  } cases[] = {{"moved", false}, {"mounted over another path", true}};
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_moved.");
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    const std::string path = tmp.path() + "/ZZ-TRH", elsewhere = tmp.path() + "/mnt";
    const std::string other = c.mounted ? elsewhere + "/ZZ-TRH" : path + ".old";
    ASSERT_TRUE(fs::create_directory(elsewhere));
    make_file(path);
    std::optional<BindMount> mounted;
    if (c.mounted && !mount_over(mounted, path, other, c.name)) continue;
    Handshake hs;
    Child writer(kRoot, [&] {
      PosBlock pb;
      const std::string out = write_logged(pb, path);
      hs.child_ready();
      hs.child_wait();
      return out + ", close " + std::to_string(pb.close());
    });
    hs.wait_ready();
    if (!c.mounted) {
      ASSERT_EQ(rename(path.c_str(), other.c_str()), 0);
    }
    const auto before = snapshot(tmp.path()), before_elsewhere = snapshot(elsewhere);
    // A writer in another process, one in this process, a reader.
    Child another(kRoot, [&] { return open_status(other); });
    std::vector<std::string> opens{answer(another), open_status(other)};
    Child reading(kReader, [&] { return open_status(other); });
    opens.push_back(answer(reading));
    EXPECT_EQ(opens, std::vector<std::string>(3, side_file())) << c.name;
    EXPECT_TRUE(snapshot(tmp.path()) == before && snapshot(elsewhere) == before_elsewhere)
        << c.name << ": a file was changed, made or removed";
    hs.let_go();
    EXPECT_EQ(answer(writer), "open 0, inserts 0, close 0") << c.name;
    EXPECT_EQ(opened_with(other), "open 0") << c.name;
    EXPECT_EQ(integrity(other), "ok") << c.name;
  }
}

TEST(SideFiles, ACreateAtTheNameOfAMovedFileLeavesItsLastWritesUntilItIsRemoved) {
  // A killed writer (alone, or while a reader had the file open, which then closed it last)
  // left the log and shared memory of the owner's file, holding records the file alone
  // lacks; then the file was moved (mv F F.old). They are the moved file's last writes: a
  // create at the old name refuses (113) and leaves them as they were, so that the file
  // moved back, or renamed with them, opens with every record. Once the moved file is
  // removed, the create takes them away.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  enum class Then { kMovedBack, kRenamedWithItsLogs, kRemoved };
  struct Case {
    const char* name;
    bool reader_last;
    Then then;
  } cases[] = {
      {"writer killed, file moved back", false, Then::kMovedBack},
      {"writer killed, reader closed last, file moved back", true, Then::kMovedBack},
      {"writer killed, file renamed with its logs", false, Then::kRenamedWithItsLogs},
      {"writer killed, moved file removed", false, Then::kRemoved},
      {"writer killed, reader closed last, moved file removed", true, Then::kRemoved},
  };
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_moved_logs.");
    const std::string path = owners_file(tmp), old = path + ".old";
    const std::string dir = fs::path(path).parent_path();
    ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, c.reader_last)) << c.name;
    ASSERT_EQ(rename(path.c_str(), old.c_str()), 0);
    if (c.then == Then::kRemoved) {
      ASSERT_EQ(unlink(old.c_str()), 0);
      EXPECT_EQ(create(path), BST_OK) << c.name;
      EXPECT_EQ(recmgr::names_in(dir), std::vector<std::string>{"ZZ-TRH"}) << c.name;
      EXPECT_EQ(open_status(path), "0") << c.name;
      EXPECT_EQ(integrity(path), "ok") << c.name;
      continue;
    }
    const auto left = snapshot(dir);
    const std::string shm = file_bytes(path + "-shm");
    EXPECT_EQ(create(path), BST_FILE_EXISTS) << c.name;
    EXPECT_TRUE(snapshot(dir) == left && file_bytes(path + "-shm") == shm)
        << c.name << ": a file was changed, made or removed";
    std::string at = path;
    if (c.then == Then::kRenamedWithItsLogs) at = dir + "/ZZ-ADR";
    ASSERT_EQ(rename(old.c_str(), at.c_str()), 0);
    for (const char* side : {"-wal", "-shm"}) {
      if (at != path) {
        ASSERT_EQ(rename((path + side).c_str(), (at + side).c_str()), 0);
      }
    }
    EXPECT_EQ(opened_with(at), "open 0") << c.name;
    EXPECT_EQ(integrity(at), "ok") << c.name;
  }
}

TEST(SideFiles, AMovedFileIsRefusedWhileItsLogsLieApartFromItOrAreStale) {
  // A writer was killed with the logged records in its log, which the file alone lacks; then
  // the file was moved without its log and shared memory. Moved within its directory (mv F
  // F.old), the file is refused under its new name: its last writes lie at the old one, and
  // an open there would write it without them. Moved to another directory, written there
  // (three inserts, closed) and moved back beside its log, the file is refused by a writer
  // and a reader alike: its writes since have made the log stale, and the log taken would
  // copy old pages over them. A refusal changes nothing in the directory. Moved back to its
  // log, the first file opens with every record; the second opens once the stale log and
  // shared memory are removed, with the records it had and the three new ones (the logged
  // ones are lost with the log).
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    bool written_elsewhere;
    const User* opener;
  } cases[] = {
      {"moved in its directory, opened by the owner", false, &kOwner},
      {"written in another directory and moved back, opened by the owner", true, &kOwner},
      {"written in another directory and moved back, opened by a reader", true, &kReader},
  };
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_stale.");
    const std::string path = owners_file(tmp), old = path + ".old";
    const std::string dir = fs::path(path).parent_path(), away = tmp.path() + "/away";
    ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, false)) << c.name;
    std::string at = old;
    if (c.written_elsewhere) {
      ASSERT_TRUE(fs::create_directory(away));
      ASSERT_EQ(chown(away.c_str(), kOwner.uid, kOwner.groups[0]), 0);
      const std::string there = away + "/ZZ-TRH";
      ASSERT_EQ(rename(path.c_str(), there.c_str()), 0);
      Child writer(kOwner, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(there)) + ", inserts";
        for (int i = 1; i <= 3; ++i) {
          out += " " + std::to_string(pb.insert(record(code_of(i, 'N'), "NEW")));
        }
        return out + ", close " + std::to_string(pb.close());
      });
      ASSERT_EQ(answer(writer), "open 0, inserts 0 0 0, close 0") << c.name;
      ASSERT_EQ(rename(there.c_str(), path.c_str()), 0);
      at = path;
    } else {
      ASSERT_EQ(rename(path.c_str(), old.c_str()), 0);
    }
    const auto left = snapshot(dir);
    Child opened(*c.opener, [&] { return open_status(at); });
    EXPECT_EQ(answer(opened), side_file()) << c.name;
    EXPECT_TRUE(snapshot(dir) == left) << c.name << ": a file was changed, made or removed";
    if (c.written_elsewhere) {
      fs::remove(path + "-wal");
      fs::remove(path + "-shm");
      Child owner(kOwner, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(path)) + ", gets";
        for (const std::string& code : {code_of(1), code_of(5), code_of(1, 'N'), code_of(3, 'N')}) {
          out += " " + std::to_string(pb.get(code));
        }
        pb.close();
        return out;
      });
      EXPECT_EQ(answer(owner), "open 0, gets 0 0 0 0") << c.name;
    } else {
      ASSERT_EQ(rename(old.c_str(), path.c_str()), 0);
      Child owner(kOwner, [&] { return opened_with(path); });
      EXPECT_EQ(answer(owner), "open 0") << c.name;
    }
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

// The mark a create gives a record file (an extended attribute), which the logs made for it
// carry too.
constexpr const char* kMark = "user.recmgr.file";

bool has_mark(const std::string& path) { return getxattr(path.c_str(), kMark, nullptr, 0) >= 0; }

// Runs the shell command COMMAND in the directory DIR: true when it succeeded.
bool shell_in(const std::string& dir, const std::string& command) {
  return std::system(("cd '" + dir + "' && " + command).c_str()) == 0;
}

TEST(SideFiles, AFileThatLostItsMarkKeepsItsLastWritesWhenMovedWithoutItsLogs) {
  // The owner's file has lost its mark: restored from a backup with cp -p, which keeps no
  // extended attributes (the backup without logs, or with the log and shared memory a killed
  // writer had left, restored after the file and as unmarked), or made by a build that
  // marked no files. A writer is then killed with the logged records in the file's first
  // log since (the one restored with it, or one it made), which the file alone lacks, and
  // the file is moved without its logs. The rules for a moved file hold as for a marked one.
  // Moved in its directory (mv F G): a writer's open at the new name is refused and
  // changes nothing; a create at the old name is refused (113) and leaves the logs as they
  // were; moved back, the file opens with every record. Moved to another directory, written
  // there (three inserts, closed) and moved back beside its log: an open is refused, a
  // writer's and a reader's, and changes nothing; once the stale log and shared memory are
  // removed, the file opens with the three new records.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  enum class Lost { kRestored, kRestoredWithLogs, kUnmarked };
  enum class Then { kOpenedUnderTheNewName, kCreateAtTheOldName, kWrittenElsewhere };
  struct Case {
    const char* name;
    Lost lost;
    Then then;
  } cases[] = {
      {"restored with cp -p, opened under the new name", Lost::kRestored,
       Then::kOpenedUnderTheNewName},
      {"restored with cp -p, a create at the old name", Lost::kRestored, Then::kCreateAtTheOldName},
      {"restored with its logs, opened under the new name", Lost::kRestoredWithLogs,
       Then::kOpenedUnderTheNewName},
      {"restored with its logs, a create at the old name", Lost::kRestoredWithLogs,
       Then::kCreateAtTheOldName},
      {"restored with its logs, written elsewhere", Lost::kRestoredWithLogs,
       Then::kWrittenElsewhere},
      {"mark removed, written elsewhere", Lost::kUnmarked, Then::kWrittenElsewhere},
  };
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_unmarked.");
    const std::string path = owners_file(tmp), moved = path + ".old";
    const std::string dir = fs::path(path).parent_path(), backup = tmp.path() + "/backup";
    const std::string away = tmp.path() + "/away";
    std::string restore = "rm -f ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm && cp -p " + backup + "/ZZ-TRH .";
    switch (c.lost) {
      case Lost::kRestored:
        ASSERT_TRUE(shell_in(dir, "mkdir " + backup + " && cp -p ZZ-TRH " + backup + "/"));
        ASSERT_TRUE(shell_in(dir, restore)) << c.name;
        break;
      case Lost::kRestoredWithLogs: {
        Child killed(kOwner, [&] {
          PosBlock pb;
          return "open " + std::to_string(pb.open(path));  // ends without closing the file
        });
        ASSERT_EQ(answer(killed), "open 0") << c.name;
        ASSERT_TRUE(shell_in(
            dir, "mkdir " + backup + " && cp -p ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm " + backup + "/"));
        restore += " && cp -p " + backup + "/ZZ-TRH-wal " + backup + "/ZZ-TRH-shm .";
        ASSERT_TRUE(shell_in(dir, restore)) << c.name;
        ASSERT_FALSE(has_mark(path + "-wal") || has_mark(path + "-shm")) << c.name;
        break;
      }
      case Lost::kUnmarked: ASSERT_EQ(removexattr(path.c_str(), kMark), 0) << c.name; break;
    }
    ASSERT_FALSE(has_mark(path)) << c.name;
    struct stat restored {};
    stat((path + "-wal").c_str(), &restored);
    ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, false)) << c.name;
    if (c.lost == Lost::kRestoredWithLogs) {
      struct stat log {};
      ASSERT_EQ(stat((path + "-wal").c_str(), &log), 0);
      ASSERT_EQ(log.st_ino, restored.st_ino) << c.name << ": the last writes are not in the log "
                                             << "restored with the file";
    }
    if (c.then == Then::kWrittenElsewhere) {
      ASSERT_TRUE(fs::create_directory(away));
      ASSERT_EQ(chown(away.c_str(), kOwner.uid, kOwner.groups[0]), 0);
      const std::string there = away + "/ZZ-TRH";
      ASSERT_EQ(rename(path.c_str(), there.c_str()), 0);
      Child writer(kOwner, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(there)) + ", inserts";
        for (int i = 1; i <= 3; ++i) {
          out += " " + std::to_string(pb.insert(record(code_of(i, 'N'), "NEW")));
        }
        return out + ", close " + std::to_string(pb.close());
      });
      ASSERT_EQ(answer(writer), "open 0, inserts 0 0 0, close 0") << c.name;
      ASSERT_EQ(rename(there.c_str(), path.c_str()), 0);
      const auto left = snapshot(dir);
      for (const User* opener : {&kOwner, &kReader}) {
        Child opened(*opener, [&] { return open_status(path); });
        EXPECT_EQ(answer(opened), side_file()) << c.name << ", opened by " << opener->uid;
      }
      EXPECT_TRUE(snapshot(dir) == left) << c.name << ": a file was changed, made or removed";
      fs::remove(path + "-wal");
      fs::remove(path + "-shm");
      Child owner(kOwner, [&] {
        PosBlock pb;
        std::string out = "open " + std::to_string(pb.open(path)) + ", gets";
        for (const std::string& code : {code_of(1), code_of(5), code_of(1, 'N'), code_of(3, 'N')}) {
          out += " " + std::to_string(pb.get(code));
        }
        pb.close();
        return out;
      });
      EXPECT_EQ(answer(owner), "open 0, gets 0 0 0 0") << c.name;
    } else {
      ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
      const auto left = snapshot(dir);
      const std::string shm = file_bytes(path + "-shm");
      if (c.then == Then::kOpenedUnderTheNewName) {
        Child opened(kOwner, [&] { return open_status(moved); });
        EXPECT_EQ(answer(opened), side_file()) << c.name;
      } else {
        EXPECT_EQ(create(path), BST_FILE_EXISTS) << c.name;
      }
      EXPECT_TRUE(snapshot(dir) == left && file_bytes(path + "-shm") == shm)
          << c.name << ": a file was changed, made or removed";
      ASSERT_EQ(rename(moved.c_str(), path.c_str()), 0);
      Child owner(kOwner, [&] { return opened_with(path); });
      EXPECT_EQ(answer(owner), "open 0") << c.name;
    }
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

TEST(SideFiles, ARefusalUnderAnotherNameIs119HoweverLongATryTakes) {
  // A writer has the file open when it is mounted over another path. An open there in another
  // process is refused; it waits first, within the busy wait, for a connection at that name
  // that may have locked the file but not yet its shared memory. One of its tries takes
  // longer than the whole busy wait (SQLite's open of the file held up past it, as on a
  // loaded machine): the open still ends as refused (119), not as a failure of the file
  // system (112). (The held-up try is made to last longer than the busy wait, not waited
  // for.)
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempDir tmp("recmgr_slow_try.");
  const std::string path = tmp.path() + "/ZZ-TRH", elsewhere = tmp.path() + "/mnt";
  const std::string other = elsewhere + "/ZZ-TRH";
  make_file(path);
  ASSERT_TRUE(fs::create_directory(elsewhere));
  std::optional<BindMount> mounted;
  if (!mount_over(mounted, path, other, "mounted over another path")) return;
  const User self{geteuid(), {getegid()}};
  Handshake hs;
  Child writer(self, [&] {
    PosBlock pb;
    const std::string out = write_logged(pb, path);
    hs.child_ready();
    hs.child_wait();
    return out + ", close " + std::to_string(pb.close());
  });
  hs.wait_ready();
  const std::string sqlite_other = fs::canonical(other);
  Child opener(self, [&] {
    int opens = 0;
    spy_on_opens([&](const char* p, int flags, int mode) {
      // The second try's open of the file (each try opens it to write first) outlasts the
      // busy wait, which began at the end of the first.
      if (sqlite_other == p && (flags & O_ACCMODE) == O_RDWR && ++opens == 2) {
        usleep((kBusyMs + 500) * 1000);
      }
      return g_prev_open(p, flags, mode);
    });
    return open_status(other);
  });
  EXPECT_EQ(opener.result(std::chrono::milliseconds(3 * kBusyMs + 4000)), side_file());
  hs.let_go();
  EXPECT_EQ(answer(writer), "open 0, inserts 0, close 0");
  EXPECT_EQ(opened_with(other), "open 0");
}

// ---------------------------------------------------------------------------------------
// A reader on leftover logs

TEST(SideFiles, AReaderOnLeftoverLogsShutsOutNoOpenButOneUnderAnotherName) {
  // The owner's writer was killed while a reader had the file open, and the reader closed it
  // last, so that the owner's log and shared memory stay beside the file with the logged
  // records, which the file alone lacks. A reader then
  // opens the file and keeps it open: it reads the log with no lock on the shared memory
  // (nobody else has it) and a shared lock on the file. Every other open at the file's name
  // goes in meanwhile, the writers with every record: the owner's, a member's of the file's
  // group, the owner's load, another reader's. A writer's open of the same file under another
  // name (a mount of it over another path) is still refused, and changes nothing.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  const User member{60104, {60104, kOwner.groups[0]}};
  const User other_reader{60105, {60105}};
  struct Case {
    const char* name;
    const User* opener;
    int16_t mode;
    bool mounted;
  } cases[] = {
      {"the owner", &kOwner, RECMGR_OPEN_NORMAL, false},
      {"a member of the file's group", &member, RECMGR_OPEN_NORMAL, false},
      {"the owner, loading", &kOwner, RECMGR_OPEN_LOAD, false},
      {"another reader", &other_reader, RECMGR_OPEN_NORMAL, false},
      {"the owner, through a mount over another path", &kOwner, RECMGR_OPEN_NORMAL, true},
  };
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_left_reader.");
    const std::string path = owners_file(tmp);
    const std::string dir = fs::path(path).parent_path(), elsewhere = tmp.path() + "/mnt";
    // The group may write the file and make its log beside it.
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0775), 0);
    ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, true)) << c.name;
    std::string at = path;
    std::optional<BindMount> mounted;
    if (c.mounted) {
      ASSERT_TRUE(fs::create_directory(elsewhere));
      ASSERT_EQ(chown(elsewhere.c_str(), kOwner.uid, kOwner.groups[0]), 0);
      at = elsewhere + "/ZZ-TRH";
      if (!mount_over(mounted, path, at, c.name)) continue;
    }
    Handshake hs;
    Child reading(kReader, [&] {
      PosBlock pb;
      std::string out = "open " + std::to_string(pb.open(path));
      out += ", get " + std::to_string(pb.get(code_of(100)));
      hs.child_ready();
      hs.child_wait();
      return out + ", close " + std::to_string(pb.close());
    });
    hs.wait_ready();
    const auto before = snapshot(dir);
    const auto before_elsewhere = c.mounted ? snapshot(elsewhere) : before;
    Child opened(*c.opener, [&] { return opened_with(at, c.mode); });
    EXPECT_EQ(answer(opened), "open " + (c.mounted ? side_file() : "0")) << c.name;
    if (c.mounted) {
      EXPECT_TRUE(snapshot(dir) == before && snapshot(elsewhere) == before_elsewhere)
          << c.name << ": a file was changed, made or removed";
    }
    hs.let_go();
    EXPECT_EQ(answer(reading), "open 0, get 0, close 0") << c.name;
    mounted.reset();
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// A writer's close while a viewer has the file open

TEST(SideFiles, AWritersCloseWhileAViewerHasTheFileOpenLeavesEveryWriteInTheFile) {
  // A writer was killed with the logged records, acknowledged, in its log alone. A user who
  // may only read the file opens it and keeps it open. The owner opens the file and closes
  // it, inserting a record in between or not. Its close copies the log into the file and
  // starts the log over, empty, while the viewer still has them open: the file itself then
  // holds every acknowledged write. A copy of the file alone has them all; and so has the
  // file once its log and shared memory have been removed, the viewer still on them, and the
  // viewer has closed.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    bool inserts;
  } cases[] = {{"opened and closed", false}, {"a record inserted", true}};
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_viewer.");
    const std::string path = owners_file(tmp);
    ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, false)) << c.name;
    std::vector<std::string> inserted;
    if (c.inserts) inserted.push_back(code_of(1, 'N'));
    Handshake hs;
    Child viewing(kReader, viewer(path, hs));
    hs.wait_ready();
    Child owner(kOwner, [&] {
      PosBlock pb;
      std::string out = "open " + std::to_string(pb.open(path));
      for (const std::string& code : inserted) {
        out += ", insert " + std::to_string(pb.insert(record(code, "NEW")));
      }
      return out + ", close " + std::to_string(pb.close());
    });
    EXPECT_EQ(answer(owner), std::string("open 0") + (c.inserts ? ", insert 0" : "") + ", close 0")
        << c.name;
    std::error_code ec;
    const uintmax_t logged = fs::file_size(path + "-wal", ec);
    EXPECT_TRUE(!ec && logged == 0)
        << c.name << ": the log holds " << (ec ? ec.message() : std::to_string(logged) + " bytes");
    EXPECT_EQ(alone_opened_with(path, inserted), "open 0") << c.name << ": the file alone";
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    hs.let_go();
    EXPECT_EQ(answer(viewing), "open 0, get 0, close 0") << c.name;
    Child opened(kOwner, [&] { return opened_holding(path, inserted); });
    EXPECT_EQ(answer(opened), "open 0") << c.name << ": the file without its logs";
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

TEST(SideFiles, AFileRenamedWhileAWriterAndAViewerHaveItOpenOpensForWritersOnceBothClose) {
  // The owner's writer has the file open, the logged records in its log alone, and a user
  // who may only read the file has it open too, when the file is renamed in its directory
  // (mv F G). The writer closes, then the viewer, or the other way round. Once no program has
  // the file open, its writers, the owner and a member of its group, open it under its new
  // name with every record: the writer's close copied its log into the file and emptied it,
  // so that what is left at the old name holds no last writes, and a create there makes a
  // new, empty file.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  const User member{60104, {60104, kOwner.groups[0]}};
  struct Case {
    const char* name;
    bool viewer_last;
    bool create_at_old;
  } cases[] = {
      {"the writer closes, then the viewer", true, false},
      {"the viewer closes, then the writer", false, false},
      {"the writer closes, then the viewer; a create at the old name", true, true},
  };
  for (const Case& c : cases) {
    testsupport::TempDir tmp("recmgr_renamed_open.");
    const std::string path = owners_file(tmp);
    const std::string dir = fs::path(path).parent_path(), renamed = dir + "/ZZ-ADR";
    // The group may write the file and make its log beside it.
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0775), 0);
    Handshake written;
    Child writer(kOwner, [&] {
      PosBlock pb;
      const std::string out = write_logged(pb, path);
      written.child_ready();
      written.child_wait();
      return out + ", close " + std::to_string(pb.close());
    });
    written.wait_ready();
    Handshake viewed;
    Child viewing(kReader, viewer(path, viewed, &written));
    viewed.wait_ready();
    ASSERT_EQ(rename(path.c_str(), renamed.c_str()), 0);
    std::vector<std::string> closes;
    for (bool writer_first : {c.viewer_last, !c.viewer_last}) {
      if (writer_first) {
        written.let_go();
        closes.push_back(answer(writer));
      } else {
        viewed.let_go();
        closes.push_back(answer(viewing));
      }
    }
    const std::string writer_closed = "open 0, inserts 0, close 0";
    const std::string viewer_closed = "open 0, get 0, close 0";
    const std::vector<std::string> in_order =
        c.viewer_last ? std::vector<std::string>{writer_closed, viewer_closed}
                      : std::vector<std::string>{viewer_closed, writer_closed};
    EXPECT_EQ(closes, in_order) << c.name;
    if (c.create_at_old) {
      EXPECT_EQ(create(path), BST_OK) << c.name;
      PosBlock pb;
      std::string data(240, ' ');
      std::string out = "open " + std::to_string(pb.open(path));
      out += ", first " + std::to_string(pb.call(BTR_GET_FIRST, data, std::string(6, ' ')));
      pb.close();
      EXPECT_EQ(out, "open 0, first " + std::to_string(BST_END_OF_FILE)) << c.name;
    }
    for (const User* opener : {&kOwner, &member}) {
      Child opened(*opener, [&] { return opened_with(renamed); });
      EXPECT_EQ(answer(opened), "open 0") << c.name << ", opened by " << opener->uid;
    }
    EXPECT_EQ(integrity(renamed), "ok") << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// The locks of a process's own handles

// Makes this process one that cannot read /proc: a mount namespace of its own, in which an
// empty file system lies over /proc. "" when done, else why it could not be.
std::string without_proc() {
  if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  }
  if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    return std::string("mount tmpfs on /proc: ") + std::strerror(errno);
  }
  return access("/proc/self/fd", F_OK) == 0 ? "/proc/self/fd still there" : "";
}

// Inserts N records through PB, codes LEAD and 00001.., adding the code of each that returned
// 0 to ACKED: the first status that was not 0, or 0.
int16_t insert_series(PosBlock& pb, char lead, int n, std::string& acked) {
  int16_t failed = BST_OK;
  for (int i = 1; i <= n; ++i) {
    const int16_t s = pb.insert(record(code_of(i, lead), "SERIES"));
    if (s == BST_OK) acked += code_of(i, lead);
    if (failed == BST_OK) failed = s;
  }
  return failed;
}

// The number of the records whose codes ACKED lists (six bytes each) in the file at PATH:
// "N of M".
std::string found_of(const std::string& path, const std::string& acked) {
  PosBlock pb;
  if (pb.open(path) != BST_OK) return "not open";
  size_t found = 0;
  for (size_t at = 0; at + 6 <= acked.size(); at += 6) {
    if (pb.get(acked.substr(at, 6)) == BST_OK) ++found;
  }
  pb.close();
  return std::to_string(found) + " of " + std::to_string(acked.size() / 6);
}

TEST(SideFiles, ASecondHandlesOpenAndCloseKeepTheFirstHandlesLocksWithoutProc) {
  // A program opens the file (handle A), opens it a second time and closes that handle (the
  // programs' record-length check does so), and inserts through A. Twice, another process
  // opens the file, inserts and closes, the last connection but for A's; and A inserts more
  // after each, then closes. Every insert that returned 0, both processes', is in the file,
  // and the file is whole; also where the program cannot read /proc, to tell which of its
  // descriptors are the file's: the manager's looks at the file's locks must not end A's (the
  // close of any descriptor of a file ends all of the process's locks on it). Without them
  // the other's first close takes the log and shared memory away under A, which goes on
  // writing into them while the other's second session writes a new log into the file, and
  // A's close then copies its stale log over the other's records.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  constexpr int kSeries = 20;
  for (bool proc : {true, false}) {
    const std::string label = proc ? "with /proc" : "without /proc";
    if (!proc) {
      Child probe(kRoot, [] { return without_proc(); });
      if (const std::string why = answer(probe); !why.empty()) {
        std::printf("(%s: not run, %s)\n", label.c_str(), why.c_str());
        continue;
      }
    }
    testsupport::TempDir tmp("recmgr_second.");
    const std::string path = tmp.path() + "/ZZ-TRH";
    make_file(path);
    Handshake first, second;
    Child program(kRoot, [&] {
      if (!proc) {
        if (const std::string why = without_proc(); !why.empty()) return why;
      }
      PosBlock a, b;
      std::string acked;
      std::string out = "open " + std::to_string(a.open(path));
      const int16_t again = b.open(path);
      out += ", second " + std::to_string(again);
      if (again == BST_OK) out += " close " + std::to_string(b.close());
      out += ", inserts " + std::to_string(insert_series(a, 'A', kSeries, acked));
      first.child_ready();
      first.child_wait();
      out += ", inserts " + std::to_string(insert_series(a, 'B', kSeries, acked));
      second.child_ready();
      second.child_wait();
      out += ", close " + std::to_string(a.close());
      return out + "\n" + acked;
    });
    // The other process's session: its statuses and, after a newline, the codes it inserted.
    auto others_session = [&](char lead) {
      Child other(kRoot, [&] {
        first.leave();
        second.leave();
        PosBlock pb;
        std::string acked;
        std::string out = "open " + std::to_string(pb.open(path));
        out += ", inserts " + std::to_string(insert_series(pb, lead, kSeries, acked));
        out += ", close " + std::to_string(pb.close());
        return out + "\n" + acked;
      });
      return answer(other);
    };
    first.wait_ready();
    const std::string others = others_session('X');
    first.let_go();
    second.wait_ready();
    const std::string others_then = others_session('Y');
    second.let_go();
    std::string acked;
    auto statuses = [&acked](const std::string& said) {
      const size_t nl = said.find('\n');
      if (nl != std::string::npos) acked += said.substr(nl + 1);
      return said.substr(0, nl);
    };
    EXPECT_EQ(statuses(answer(program)), "open 0, second 0 close 0, inserts 0, inserts 0, close 0")
        << label;
    EXPECT_EQ(statuses(others), "open 0, inserts 0, close 0") << label;
    EXPECT_EQ(statuses(others_then), "open 0, inserts 0, close 0") << label;
    const std::string all = std::to_string(4 * kSeries);
    EXPECT_EQ(found_of(path, acked), all + " of " + all) << label;
    EXPECT_EQ(integrity(path), "ok") << label;
  }
}

// The number of this process's descriptors open on the file whose status is ST.
int descriptors_of(const struct stat& st) {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    struct stat open_st;
    if (stat(e.path().c_str(), &open_st) == 0 && open_st.st_dev == st.st_dev &&
        open_st.st_ino == st.st_ino) {
      ++n;
    }
  }
  return n;
}

TEST(SideFiles, AProcesssOwnFileIsRefusedToItUnderANewNameEveryTime) {
  // A process opens the file and writes the logged records, keeping it open, renames it
  // (rename(2)) and opens it under the new name a hundred times: each open is refused (its
  // own handle holds the file under the old name, with its log there). A refusal neither
  // keeps a descriptor of the file nor ends the handle's locks on it, however many come:
  // once the handle is closed the process has no more descriptors of the file than before
  // it opened it, and the file opens under its new name with every record.
  constexpr int kTries = 100, kShortBusyMs = 100;
  testsupport::TempDir tmp("recmgr_own_moved.");
  const std::string path = tmp.path() + "/ZZ-TRH", moved = tmp.path() + "/ZZ-ADR";
  make_file(path);
  Child here(User{geteuid(), {getegid()}}, [&] {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::string("no file");
    const int before = descriptors_of(st);
    PosBlock f;
    std::string out = write_logged(f, path);
    if (rename(path.c_str(), moved.c_str()) != 0) return out + ", not renamed";
    // A refusal may wait for a connection at the new name within the busy wait: a short one,
    // so that a hundred take little time.
    setenv("RENKIT_RECMGR_BUSY_MS", std::to_string(kShortBusyMs).c_str(), 1);
    int refused = 0;
    std::string first_other;
    for (int i = 0; i < kTries; ++i) {
      PosBlock pb;
      const int16_t s = pb.open(moved);
      if (s == BST_SIDE_FILE) {
        ++refused;
        continue;
      }
      if (first_other.empty()) {
        first_other = " (try " + std::to_string(i + 1) + " gave " + std::to_string(s) + ")";
      }
      if (s == BST_OK) pb.close();
    }
    out += ", refused " + std::to_string(refused) + first_other;
    out += ", close " + std::to_string(f.close());
    const int after = descriptors_of(st);
    out += ", descriptors " + (after == before
                                   ? std::string("as before")
                                   : std::to_string(before) + " then " + std::to_string(after));
    return out + ", " + opened_with(moved);
  });
  EXPECT_EQ(here.result(std::chrono::milliseconds(kTries * 3000)),
            "open 0, inserts 0, refused " + std::to_string(kTries) +
                ", close 0, descriptors as before, open 0");
}

// ---------------------------------------------------------------------------------------
// Another writer's log in the making

// A record file of OWNER's and GROUP's that its group may write (0664), in a directory of
// GROUP with DIR_MODE, made by root under a fresh temporary directory.
struct TeamFile {
  testsupport::TempDir tmp{"recmgr_team."};
  std::string dir = tmp.path() + "/data";
  std::string path = dir + "/ZZ-TRH";
  TeamFile(mode_t dir_mode, uid_t owner, gid_t group) {
    EXPECT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    EXPECT_TRUE(fs::create_directory(dir));
    make_file(path);
    EXPECT_EQ(chown(dir.c_str(), 0, group), 0);
    EXPECT_EQ(chmod(dir.c_str(), dir_mode), 0);
    EXPECT_EQ(chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(chmod(path.c_str(), 0664), 0);
  }
};

TEST(SideFiles, ALogInTheMakingIsWaitedForNotRefusedNorOpenedReadOnly) {
  // Where a file system cannot make a file whole before naming it, another member's log is
  // seen for a moment as its making left it: with that member's umask (here 0644: the
  // group may not write it yet) or, in a directory without the set-group-ID bit, in that
  // member's own group. A member who opens then waits for the making to end, and writes.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  const User& maker = kOwner;  // the file's owner: a writer of the file whoever its groups
  const User member{60104, {60104, kGroup}};
  struct Case {
    const char* name;
    mode_t dir_mode;
    mode_t log_mode;
    gid_t log_group;
  } cases[] = {
      {"the maker's umask, set-group-ID directory", 02775, 0644, kGroup},
      {"the maker's own group, plain directory", 0775, 0664, maker.groups[0]},
  };
  for (const Case& c : cases) {
    const TeamFile team(c.dir_mode, kOwner.uid, kGroup);
    const std::string& path = team.path;
    // The maker's log, just made: empty, not yet given the file's permissions and group.
    const std::string log = path + "-wal";
    ASSERT_TRUE(put(log, ""));
    ASSERT_EQ(chown(log.c_str(), maker.uid, c.log_group), 0);
    ASSERT_EQ(chmod(log.c_str(), c.log_mode), 0);
    // The making ends once the member has met the log as it was.
    Handshake hs;
    Child opener(member, [&] {
      bool met = false;
      spy_on_opens([&](const char* p, int flags, int mode) {
        const int fd = g_prev_open(p, flags, mode);
        if (!met && log == p) {
          met = true;
          hs.child_ready();
          hs.child_wait();
        }
        return fd;
      });
      PosBlock pb;
      std::string out = "open " + std::to_string(pb.open(path));
      out += ", insert " + std::to_string(pb.insert(record("000006", "MEMBER")));
      out += ", close " + std::to_string(pb.close());
      return out + (met ? "" : " (never met the log)");
    });
    hs.wait_ready();
    ASSERT_EQ(chown(log.c_str(), maker.uid, kGroup), 0);
    ASSERT_EQ(chmod(log.c_str(), 0664), 0);
    hs.let_go();
    EXPECT_EQ(answer(opener), "open 0, insert 0, close 0") << c.name;
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

TEST(SideFiles, AMemberWhoMayWriteTheFileButNotTheOwnersLeftLogsIsRefused) {
  // The owner's writer was killed while the file was 0644, leaving its log and shared
  // memory (0644 too), and then the file was made writable by its group (chmod 664). A
  // member of the group may write the file but not those: its open is refused, rather than
  // let through to a first write that fails (112). The owner's open takes them, and the
  // member's opens go on as usual after it.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  const User member{60104, {60104, kGroup}};
  const TeamFile team(02775, kOwner.uid, kGroup);
  const std::string& path = team.path;
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(leave_logs(path, kOwner, false));
  struct stat log;
  ASSERT_EQ(stat((path + "-wal").c_str(), &log), 0);
  ASSERT_EQ(log.st_mode & 0777, 0644u);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  const auto left = snapshot(team.dir);
  auto members_open = [&] {
    Child c(member, [&] {
      PosBlock pb;
      std::string out = "open " + std::to_string(pb.open(path));
      if (out != "open 0") return out;
      out += ", insert " + std::to_string(pb.insert(record("000009", "MEMBER")));
      return out + ", close " + std::to_string(pb.close());
    });
    return answer(c);
  };
  EXPECT_EQ(members_open(), "open " + side_file());
  EXPECT_TRUE(snapshot(team.dir) == left) << "a file was changed, made or removed";
  Child owner(kOwner, [&] { return opened_with(path); });
  EXPECT_EQ(answer(owner), "open 0");
  EXPECT_EQ(members_open(), "open 0, insert 0, close 0");
  EXPECT_EQ(integrity(path), "ok");
}

// Up to N users of the user database whose primary group is one and the same, other than
// root's: members of that group for every process's look at the database.
std::vector<User> database_users_of_one_group(size_t n) {
  std::map<gid_t, std::vector<User>> by_group;
  setpwent();
  while (const struct passwd* pw = getpwent()) {
    if (pw->pw_uid != 0 && pw->pw_gid != 0)
      by_group[pw->pw_gid].push_back({pw->pw_uid, {pw->pw_gid}});
  }
  endpwent();
  std::vector<User> most;
  for (auto& [gid, users] : by_group) {
    if (users.size() > most.size()) most = users;
  }
  if (most.size() > n) most.resize(n);
  return most;
}

// The code of member M's record of session I.
std::string member_code(size_t m, int i) {
  const std::string n = std::to_string(i);
  return std::to_string(m + 1) + std::string(5 - n.size(), '0') + n;
}

TEST(SideFiles, MembersOpeningAndWritingTogetherNeverFail) {
  // Three members of the file's group each open, insert and close in a loop, with the
  // umask of a Debian user in a set-group-ID directory and with a group's umask in a plain
  // one: every log and shared memory one of them makes is met by the others at once.
  if (std::string why = needs_root(); !why.empty()) GTEST_SKIP() << why;
  // Each member's logs are taken by the others only when the user database makes their
  // maker a member of the file's group.
  const std::vector<User> members = database_users_of_one_group(3);
  if (members.size() < 3) GTEST_SKIP() << "needs three users of one group in the user database";
  const gid_t group = members[0].groups[0];
  constexpr int kSessions = 150;
  struct Case {
    const char* name;
    mode_t dir_mode;
    mode_t umask;
  } cases[] = {{"umask 022, set-group-ID directory", 02775, 022},
               {"umask 002, plain directory", 0775, 002}};
  for (const Case& c : cases) {
    const TeamFile team(c.dir_mode, members[0].uid, group);
    const std::string& path = team.path;
    std::vector<std::unique_ptr<Child>> children;
    for (size_t m = 0; m < members.size(); ++m) {
      children.push_back(std::make_unique<Child>(members[m], [&, m] {
        umask(c.umask);
        std::string failures;
        for (int i = 0; i < kSessions; ++i) {
          const std::string code = member_code(m, i);
          PosBlock pb;
          const int16_t open = pb.open(path);
          const int16_t insert = open == BST_OK ? pb.insert(record(code, "MEMBER")) : -1;
          const int16_t close = open == BST_OK ? pb.close() : -1;
          if (open != BST_OK || insert != BST_OK || close != BST_OK) {
            failures += " " + code + ":" + std::to_string(open) + "/" + std::to_string(insert) +
                        "/" + std::to_string(close);
          }
        }
        return "failures:" + failures;
      }));
    }
    for (auto& child : children) {
      EXPECT_EQ(child->result(std::chrono::minutes(4)), "failures:") << c.name;
    }
    // Every insert that returned 0 is there.
    PosBlock pb;
    ASSERT_EQ(pb.open(path), BST_OK) << c.name;
    for (size_t m = 0; m < members.size(); ++m) {
      for (int i = 0; i < kSessions; ++i) {
        ASSERT_EQ(pb.get(member_code(m, i)), BST_OK) << c.name << " " << member_code(m, i);
      }
    }
    pb.close();
    EXPECT_EQ(integrity(path), "ok") << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// Paths SQLite does not take; a damaged header

TEST(LongPath, PastSQLitesLimitIsABadPath) {
  testsupport::TempDir tmp("recmgr_long.");
  // SQLite takes a path (absolute, links resolved) that leaves room for "-journal".
  const size_t most = static_cast<size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - 8;
  const std::string base = fs::canonical(tmp.path()).string();
  // A directory under BASE whose path is LEN bytes long.
  auto dir_of = [&](size_t len) {
    std::string d = base;
    while (d.size() < len) {
      const size_t rest = len - d.size();  // a "/" and a name of 1 to 200 bytes at a time
      d += "/" + std::string(rest - 1 <= 200 ? rest - 1 : std::min<size_t>(200, rest - 3), 'd');
    }
    fs::create_directories(d);
    return d;
  };
  const std::string made = tmp.path() + "/ZZ-TRH";
  make_file(made);
  struct Case {
    size_t len;  // of the record file's path
    int16_t open;
  } cases[] = {{most, BST_OK}, {most + 1, BST_BAD_PATH}, {most + 300, BST_BAD_PATH}};
  for (const Case& c : cases) {
    const std::string path = dir_of(c.len - 7) + "/ZZ-TRH";
    ASSERT_EQ(path.size(), c.len);
    fs::copy_file(made, path);
    PosBlock pb;
    EXPECT_EQ(pb.open(path), c.open) << c.len;
    if (c.open == BST_OK) {
      EXPECT_EQ(pb.get("000001"), BST_OK);
      pb.close();
    }
    // A create's temporary name is longer still.
    EXPECT_EQ(create(path + "2"), BST_BAD_PATH) << c.len;
  }
  EXPECT_EQ(create(dir_of(most - 40) + "/ZZ-NEW"), BST_OK);
}

TEST(DamagedHeader, AFileFormatVersionSQLiteNeverWritesIsDamaged) {
  testsupport::TempDir tmp("recmgr_version.");
  const std::string path = tmp.path() + "/ZZ-TRH";
  make_file(path);
  const std::string clean = file_bytes(path);
  // Byte 18 is the version SQLite writes the file as, byte 19 the one it reads it as.
  struct Case {
    size_t at;
    unsigned char value;
  } cases[] = {{18, 3}, {18, 0xFF}, {18, 0}, {19, 3}, {19, 0}};
  for (const Case& c : cases) {
    std::string bytes = clean;
    bytes[c.at] = static_cast<char>(c.value);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    PosBlock pb;
    EXPECT_EQ(pb.open(path), BST_FILE_DAMAGED) << c.at << " = " << int{c.value};
    EXPECT_TRUE(file_bytes(path) == bytes) << c.at << " = " << int{c.value};
    EXPECT_FALSE(fs::exists(path + "-wal") || fs::exists(path + "-shm"));
  }
  // The rollback journal's version (another tool switched the file) is one SQLite writes.
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << clean; }
  recmgr::sql(path, "PRAGMA journal_mode = DELETE");
  PosBlock pb;
  ASSERT_EQ(pb.open(path), BST_OK);
  EXPECT_EQ(pb.insert(record("000009", "NEW")), BST_OK);
  pb.close();
}

}  // namespace
