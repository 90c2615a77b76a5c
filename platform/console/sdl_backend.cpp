// The SDL2 window backend: shows the framebuffer at the client area's top-left with the caret
// as a bar under the cursor cell, turns key events and text input into the console's key
// codes (typed text as CP932 bytes, lead byte first), and maps window size, position,
// visibility, the mouse pointer and the input method onto SDL. While the input method is
// closed, printable keys are taken from key events (US layout); while it is open, from
// composed text input placed at the caret cell.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/backend.h"
#include "platform/runtime/cp932.h"

namespace console {
namespace {

std::string program_name() {
  char buf[256];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "console";
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The character a printable key gives on a US keyboard, or 0.
int printable(SDL_Keycode sym, Uint16 mod) {
  bool shift = (mod & KMOD_SHIFT) != 0;
  if (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
  if (sym >= SDLK_a && sym <= SDLK_z) {
    bool upper = shift != ((mod & KMOD_CAPS) != 0);
    return upper ? sym - 'a' + 'A' : sym;
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return '1' + (sym - SDLK_KP_1);
  switch (sym) {
    case SDLK_KP_0: return '0';
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_DIVIDE: return '/';
    default: break;
  }
  static const char kPlain[] = "`1234567890-=[]\\;',./ ";
  static const char kShift[] = "~!@#$%^&*()_+{}|:\"<>? ";
  for (size_t i = 0; kPlain[i]; ++i)
    if (sym == static_cast<unsigned char>(kPlain[i])) return shift ? kShift[i] : kPlain[i];
  return 0;
}

// The console code of a named key, or -1.
int named_key(SDL_Keycode sym, Uint16 mod) {
  bool shift = (mod & KMOD_SHIFT) != 0, ctrl = (mod & KMOD_CTRL) != 0;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KC_ENTER;
    case SDLK_ESCAPE: return KC_ESC;
    case SDLK_BACKSPACE: return ctrl ? KC_DEL : KC_BS;
    case SDLK_UP: return KC_UP;
    case SDLK_DOWN: return KC_DOWN;
    case SDLK_LEFT: return KC_LEFT;
    case SDLK_RIGHT: return KC_RIGHT;
    case SDLK_HOME: return shift ? KC_CLEAR : KC_HOME;
    case SDLK_INSERT: return KC_INS;
    case SDLK_DELETE: return KC_DEL;
    case SDLK_CLEAR:
    case SDLK_KP_CLEAR: return KC_CLEAR;
    case SDLK_PAGEUP: return KC_PGUP;
    case SDLK_PAGEDOWN: return KC_PGDN;
    case SDLK_END: return KC_END;
    case SDLK_TAB: return 9;
    default: return -1;
  }
}

class SdlBackend : public Backend {
 public:
  bool open(int w, int h, std::string* error) {
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C stays the program's business
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *error = SDL_GetError();
      return false;
    }
    win_ = SDL_CreateWindow(program_name().c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (!win_) {
      *error = SDL_GetError();
      return false;
    }
    ren_ = SDL_CreateRenderer(win_, -1, 0);
    if (!ren_) ren_ = SDL_CreateRenderer(win_, -1, SDL_RENDERER_SOFTWARE);
    if (!ren_) {
      *error = SDL_GetError();
      return false;
    }
    SDL_StopTextInput();  // the input method starts closed
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    wait_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    return true;
  }

  ~SdlBackend() override {
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    if (win_) SDL_DestroyWindow(win_);
    if (arrow_) SDL_FreeCursor(arrow_);
    if (wait_) SDL_FreeCursor(wait_);
    SDL_Quit();
  }

  const char* name() const override { return "sdl"; }

  void present(const uint32_t* px, int w, int h, const CaretInfo& caret) override {
    if (!tex_ || tex_w_ != w || tex_h_ != h) {
      if (tex_) SDL_DestroyTexture(tex_);
      tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      tex_w_ = w;
      tex_h_ = h;
    }
    if (!tex_) return;
    SDL_UpdateTexture(tex_, nullptr, px, w * 4);
    caret_ = caret;
    bg_ = px[0];
    redraw();
  }

  bool pump(int timeout_ms) override {
    SDL_Event ev;
    bool first = timeout_ms != 0 ? SDL_WaitEventTimeout(&ev, timeout_ms < 0 ? 100 : timeout_ms)
                                 : SDL_PollEvent(&ev);
    bool keep = true;
    while (first) {
      keep = handle(ev) && keep;
      first = SDL_PollEvent(&ev);
    }
    return keep;
  }

  Size screen_size() override {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(win_), &m) != 0) return {0, 0};
    return {m.w, m.h};
  }
  Size client_size() override {
    int w, h;
    SDL_GetWindowSize(win_, &w, &h);
    return {w, h};
  }
  Size outer_size() override {
    int t = 0, l = 0, b = 0, r = 0;
    SDL_GetWindowBordersSize(win_, &t, &l, &b, &r);
    Size c = client_size();
    return {c.w + l + r, c.h + t + b};
  }
  void resize(int ow, int oh) override {
    int t = 0, l = 0, b = 0, r = 0;
    SDL_GetWindowBordersSize(win_, &t, &l, &b, &r);
    SDL_SetWindowSize(win_, std::max(1, ow - l - r), std::max(1, oh - t - b));
  }
  void move(int x, int y) override {
    int t = 0, l = 0;
    SDL_GetWindowBordersSize(win_, &t, &l, nullptr, nullptr);
    SDL_SetWindowPosition(win_, x + l, y + t);
  }
  int x() override {
    int x, y, t = 0, l = 0;
    SDL_GetWindowPosition(win_, &x, &y);
    SDL_GetWindowBordersSize(win_, &t, &l, nullptr, nullptr);
    return x - l;
  }
  int y() override {
    int x, y, t = 0, l = 0;
    SDL_GetWindowPosition(win_, &x, &y);
    SDL_GetWindowBordersSize(win_, &t, &l, nullptr, nullptr);
    return y - t;
  }
  void set_visible(bool v) override {
    if (v) SDL_ShowWindow(win_);
    else SDL_HideWindow(win_);
  }
  bool visible() override { return (SDL_GetWindowFlags(win_) & SDL_WINDOW_SHOWN) != 0; }
  void set_pointer(int shape) override { SDL_SetCursor(shape == 2 ? wait_ : arrow_); }
  void set_ime(bool open, int x, int y, int h) override {
    if (open) {
      SDL_Rect r{x, y, h, h};
      SDL_SetTextInputRect(&r);
      if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    } else if (SDL_IsTextInputActive()) {
      SDL_StopTextInput();
    }
  }
  void beep() override {
    if (isatty(2)) {
      std::fputc('\a', stderr);
      std::fflush(stderr);
    }
  }

 private:
  void redraw() {
    SDL_SetRenderDrawColor(ren_, (bg_ >> 16) & 0xFF, (bg_ >> 8) & 0xFF, bg_ & 0xFF, 255);
    SDL_RenderClear(ren_);
    SDL_Rect dst{0, 0, tex_w_, tex_h_};
    SDL_RenderCopy(ren_, tex_, nullptr, &dst);
    if (caret_.visible) {  // a bar over the cell's two bottom pixel rows
      SDL_SetRenderDrawColor(ren_, 0xC0, 0xC0, 0xC0, 255);
      SDL_Rect bar{caret_.x, caret_.y + caret_.h - 2, caret_.w, 2};
      SDL_RenderFillRect(ren_, &bar);
    }
    SDL_RenderPresent(ren_);
  }

  // Handles one event; returns false for a close request.
  bool handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        return false;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && tex_) redraw();
        return true;
      case SDL_KEYDOWN: {
        int k = named_key(ev.key.keysym.sym, ev.key.keysym.mod);
        if (k < 0 && !SDL_IsTextInputActive()) k = printable(ev.key.keysym.sym, ev.key.keysym.mod);
        if (k > 0) push_key(k);
        return true;
      }
      case SDL_TEXTINPUT: {
        std::string bytes;
        try {
          bytes = rt::cp932(ev.text.text);
        } catch (const std::exception&) {
          return true;  // a character CP932 cannot hold is dropped
        }
        for (char c : bytes) push_key(static_cast<uint8_t>(c));
        return true;
      }
      default:
        return true;
    }
  }

  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  SDL_Cursor* wait_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  uint32_t bg_ = 0;
  CaretInfo caret_;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(int w, int h, std::string* error) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->open(w, h, error)) return nullptr;
  return b;
}

}  // namespace console
