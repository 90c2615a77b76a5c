// The headless backend: a window that exists only as numbers (a 1920 x 1080 screen, a
// frame of 8 px each side and a 31-px title bar), no presentation, no input of its own:
// keys come from the key script and push_key().
#include "platform/console/backend.h"

namespace console {
namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kFrameW = 16, kFrameH = 39;

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int w, int h) : client_{w, h} {}
  const char* name() const override { return "headless"; }
  void present(const uint32_t*, int, int) override {}
  bool pump(int) override { return true; }
  Size screen_size() override { return {kScreenW, kScreenH}; }
  Size outer_size() override { return {client_.w + kFrameW, client_.h + kFrameH}; }
  Size client_size() override { return client_; }
  void resize(int ow, int oh) override {
    client_ = {ow - kFrameW < 0 ? 0 : ow - kFrameW, oh - kFrameH < 0 ? 0 : oh - kFrameH};
  }
  void move(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  int x() override { return x_; }
  int y() override { return y_; }
  void set_visible(bool v) override { visible_ = v; }
  bool visible() override { return visible_; }
  void set_pointer(int) override {}
  void set_ime(bool, int, int, int) override {}
  void beep() override {}

 private:
  Size client_;
  int x_ = 0, y_ = 0;
  bool visible_ = true;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(int w, int h) {
  return std::make_unique<HeadlessBackend>(w, h);
}

}  // namespace console
