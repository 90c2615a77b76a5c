// Module SUB201 of the common library: the equation solvers (roots of a cubic and their
// residual, a four-quadrant arc tangent, simultaneous linear equations) and the 1-based
// arrays of doubles they fill. The solvers keep no state. An overflow in their arithmetic
// is run-time error 6, a division by zero 11, an index outside an array's bounds 9; none
// of them ever returns inf or NaN. Bad arguments show the library's argument error.
#pragma once

#include <cstdint>
#include <vector>

// A one-dimensional array of doubles, dimensioned once with the bounds LO..HI (LO is 1
// unless given), as the programs dimension theirs; every element starts as 0. Indexing
// outside the bounds is run-time error 9.
class DblArray {
 public:
  explicit DblArray(int hi) : DblArray(1, hi) {}
  DblArray(int lo, int hi);

  double& operator()(int i);       // element I; error 9 outside LO..HI
  double operator()(int i) const;  // element I; error 9 outside LO..HI
  int lo() const { return lo_; }
  int hi() const { return hi_; }

 private:
  int lo_, hi_;
  std::vector<double> v_;
};

// A two-dimensional array of doubles, dimensioned once with rows 1..ROWS and columns
// 1..COLS (or explicit lower bounds); every element starts as 0. Indexing outside the
// bounds is run-time error 9.
class DblMatrix {
 public:
  DblMatrix(int rows, int cols) : DblMatrix(1, rows, 1, cols) {}
  DblMatrix(int row_lo, int row_hi, int col_lo, int col_hi);

  double& operator()(int i, int j);       // element (I, J); error 9 outside the bounds
  double operator()(int i, int j) const;  // element (I, J); error 9 outside the bounds
  int row_lo() const { return row_lo_; }
  int row_hi() const { return row_hi_; }
  int col_lo() const { return col_lo_; }
  int col_hi() const { return col_hi_; }

 private:
  int row_lo_, row_hi_, col_lo_, col_hi_;
  std::vector<double> v_;
};

// Roots of A x^3 + B x^2 + C x + D = 0 into XR(1..3) (real parts) and XI(1..3)
// (imaginary parts); returns 1, or 0 after the argument error when A = 0 (arrays untouched).
int16_t PLEQ3(double A, double B, double C, double D, DblArray& XR, DblArray& XI);

// Squared modulus of A z^3 + B z^2 + C z + D at z = XR + i XI (Horner's scheme).
double PLEQ3_EPS(double A, double B, double C, double D, double XR, double XI);

// Angle of the point (X, Y) in radians, in (-pi, pi]; the origin gives pi/2.
double ATAN2(double X, double Y);

// Gauss-Jordan on a copy of A(1..N, 1..M) in B: returns the determinant of the N x N part,
// B then holding the unit matrix and, in columns N+1..M, the solutions; 0 when singular
// (B partly reduced) or after the argument error when N < 1 or M < N (B untouched).
// Both arrays must hold rows 1..N and columns 1..M, else error 9 before B is written.
double SIMEQ1(int16_t N, int16_t M, const DblMatrix& A, DblMatrix& B);
