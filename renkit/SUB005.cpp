// Module SUB005: the console window's close button.
#include "renkit/SUB005.h"

#include "platform/console/console.h"

void CLOSE_BUTTON_OFF() { console::set_close_enabled(false); }
