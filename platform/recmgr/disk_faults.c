// A failing disk under one record file, for tests of the programs that write it: a library
// put before the C library (LD_PRELOAD) that makes the system calls on the record file
// named by DISK_FAULTS_FILE (an absolute path) and on its log (that path + "-wal") fail as
// a disk does:
//   DISK_FAULTS_SYNC=N    the Nth sync (fsync or fdatasync) of either file fails with EIO,
//                         the others succeed
//   DISK_FAULTS_ROOM=N    a write that would make the two files together larger than N
//                         bytes fails with ENOSPC (a full disk)
// Every other file, and every call with neither setting, goes to the C library untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static long long g_sync_fails_at = -1;
static long long g_room = -1;
static long long g_syncs = 0;
static char g_file[PATH_MAX];
static char g_log[PATH_MAX + 8];

__attribute__((constructor)) static void read_settings(void) {
  const char* file = getenv("DISK_FAULTS_FILE");
  if (!file || strlen(file) >= sizeof g_file) return;
  if (!realpath(file, g_file)) strcpy(g_file, file);
  snprintf(g_log, sizeof g_log, "%s-wal", g_file);
  const char* sync = getenv("DISK_FAULTS_SYNC");
  const char* room = getenv("DISK_FAULTS_ROOM");
  if (sync) g_sync_fails_at = atoll(sync);
  if (room) g_room = atoll(room);
}

// True iff FD is open on the record file or its log (by its device and inode: a log made
// without a name and then linked in keeps that first name in /proc).
static int ours(int fd) {
  if (!g_file[0]) return 0;
  struct stat open, named;
  if (fstat(fd, &open) != 0) return 0;
  for (int i = 0; i < 2; ++i) {
    if (stat(i == 0 ? g_file : g_log, &named) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino) {
      return 1;
    }
  }
  return 0;
}

static long long size_of(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? (long long)st.st_size : 0;
}

// True iff a write of N bytes at OFFSET of FD (-1: at its file position) finds no room.
static int no_room(int fd, size_t n, off_t offset) {
  if (g_room < 0 || !ours(fd)) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  const off_t at = offset >= 0 ? offset : lseek(fd, 0, SEEK_CUR);
  const long long growth = (long long)at + (long long)n - (long long)st.st_size;
  return growth > 0 && size_of(g_file) + size_of(g_log) + growth > g_room;
}

static int sync_fails(int fd) {
  return g_sync_fails_at > 0 && ours(fd) &&
         __atomic_add_fetch(&g_syncs, 1, __ATOMIC_SEQ_CST) == g_sync_fails_at;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t n) {
  if (no_room(fd, n, -1)) return errno = ENOSPC, -1;
  return REAL(write)(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (no_room(fd, n, offset)) return errno = ENOSPC, -1;
  return REAL(pwrite)(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  if (no_room(fd, n, offset)) return errno = ENOSPC, -1;
  return REAL(pwrite64)(fd, buf, n, offset);
}

int fsync(int fd) {
  if (sync_fails(fd)) return errno = EIO, -1;
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  if (sync_fails(fd)) return errno = EIO, -1;
  return REAL(fdatasync)(fd);
}
