// Tests of the SDL2 window under a virtual X server (xvfb-run): the window opens at the size
// the start-up chain computes, what the engine drew shows on the screen, keys typed with
// xdotool arrive as the console's key codes in the keyboard layout set, the cursor blinks
// where an operator sees it, beeps sound, and a real input method (IBus with Mozc, run as an
// ordinary user) composes at the caret. Skipped where xvfb-run, xdotool or import
// (ImageMagick) are missing, and the input method test where IBus or Mozc is. Also: the
// probe's own leak check at its end, in a sanitizer build.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/test_support.h"

namespace {

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pixel (X, Y) of a PNG surface as 0xRRGGBB.
uint32_t px(cairo_surface_t* s, int x, int y) {
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return *reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * stride + x * 4) & 0xFFFFFF;
}

bool have_x_tools() { return have("xvfb-run") && have("xdotool") && have("import"); }

// What every window script starts with: `start_probe ARGS...` starts the probe with ARGS in
// the window, waits for its first wait, writes the window's geometry to $dir/geom and
// focuses it (its process id in $pid).
const char kPrelude[] = R"(set -u
dir=$1; probe=$2
export LC_ALL=C.UTF-8
start_probe() {
  rm -f "$dir/ready"
  RENKIT_CONSOLE=sdl "$probe" "$dir" "$@" >>"$dir/probe.log" 2>&1 &
  pid=$!
  for i in $(seq 400); do [ -f "$dir/ready" ] && break; sleep 0.025; done
  wid=$(xdotool search --name '^console_sdl_probe$' | head -1)
  xdotool getwindowgeometry --shell "$wid" >"$dir/geom"
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}
)";

// Runs the shell script BODY (after the prelude) in DIR under a virtual X server, at most
// 120 s (room for a busy machine and a sanitizer build), with PROBE as the probe. WRAP goes
// before the X server (another user) and INNER before the script (a session bus).
void run_in_x(const std::string& dir, const std::string& body, const std::string& wrap = "",
              const std::string& inner = "", const std::string& probe = SDL_PROBE) {
  std::ofstream(dir + "/run.sh") << kPrelude << body;
  std::string cmd = "cd " + dir + " && timeout 120 " + wrap +
                    " xvfb-run -a -s '-screen 0 1280x1024x24' " + inner + " bash " + dir +
                    "/run.sh " + dir + " " + probe + " >" + dir + "/xvfb.log 2>&1";
  std::system(cmd.c_str());
}

// The window's geometry as xdotool reported it (X, Y, WIDTH, HEIGHT).
std::map<std::string, int> geometry(const std::string& file) {
  std::map<std::string, int> geom;
  std::istringstream gs(slurp(file));
  for (std::string l; std::getline(gs, l);) {
    auto eq = l.find('=');
    if (eq != std::string::npos) geom[l.substr(0, eq)] = std::atoi(l.substr(eq + 1).c_str());
  }
  return geom;
}

// A screenshot with the window's origin, for reading pixels of the client area.
struct Shot {
  cairo_surface_t* s = nullptr;
  int ox = 0, oy = 0;
  Shot(const std::string& png, const std::map<std::string, int>& geom)
      : s(cairo_image_surface_create_from_png(png.c_str())), ox(geom.at("X")), oy(geom.at("Y")) {}
  ~Shot() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  uint32_t at(int x, int y) const { return px(s, ox + x, oy + y); }
  // Pixels of the client box [X0, X1) x [Y0, Y1) other than BG.
  int ink(int x0, int y0, int x1, int y1, uint32_t bg) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) != bg;
    return n;
  }
};

// The probe's leak check at its end (in the sanitizer run, with its options) survives a
// thread-local block of a module loaded at run time that starts 16 bytes into a page, as the
// LLVM library's under the window's OpenGL driver does with some memory layouts: the probe
// puts one there and ends, with the sanitizer's quarantine off so that the freed spot is
// given out again.
TEST(SdlProbe, LeakCheckAtTheEndSurvivesAThreadBlockSixteenBytesIntoAPage) {
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  const char kNoQuarantine[] = ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}" + std::string(kNoQuarantine) + "\" " +
                    SDL_PROBE + " " + dir + " tls >" + dir + "/probe.log 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(slurp(dir + "/tls.txt"), "placed\n");
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << slurp(dir + "/probe.log");
}

TEST(SdlWindow, OpensAtComputedSizeShowsTextAndDeliversKeys) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  run_in_x(dir, R"(start_probe
sleep 0.3
import -window root "$dir/shot.png"
xdotool key --delay 50 a Return Escape Up
sleep 0.5
xdotool key b
wait $pid
echo "exit=$?" >"$dir/status"
)");

  EXPECT_EQ(slurp(dir + "/status"), "exit=0\n")
      << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log");
  EXPECT_EQ(slurp(dir + "/keys.txt"), "97 13 27 30 98\n");

  std::map<std::string, int> geom = geometry(dir + "/geom");
  EXPECT_EQ(geom["WIDTH"], 640);
  EXPECT_EQ(geom["HEIGHT"], 448);

  cairo_surface_t* fb = cairo_image_surface_create_from_png((dir + "/fb.png").c_str());
  cairo_surface_t* shot = cairo_image_surface_create_from_png((dir + "/shot.png").c_str());
  ASSERT_EQ(cairo_surface_status(fb), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(fb), 640);
  int ox = geom["X"], oy = geom["Y"];
  ASSERT_LE(ox + 640, cairo_image_surface_get_width(shot));
  ASSERT_LE(oy + 448, cairo_image_surface_get_height(shot));
  // The screen shows the framebuffer: the text and box pixels, pixel for pixel.
  long same = 0, ink = 0, ink_same = 0;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t a = px(fb, x, y), b = px(shot, ox + x, oy + y);
      same += a == b;
      if (a != 0) {
        ++ink;
        ink_same += a == b;
      }
    }
  EXPECT_GT(ink, 500);
  EXPECT_GE(ink_same * 100, ink * 99);
  EXPECT_GE(same * 1000, 640L * 448 * 999);
  cairo_surface_destroy(fb);
  cairo_surface_destroy(shot);
}

TEST(SdlWindow, TypedTextFollowsTheKeyboardLayoutAndKeepsHalfWidthKatakana) {
  if (!have_x_tools() || !have("setxkbmap")) GTEST_SKIP() << "X tools or setxkbmap missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  // A postal code field's kind of text on the US layout, then Shift+2 on the Japanese one,
  // with the input method closed and then open.
  run_in_x(dir, R"(for ime in 0 1; do
  setxkbmap us
  start_probe field 16 0 $ime
  xdotool type --delay 60 'A(1)ｱ#~'
  setxkbmap jp
  xdotool key --delay 60 shift+2 Escape
  wait $pid
done
)");
  EXPECT_EQ(slurp(dir + "/keys.txt"), "65 40 49 41 177 35 126 34 27 65 40 49 41 177 35 126 34 27 ")
      << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log");
}

TEST(SdlWindow, KeypadGivesNavigationKeysWithNumLockOffAndDigitsWithItOn) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  // The virtual X server starts with Num Lock off; the input method is closed.
  run_in_x(dir, R"(start_probe field 16 0 0
xdotool key --delay 60 KP_Home KP_Up KP_Prior KP_Left KP_Right KP_End KP_Down KP_Next \
  KP_Insert KP_Delete KP_Begin
xdotool key --delay 60 Num_Lock KP_Home KP_Up KP_Delete Escape
wait $pid
)");
  EXPECT_EQ(slurp(dir + "/keys.txt"), "11 30 19 29 28 21 31 20 18 127 55 56 46 27 ")
      << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log");
}

TEST(SdlWindow, CursorBlinksInTheDrawingColourOverAFilledField) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  namespace fs = std::filesystem;
  // Font size and colour scheme; for each, screenshots started a third of a blink period
  // apart by the clock (lit 530 ms, then dark as long) whatever a screenshot takes, until
  // the test has seen the cursor both lit and dark, kMostShots at most. Three phases a third
  // apart put one in each half of a period; on a busy machine, where a frame or a screenshot
  // comes late, the next ones catch the half that one missed.
  constexpr int kMostShots = 60;
  const std::vector<std::pair<int, int>> configs = {{12, 0}, {16, 0}, {16, 1}};
  auto tag_of = [](int size, int cc) { return std::to_string(size) + "_" + std::to_string(cc); };
  // The script takes screenshot K of a configuration as $dir/cur_TAG_K.png (whole when it
  // appears) and stops at $dir/seen_TAG, which the test makes once it has seen both; it
  // makes $dir/shots_TAG after its last one.
  std::string body;
  for (auto [size, cc] : configs) {
    const std::string tag = tag_of(size, cc);
    body += "start_probe field " + std::to_string(size) + " " + std::to_string(cc) +
            "\ncp \"$dir/geom\" \"$dir/geom_" + tag +
            "\"\nsleep 0.2\n"
            "t0=$(date +%s%N)\n"
            "for k in $(seq " +
            std::to_string(kMostShots) + "); do\n  [ -e \"$dir/seen_" + tag +
            "\" ] && break\n"
            "  wait_ns=$((t0 + (k - 1) * 353333333 - $(date +%s%N)))\n"
            "  [ $wait_ns -gt 0 ] && sleep \"$(awk \"BEGIN { print $wait_ns / 1e9 }\")\"\n"
            "  import -window root \"$dir/shot.png\" && mv \"$dir/shot.png\" \"$dir/cur_" +
            tag + "_$k.png\"\ndone\ntouch \"$dir/shots_" + tag +
            "\"\nxdotool key Escape\nwait $pid\n";
  }
  // The window runs on a thread of its own while this one looks at each screenshot as it
  // comes.
  std::atomic<bool> ended{false};
  std::thread window([&] {
    run_in_x(dir, body);
    ended = true;
  });
  struct Seen {
    bool window = false;  // the probe's window was there
    bool shots_ok = true;
    int shots = 0, lit = 0, dark = 0;
  };
  std::vector<Seen> seen(configs.size());
  for (size_t i = 0; i < configs.size(); ++i) {
    const auto [size, cc] = configs[i];
    const std::string tag = tag_of(size, cc);
    const uint32_t draw = cc ? 0x000000 : 0xFFFFFF;
    const int cw = size / 2, ch = size, x0 = 12 * cw;  // the cursor cell (12, 3), over the "C"
    const int rows = std::max(3, ch / 4), y0 = 4 * ch - rows;
    std::map<std::string, int> geom;
    Seen& s = seen[i];
    for (int k = 1; s.lit == 0 || s.dark == 0; ++k) {
      const std::string png = dir + "/cur_" + tag + "_" + std::to_string(k) + ".png";
      while (!fs::exists(png) && !fs::exists(dir + "/shots_" + tag) && !ended) usleep(10000);
      if (!fs::exists(png)) break;  // the script took its last one, or ended
      if (k == 1) geom = geometry(dir + "/geom_" + tag);
      if (!geom.count("X")) break;
      s.window = true;
      Shot shot(png, geom);
      ++s.shots;
      if (!shot.ok()) {
        s.shots_ok = false;
        break;
      }
      // The share of the cell's lower quarter in the drawing colour: the bar fills it but for
      // the letter's strokes; without it, only the underline and the strokes have it.
      int drawn = 0;
      for (int y = y0; y < 4 * ch; ++y)
        for (int x = x0; x < x0 + cw; ++x) drawn += shot.at(x, y) == draw;
      s.lit += drawn * 10 >= rows * cw * 6;
      s.dark += drawn * 10 <= rows * cw * 5;
    }
    std::ofstream(dir + "/seen_" + tag) << "seen\n";
  }
  window.join();
  for (size_t i = 0; i < configs.size(); ++i) {
    SCOPED_TRACE(tag_of(configs[i].first, configs[i].second));
    const Seen& s = seen[i];
    ASSERT_TRUE(s.window) << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log");
    EXPECT_TRUE(s.shots_ok);
    EXPECT_GT(s.lit, 0) << "lit in none of " << s.shots << " screenshots";
    EXPECT_GT(s.dark, 0) << "dark in none of " << s.shots << " screenshots";
  }
}

TEST(SdlWindow, TwoBeepsSoundAsTwoSeparateTones) {
  if (!have_x_tools()) GTEST_SKIP() << "xvfb-run, xdotool or import missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  run_in_x(dir, R"(export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/beep.raw"
start_probe beep
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
sleep 1
xdotool key Escape
wait $pid
)");
  std::string raw = slurp(dir + "/beep.raw");
  ASSERT_GT(raw.size(), 22050u) << slurp(dir + "/probe.log");  // 16-bit mono at 22050 Hz
  // Bursts of sound in 5-ms blocks, apart by at least 20 ms of silence.
  const auto* pcm = reinterpret_cast<const int16_t*>(raw.data());
  size_t n = raw.size() / 2, block = 110;
  std::vector<int> bursts;  // lengths in blocks
  int quiet = 1000;
  for (size_t i = 0; i + block <= n; i += block) {
    int peak = 0;
    for (size_t j = i; j < i + block; ++j)
      peak = std::max(peak, std::abs(static_cast<int>(pcm[j])));
    if (peak > 1000) {
      if (quiet >= 4) bursts.push_back(0);
      ++bursts.back();
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  ASSERT_EQ(bursts.size(), 2u);
  for (int len : bursts) {
    EXPECT_GE(len, 16);  // about 120 ms each
    EXPECT_LE(len, 32);
  }
}

// The input method daemon refuses to run as root: a root test runs the X server, the session
// bus, the daemon and a copy of the probe (*PROBE, in DIR, wherever the build lies) as the
// unprivileged "nobody", in a home of its own in DIR. Returns what goes before the X
// server, or "" with *WHY set when that cannot be done.
std::string as_ordinary_user(const std::string& dir, std::string* probe, std::string* why) {
  *probe = SDL_PROBE;
  if (geteuid() != 0) return " ";
  if (!have("setpriv")) {
    *why = "setpriv missing";
    return "";
  }
  std::string user = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  *probe = dir + "/console_sdl_probe";
  std::error_code ec;
  std::filesystem::copy_file(SDL_PROBE, *probe, ec);
  if (ec || std::system(("chown -R nobody:nogroup " + dir).c_str()) != 0 ||
      std::system((user + "test -x " + *probe).c_str()) != 0) {
    *why = "the probe cannot run as nobody";
    return "";
  }
  return user;
}

// The input method's part, run in the X server: a daemon with Mozc starting in kana input,
// both ended (with the Mozc server, known by its home) when the script ends. Writes
// $dir/skip with the reason when the input method cannot start.
const char kStartInputMethod[] = R"sh(export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
export XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/home/run" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_CONFIG_HOME/mozc" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf '%s\n' 'engines { name: "mozc-jp" longname: "Mozc" layout: "default" rank: 80 }' \
  'active_on_launch: True' >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto"
ibus-daemon --panel=disable --xim=false --replace >"$dir/ibus.log" 2>&1 &
ibus_pid=$!
stop_im() {
  kill "$ibus_pid" 2>/dev/null
  for p in /proc/[0-9]*; do
    grep -qz "^HOME=$dir/home$" "$p/environ" 2>/dev/null && kill "${p#/proc/}" 2>/dev/null
  done
}
trap stop_im EXIT
addr=
for i in $(seq 100); do
  addr=$(ibus address 2>/dev/null)
  [ -n "$addr" ] && [ "$addr" != "(null)" ] && break
  addr=
  sleep 0.1
done
[ -n "$addr" ] || { echo "the input method daemon did not start" >"$dir/skip"; exit 0; }
for i in $(seq 50); do
  ibus engine mozc-jp 2>/dev/null
  [ "$(ibus engine 2>/dev/null)" = mozc-jp ] && break
  sleep 0.1
done
[ "$(ibus engine 2>/dev/null)" = mozc-jp ] || { echo "no Mozc engine" >"$dir/skip"; exit 0; }
export XMODIFIERS=@im=ibus SDL_IM_MODULE=ibus
)sh";

TEST(SdlWindow, InputMethodCompositionShowsAtTheCaretAndCommitsItsText) {
  if (!have_x_tools() || !have("ibus-daemon") || !have("dbus-run-session") ||
      !std::filesystem::exists("/usr/share/ibus/component/mozc.xml"))
    GTEST_SKIP() << "X tools, ibus-daemon, dbus-run-session or ibus-mozc missing";
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  std::string why, probe;
  std::string user = as_ordinary_user(dir, &probe, &why);
  if (user.empty()) GTEST_SKIP() << why;
  // Reading, conversion, commit, then a reading cancelled: a screenshot after each, and one
  // before; then the same keys with the input method closed.
  run_in_x(dir, std::string(kStartInputMethod) + R"(start_probe field 16 0 1
# shows C0 C1 [0|1]: whether cells C0 to C1 - 1 of row 3 show anything; waits (at most
# 8 s) until they do (1) or do not (0), then leaves the screen in $dir/last.png.
shows() {
  . "$dir/geom"
  for i in $(seq 40); do
    import -window root "$dir/last.png"
    ink=$(convert "$dir/last.png" -crop $((($2 - $1) * 8))x15+$((X + $1 * 8))+$((Y + 48)) \
          -format '%[fx:maxima>0]' info:)
    [ "$ink" = "$3" ] && return
    sleep 0.2
  done
}
sleep 0.3
import -window root "$dir/ime0.png"
xdotool type --delay 80 toukyou
shows 21 22 1 && cp "$dir/last.png" "$dir/ime1.png"
xdotool key space
shows 18 22 0 && cp "$dir/last.png" "$dir/ime2.png"
xdotool key Return
shows 14 22 0 && cp "$dir/last.png" "$dir/ime3.png"
xdotool type --delay 80 ka
shows 14 15 1
xdotool key Escape
shows 14 15 0 && cp "$dir/last.png" "$dir/ime4.png"
xdotool key Escape
wait $pid
start_probe field 16 0 0
xdotool type --delay 80 ka
xdotool key Escape
wait $pid
)",
           user, "dbus-run-session --", probe);
  if (std::filesystem::exists(dir + "/skip")) GTEST_SKIP() << slurp(dir + "/skip");
  // The program gets the committed text only: 東京 in CP932, then the ESC (the first ESC
  // cancelled the composition). With the input method closed, keys type as they are.
  EXPECT_EQ(slurp(dir + "/keys.txt"), "147 140 139 158 27 107 97 27 ")
      << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log") << slurp(dir + "/ibus.log");
  std::map<std::string, int> geom = geometry(dir + "/geom");
  ASSERT_TRUE(geom.count("X"));
  // Cells of row 3 with ink, from the caret cell (12) on; the field "ABCD" fills 10 to 13.
  auto cells_with_ink = [&](const std::string& png) {
    Shot shot(png, geom);
    EXPECT_TRUE(shot.ok()) << png;
    std::string marks;
    for (int c = 12; c < 24; ++c) marks += shot.ink(c * 8, 48, c * 8 + 8, 63, 0) ? '#' : '.';
    return marks;
  };
  EXPECT_EQ(cells_with_ink(dir + "/ime0.png"), "##..........");  // "CD" before typing
  EXPECT_EQ(cells_with_ink(dir + "/ime1.png"), "###########.");  // とうきょう and its cursor
  EXPECT_EQ(cells_with_ink(dir + "/ime2.png"), "####........");  // the candidate 東京
  EXPECT_EQ(cells_with_ink(dir + "/ime3.png"), "##..........");  // committed: gone
  EXPECT_EQ(cells_with_ink(dir + "/ime4.png"), "##..........");  // か cancelled: gone
}

}  // namespace
