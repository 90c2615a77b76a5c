// Numbers as text the way the console prints them.
#pragma once

#include <string>

namespace rt {

// Returns V as the console prints a number: "-" or a blank, the digits (up to 15
// significant, no exponent below 1e15, no trailing decimal zeros), and one blank.
std::string number_text(double v);

}  // namespace rt
