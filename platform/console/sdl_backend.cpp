// The SDL2 window backend (the window itself follows; until then no window opens).
#include "platform/console/backend.h"

namespace console {

std::unique_ptr<Backend> make_sdl_backend(int, int, std::string* error) {
  *error = "the SDL2 window is not part of this build yet";
  return nullptr;
}

}  // namespace console
