// Numbers as text the way the console prints them.
#pragma once

#include <string>

namespace rt {

// Returns V as the console prints a number: "-" or a blank, the digits (up to 15
// significant, no trailing decimal zeros; written out plainly from 1E-04 up to below
// 1E+15, in exponent form such as 1.24331830600142E-11 beyond), and one blank.
std::string number_text(double v);

}  // namespace rt
