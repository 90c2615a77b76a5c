// The presentation side of the console: a backend shows the image the engine composed (the
// framebuffer with the cursor and the text being composed), owns the window (or its
// in-memory stand-in), turns window-system input into key codes (push_key) and reports the
// input method's composition (set_composition). The engine calls it; it never calls back
// into drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console/console.h"

namespace console {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Shows W x H pixels (0xRRGGBB).
  virtual void present(const uint32_t* pixels, int w, int h) = 0;
  // Collects window-system input for up to TIMEOUT_MS (0: only what is there, -1: until an
  // event). Returns false on a close request the caller must act on.
  virtual bool pump(int timeout_ms) = 0;
  virtual Size screen_size() = 0;
  virtual Size outer_size() = 0;
  virtual Size client_size() = 0;
  virtual void resize(int outer_w, int outer_h) = 0;
  virtual void move(int x, int y) = 0;
  virtual int x() = 0;
  virtual int y() = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool visible() = 0;
  virtual void set_pointer(int shape) = 0;
  // Input method: open/closed, composition area at client pixel (X, Y), cell height H.
  virtual void set_ime(bool open, int x, int y, int h) = 0;
  // A short tone.
  virtual void beep() = 0;
};

// The in-memory window of the headless console.
std::unique_ptr<Backend> make_headless_backend(int client_w, int client_h);
// An SDL2 window; nullptr (with *error set) when SDL cannot open one.
std::unique_ptr<Backend> make_sdl_backend(int client_w, int client_h, std::string* error);

}  // namespace console
