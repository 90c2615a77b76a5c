// Test kit of the print queue: stand-in `lp` and `lpstat` put first on PATH for the time
// of a test. The stand-in lp keeps its arguments (one a line) and the document it was given,
// and exits with the status the test chose; the stand-in lpstat lists the queues it was given.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace prn::queuekit {

class StandInQueue {
 public:
  // Commands go into DIR/bin; lp's arguments into DIR/args, its document into DIR/job.pdf.
  explicit StandInQueue(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_ / "bin");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  ~StandInQueue() { setenv("PATH", old_path_.c_str(), 1); }
  StandInQueue(const StandInQueue&) = delete;
  StandInQueue& operator=(const StandInQueue&) = delete;

  // An lp that exits with RC.
  void lp(int rc) const {
    command("lp", "for a in \"$@\"; do echo \"$a\"; done > '" + (dir_ / "args").string() +
                      "'\ncat > '" + job().string() + "'\nexit " + std::to_string(rc) + "\n");
  }
  // An lp that never finishes.
  void lp_hanging() const { command("lp", "cat > /dev/null\nexec sleep 30\n"); }
  // An lpstat that lists QUEUES.
  void lpstat(const std::vector<std::string>& queues) const {
    std::string body;
    for (const std::string& q : queues) body += "echo '" + q + "'\n";
    command("lpstat", body);
  }

  bool lp_ran() const { return std::filesystem::exists(dir_ / "args"); }
  // lp's arguments, one a line.
  std::string args() const {
    std::ifstream f(dir_ / "args");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path job() const { return dir_ / "job.pdf"; }

 private:
  void command(const std::string& name, const std::string& body) const {
    std::ofstream f(dir_ / "bin" / name);
    f << "#!/bin/sh\n" << body;
    f.close();
    std::filesystem::permissions(dir_ / "bin" / name, std::filesystem::perms::owner_all);
  }

  std::filesystem::path dir_;
  std::string old_path_;
};

}  // namespace prn::queuekit
