// The run-time error: an exception carrying the error number and the source line of
// the statement that raised it (ERL). Numbers: 5 invalid argument, 6 overflow,
// 9 subscript out of range, 11 division by zero, 52-76 file errors (57 not open,
// 63 not found, ...). The program frame's error trap is the one place that catches it.
#pragma once

#include <stdexcept>
#include <string>

namespace rt {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, int line)
      : std::runtime_error("run-time error " + std::to_string(number) + " at line " +
                           std::to_string(line)),
        number_(number),
        line_(line) {}
  int number() const { return number_; }  // the error number (ERR)
  int line() const { return line_; }      // the raising statement's line (ERL)

 private:
  int number_;
  int line_;
};

[[noreturn]] inline void raise_error(int number, int line) { throw RuntimeError(number, line); }

}  // namespace rt

// Raises run-time error N at the current source line.
#define RT_RAISE(n) ::rt::raise_error((n), __LINE__)
