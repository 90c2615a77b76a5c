// Conversions of real numbers to 16- and 32-bit integers as the system's arithmetic
// does them: nearest whole number, a result out of range (or inf/NaN) is run-time
// error 6. The library's routines round halves away from zero; the utilities and
// developer aids round halves to even.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/rt_error.h"

namespace rt {

enum class Halves { kAwayFromZero, kToEven };

template <typename Int>
Int to_int(double v, int line, Halves halves = Halves::kAwayFromZero) {
  if (!std::isfinite(v)) raise_error(6, line);
  double r = halves == Halves::kAwayFromZero ? std::round(v) : std::nearbyint(v);
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max()))
    raise_error(6, line);
  return static_cast<Int>(r);
}

}  // namespace rt

// TO_I16(v), TO_I32(v): the library's conversions (halves away from zero).
#define TO_I16(v) ::rt::to_int<int16_t>((v), __LINE__)
#define TO_I32(v) ::rt::to_int<int32_t>((v), __LINE__)
// TO_I16_EVEN(v), TO_I32_EVEN(v): the programs' conversions (halves to even).
#define TO_I16_EVEN(v) ::rt::to_int<int16_t>((v), __LINE__, ::rt::Halves::kToEven)
#define TO_I32_EVEN(v) ::rt::to_int<int32_t>((v), __LINE__, ::rt::Halves::kToEven)
