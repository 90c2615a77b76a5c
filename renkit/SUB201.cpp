// Module SUB201: the equation solvers and the 1-based double arrays. Every arithmetic
// step goes through Real, which checks its result the way the system's arithmetic does
// (inf or NaN is run-time error 6, a divisor of 0 is error 11), so that the steps read as
// the formulas and each one is rounded exactly once, in the written order.
#include "renkit/SUB201.h"

#include <cmath>
#include <utility>

#include "platform/runtime/rt_error.h"
#include "renkit/SUB000.h"

namespace {

// One checked double. Built from a double only when it is finite (an inf or NaN that
// reaches the solvers is an overflow already made); every operation checks its result.
struct Real {
  double v;
  Real(double x) : v(x) {  // NOLINT: implicit, so that literals read as in the formulas
    if (!std::isfinite(x)) RT_RAISE(6);
  }
};

Real operator+(Real a, Real b) { return a.v + b.v; }
Real operator-(Real a, Real b) { return a.v - b.v; }
Real operator-(Real a) { return -a.v; }
Real operator*(Real a, Real b) { return a.v * b.v; }
Real operator/(Real a, Real b) {
  if (b.v == 0) RT_RAISE(11);
  return a.v / b.v;
}
Real sqrt(Real a) {
  if (a.v < 0) RT_RAISE(5);
  return std::sqrt(a.v);
}
Real abs(Real a) { return std::fabs(a.v); }
Real cos(Real a) { return std::cos(a.v); }
Real atan(Real a) { return std::atan(a.v); }
Real pow(Real a, Real b) { return std::pow(a.v, b.v); }  // only with a >= 0 here

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// Real cube root with the sign kept, as U to the power E (E the double nearest 1/3).
Real signed_cube_root(Real u, Real e) {
  if (u.v >= 0) return pow(u, e);
  return -pow(-u, e);
}

bool holds(const DblArray& a, int first, int last) { return a.lo() <= first && last <= a.hi(); }

bool holds(const DblMatrix& a, int rows, int cols) {
  return a.row_lo() <= 1 && rows <= a.row_hi() && a.col_lo() <= 1 && cols <= a.col_hi();
}

}  // namespace

DblArray::DblArray(int lo, int hi) : lo_(lo), hi_(hi) {
  if (hi < lo) RT_RAISE(9);
  v_.assign(static_cast<size_t>(hi - lo) + 1, 0.0);
}

double& DblArray::operator()(int i) {
  if (i < lo_ || i > hi_) RT_RAISE(9);
  return v_[static_cast<size_t>(i - lo_)];
}

double DblArray::operator()(int i) const { return const_cast<DblArray&>(*this)(i); }

DblMatrix::DblMatrix(int row_lo, int row_hi, int col_lo, int col_hi)
    : row_lo_(row_lo), row_hi_(row_hi), col_lo_(col_lo), col_hi_(col_hi) {
  if (row_hi < row_lo || col_hi < col_lo) RT_RAISE(9);
  v_.assign(static_cast<size_t>(row_hi - row_lo + 1) * static_cast<size_t>(col_hi - col_lo + 1),
            0.0);
}

double& DblMatrix::operator()(int i, int j) {
  if (i < row_lo_ || i > row_hi_ || j < col_lo_ || j > col_hi_) RT_RAISE(9);
  return v_[static_cast<size_t>(i - row_lo_) * static_cast<size_t>(col_hi_ - col_lo_ + 1) +
            static_cast<size_t>(j - col_lo_)];
}

double DblMatrix::operator()(int i, int j) const { return const_cast<DblMatrix&>(*this)(i, j); }

// Cardano's formula for t^3 + 3P t + Q = 0 (x = t - S) when W = Q^2 + 4P^3 >= 0, the
// trigonometric form for three distinct real roots otherwise. The roots are worked out
// whole before the caller's arrays are written, so an error leaves them as they were.
int16_t PLEQ3(double A_, double B_, double C_, double D_, DblArray& XR, DblArray& XI) {
  if (A_ == 0) {
    ARGERR();
    return 0;
  }
  if (!holds(XR, 1, 3) || !holds(XI, 1, 3)) RT_RAISE(9);
  const Real A = A_, B = B_, C = C_, D = D_;
  double xr[3] = {0, 0, 0}, xi[3] = {0, 0, 0};

  const Real A3 = A + A + A;
  const Real S = B / A3;
  const Real R = sqrt(Real(3)) * 0.5;
  const Real E = Real(1) / 3;

  const Real A3Q = A3 * A3;
  const Real B2 = B * B;
  const Real P = (A3 * C - B2) / A3Q;
  const Real P3 = P * P * P;
  const Real Q = (B * (2 * B2 - 3 * A3 * C) + 3 * A3Q * D) / (A3Q * A3);
  const Real W = Q * Q + 4 * P3;

  if (W.v >= 0) {
    const Real U = Q.v >= 0 ? -(Q + sqrt(W)) * 0.5 : -(Q - sqrt(W)) * 0.5;
    const Real V = U.v != 0 ? -P3 / U : -Q;
    const Real CU = signed_cube_root(U, E);
    const Real CV = signed_cube_root(V, E);
    xr[0] = (CU + CV - S).v;
    xr[1] = (-(CU + CV) * 0.5 - S).v;
    xi[1] = ((CU - CV) * R).v;
    xr[2] = xr[1];
    xi[2] = -xi[1];
  } else {
    const Real T = Real(ATAN2((-Q).v, sqrt(-W).v)) / 3;
    const Real K = cos(T);
    const Real L = sqrt(1 - K * K) * R;
    const Real G = 2 * sqrt(abs(P));
    xr[0] = (K * G - S).v;
    xr[1] = (-(K * 0.5 + L) * G - S).v;
    xr[2] = (-(K * 0.5 - L) * G - S).v;
  }

  for (int k = 1; k <= 3; ++k) {
    XR(k) = xr[k - 1];
    XI(k) = xi[k - 1];
  }
  return 1;
}

// Horner's scheme in complex numbers: (Re, Im) <- (Re, Im) * z + K for K = B, C, D.
double PLEQ3_EPS(double A, double B, double C, double D, double XR, double XI) {
  const Real x = XR, y = XI;
  Real re = A, im = 0;
  for (const Real K : {Real(B), Real(C), Real(D)}) {
    const Real next_re = x * re - y * im + K;
    const Real next_im = x * im + y * re;
    re = next_re;
    im = next_im;
  }
  return (re * re + im * im).v;
}

double ATAN2(double X, double Y) {
  const Real x = X, y = Y;
  if (x.v > 0) return atan(y / x).v;
  if (x.v == 0) return y.v >= 0 ? kHalfPi : -kHalfPi;
  if (y.v >= 0) return (atan(y / x) + kPi).v;
  return (atan(y / x) - kPi).v;
}

// Gauss-Jordan elimination on B, a copy of A, taking as pivot the first non-zero element
// at or below the diagonal (an exact comparison; no search for the largest).
double SIMEQ1(int16_t N, int16_t M, const DblMatrix& A, DblMatrix& B) {
  if (N < 1 || M < N) {
    ARGERR();
    return 0;
  }
  if (!holds(A, N, M) || !holds(B, N, M)) RT_RAISE(9);
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= M; ++j) B(i, j) = A(i, j);

  if (N == 1) {
    const Real P = B(1, 1);
    if (P.v != 0)
      for (int j = 1; j <= M; ++j) B(1, j) = (Real(B(1, j)) / P).v;
    return P.v;
  }

  Real DET = 1;
  for (int K = 1; K <= N; ++K) {
    int I = K;
    while (I <= N && B(I, K) == 0) ++I;
    if (I > N) return 0;
    if (I != K) {
      for (int J = K; J <= M; ++J) std::swap(B(K, J), B(I, J));
      DET = -DET;
    }
    const Real P = B(K, K);
    DET = DET * P;
    B(K, K) = 1;
    for (int J = K + 1; J <= M; ++J) B(K, J) = (Real(B(K, J)) / P).v;
    for (I = 1; I <= N; ++I) {
      if (I == K) continue;
      const Real F = B(I, K);
      B(I, K) = 0;
      for (int J = K + 1; J <= M; ++J) B(I, J) = (Real(B(I, J)) - F * B(K, J)).v;
    }
  }
  return DET.v;
}
