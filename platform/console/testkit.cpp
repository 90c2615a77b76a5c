// The console test kit: in-process helpers over the console's inspection routines, and a
// process runner that feeds a key script and collects the screen dump and beeps.
#include "platform/console/testkit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/cp932.h"
#include "platform/runtime/process.h"
#include "platform/runtime/test_support.h"

extern char** environ;

namespace console::testkit {

void start(int cols, int rows, std::string_view script) {
  console::reset_for_test();
  console::set_text_size(cols, rows);
  console::set_key_script(script);
  console::set_throw_on_script_end(true);
}

std::string row(int r) { return console::row_bytes(r); }
std::string row_utf8(int r) { return rt::utf8(console::row_bytes(r)); }
std::string text_at(int col, int row, int len) { return console::row_bytes(row).substr(col, len); }
std::string screen() { return console::screen_text(); }

namespace {

// How many times longer a program takes in this build: under the sanitizers, which check
// every access, several times, and more on a busy machine. A run's time limit only stops a
// program that hangs.
constexpr int kSlowdown = testsupport::kSanitizers ? 5 : 1;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers the {Sync:NAME} handshake: NAME.ready appeared -> on_sync(NAME) -> NAME.go.
void answer_syncs(const std::string& dir, const RunSpec& spec) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& ent : fs::directory_iterator(dir, ec)) {
    std::string f = ent.path().filename().string();
    if (f.size() <= 6 || f.compare(f.size() - 6, 6, ".ready") != 0) continue;
    std::string name = f.substr(0, f.size() - 6);
    fs::remove(ent.path(), ec);
    if (spec.on_sync) spec.on_sync(name);
    std::ofstream(dir + "/" + name + ".go") << "go\n";
  }
}

}  // namespace

RunResult run(const RunSpec& spec) {
  namespace fs = std::filesystem;
  RunResult res;
  testsupport::TempDir tmp("rk_run_");  // removed with the run's files on return
  const std::string& dir = tmp.path();
  std::string keys = dir + "/keys.txt", dump = dir + "/screen.txt", beeps = dir + "/beeps";
  std::string out = dir + "/stdout", err = dir + "/stderr", sync = dir + "/sync";
  fs::create_directory(sync);
  std::ofstream(keys, std::ios::binary) << spec.keys;

  // The child's environment: ours, then the console settings, then the run's own.
  std::vector<std::pair<std::string, std::string>> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) env.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
  }
  auto set = [&env](const std::string& k, const std::string& v) {
    for (auto& p : env)
      if (p.first == k) {
        p.second = v;
        return;
      }
    env.emplace_back(k, v);
  };
  set("RENKIT_CONSOLE", "headless");
  set("RENKIT_KEYS", keys);
  set("RENKIT_SCREEN_DUMP", dump);
  set("RENKIT_BEEP_LOG", beeps);
  set("RENKIT_SYNC_DIR", sync);
  for (const auto& [k, v] : spec.env) set(k, v);
  rt::ChildRun child;
  child.argv = {spec.exe};
  child.argv.insert(child.argv.end(), spec.args.begin(), spec.args.end());
  child.env.emplace();
  for (auto& [k, v] : env) child.env->push_back(k + "=" + v);
  child.cwd = spec.cwd;
  child.stdout_file = out;
  child.stderr_file = err;
  child.own_group = true;
  child.time_limit_ms = spec.time_limit_ms * kSlowdown;
  child.step_ms = 2;
  child.on_wait = [&] {
    answer_syncs(sync, spec);
    return true;
  };
  rt::ChildEnd end = rt::run_child(child);
  res.timed_out = end.timed_out;
  // A program that cannot be started (or a working directory that cannot be entered) ends
  // as a failed exec ends: status 127.
  if (!end.started) res.exit_status = 127;
  if (end.started && !end.timed_out) res.exit_status = end.exit_status;
  res.screen = read_file(dump);
  std::istringstream ls(res.screen);
  for (std::string l; std::getline(ls, l);) res.lines.push_back(l);
  std::string b = read_file(beeps);
  for (char c : b) res.beeps += c == '\n';
  res.out = read_file(out);
  res.err = read_file(err);
  return res;
}

}  // namespace console::testkit
