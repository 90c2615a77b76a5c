// Numbers as text: sign place, up to 15 significant digits, one trailing blank.
#include "platform/runtime/number_text.h"

#include <cmath>
#include <cstdio>

namespace rt {

std::string number_text(double v) {
  std::string out = v < 0 ? "-" : " ";
  double a = std::fabs(v);
  char buf[64];
  if (a >= 1e15 || (a != 0 && a < 1e-15)) {
    std::snprintf(buf, sizeof buf, "%.14E", a);
    std::string s = buf;  // mantissa without trailing zeros, then the exponent
    auto epos = s.find('E');
    std::string mant = s.substr(0, epos), ex = s.substr(epos);
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
    out += mant + ex;
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", a);
    std::string s = buf;
    if (s.find('e') != std::string::npos) {  // %g chose an exponent: write it out plainly
      std::snprintf(buf, sizeof buf, "%.15f", a);
      s = buf;
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    out += s;
  }
  return out + " ";
}

}  // namespace rt
