// Numbers as text: sign place, up to 15 significant digits, one trailing blank.
#include "platform/runtime/number_text.h"

#include <cmath>
#include <cstdio>

namespace rt {

std::string number_text(double v) {
  // Rounded to 15 significant digits, a value from 1E-04 up to below 1E+15 is written out
  // plainly; one beyond either end keeps its digits in exponent form, "E", the sign and
  // at least two digits of the exponent, so that no text outgrows 22 bytes but for the
  // exponent's third digit.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", std::fabs(v));
  std::string s = buf;
  if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
  return (v < 0 ? "-" : " ") + s + " ";
}

}  // namespace rt
