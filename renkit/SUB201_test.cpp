// Tests of the equation solvers: exact results of the documented cases (every expected
// double is written as the bits the formulas give in their written order), the residual of
// an ill-conditioned cubic, the run-time errors instead of inf or NaN, and array bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/runtime/test_support.h"
#include "renkit/SUB201.h"
#include "renkit/editor_test_kit.h"

namespace {

using testsupport::error_of;

DblMatrix matrix(int rows, int cols, std::vector<double> by_rows) {
  DblMatrix m(rows, cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) m(i, j) = by_rows[(i - 1) * cols + (j - 1)];
  return m;
}

std::vector<double> rows_of(const DblMatrix& m, int rows, int cols) {
  std::vector<double> v;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) v.push_back(m(i, j));
  return v;
}

struct CubicCase {
  const char* what;
  double a, b, c, d;
  double xr[3], xi[3];
};

TEST(PLEQ3, RootsAreExactlyThoseOfTheFormulas) {
  const double kSqrt3 = 0x1.bb67ae8584caap+0;  // 1.7320508075688772
  const CubicCase cases[] = {
      // three distinct real roots: trigonometric form, order XR(1) > XR(3) > XR(2);
      // the last bit of the root 2 is lost to cos(pi/6)
      {"(x-1)(x-2)(x-3)", 1, -6, 11, -6, {3, 1, 0x1.fffffffffffffp+0}, {0, 0, 0}},
      // Cardano with U = 8, V = -0
      {"x^3-8", 1, 0, 0, -8, {2, -1, -1}, {0, kSqrt3, -kSqrt3}},
      // triple root: P = Q = W = 0, U = -0, so V = -Q
      {"(x-1)^3", 1, -3, 3, -1, {1, 1, 1}, {0, 0, 0}},
      {"x^3-1", 1, 0, 0, -1, {1, -0.5, -0.5}, {0, kSqrt3 / 2, -kSqrt3 / 2}},
      // a negative U: the cube root keeps the sign
      {"2x^3+16", 2, 0, 0, 16, {-2, 1, 1}, {0, -kSqrt3, kSqrt3}},
      // the cube root is U to the power 1/3 rounded down to a double: 10 loses its last bit
      {"x^3-1000",
       1,
       0,
       0,
       -1000,
       {0x1.3ffffffffffffp+3, -0x1.3ffffffffffffp+2, -0x1.3ffffffffffffp+2},
       {0, 0x1.1520cd1372fe9p+3, -0x1.1520cd1372fe9p+3}},
      // trigonometric form at an angle with no exact sine or cosine
      {"x^3-3x+1",
       1,
       0,
       -3,
       1,
       {0x1.8836fa2cf5039p+0, -0x1.e11f642522d1cp+0, 0x1.63a1a7e0b738ap-2},
       {0, 0, 0}},
      {"(x-3)(x+2)(2x-1)",
       2,
       -3,
       -11,
       6,
       {0x1.8000000000001p+1, -2, 0x1.ffffffffffff7p-2},
       {0, 0, 0}},
  };
  for (const auto& t : cases) {
    DblArray XR(3), XI(3);
    XI(1) = 99;  // XI(1) must come back 0 in both branches
    ASSERT_EQ(PLEQ3(t.a, t.b, t.c, t.d, XR, XI), 1) << t.what;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(XR(k), t.xr[k - 1]) << t.what << " XR(" << k << ")";
      EXPECT_EQ(XI(k), t.xi[k - 1]) << t.what << " XI(" << k << ")";
    }
  }
}

// (x-1)(x-1.000001)(x-1.000002) with its coefficients rounded to doubles: the rounding
// alone moves the roots by 4e-6 and turns two of them complex, yet each computed root
// satisfies the stored equation to the rounding level.
TEST(PLEQ3, IllConditionedCubicHasRootsOffButResidualsAtRoundingLevel) {
  const double a = 1, b = -3.000003, c = 3.000006000002, d = -1.000003000002;
  DblArray XR(3), XI(3);
  ASSERT_EQ(PLEQ3(a, b, c, d, XR, XI), 1);
  const double xr[3] = {0x1.ffff74b0a1c87p-1, 0x1.00003bfe4afefp+0, 0x1.00003bfe4afefp+0};
  const double xi[3] = {0, -0x1.23cbd528f67a4p-18, 0x1.23cbd528f67a4p-18};
  const double eps[3] = {0x1p-104, 0x1.0000000040000p-104, 0x1.0000000040000p-104};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(XR(k), xr[k - 1]) << k;
    EXPECT_EQ(XI(k), xi[k - 1]) << k;
    EXPECT_EQ(PLEQ3_EPS(a, b, c, d, XR(k), XI(k)), eps[k - 1]) << k;
  }
  EXPECT_GT(std::fabs(XR(1) - 1), 4e-6);  // far from any true root
}

TEST(PLEQ3_EPS, HornerResidualOfRealAndComplexPoints) {
  EXPECT_EQ(PLEQ3_EPS(1, 0, 0, -8, 2, 0), 0);
  EXPECT_EQ(PLEQ3_EPS(1, 0, 0, -8, 3, 0), 361);             // 27 - 8 = 19
  EXPECT_EQ(PLEQ3_EPS(1, 0, 0, 0, 0, 1), 1);                // i^3 = -i
  EXPECT_EQ(PLEQ3_EPS(2, 3, 0, 0, 1, 1), 4 * 4 + 10 * 10);  // 2(-2+2i) + 3(2i) = -4+10i
}

TEST(PLEQ3, ArithmeticFaultsAreRunTimeErrorsAndLeaveTheRootsAlone) {
  struct Case {
    double a, b, c, d;
    int err;
  } cases[] = {
      {1, 1e200, 0, 0, 6},    // B * B overflows
      {1e-160, 1, 1, 1, 6},   // P = (...) / (9A^2) overflows
      {1e-200, 1, 1, 1, 11},  // 9A^2 underflows to 0 and is divided by
      {1e308, 1, 1, 1, 6},    // A + A + A overflows
      {1, NAN, 0, 0, 6},      // an inf or NaN argument is an overflow carried in
      {1, 0, INFINITY, 0, 6},
  };
  for (const auto& t : cases) {
    DblArray XR(3), XI(3);
    XR(1) = 7;
    EXPECT_EQ(error_of([&] { PLEQ3(t.a, t.b, t.c, t.d, XR, XI); }), t.err) << t.a << " " << t.b;
    EXPECT_EQ(XR(1), 7);
  }
  EXPECT_EQ(error_of([] { PLEQ3_EPS(1, 0, 0, 0, 1e110, 0); }), 6);
}

TEST(PLEQ3, ArraysShorterThanThreeElementsAreErrorNineBeforeAnyWrite) {
  DblArray XR(2), XI(3), XR0(0, 3);
  XR(1) = 5;
  EXPECT_EQ(error_of([&] { PLEQ3(1, 0, 0, -8, XR, XI); }), 9);
  EXPECT_EQ(XR(1), 5);
  EXPECT_EQ(XI(1), 0);
  // bounds 0..3 hold the elements 1..3; element 0 is left alone
  XR0(0) = 5;
  EXPECT_EQ(PLEQ3(1, 0, 0, -8, XR0, XI), 1);
  EXPECT_EQ(XR0(0), 5);
  EXPECT_EQ(XR0(1), 2);
}

TEST(ATAN2, QuadrantsAxesAndOrigin) {
  const double pi = 3.141592653589793;
  struct Case {
    double x, y, angle;
  } cases[] = {
      {1, 1, pi / 4},      {-1, -1, -3 * pi / 4}, {0, -2, -pi / 2}, {-1, 0, pi},
      {0, 0, pi / 2},      {0, 5, pi / 2},        {2, 0, 0},        {1, -1, -pi / 4},
      {-1, 1, 3 * pi / 4}, {-0.0, 0, pi / 2},     {-1, -0.0, pi},   {1e-300, 1e-300, pi / 4},
  };
  for (const auto& t : cases) EXPECT_EQ(ATAN2(t.x, t.y), t.angle) << t.x << "," << t.y;
  EXPECT_EQ(error_of([] { ATAN2(1e-300, 1e300); }), 6);  // Y / X overflows
  EXPECT_EQ(error_of([] { ATAN2(NAN, 1); }), 6);
}

struct LinearCase {
  const char* what;
  int n, m;
  std::vector<double> a;
  double det;
  std::vector<double> b;
};

TEST(SIMEQ1, DeterminantAndReducedMatrix) {
  const LinearCase cases[] = {
      {"2x+y=5, x+3y=10", 2, 3, {2, 1, 5, 1, 3, 10}, 5, {1, 0, 1, 0, 1, 3}},
      {"zero first pivot: rows exchanged", 2, 3, {0, 1, 2, 1, 0, 3}, -1, {1, 0, 3, 0, 1, 2}},
      {"singular: stops at column 2", 2, 3, {1, 2, 3, 2, 4, 6}, 0, {1, 2, 3, 0, 0, 0}},
      {"one equation", 1, 2, {4, 8}, 4, {1, 2}},
      {"one equation, singular: B = A", 1, 2, {0, 8}, 0, {0, 8}},
      {"determinant only", 2, 2, {3, 1, 4, 2}, 2, {1, 0, 0, 1}},
      // pivots in rows 3 and then 3 again; two right-hand sides; rows above the pivot reduced
      {"3x3 with two right-hand sides",
       3,
       5,
       {0, 2, 1, 5, 3, 0, 0, 4, 8, 4, 2, 1, 0, 4, 3},
       16,
       {1, 0, 0, 1.25, 1, 0, 1, 0, 1.5, 1, 0, 0, 1, 2, 1}},
  };
  for (const auto& t : cases) {
    const DblMatrix A = matrix(t.n, t.m, t.a);
    DblMatrix B(t.n, t.m);
    EXPECT_EQ(SIMEQ1(t.n, t.m, A, B), t.det) << t.what;
    EXPECT_EQ(rows_of(B, t.n, t.m), t.b) << t.what;
    EXPECT_EQ(rows_of(A, t.n, t.m), t.a) << t.what << ": A changed";
  }
}

TEST(SIMEQ1, WorksInArraysLargerThanTheSystem) {
  DblMatrix A(4, 6), B(4, 6);
  A(1, 1) = 2, A(1, 2) = 1, A(1, 3) = 5, A(2, 1) = 1, A(2, 2) = 3, A(2, 3) = 10;
  B(3, 3) = B(1, 4) = 7;
  EXPECT_EQ(SIMEQ1(2, 3, A, B), 5);
  EXPECT_EQ(B(1, 3), 1);
  EXPECT_EQ(B(2, 3), 3);
  EXPECT_EQ(B(3, 3), 7);  // outside N x M: untouched
  EXPECT_EQ(B(1, 4), 7);
}

TEST(SIMEQ1, ArraysTooSmallAreErrorNineBeforeBIsWritten) {
  const DblMatrix A = matrix(2, 3, {2, 1, 5, 1, 3, 10});
  DblMatrix short_rows(1, 3), short_cols(2, 2), B(2, 3);
  short_rows(1, 1) = short_cols(1, 1) = 7;
  EXPECT_EQ(error_of([&] { SIMEQ1(2, 3, A, short_rows); }), 9);
  EXPECT_EQ(error_of([&] { SIMEQ1(2, 3, A, short_cols); }), 9);
  EXPECT_EQ(short_rows(1, 1), 7);
  EXPECT_EQ(short_cols(1, 1), 7);
  B(1, 1) = 7;
  EXPECT_EQ(error_of([&] { SIMEQ1(3, 3, A, B); }), 9);  // A too small
  EXPECT_EQ(B(1, 1), 7);
  DblMatrix from_zero(0, 2, 0, 3);  // bounds 0..2 x 0..3 hold rows 1..2, columns 1..3
  EXPECT_EQ(SIMEQ1(2, 3, A, from_zero), 5);
  DblMatrix from_two(2, 3, 2, 4);  // no row or column 1
  EXPECT_EQ(error_of([&] { SIMEQ1(2, 3, A, from_two); }), 9);
}

TEST(SIMEQ1, OverflowIsErrorSixNotInfinity) {
  DblMatrix B(2, 3);
  // the pivot division overflows
  EXPECT_EQ(error_of([&] { SIMEQ1(1, 2, matrix(1, 2, {1e-300, 1e300}), B); }), 6);
  // the determinant overflows
  EXPECT_EQ(error_of([&] { SIMEQ1(2, 2, matrix(2, 2, {1e200, 0, 0, 1e200}), B); }), 6);
  // the elimination overflows
  EXPECT_EQ(error_of([&] { SIMEQ1(2, 2, matrix(2, 2, {1e-200, 1, 1e200, 1}), B); }), 6);
}

// Bad arguments: beep, the notice on the message line while the key is awaited, the line
// cleared, result 0, the caller's arrays untouched.
class SolverArguments : public edtest::ConsoleTest {
 protected:
  void expect_notice_shown_once() {
    EXPECT_EQ(console::beep_count(), 1);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].substr(0, 18), rt::cp932("  引数エラー！！  "));
    EXPECT_EQ(screen(0, 0, 40), std::string(40, ' '));
  }
};

TEST_F(SolverArguments, CubicWithoutTheCubeTermIsRefused) {
  DblArray XR(3), XI(3);
  XR(1) = 7, XI(3) = 8;
  watch_row(0);
  keys("x");
  EXPECT_EQ(PLEQ3(0, 1, 2, 3, XR, XI), 0);
  expect_notice_shown_once();
  EXPECT_EQ(XR(1), 7);
  EXPECT_EQ(XI(3), 8);
}

TEST_F(SolverArguments, LinearSystemOfNoRowsOrTooFewColumnsIsRefused) {
  const DblMatrix A = matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (auto [n, m] : {std::pair{0, 3}, std::pair{3, 2}, std::pair{-1, 3}}) {
    SetUp();
    DblMatrix B(3, 3);
    B(1, 1) = 7;
    watch_row(0);
    keys("x");
    EXPECT_EQ(SIMEQ1(n, m, A, B), 0) << n << "," << m;
    expect_notice_shown_once();
    EXPECT_EQ(B(1, 1), 7);
  }
}

TEST(DblArray, IndexOutsideTheBoundsIsErrorNine) {
  DblArray v(3);
  DblMatrix m(2, 3);
  const DblArray& cv = v;
  for (int i : {0, 4, -1}) EXPECT_EQ(error_of([&] { v(i) = 1; }), 9) << i;
  EXPECT_EQ(error_of([&] { return cv(4); }), 9);
  EXPECT_EQ(error_of([&] { m(3, 1) = 1; }), 9);
  EXPECT_EQ(error_of([&] { m(1, 0) = 1; }), 9);
  EXPECT_EQ(error_of([&] { m(2, 4) = 1; }), 9);
  m(2, 3) = 4;
  EXPECT_EQ(m(2, 3), 4);
  EXPECT_EQ(m(1, 3), 0);
  EXPECT_EQ(error_of([] { DblArray(1, 0); }), 9);
}

}  // namespace
