// The SDL2 window backend: shows the engine's image at the client area's top-left, turns key
// events into the console's codes for the named keys, and takes printable characters as the
// desktop's keyboard layout gives them (CP932 bytes, lead byte first): with the input method
// open, from text input through the input method, whose composition it reports to the
// engine; with it closed, straight from the X key events, so that the input method is out of
// the way as when it is switched off. Beeps are short tones. Window size, position,
// visibility and the mouse pointer map onto SDL. Where the window system is not X, text
// input stays on and the input method's own switch decides.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <xkbcommon/xkbcommon.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// The console code of a keypad key that the layout gives as a navigation key (Num Lock
// off), or -1 (with Num Lock on the same keys give their digits as text).
int keypad_navigation(KeySym sym) {
  switch (sym) {
    case XK_KP_Home: return KC_HOME;
    case XK_KP_Up: return KC_UP;
    case XK_KP_Prior: return KC_PGUP;
    case XK_KP_Left: return KC_LEFT;
    case XK_KP_Right: return KC_RIGHT;
    case XK_KP_End: return KC_END;
    case XK_KP_Down: return KC_DOWN;
    case XK_KP_Next: return KC_PGDN;
    case XK_KP_Insert: return KC_INS;
    case XK_KP_Delete: return KC_DEL;
    default: return -1;
  }
}

class SdlBackend : public Backend {
 public:
  bool open(int w, int h, std::string* error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");         // Ctrl+C stays the program's business
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");  // long compositions come whole
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *error = SDL_GetError();
      return false;
    }
    win_ = SDL_CreateWindow(program_name().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            w, h, SDL_WINDOW_SHOWN);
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
    // On X the key events themselves carry the layout's characters while text input is off.
    x11_keys_ = std::string(SDL_GetCurrentVideoDriver()) == "x11";
    if (x11_keys_) {
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      SDL_StopTextInput();  // the input method starts closed
    } else {
      SDL_StartTextInput();
    }
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    wait_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    return true;
  }

  ~SdlBackend() override {
    if (tex_) SDL_DestroyTexture(tex_);
    if (ren_) SDL_DestroyRenderer(ren_);
    if (win_) SDL_DestroyWindow(win_);
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (arrow_) SDL_FreeCursor(arrow_);
    if (wait_) SDL_FreeCursor(wait_);
    SDL_Quit();
  }

  const char* name() const override { return "sdl"; }

  void present(const uint32_t* px, int w, int h) override {
    if (!tex_ || tex_w_ != w || tex_h_ != h) {
      if (tex_) SDL_DestroyTexture(tex_);
      tex_ = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      tex_w_ = w;
      tex_h_ = h;
    }
    if (!tex_) return;
    SDL_UpdateTexture(tex_, nullptr, px, w * 4);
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
    if (v)
      SDL_ShowWindow(win_);
    else
      SDL_HideWindow(win_);
  }
  bool visible() override { return (SDL_GetWindowFlags(win_) & SDL_WINDOW_SHOWN) != 0; }
  void set_pointer(int shape) override { SDL_SetCursor(shape == kPointerWait ? wait_ : arrow_); }
  void set_ime(bool open, int x, int y, int h) override {
    SDL_Rect r{x, y, h, h};
    SDL_SetTextInputRect(&r);
    if (!x11_keys_) return;
    if (open && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!open && SDL_IsTextInputActive()) SDL_StopTextInput();
  }

  void beep() override {
    if (!audio_tried_) open_audio();
    if (!audio_) return;
    SDL_QueueAudio(audio_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(int16_t)));
  }

 private:
  void redraw() {
    SDL_SetRenderDrawColor(ren_, (bg_ >> 16) & 0xFF, (bg_ >> 8) & 0xFF, bg_ & 0xFF, 255);
    SDL_RenderClear(ren_);
    SDL_Rect dst{0, 0, tex_w_, tex_h_};
    SDL_RenderCopy(ren_, tex_, nullptr, &dst);
    SDL_RenderPresent(ren_);
  }

  // Opens the default audio output once and builds the beep: a 880 Hz tone of 120 ms with
  // soft edges, then 80 ms of silence, so that beeps queued in a row stay apart. Without an
  // audio device the beep stays silent.
  void open_audio() {
    audio_tried_ = true;
    // Without a sound card only a sound server can play (the card drivers would complain).
    struct stat st;
    if (!SDL_getenv("SDL_AUDIODRIVER") && stat("/dev/snd", &st) != 0)
      SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) return;
    const int tone = want.freq * 120 / 1000, gap = want.freq * 80 / 1000, edge = want.freq / 200;
    tone_.assign(tone + gap, 0);
    for (int i = 0; i < tone; ++i) {
      double env =
          std::min({1.0, static_cast<double>(i) / edge, static_cast<double>(tone - 1 - i) / edge});
      tone_[i] = static_cast<int16_t>(6000 * env * std::sin(2 * M_PI * 880 * i / want.freq));
    }
    SDL_PauseAudioDevice(audio_, 0);
  }

  // The input method's composition: TEXT with, for LENGTH > 0, the converted segment from
  // character START on, else the cursor at character START.
  static void composing(const char* text, int start, int length) {
    if (length > 0)
      set_composition(text, start + length, start, length);
    else
      set_composition(text, start);
  }

  // Types the characters of UTF8 as CP932 bytes; one CP932 cannot hold is dropped.
  static void type_utf8(const char* utf8) {
    std::string bytes;
    try {
      bytes = rt::cp932(utf8);
    } catch (const std::exception&) {
      return;
    }
    for (char c : bytes) push_key(static_cast<uint8_t>(c));
  }

  // Types the character of an X key press as the keyboard layout gives it (shift level and
  // group applied), without the input method; keys with Ctrl or Alt, and keys that give no
  // printable character, type nothing.
  static void type_x_key(const XEvent& xe) {
    if (xe.type != KeyPress || (xe.xkey.state & (ControlMask | Mod1Mask))) return;
    XKeyEvent key = xe.xkey;
    KeySym sym = NoSymbol;
    char latin[8];
    XLookupString(&key, latin, sizeof latin, &sym, nullptr);
    if (sym >= 0x4A1 && sym <= 0x4DF) {  // kana keys: the half-width katakana byte itself
      push_key(static_cast<int>(sym - 0x400));
      return;
    }
    if (int k = keypad_navigation(sym); k >= 0) {
      push_key(k);
      return;
    }
    char utf8[8];
    if (xkb_keysym_to_utf8(static_cast<uint32_t>(sym), utf8, sizeof utf8) <= 0) return;
    auto first = static_cast<uint8_t>(utf8[0]);
    if (first < 0x20 || first == 0x7F) return;  // Enter, Tab, ... come as named keys
    type_utf8(utf8);
  }

  // Handles one event; returns false for a close request.
  bool handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT: return false;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && tex_) redraw();
        return true;
      case SDL_KEYDOWN: {
        int k = named_key(ev.key.keysym.sym, ev.key.keysym.mod);
        if (k > 0) push_key(k);
        return true;
      }
      case SDL_TEXTEDITING: composing(ev.edit.text, ev.edit.start, ev.edit.length); return true;
      case SDL_TEXTEDITING_EXT:
        composing(ev.editExt.text, ev.editExt.start, ev.editExt.length);
        SDL_free(ev.editExt.text);
        return true;
      case SDL_TEXTINPUT:
        set_composition("", 0);  // committed: the composition is gone
        type_utf8(ev.text.text);
        return true;
      case SDL_SYSWMEVENT:
        if (ev.syswm.msg->subsystem == SDL_SYSWM_X11 && !SDL_IsTextInputActive())
          type_x_key(ev.syswm.msg->msg.x11.event);
        return true;
      default: return true;
    }
  }

  SDL_Window* win_ = nullptr;
  SDL_Renderer* ren_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  SDL_Cursor* wait_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  uint32_t bg_ = 0;
  bool x11_keys_ = false;  // printable keys from X key events while text input is off
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::vector<int16_t> tone_;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(int w, int h, std::string* error) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->open(w, h, error)) return nullptr;
  return b;
}

}  // namespace console
