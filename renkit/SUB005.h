// Module SUB005: the console window's close button.
#pragma once

// Disables the window's close button: close requests are ignored for the program's life,
// so it ends only through its own end question or abnormal end.
void CLOSE_BUTTON_OFF();
