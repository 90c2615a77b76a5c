/* The record manager seen from an outside C caller: loads librecmgr.so with dlopen, finds
   RECCALL with dlsym under a prototype of its own (no header of ours), and drives a
   partner-like file (240 bytes; key 0 code 1/6; key 1 kana 7/20 + code; key 2 address
   code 95/5 + code, keys 1 and 2 modifiable) with raw buffers only. Argument: the path of
   librecmgr.so. Exit status 0 when every check holds; each failed check prints its line. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef short (*reccall_fn)(short op, char* pos_block, char* data_buf, unsigned int* data_len,
                            char* key_buf, short key_len, short key_no);

static reccall_fn reccall;
static int failures;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

#define CHECK_STATUS(got, want)                                                               \
  do {                                                                                        \
    int g_ = (got), w_ = (want);                                                              \
    if (g_ != w_) {                                                                           \
      fprintf(stderr, "%s:%d: status %d, wanted %d: %s\n", __FILE__, __LINE__, g_, w_, #got); \
      ++failures;                                                                             \
    }                                                                                         \
  } while (0)

/* A 240-byte partner record: code, kana index and address code, blanks elsewhere. */
static void make_rec(char rec[240], const char* code, const char* kana, const char* adrcd) {
  memset(rec, ' ', 240);
  memcpy(rec, code, 6);
  memcpy(rec + 6, kana, strlen(kana));
  memcpy(rec + 94, adrcd, 5);
}

/* A get through POS with KEY (KEY_LEN bytes) on KEY_NO into REC; returns the status. */
static short get(short op, char* pos, char rec[240], char* key, short key_len, short key_no) {
  unsigned int len = 240;
  return reccall(op, pos, rec, &len, key, key_len, key_no);
}

static short update(char* pos, char rec[240]) {
  unsigned int len = 240;
  char key[7];
  memcpy(key, rec, 6);
  key[6] = '\0';
  return reccall(3, pos, rec, &len, key, 6, 0);
}

static short delete_current(char* pos) {
  char rec[240], key[7] = "      ";
  unsigned int len = 240;
  memset(rec, ' ', sizeof rec);
  return reccall(4, pos, rec, &len, key, 6, 0);
}

static short open_file(char* pos, const char* path) {
  char rec[240], key[512];
  unsigned int len = 240;
  memset(pos, ' ', 128);
  memset(rec, ' ', sizeof rec);
  snprintf(key, sizeof key, "%s", path);
  return reccall(0, pos, rec, &len, key, (short)(strlen(path) + 1), 0);
}

static short close_file(char* pos) {
  char rec[240], key[1] = {0};
  unsigned int len = 240;
  return reccall(1, pos, rec, &len, key, 0, 0);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s path/to/librecmgr.so\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  reccall = (reccall_fn)dlsym(lib, "RECCALL");
  if (!reccall) {
    fprintf(stderr, "dlsym RECCALL: %s\n", dlerror());
    return 1;
  }

  char dir[] = "/tmp/recmgr_c_caller.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  char path[256];
  snprintf(path, sizeof path, "%s/ZZ-TRH", dir);

  /* Create from the create buffer's bytes: record length 240, page size 512, 3 keys, then
     five key-segment slots; data length 96; the path, its length without the NUL after it. */
  {
    static const unsigned char spec[96] = {
        0xF0, 0x00, 0x00, 0x02, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x07, 0x00, 0x14, 0x00, 0x12, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01, 0x00, 0x06, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x5F, 0x00, 0x05, 0x00, 0x12, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01, 0x00, 0x06, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    char buf[512], pos[128], key[256];
    unsigned int len = 96;
    memset(buf, 0, sizeof buf);
    memcpy(buf, spec, sizeof spec);
    memset(pos, ' ', sizeof pos);
    snprintf(key, sizeof key, "%s", path);
    CHECK_STATUS(reccall(14, pos, buf, &len, key, (short)strlen(path), 0), 0);
    CHECK(access(path, F_OK) == 0);
    len = 96;
    CHECK(reccall(14, pos, buf, &len, key, (short)strlen(path), 0) != 0); /* exists */
  }

  char pa[128], pb[128], rec[240], key[256];
  CHECK_STATUS(open_file(pa, path), 0);
  {
    char blanks[128];
    memset(blanks, ' ', sizeof blanks);
    CHECK(memcmp(pa, blanks, 128) != 0); /* the manager keeps its state in the block */
  }

  /* Insert: key buffer of key-0 length blanks, key number 0. */
  {
    static const char* codes[] = {"000002", "000001", "000003"};
    static const char* kanas[] = {"B", "C", "A"};
    for (int i = 0; i < 3; ++i) {
      unsigned int len = 240;
      memcpy(key, "      ", 7);
      make_rec(rec, codes[i], kanas[i], "13101");
      CHECK_STATUS(reccall(2, pa, rec, &len, key, 6, 0), 0);
      CHECK(len == 240);
    }
    unsigned int len = 240;
    memcpy(key, "      ", 7);
    make_rec(rec, "000001", "DUPLICATE", "13101");
    CHECK_STATUS(reccall(2, pa, rec, &len, key, 6, 0), 5);
  }

  /* Get equal: record, data length and key come back; a big key buffer with its size as
     the key length finds the same record. */
  {
    char want[240];
    unsigned int len = 300;
    char big[300];
    memset(big, '#', sizeof big);
    memcpy(key, "000001", 7);
    CHECK_STATUS(reccall(5, pa, big, &len, key, 6, 0), 0);
    CHECK(len == 240);
    make_rec(want, "000001", "C", "13101");
    CHECK(memcmp(big, want, 240) == 0); /* the duplicate insert wrote nothing */
    CHECK(big[240] == '#');
    CHECK(memcmp(key, "000001", 6) == 0);

    char wide[255];
    memset(wide, 0, sizeof wide);
    memcpy(wide, "000003", 6);
    CHECK_STATUS(get(5, pa, rec, wide, (short)sizeof wide, 0), 0);
    CHECK(memcmp(rec, "000003", 6) == 0);

    /* Not found: 4, buffer and length untouched, and nothing is current any more. */
    memset(big, '#', sizeof big);
    len = 300;
    memcpy(key, "000009", 7);
    CHECK_STATUS(reccall(5, pa, big, &len, key, 6, 0), 4);
    CHECK(len == 300);
    CHECK(big[0] == '#');
    make_rec(rec, "000003", "CHANGED", "13101");
    CHECK(update(pa, rec) != 0);
    CHECK(update(pa, rec) != 80);
  }

  /* Get greater along key 0, each call from the key the last one wrote back; then 9. */
  {
    static const char* order[] = {"000001", "000002", "000003"};
    memcpy(key, "00000/", 7);
    for (int i = 0; i < 3; ++i) {
      CHECK_STATUS(get(8, pa, rec, key, 6, 0), 0);
      CHECK(memcmp(rec, order[i], 6) == 0);
      CHECK(memcmp(key, order[i], 6) == 0);
    }
    CHECK_STATUS(get(8, pa, rec, key, 6, 0), 9);
    memcpy(key, "000001", 7);
    CHECK_STATUS(get(10, pa, rec, key, 6, 0), 9);
  }

  /* Key 1 (kana + code, 26 bytes): greater from blanks gives kana order; less walks back. */
  {
    static const char* kana_order[] = {"000003", "000002", "000001"};
    memset(key, ' ', 26);
    for (int i = 0; i < 3; ++i) {
      CHECK_STATUS(get(8, pa, rec, key, 26, 1), 0);
      CHECK(memcmp(rec, kana_order[i], 6) == 0);
      CHECK(key[0] == rec[6] && memcmp(key + 20, rec, 6) == 0);
    }
    memset(key, 0xFF, 26);
    for (int i = 2; i >= 0; --i) {
      CHECK_STATUS(get(10, pa, rec, key, 26, 1), 0);
      CHECK(memcmp(rec, kana_order[i], 6) == 0);
    }
    CHECK_STATUS(get(10, pa, rec, key, 26, 1), 9);
  }

  /* Update the record last read: kana and address code may change, the code may not. */
  {
    memcpy(key, "000002", 7);
    CHECK_STATUS(get(5, pa, rec, key, 6, 0), 0);
    make_rec(rec, "000002", "ZZZ", "27100");
    CHECK_STATUS(update(pa, rec), 0);
    memcpy(key, "27100000002", 12);
    CHECK_STATUS(get(5, pa, rec, key, 11, 2), 0);
    CHECK(memcmp(rec + 6, "ZZZ", 3) == 0);
    make_rec(rec, "000009", "ZZZ", "27100");
    CHECK(update(pa, rec) != 0);
    memcpy(key, "000009", 7);
    CHECK_STATUS(get(5, pa, rec, key, 6, 0), 4);
  }

  /* A second position block changes or deletes the record read through the first: 80. */
  CHECK_STATUS(open_file(pb, path), 0);
  {
    char other[240];
    memcpy(key, "000003", 7);
    CHECK_STATUS(get(5, pa, rec, key, 6, 0), 0);
    CHECK_STATUS(get(5, pb, other, key, 6, 0), 0);
    make_rec(other, "000003", "FROM B", "13101");
    CHECK_STATUS(update(pb, other), 0);
    make_rec(rec, "000003", "FROM A", "13101");
    CHECK_STATUS(update(pa, rec), 80);
    CHECK_STATUS(delete_current(pa), 80);
    CHECK_STATUS(get(5, pa, rec, key, 6, 0), 0); /* read again: now it can go */
    CHECK(memcmp(rec + 6, "FROM B", 6) == 0);
    CHECK_STATUS(delete_current(pa), 0);
    CHECK_STATUS(get(5, pa, rec, key, 6, 0), 4);
    CHECK_STATUS(update(pb, other), 80); /* deleted under B */
  }

  CHECK_STATUS(close_file(pb), 0);
  CHECK_STATUS(close_file(pa), 0);
  memcpy(key, "000001", 7);
  CHECK(get(5, pa, rec, key, 6, 0) != 0); /* closed */

  dlclose(lib);
  char name[300];
  static const char* suffixes[] = {"", "-wal", "-shm"};
  for (int i = 0; i < 3; ++i) {
    snprintf(name, sizeof name, "%s%s", path, suffixes[i]);
    unlink(name);
  }
  rmdir(dir);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
