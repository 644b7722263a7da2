// Aborting long jobs: the single-curve transforms stop like the list forms and
// give the same results when not aborted; big zero-fills and the smoothing of
// one long curve stop part-way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/curve_array.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/fourier.h"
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

}  // namespace
}  // namespace kelo
