// Test of the SDL2 window under a virtual X server (xvfb-run): the window opens at the size
// the start-up chain computes, what the engine drew shows on the screen, and keys typed with
// xdotool arrive as the console's key codes. Skipped where xvfb-run, xdotool or import
// (ImageMagick) are missing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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
  return *reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * stride + x * 4) &
         0xFFFFFF;
}

TEST(SdlWindow, OpensAtComputedSizeShowsTextAndDeliversKeys) {
  if (!have("xvfb-run") || !have("xdotool") || !have("import"))
    GTEST_SKIP() << "xvfb-run, xdotool or import missing";
  namespace fs = std::filesystem;
  testsupport::TempDir tmp("rk_sdl_");
  const std::string& dir = tmp.path();
  std::string script = dir + "/run.sh";
  std::ofstream(script) << R"(set -u
dir=$1; probe=$2
RENKIT_CONSOLE=sdl "$probe" "$dir" >"$dir/probe.log" 2>&1 &
pid=$!
for i in $(seq 400); do [ -f "$dir/ready" ] && break; sleep 0.025; done
wid=$(xdotool search --name '^console_sdl_probe$' | head -1)
xdotool getwindowgeometry --shell "$wid" >"$dir/geom"
sleep 0.3
import -window root "$dir/shot.png"
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key --delay 50 a Return Escape Up
sleep 0.5
xdotool key b
wait $pid
echo "exit=$?" >"$dir/status"
)";
  std::string cmd = "timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' bash " + script + " " +
                    dir + " " + SDL_PROBE + " >" + dir + "/xvfb.log 2>&1";
  std::system(cmd.c_str());

  EXPECT_EQ(slurp(dir + "/status"), "exit=0\n") << slurp(dir + "/probe.log") << slurp(dir + "/xvfb.log");
  EXPECT_EQ(slurp(dir + "/keys.txt"), "97 13 27 30 98\n");

  std::map<std::string, int> geom;
  std::istringstream gs(slurp(dir + "/geom"));
  for (std::string l; std::getline(gs, l);) {
    auto eq = l.find('=');
    if (eq != std::string::npos) geom[l.substr(0, eq)] = std::atoi(l.substr(eq + 1).c_str());
  }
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

}  // namespace
