// demo-data DIR: creates the demo data directory (see demo_writer.h).
#include <cstdio>
#include <string>

#include "masters/common/demo/demo_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-data DIR\n");
    return 2;
  }
  std::string error = demo::write_demo_data(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "demo-data: %s\n", error.c_str());
    return 1;
  }
  std::printf("demo data written to %s\n", argv[1]);
  return 0;
}
