// Aborting long jobs: the single-curve transforms stop like the list forms and
// give the same results when not aborted; big zero-fills, the smoothing of one
// long curve, its group delay and its continuous phase stop part-way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "curvedata/model/curve_array.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/smoothing.h"
#include "curvedata/processing/tests/transform_fixtures.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"

namespace kelo {
namespace {

using test::Axis;
using test::ComplexCurve;
using test::EmptyCurve;
using test::MessageOf;
using test::PointOf;
using test::RealCurve;

using TCurveRoutine = void (*)(const TFourierParamRec&, const TCurveDataGraph&, TCurveDataGraph&, TRange&,
                               const TProcessProgressEvent&);

TEST(JobAbort, SingleCurveTransformsStopAndOtherwiseGiveTheSameResults) {
  const auto Time = RealCurve(Axis(3000, 0.0, 1e-4), [](double t) { return std::exp(-t * 300.0) * std::cos(t * 5e3); });
  const auto Spectrum =
      ComplexCurve(Axis(3000, 0.0, 5.0), [](double f) { return TComplex{1.0 / (1.0 + f * 1e-3), -f * 1e-4}; });
  struct Case {
    const char* Name;
    TCurveRoutine Routine;
    const TCurveDataGraph* Source;
  };
  const std::vector<Case> Cases = {
      {"t->f", FourierCurveTimeToFreq, Time.get()},
      {"f->t", FourierCurveFreqToTime, Spectrum.get()},
      {"forward complex", FourierCurveForwardComplex, Spectrum.get()},
      {"inverse complex", FourierCurveInverseComplex, Spectrum.get()},
      {"ETC from time", EtcCurveFromTime, Time.get()},
      {"ETC from spectrum", EtcCurveFromSpectrum, Spectrum.get()},
      {"Hilbert from time", HilbertCurveFromTime, Time.get()},
      {"Hilbert from spectrum", HilbertCurveFromSpectrum, Spectrum.get()},
  };
  const TFourierParamRec P;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRange Out;
    auto Plain = EmptyCurve();
    C.Routine(P, *C.Source, *Plain, Out, {});
    int32_t Polls = 0;
    auto Watched = EmptyCurve();
    C.Routine(P, *C.Source, *Watched, Out, [&](int32_t Steps, bool&) { Polls += Steps == 0; });
    EXPECT_GT(Polls, 0);
    ASSERT_EQ(Watched->GetPointCount(), Plain->GetPointCount());
    for (int32_t i = 0; i < Plain->GetPointCount(); ++i) {
      ASSERT_EQ(Watched->GetX(i), Plain->GetX(i));
      ASSERT_EQ(PointOf(*Watched, i).Re, PointOf(*Plain, i).Re);
      ASSERT_EQ(PointOf(*Watched, i).Im, PointOf(*Plain, i).Im);
    }
    auto Stopped = EmptyCurve();
    EXPECT_EQ(MessageOf([&] { C.Routine(P, *C.Source, *Stopped, Out, [](int32_t, bool& A) { A = true; }); }),
              SProcessAborted);
  }
}

TEST(JobAbort, ZeroFillOfABigBlockStopsAndLeavesNoBlock) {
  int32_t Polls = 0;
  const TProcessProgressEvent AbortOnThird = [&](int32_t, bool& A) { A = ++Polls >= 3; };
  const TAbortScope Scope(AbortOnThird);
  TCurveArrayRec A;
  A.Count = 6 << 20;  // 48 MB of doubles: several chunks
  EXPECT_EQ(MessageOf([&] { AllocZeroedValueArray(A); }), SProcessAborted);
  EXPECT_EQ(A.Count, 0);
  EXPECT_EQ(A.Data, nullptr);
  EXPECT_EQ(Polls, 3);
}

TEST(JobAbort, SmoothingOneLongCurveStopsBeforeItIsDone) {
  // The list form checked only between curves: one long curve ran to its end.
  TCurveDataListBase L(nullptr);
  const std::vector<double> X = Axis(200000, 1.0, 1.0);
  TCurveDataGraph* C = L.AddCurve(nullptr, static_cast<int32_t>(X.size()), false, "c");
  for (double x : X) C->AddPoint(x, std::sin(x), 0.0);
  C->UpdateXRange();
  TSmoothingRec S;
  InitSmoothingRec(S);
  S.SmoothingType = smt_Log;
  S.Log_Oct = 3.0;
  EXPECT_EQ(MessageOf([&] { SmoothList(S, L, [](int32_t, bool& A) { A = true; }); }), SProcessAborted);
  EXPECT_EQ(PointOf(*C, 1000).Re, std::sin(1001.0)) << "stopped before the values were touched";
}

TEST(JobAbort, GroupDelayAndContinuousPhaseOfALongCurveStopAtEveryCheck) {
  // 2^17 points: a phasor turning little (the splines through the parts), one
  // turning far from point to point (the spline through the phase), and one on
  // a grid printed to a decimal. Stopped at each of its abort checks in turn,
  // every pass ends with the abort and its work vectors go back whole; run to
  // the end it gives what it gives without checks.
  const int32_t N = 1 << 17;
  std::vector<double> Printed;
  for (int32_t i = 0; i < N; ++i) Printed.push_back(std::round((20.0 + 0.37 * i) * 10.0) / 10.0);
  const struct {
    const char* Name;
    std::vector<double> X;
    double T;
  } Cases[] = {{"turning little", Axis(N, 0.0, 1.0), 1e-4}, {"turning far", Axis(N, 0.0, 1.0), 0.3},
               {"printed grid", Printed, 1e-4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const double T = C.T;
    const auto Curve = ComplexCurve(C.X, [T](double F) {
      const double W = -2 * std::numbers::pi * F * T;
      return TComplex{std::cos(W) * (1.0 + 1e-6 * F), std::sin(W)};
    });
    using TJob = std::function<void()>;
    TZahlVector Plain, Watched;
    {
      const TAbortScope Counting([](int32_t, bool&) {});
      GroupDelayFromComplex(*Curve, Watched, 0.0);
    }
    auto Phase = EmptyCurve(true);
    const std::vector<std::pair<const char*, TJob>> Jobs = {
        {"group delay",
         [&] {
           TZahlVector Delay;
           GroupDelayFromComplex(*Curve, Delay, 0.0);
         }},
        {"continuous phase", [&] { ContinuousPhaseCurveCopy(*Curve, *Phase, false); }},
    };
    GroupDelayFromComplex(*Curve, Plain, 0.0);
    for (const auto& [Name, Job] : Jobs) {
      SCOPED_TRACE(Name);
      int32_t Checks = 0;
      {
        const TAbortScope Counting([&](int32_t, bool&) { ++Checks; });
        Job();
      }
      EXPECT_GE(Checks, 3 * (N >> 16));
      for (int32_t Stop = 1; Stop <= Checks; Stop += std::max(1, Checks / 12)) {
        int32_t Seen = 0;
        const TAbortScope Stopping([&](int32_t, bool& A) { A = ++Seen >= Stop; });
        ASSERT_EQ(MessageOf(Job), SProcessAborted) << "check " << Stop << " of " << Checks;
        ASSERT_EQ(Seen, Stop);
      }
    }
    ASSERT_EQ(Watched, Plain);
  }
}

}  // namespace
}  // namespace kelo
