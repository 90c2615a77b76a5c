// Keys: the key queue, the headless key script and the wait points where a scripted key is
// handed over (or the window is asked for input), and the end of a run whose script is used
// up. The item syntax is in console.h; parsing is in keyscript.cpp.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/engine.h"
#include "platform/console/keyscript.h"
#include "platform/runtime/process.h"

namespace console {

void Engine::load_key_script_file(const std::string& path) {
  // A script that cannot be read or parsed ends the run here, before the console is up:
  // one line, like a missing display.
  try {
    script = read_key_script_file(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "console: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(kExitNoInput);
  }
  has_script = true;
}

void Engine::end_run(int status, const std::string& why) {
  if (throw_on_end) throw ScriptEnded(why);
  sync();
  std::fprintf(stderr, "console: %s\n", why.c_str());
  if (status == kExitScriptEnd)
    std::fprintf(stderr, "console: the screen at the end:\n%s", screen_text().c_str());
  write_exit_files();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void Engine::do_sync(const std::string& name) {
  if (sync_handler) {
    sync_handler(name);
    return;
  }
  std::string base = rt::env("RENKIT_SYNC_DIR");
  if (base.empty()) base.push_back('.');
  base.append("/").append(name);
  { std::ofstream(base + ".ready") << "ready\n"; }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st;
  while (stat((base + ".go").c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() > deadline)
      end_run(kExitScriptEnd,
              "no go-ahead for {Sync:" + shown_text(name, kShownItemBytes) + "} within 60 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A wait point: the program waits for a key. With a key script, the next scripted key
// becomes pending (running the dump, snapshot and sync items before it); without one, the
// window delivers input for up to TIMEOUT_MS (headless: the run ends, nothing can answer).
void Engine::wait_point(int timeout_ms) {
  present();
  if (wait_hook) wait_hook();
  if (!has_script) {
    if (is_headless)
      end_run(kExitNoInput,
              "no display and no key script: nothing can answer the program; set DISPLAY to a "
              "desktop you see, give it a key script (RENKIT_KEYS=file), or run it on a virtual "
              "display watched from a VNC viewer (README.md, \"Without a desktop\")");
    if (!backend->pump(timeout_ms) && close_enabled) std::exit(1);
    return;
  }
  if (!is_headless) backend->pump(0);  // keep the window alive
  while (true) {
    if (script.empty())
      end_run(kExitScriptEnd, "the key script is used up and the program waits for a key");
    ScriptItem it = script.front();
    script.pop_front();
    switch (it.kind) {
      case ScriptItem::kKey: pending.push_back(it.key); return;
      case ScriptItem::kDump:
      case ScriptItem::kSnap: {  // a file that cannot be written ends the run at once
        sync();
        std::string why;
        if (!(it.kind == ScriptItem::kDump ? write_screen_dump(it.arg, &why)
                                           : write_png(it.arg, &why)))
          end_run(kExitNoInput, why);
        break;
      }
      case ScriptItem::kSync: do_sync(it.arg); break;
      case ScriptItem::kPolls:  // the program waits: whatever it was to find comes now
        break;
    }
  }
}

// ---- keys ---------------------------------------------------------------------------

int inkey() {
  Engine& e = E();
  if (!e.is_headless && e.pending.empty()) {
    // Keep the window current while the program works without waiting (e.g. printing).
    if (std::chrono::steady_clock::now() - e.last_present > std::chrono::milliseconds(40))
      e.present();
    if (!e.backend->pump(0) && e.close_enabled) std::exit(1);
  }
  // {Polls:N}: the next N reads find nothing; then the item is gone.
  while (e.pending.empty() && !e.script.empty() && e.script.front().kind == ScriptItem::kPolls) {
    if (e.script.front().key > 0) {
      --e.script.front().key;
      return kNoKey;
    }
    e.script.pop_front();
  }
  if (e.pending.empty() && !e.script.empty() && e.script.front().kind == ScriptItem::kKey &&
      e.script.front().marked) {
    int k = e.script.front().key;
    e.script.pop_front();
    return k;
  }
  if (e.pending.empty()) return kNoKey;
  int k = e.pending.front();
  e.pending.pop_front();
  return k;
}

int getkey() {
  Engine& e = E();
  while (true) {
    int k = inkey();
    if (k != kNoKey) return k;
    e.wait_point(-1);
  }
}

void idle() { E().wait_point(10); }

int wait_key() {
  int k;
  while ((k = inkey()) == kNoKey) idle();
  return k;
}

void set_key_script(std::string_view text) {
  Engine& e = E();
  e.script = parse_key_script(text);
  e.pending.clear();
  e.has_script = true;
}
bool has_key_script() { return E().has_script; }
void set_wait_hook(std::function<void()> hook) { E().wait_hook = std::move(hook); }
void set_sync_handler(std::function<void(const std::string&)> h) {
  E().sync_handler = std::move(h);
}
void set_throw_on_script_end(bool enabled) { E().throw_on_end = enabled; }
void push_key(int key) { E().pending.push_back(key); }

}  // namespace console
