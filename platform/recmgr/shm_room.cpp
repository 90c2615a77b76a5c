// The room on disk of the shared memory beside a record file: the blocks under a mapping
// SQLite writes through, reserved before it maps them (see shm_room.h). SQLite writes into
// no other mapping: it maps the record file itself only with mmap_size above 0, which the
// manager never sets (Debian's default is 0), and then only to read; its log it reads and
// writes with pread and pwrite.
#include "platform/recmgr/shm_room.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/recmgr/system_calls.h"

namespace recmgr {
namespace {

// The mmap() SQLite's Unix file system used before the reservation: its own, or one a test
// put there.
using MmapCall = void* (*)(void*, size_t, int, int, int, off_t);
MmapCall g_next_mmap = nullptr;

// SQLite's mmap(): a shared mapping of a file to be written through first gets every block
// of the file's range, the file's size left as it is (blocks already there are kept). On a
// full disk, or any other failure to reserve them, there is no mapping, and errno says
// why. A file system that cannot reserve blocks at all (EOPNOTSUPP: some network and user
// space ones) is mapped as SQLite would map it: filling the holes with written zeros
// instead could overwrite what another process has just written through its own mapping.
void* reserving_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) {
  if (fd >= 0 && (prot & PROT_WRITE) && (flags & MAP_SHARED)) {
    int rc;
    do {
      rc = fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, static_cast<off_t>(len));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return MAP_FAILED;
  }
  return g_next_mmap(addr, len, prot, flags, fd, offset);
}

}  // namespace

void install_shm_room() {
  static const bool installed = replace_system_call("mmap", &reserving_mmap, &g_next_mmap);
  (void)installed;
}

}  // namespace recmgr
