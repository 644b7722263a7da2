#include "foundation/math/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/math/fft_kernels.h"

namespace kelo {
namespace {

using LC = std::complex<long double>;
constexpr long double kPiL = 3.14159265358979323846264338327950288L;

std::vector<double> Random(int64_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = u(rng);
  return v;
}

// Long-double direct sum of the complex data at bin k, kernel e^(-2 pi j sign n k / m).
LC DirectBin(const std::vector<double>& x, int64_t m, int sign, int64_t k) {
  LC sum = 0;
  for (int64_t n = 0; n < m; ++n) {
    const long double a = -2 * kPiL * sign * static_cast<long double>((n * k) % m) / m;
    sum += LC(x[2 * n], x[2 * n + 1]) * LC(std::cos(a), std::sin(a));
  }
  return sum;
}

// Spectrum of 2N real samples at bin k (0 .. N): sum x[n] e^(-+ 2 pi j n k / 2N).
LC DirectRealBin(const std::vector<double>& x, int64_t N, int64_t k) {
  LC sum = 0;
  for (int64_t n = 0; n < 2 * N; ++n) {
    const long double a = -2 * kPiL * static_cast<long double>((n * k) % (2 * N)) / (2 * N);
    sum += static_cast<long double>(x[n]) * LC(std::cos(a), std::sin(a));
  }
  return sum;
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

class KernelSets : public ::testing::TestWithParam<fftk::KernelChoice> {
 protected:
  void SetUp() override { fftk::UseKernelsForTesting(GetParam()); }
  void TearDown() override { fftk::UseKernelsForTesting(fftk::KernelChoice::Widest); }
};

TEST_P(KernelSets, ComplexFFTMatchesDFTAtEverySize) {
  for (int64_t m = 1; m <= 4096; m *= 2) {
    for (int sign : {1, -1}) {
      const auto src = Random(2 * m, static_cast<uint64_t>(m) * 7 + static_cast<uint64_t>(sign + 1));
      auto fft = src, dft = src;
      ComplexFFT(m, sign, fft);
      ComplexDFT(m, sign, dft);
      double err = 0;
      for (size_t i = 0; i < fft.size(); ++i) err = std::max(err, std::fabs(fft[i] - dft[i]));
      EXPECT_LT(err, 1e-14 * std::sqrt(static_cast<double>(m)) * 8) << "m=" << m << " sign=" << sign;
    }
  }
}

TEST_P(KernelSets, ForwardThenInverseGivesMTimesInput) {
  for (int64_t m : {2, 8, 64, 2048, 8192, 1 << 14, 1 << 15}) {
    const auto src = Random(2 * m, static_cast<uint64_t>(m));
    auto x = src;
    ComplexFFT(m, 1, x);
    ComplexFFT(m, -1, x);
    double err = 0;
    for (size_t i = 0; i < x.size(); ++i) err = std::max(err, std::fabs(x[i] / m - src[i]));
    EXPECT_LT(err, 1e-14) << m;
  }
  for (int64_t n : {1, 2, 4, 16, 512, 1 << 15}) {
    const auto src = Random(2 * n, static_cast<uint64_t>(n) + 99);
    auto x = src;
    RealFFT(n, 1, x);
    RealFFT(n, -1, x);
    double err = 0;
    for (size_t i = 0; i < x.size(); ++i) err = std::max(err, std::fabs(x[i] / n - src[i]));
    EXPECT_LT(err, 1e-14) << n;
  }
}

// Accuracy on sampled bins of a long transform against a long-double direct sum,
// relative to the rms of the spectrum. Long enough to use the split twiddles.
TEST_P(KernelSets, AccuracyAtTwoToTheTwenty) {
  const int64_t m = int64_t{1} << 20;
  const auto src = Random(2 * m, 5);
  auto x = src;
  ComplexFFT(m, 1, x);
  long double rms = 0;
  for (double v : x) rms += static_cast<long double>(v) * v;
  rms = std::sqrt(rms / m);
  // the long-double reference over the exact angles e^(-2 pi j i / m)
  // (coarse times fine factors in long double: far below double rounding;
  // plain arithmetic, complex<long double> products are slow)
  std::vector<long double> fr(1024), fi(1024), cr(m / 1024), ci(m / 1024);
  for (int64_t i = 0; i < 1024; ++i) {
    fr[i] = std::cos(-2 * kPiL * i / m);
    fi[i] = std::sin(-2 * kPiL * i / m);
  }
  for (int64_t i = 0; i < m / 1024; ++i) {
    cr[i] = std::cos(-2 * kPiL * (i * 1024) / m);
    ci[i] = std::sin(-2 * kPiL * (i * 1024) / m);
  }
  double worst = 0;
  for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{3}, m / 4 + 1, m / 2, m / 2 + 12345, m - 1, int64_t{777777}}) {
    long double sr = 0, si = 0;
    int64_t idx = 0;
    for (int64_t n = 0; n < m; ++n) {
      const long double wr = cr[idx >> 10] * fr[idx & 1023] - ci[idx >> 10] * fi[idx & 1023];
      const long double wi = cr[idx >> 10] * fi[idx & 1023] + ci[idx >> 10] * fr[idx & 1023];
      sr += src[2 * n] * wr - src[2 * n + 1] * wi;
      si += src[2 * n] * wi + src[2 * n + 1] * wr;
      idx += k;
      if (idx >= m) idx -= m;
    }
    worst = std::max(worst, static_cast<double>(std::hypot(x[2 * k] - sr, x[2 * k + 1] - si) / rms));
  }
  RecordProperty("MaxRelativeError", std::to_string(worst));
  EXPECT_LT(worst, 1e-14);
}

// The real transform of long inputs (split twiddles in its own last step)
// against the complex transform of the same samples.
TEST_P(KernelSets, LongRealFFTMatchesComplexFFT) {
  const int64_t n = int64_t{1} << 17;
  const auto src = Random(2 * n, 8);
  auto real = src;
  RealFFT(n, 1, real);
  std::vector<double> cx(4 * n, 0.0);
  for (int64_t i = 0; i < 2 * n; ++i) cx[2 * i] = src[i];
  ComplexFFT(2 * n, 1, cx);
  double worst = std::max(std::fabs(real[0] - cx[0]), std::fabs(real[1] - cx[2 * n]));
  for (int64_t k = 1; k < n; ++k)
    worst = std::max({worst, std::fabs(real[2 * k] - cx[2 * k]), std::fabs(real[2 * k + 1] - cx[2 * k + 1])});
  EXPECT_LT(worst, 1e-11);  // spectrum rms is about 300
}

// The copy of scaled samples folded into the transform gives the bits of
// copying them first: every length (the short ones copy, the long ones fold
// the copy into the bit reversal, past 2^16 values in several chunks), special
// values among the samples, and a block off the cache-line grid.
TEST_P(KernelSets, ScaledRealFFTIsCopyThenRealFFT) {
  for (int lg = 0; lg <= 18; ++lg) {
    const int64_t n = int64_t{1} << lg;
    SCOPED_TRACE(n);
    auto src = Random(2 * n, 40 + lg);
    const double special[] = {-0.0, 1e-310, -1e-310, 1e300, 0.0, -1e300};
    for (int64_t i = 0; i < 2 * n && i < 6; ++i) src[static_cast<size_t>(i * 7 % (2 * n))] = special[i];
    for (const double F : {1.0, 0.3}) {
      const double Off = F == 1.0 ? 0.0 : 0.1;
      std::vector<double> ref(2 * n);
      for (int64_t i = 0; i < 2 * n; ++i) {
        volatile double p = src[i] * F;  // product and sum rounded apart
        ref[i] = p + Off;
      }
      RealFFT(n, 1, ref);
      for (const int64_t shift : {0, 1}) {
        std::vector<double> block(2 * n + 8 + 1);
        double* out = block.data() + ((64 - reinterpret_cast<uintptr_t>(block.data()) % 64) % 64) / 8 + shift;
        RealFFTScaled(n, src.data(), F, Off, out);
        for (int64_t i = 0; i < 2 * n; ++i)
          ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(ref[i])) << i << " F " << F << " +" << shift;
      }
    }
  }
}

// Long real transforms (the last step with split twiddles from 2^16 values on)
// against long-double sums at sampled bins, and back.
TEST_P(KernelSets, LongRealFFTAgainstLongDoubleSums) {
  for (int lg : {15, 16, 18}) {
    const int64_t n = int64_t{1} << lg;  // 2n real samples
    const int64_t m = 2 * n;
    const auto src = Random(m, static_cast<uint64_t>(lg) + 40);
    auto x = src;
    RealFFT(n, 1, x);
    long double rms = 0;
    for (double v : x) rms += static_cast<long double>(v) * v;
    rms = std::sqrt(rms / n);
    std::vector<long double> fr(1024), fi(1024), cr(m / 1024), ci(m / 1024);
    for (int64_t i = 0; i < 1024; ++i) {
      fr[i] = std::cos(-2 * kPiL * i / m);
      fi[i] = std::sin(-2 * kPiL * i / m);
    }
    for (int64_t i = 0; i < m / 1024; ++i) {
      cr[i] = std::cos(-2 * kPiL * (i * 1024) / m);
      ci[i] = std::sin(-2 * kPiL * (i * 1024) / m);
    }
    double worst = 0;
    for (int64_t k : {int64_t{1}, int64_t{3}, int64_t{1023}, int64_t{1025}, n / 4 + 1, n / 2 - 1, n / 2 + 3, n - 1}) {
      long double sr = 0, si = 0;
      int64_t idx = 0;
      for (int64_t t = 0; t < m; ++t) {
        sr += src[t] * (cr[idx >> 10] * fr[idx & 1023] - ci[idx >> 10] * fi[idx & 1023]);
        si += src[t] * (cr[idx >> 10] * fi[idx & 1023] + ci[idx >> 10] * fr[idx & 1023]);
        idx += k;
        if (idx >= m) idx -= m;
      }
      worst = std::max(worst, static_cast<double>(std::hypot(x[2 * k] - sr, x[2 * k + 1] - si) / rms));
    }
    EXPECT_LT(worst, 4e-15) << "n=" << n;
    RealFFT(n, -1, x);
    double back = 0;
    for (int64_t i = 0; i < m; ++i) back = std::max(back, std::fabs(x[i] / n - src[i]));
    EXPECT_LT(back, 1e-14) << "n=" << n;
  }
}

// Lengths beyond the every-size check, both directions, against long-double
// sums at sampled bins relative to the spectrum's rms: a wrong twiddle or a
// misplaced bin in any pass shows at once.
TEST_P(KernelSets, MidLengthsAgainstLongDoubleSums) {
  for (int lg : {11, 13}) {
    const int64_t m = int64_t{1} << lg;
    for (int sign : {1, -1}) {
      const auto src = Random(2 * m, static_cast<uint64_t>(lg) * 3 + static_cast<uint64_t>(sign + 1));
      auto x = src;
      ComplexFFT(m, sign, x);
      long double rms = 0;
      for (double v : x) rms += static_cast<long double>(v) * v;
      rms = std::sqrt(rms / m);
      double worst = 0;
      for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{5}, int64_t{8}, int64_t{17}, m / 16 + 3, m / 2, m - 1}) {
        const LC d = DirectBin(src, m, sign, k) - LC(x[2 * k], x[2 * k + 1]);
        worst = std::max(worst, static_cast<double>(std::abs(d) / rms));
      }
      EXPECT_LT(worst, 2e-15) << "m=" << m << " sign=" << sign;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fft, KernelSets,
                         ::testing::Values(fftk::KernelChoice::Widest, fftk::KernelChoice::Avx2,
                                           fftk::KernelChoice::Generic),
                         [](const auto& info) {
                           switch (info.param) {
                             case fftk::KernelChoice::Widest: return "Widest";
                             case fftk::KernelChoice::Avx2: return "Avx2";
                             default: return "Generic";
                           }
                         });

// The wider kernels do lane by lane what the AVX2 kernels do: the same bits at
// every length (where the processor has neither, both runs take the same kernels).
TEST(FftKernels, WidestAgreesWithAvx2BitForBit) {
  std::vector<double> wide, narrow;
  for (int lg = 0; lg <= 17; ++lg) {
    const int64_t m = int64_t{1} << lg;
    const auto src = Random(2 * m, static_cast<uint64_t>(lg) + 11);
    for (int sign : {1, -1}) {
      for (bool real : {false, true}) {
        for (auto choice : {fftk::KernelChoice::Widest, fftk::KernelChoice::Avx2}) {
          fftk::UseKernelsForTesting(choice);
          auto x = src;
          if (real)
            RealFFT(m, sign, x);
          else
            ComplexFFT(m, sign, x);
          (choice == fftk::KernelChoice::Widest ? wide : narrow) = x;
        }
        fftk::UseKernelsForTesting(fftk::KernelChoice::Widest);
        EXPECT_TRUE(wide == narrow) << "m=" << m << " sign=" << sign << " real=" << real;
      }
    }
  }
}

TEST(ComplexDFT, MatchesLongDoubleSumAtAnySize) {
  for (int64_t m : {1, 2, 3, 5, 6, 7, 12, 100, 127}) {
    for (int sign : {1, -1}) {
      const auto src = Random(2 * m, static_cast<uint64_t>(m) + 3);
      auto x = src;
      ComplexDFT(m, sign, x);
      for (int64_t k = 0; k < m; ++k) {
        const LC want = DirectBin(src, m, sign, k);
        EXPECT_NEAR(x[2 * k], static_cast<double>(want.real()), 1e-13) << m << " " << k;
        EXPECT_NEAR(x[2 * k + 1], static_cast<double>(want.imag()), 1e-13) << m << " " << k;
      }
    }
  }
}

// Every bin of the packed spectrum against a direct sum, odd and even sizes,
// and the inverse of the packed spectrum back to N times the samples.
TEST_P(KernelSets, EveryPackedRealBinMatchesDirectSum) {
  struct Case {
    int64_t n;
    bool fft;
  };
  std::vector<Case> cases;
  for (int64_t n : {1, 2, 4, 8, 16, 64, 256}) cases.push_back({n, true});
  for (int64_t n : {1, 2, 3, 4, 5, 6, 7, 9, 12, 15}) cases.push_back({n, false});
  for (const auto& c : cases) {
    const std::string tag = std::string(c.fft ? "RealFFT" : "RealDFT") + " N=" + std::to_string(c.n);
    const auto src = Random(2 * c.n, static_cast<uint64_t>(c.n) * 31 + c.fft);
    auto x = src;
    if (c.fft)
      RealFFT(c.n, 1, x);
    else
      RealDFT(c.n, 1, x);
    const LC x0 = DirectRealBin(src, c.n, 0), xn = DirectRealBin(src, c.n, c.n);
    EXPECT_NEAR(x[0], static_cast<double>(x0.real()), 1e-13) << tag;
    EXPECT_NEAR(x[1], static_cast<double>(xn.real()), 1e-13) << tag;
    for (int64_t k = 1; k < c.n; ++k) {
      const LC want = DirectRealBin(src, c.n, k);
      EXPECT_NEAR(x[2 * k], static_cast<double>(want.real()), 1e-13) << tag << " k=" << k;
      EXPECT_NEAR(x[2 * k + 1], static_cast<double>(want.imag()), 1e-13) << tag << " k=" << k;
    }
    if (c.fft)
      RealFFT(c.n, -1, x);
    else
      RealDFT(c.n, -1, x);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.n * src[i], 1e-12) << tag << " inverse " << i;
  }
}

TEST(RealTransforms, PackedExamples) {
  std::vector<double> x = {1, 0, 0, 0, 0, 0, 0, 0};
  RealFFT(4, 1, x);
  const std::vector<double> impulse = {1, 1, 1, 0, 1, 0, 1, 0};
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], impulse[i], 1e-15) << i;
  x.assign(8, 1.0);
  RealDFT(4, 1, x);
  EXPECT_NEAR(x[0], 8, 1e-15);
  for (size_t i = 1; i < x.size(); ++i) EXPECT_NEAR(x[i], 0, 1e-15) << i;
  x.assign(8, 1.0);
  RealFFT(4, 1, x);
  EXPECT_NEAR(x[0], 8, 1e-15);
  EXPECT_LT(MaxAbs({x.begin() + 1, x.end()}), 1e-15);
  // alternating samples land at half the sampling rate
  x = {1, -1, 1, -1, 1, -1, 1, -1};
  RealFFT(4, 1, x);
  EXPECT_NEAR(x[1], 8, 1e-15);
  EXPECT_NEAR(x[0], 0, 1e-15);
}

TEST(FFTSizes, SizeForAndPowersOfTwo) {
  const std::vector<std::pair<int64_t, int64_t>> sizes = {
      {1000, 1024}, {900, 2048}, {683, 2048}, {682, 1024}, {512, 512}, {1, 1}, {2, 2}, {3, 8}, {5, 8}, {33554432, 33554432}};
  for (const auto& [n, want] : sizes) EXPECT_EQ(FFTSizeFor(n), want) << n;
  EXPECT_EQ(FFTSizeFor(0), 1);
  EXPECT_EQ(FFTSizeFor(int64_t{1} << 56), int64_t{1} << 56);
  EXPECT_THROW(FFTSizeFor((int64_t{1} << 56) + 1), EYDSystem);
  for (int64_t n : {int64_t{2}, int64_t{4}, int64_t{1024}, int64_t{1} << 40}) EXPECT_TRUE(IsPowerOfTwo(n)) << n;
  for (int64_t n : {1, 3, 6, 1000, 0, -4}) EXPECT_FALSE(IsPowerOfTwo(n)) << n;
}

TEST(FFTGuards, BadLengthsSignsAndShortVectors) {
  std::vector<double> x(64, 0.0);
  auto code = [&](auto&& f) {
    try {
      f();
    } catch (const EYDSystem& e) {
      return e.Code;
    }
    return 0;
  };
  EXPECT_NE(code([&] { ComplexFFT(12, 1, x); }), 0);
  EXPECT_NE(code([&] { RealFFT(6, 1, x); }), 0);
  EXPECT_NE(code([&] { ComplexFFT(0, 1, x); }), 0);
  EXPECT_NE(code([&] { ComplexDFT(0, 1, x); }), 0);
  EXPECT_NE(code([&] { RealDFT(0, 1, x); }), 0);
  EXPECT_NE(code([&] { ComplexFFT(8, 0, x); }), 0);
  EXPECT_NE(code([&] { ComplexDFT(8, 2, x); }), 0);
  EXPECT_NE(code([&] { ComplexFFT(64, 1, x); }), 0) << "needs 128 doubles";
  EXPECT_NE(code([&] { RealDFT(33, 1, x); }), 0);
  EXPECT_EQ(code([&] { ComplexFFT(32, 1, x); }), 0);
  EXPECT_EQ(code([&] { ComplexFFT(1, 1, x); }), 0);
}

TEST(FFTAbort, CallbackStopsEveryKernel) {
  struct Case {
    const char* name;
    std::function<void(std::vector<double>&, const TProcessProgressEvent&)> run;
    int64_t doubles;
    int stopAt;  // the call that asks to stop
  };
  const std::vector<Case> cases = {
      {"ComplexFFT", [](auto& d, auto& cb) { ComplexFFT(4096, 1, d, cb); }, 8192, 1},
      {"ComplexFFT long", [](auto& d, auto& cb) { ComplexFFT(1 << 17, -1, d, cb); }, 1 << 18, 3},
      {"RealFFT", [](auto& d, auto& cb) { RealFFT(4096, 1, d, cb); }, 8192, 1},
      {"RealFFT long", [](auto& d, auto& cb) { RealFFT(1 << 17, -1, d, cb); }, 1 << 18, 2},
      {"ComplexDFT", [](auto& d, auto& cb) { ComplexDFT(3000, 1, d, cb); }, 6000, 2},
      {"RealDFT", [](auto& d, auto& cb) { RealDFT(1500, -1, d, cb); }, 3000, 1},
  };
  for (const auto& c : cases) {
    std::vector<double> d(c.doubles, 0.5);
    int calls = 0;
    bool badSteps = false;
    TProcessProgressEvent stop = [&](int32_t steps, bool& abort) {
      badSteps |= steps != 0;
      abort = ++calls >= c.stopAt;
    };
    try {
      c.run(d, stop);
      ADD_FAILURE() << c.name << " did not stop";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "The process has been aborted") << c.name;
    }
    EXPECT_EQ(calls, c.stopAt) << c.name;
    EXPECT_FALSE(badSteps) << c.name;
    // a callback that never stops changes nothing
    std::vector<double> a(c.doubles, 0.5), b(c.doubles, 0.5);
    c.run(a, [](int32_t, bool&) {});
    c.run(b, {});
    EXPECT_EQ(a, b) << c.name;
  }
}

TEST(FFTThreads, ConcurrentTransformsOfMixedSizesAgree) {
  const std::vector<int64_t> sizes = {1 << 10, 1 << 15, 1 << 16, 1 << 17};
  std::vector<std::vector<double>> want;
  for (int64_t m : sizes) {
    auto x = Random(2 * m, static_cast<uint64_t>(m));
    ComplexFFT(m, 1, x);
    want.push_back(x);
  }
  std::vector<std::vector<double>> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const int64_t m = sizes[t % sizes.size()];
      auto x = Random(2 * m, static_cast<uint64_t>(m));
      ComplexFFT(m, 1, x);
      got[t] = x;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], want[t % sizes.size()]) << t;
}

TEST(Windows, FunctionTable) {
  struct Case {
    int32_t code;
    double x, want;
  };
  const std::vector<Case> cases = {
      {win_Hann, 0.5, 1},      {win_Hann, 0, 0},        {win_Hann, 1.25, 0.5},  {win_Hamming, 0, 0.08},
      {win_Hamming, 0.5, 1},   {win_Blackman, 0, 0},    {win_Blackman, 0.5, 1}, {win_Blackman, 0.25, 0.34},
      {win_Rectangular, 0, 1}, {win_Rectangular, 1, 1}, {win_Rectangular, 1.5, 0},
      {win_Rectangular, -0.1, 0}, {7, 0.3, 1},         {-1, 5, 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(WindowFunction(c.code, c.x), c.want, 1e-15) << c.code << " " << c.x;
}

TEST(Windows, TaperAndRamps) {
  EXPECT_NEAR(ApplyTaperFactor(0.590334), 1.0, 1e-6);
  // the ramp rises from 10 % to 90 % over the taper share of its length
  const double len = ApplyTaperFactor(1.0);
  const double k = 1.0 / len;
  EXPECT_NEAR(CosineRamp(0, len, (len - 1) / 2), 0.1, 1e-12);
  EXPECT_NEAR(CosineRamp(0, len, (len + 1) / 2), 0.9, 1e-12);
  EXPECT_NEAR(k, 0.590334, 1e-6);
  EXPECT_NEAR(CosineRamp(2, 4, 2), 0, 1e-15);
  EXPECT_NEAR(CosineRamp(2, 4, 4), 1, 1e-15);
  EXPECT_NEAR(CosineRamp(2, 4, 3), 0.5, 1e-15);
  // Beyond its ends the ramp is the formula, not held at 0 or 1: it swings back as the cosine does
  // (the window edges clamp before they ask for it).
  struct {
    double A, B, X, Want;
  } Beyond[] = {{0, 1, 1.5, 0.5}, {0, 1, 2, 0}, {0, 1, -0.5, 0.5}, {0, 1, -1, 1}, {2, 4, 5, 0.5}, {4, 2, 5, 0.5}};
  for (const auto& c : Beyond)
    EXPECT_NEAR(CosineRamp(c.A, c.B, c.X), c.Want, 1e-15) << c.A << " " << c.B << " " << c.X;
}

TEST(Windows, EdgeWeights) {
  struct Case {
    int32_t side, shape;
    double a, b, x, want;
  };
  const std::vector<Case> cases = {
      {ws_Begin, we_Hard, 1, 3, 0.99, 0},   {ws_Begin, we_Hard, 1, 3, 1, 1},     {ws_End, we_Hard, 1, 3, 1, 1},
      {ws_End, we_Hard, 1, 3, 1.01, 0},     {ws_Begin, we_Cosine, 1, 3, 1, 0},   {ws_Begin, we_Cosine, 1, 3, 2, 0.5},
      {ws_Begin, we_Cosine, 3, 1, 2.5, CosineRamp(1, 3, 2.5)} /* ends ordered */,
      {ws_Begin, we_Cosine, 1, 3, 3, 1},    {ws_End, we_Cosine, 1, 3, 1, 1},     {ws_End, we_Cosine, 1, 3, 1.5, 1 - CosineRamp(1, 3, 1.5)},
      {ws_End, we_Cosine, 1, 3, 3.5, 0},    {ws_Begin, we_Cosine, 2, 2 + 1e-101, 1.9, 0} /* degenerate: hard */,
      {ws_Begin, we_Cosine, 2, 2 + 1e-101, 2, 1},
      {5, we_Cosine, 1, 3, 0, 1},           {-1, we_Hard, 1, 3, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(WindowEdgeWeight(c.side, c.shape, c.a, c.b, c.x), c.want, 1e-15)
        << c.side << " " << c.shape << " " << c.x;
  try {
    WindowEdgeWeight(2, we_Hard, 0, 1, 0.5);
    ADD_FAILURE() << "side 2 must raise";
  } catch (const EYDSystem& e) {
    EXPECT_EQ(e.Code, 224);
  }
}

TEST(Windows, WindowWeightWithOverlappingRamps) {
  struct Case {
    double x, want;
  };
  for (const auto& c : std::vector<Case>{{0.5, 0.5}, {9.5, 0.5}, {5, 1}, {10.5, 0}, {-0.5, 0}, {0, 0}, {10, 0}})
    EXPECT_NEAR(WindowWeight(we_Cosine, we_Cosine, 0, 1, 9, 10, c.x), c.want, 1e-15) << c.x;
  // reversed ends are ordered first
  EXPECT_NEAR(WindowWeight(we_Cosine, we_Cosine, 1, 0, 10, 9, 0.5), 0.5, 1e-15);
  // hard edges: the window spans A1 .. B2
  EXPECT_EQ(WindowWeight(we_Hard, we_Hard, 0, 1, 9, 10, 0.5), 1.0);
  EXPECT_EQ(WindowWeight(we_Hard, we_Hard, 0, 1, 9, 10, -0.01), 0.0);
  // ramps that overlap: the falling one wins where both apply
  EXPECT_NEAR(WindowWeight(we_Cosine, we_Cosine, 0, 4, 2, 6, 3), 1 - CosineRamp(2, 6, 3), 1e-15);
}

// Readers take the values inside the unit range as they are: every X there
// must weigh exactly 1, and a hard edge must leave nothing of weight 1 out.
TEST(Windows, UnitRangesHoldOnlyWeightOne) {
  struct Case {
    int32_t shapeBegin, shapeEnd;
    double a1, a2, b1, b2;
  };
  const std::vector<Case> cases = {
      {we_Hard, we_Hard, 1, 3, 7, 9},     {we_Cosine, we_Cosine, 1, 3, 7, 9},   {we_Cosine, we_Hard, 3, 1, 9, 7},
      {we_Hard, we_Cosine, 1, 3, 9, 7},   {we_Cosine, we_Cosine, 0, 4, 2, 6} /* ramps overlap */,
      {we_Cosine, we_Cosine, 2, 2 + 1e-101, 7, 7} /* degenerate: hard */, {we_Cosine, we_Cosine, 0.1, 0.3, 8.7, 8.9},
  };
  std::vector<double> xs;
  for (int i = -20; i <= 120; ++i) xs.push_back(i / 10.0);
  for (const Case& c : cases)
    for (double e : {c.a1, c.a2, c.b1, c.b2})
      for (double x : {e, std::nextafter(e, -1e300), std::nextafter(e, 1e300)}) xs.push_back(x);
  auto holds = [](const TRange& r, double x) { return x >= r.Min && x <= r.Max; };
  for (const Case& c : cases) {
    const TRange whole = WindowUnitRange(c.shapeBegin, c.shapeEnd, c.a1, c.a2, c.b1, c.b2);
    const TRange begin = WindowEdgeUnitRange(ws_Begin, c.shapeBegin, c.a1, c.a2);
    const TRange end = WindowEdgeUnitRange(ws_End, c.shapeEnd, c.b1, c.b2);
    for (double x : xs) {
      SCOPED_TRACE(::testing::Message() << c.a1 << " " << c.a2 << " " << c.b1 << " " << c.b2 << " x " << x);
      const double w = WindowWeight(c.shapeBegin, c.shapeEnd, c.a1, c.a2, c.b1, c.b2, x);
      const double wb = WindowEdgeWeight(ws_Begin, c.shapeBegin, c.a1, c.a2, x);
      const double we = WindowEdgeWeight(ws_End, c.shapeEnd, c.b1, c.b2, x);
      if (holds(whole, x)) { EXPECT_EQ(w, 1.0); }
      if (holds(begin, x)) { EXPECT_EQ(wb, 1.0); }
      if (holds(end, x)) { EXPECT_EQ(we, 1.0); }
      if (c.shapeBegin == we_Hard && c.shapeEnd == we_Hard) { EXPECT_EQ(holds(whole, x), w == 1.0); }
      if (c.shapeBegin == we_Hard) { EXPECT_EQ(holds(begin, x), wb == 1.0); }
      if (c.shapeEnd == we_Hard) { EXPECT_EQ(holds(end, x), we == 1.0); }
    }
    // Between ramps that do not overlap (5 here) the weight is 1 and found so.
    if (std::max(c.a1, c.a2) < std::min(c.b1, c.b2)) { EXPECT_TRUE(holds(whole, 5.0)) << c.a1; }
  }
  // Other sides weigh nothing; a NaN edge leaves no range.
  EXPECT_TRUE(holds(WindowEdgeUnitRange(5, we_Hard, 1, 3), -1e300));
  const TRange nan = WindowUnitRange(we_Hard, we_Hard, std::nan(""), 1, 2, 3);
  EXPECT_GT(nan.Min, nan.Max);
}

// The window edges' raised cosine is within 3e-16 of the exact one, and every
// bulk form gives the bits of the single one (each vector width the processor
// has, see below): a transform weighs a whole edge at once, the curve one
// point, and both must agree.
void CheckRaisedCosinesAndBulkWeights() {
  std::vector<double> ts{0.0, 1e-300, 1e-9, 0.25, 0.5, 0.75, 1 - 1e-12, 1.0, -0.5, 1.5};
  for (int i = 0; i <= 20000; ++i) ts.push_back(i / 20000.0);
  std::vector<double> bulk(ts.size());
  RaisedCosines(ts.data(), bulk.data(), int64_t(ts.size()));
  for (size_t i = 0; i < ts.size(); ++i) {
    const long double t = std::clamp(ts[i], 0.0, 1.0);
    const long double exact = 0.5L * (1.0L + std::cos(std::numbers::pi_v<long double> * t));
    EXPECT_LE(std::fabs(static_cast<long double>(RaisedCosine(ts[i])) - exact), 3e-16L) << ts[i];
    EXPECT_EQ(std::bit_cast<uint64_t>(bulk[i]), std::bit_cast<uint64_t>(RaisedCosine(ts[i]))) << ts[i];
  }
  std::vector<double> xs{std::nan(""), -1e300, 1e300};
  for (int i = -200; i <= 1200; ++i) xs.push_back(i / 100.0 + 1e-7);
  for (double e : {0.0, 1.0, 2.0, 8.0, 9.0, 10.0}) xs.insert(xs.end(), {e, std::nextafter(e, -1.0), std::nextafter(e, 11.0)});
  std::vector<double> w(xs.size());
  struct Ramps {
    int32_t ShapeBegin, ShapeEnd;
    double A1, A2, B1, B2;
  };
  // Points in any order, and points in order (a curve's, weighed run by run),
  // whole and in pieces that start and end on and around the edges.
  std::vector<double> sorted(xs.begin() + 1, xs.end());
  sorted.insert(sorted.end(), {-0.0, 0.0, -0.0, 5.0, 5.0});
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<const double*, int64_t>> runs{{xs.data(), int64_t(xs.size())},
                                                      {sorted.data(), int64_t(sorted.size())}};
  for (const int64_t from : {0, 197, 300, 302, 1099, 1101})
    for (const int64_t n : {1, 15, 16, 17, 29, 107}) runs.emplace_back(sorted.data() + from, n);
  // in order but for two points far apart (a piece's look at its order must see them)
  std::vector<double> swapped = sorted;
  std::swap(swapped[206], swapped[1006]);
  runs.emplace_back(swapped.data(), int64_t(swapped.size()));
  w.resize(sorted.size());
  const double nan = std::nan("");
  for (const Ramps& r : {Ramps{we_Cosine, we_Cosine, 0, 1, 9, 10}, Ramps{we_Cosine, we_Hard, 1, 0, 10, 9},
                         Ramps{we_Hard, we_Cosine, 0, 2, 8, 10}, Ramps{we_Cosine, we_Cosine, 0, 8, 2, 10},
                         Ramps{we_Cosine, we_Cosine, nan, 1, 9, 10}, Ramps{we_Cosine, we_Cosine, 0, 1, 9, nan},
                         Ramps{we_Cosine, we_Cosine, 0, 1, nan, 10}, Ramps{we_Cosine, we_Cosine, 6, 8, 1, 3},
                         Ramps{we_Cosine, we_Cosine, 2, 2, 9, 9}, Ramps{we_Hard, we_Hard, 0, 1, 9, 10}})
    for (const auto& [x, n] : runs) {
      WindowWeights(r.ShapeBegin, r.ShapeEnd, r.A1, r.A2, r.B1, r.B2, x, w.data(), n);
      for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(w[size_t(i)]),
                  std::bit_cast<uint64_t>(WindowWeight(r.ShapeBegin, r.ShapeEnd, r.A1, r.A2, r.B1, r.B2, x[i])))
            << r.A1 << " " << r.B1 << " " << r.B2 << " x " << x[i] << " of " << n;
    }
  // the marker graph's bounds: every kind, hard and soft edges, image mode,
  // also edges of no length, crossing bounds and NaN bounds
  struct Bounds {
    double X10, X11, X21, X20;
  };
  for (const Bounds& e : {Bounds{1, 2, 8, 9}, Bounds{2, 2, 9, 9}, Bounds{1, 8, 2, 9}, Bounds{1, 2, nan, 9},
                          Bounds{nan, 2, 8, 9}, Bounds{1, 2, 8, nan}})
    for (int32_t kind = 0; kind <= 2; ++kind)
      for (int soft = 0; soft < 4; ++soft)
        for (bool image : {false, true}) {
          TBoundWindow b;
          b.Kind = kind;
          b.Lower = kind != 1, b.Upper = kind != 0;
          b.LowerSoft = (soft & 1) != 0, b.UpperSoft = (soft & 2) != 0;
          b.X10 = e.X10, b.X11 = e.X11, b.X21 = e.X21, b.X20 = e.X20;
          b.ImageMode = image;
          for (const auto& [x, n] : runs) {
            BoundWindowWeights(b, x, w.data(), n);
            for (int64_t i = 0; i < n; ++i)
              ASSERT_EQ(std::bit_cast<uint64_t>(w[size_t(i)]), std::bit_cast<uint64_t>(BoundWindowWeight(b, x[i])))
                  << kind << " " << soft << " " << image << " " << e.X11 << " " << e.X21 << " x " << x[i] << " of "
                  << n;
          }
        }
}

TEST(Windows, RaisedCosinesExactToRoundingAndTheSameInBulk) {
  for (const int32_t Lanes : {8, 4, 0}) {
    SCOPED_TRACE(Lanes);
    LimitWindowWeightLanes(Lanes);
    CheckRaisedCosinesAndBulkWeights();
  }
  LimitWindowWeightLanes(8);
}

}  // namespace
}  // namespace kelo
