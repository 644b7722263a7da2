#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "curves_window/driver/dyndrv_thread.h"
#include "curves_window/driver/tests/synthetic_curve.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

using namespace std::chrono_literals;

struct TOwner : IDynDrvThreadOwner {
  TDynDrvThread* Thread = nullptr;
  int32_t Improved = 0;
  int32_t Idle = 0;
  std::string LastError;
  TDynDrvParams Last{};
  void DynDrvImproved() override {
    ++Improved;
    Last = Thread->Params();
  }
  void DynDrvIdle() override {
    ++Idle;
    LastError = Thread->ErrorText();
  }
};

// Serves main-thread calls until Done or about Ms milliseconds have passed.
template <class F>
bool pumpUntil(F Done, int32_t Ms = 10000) {
  for (int32_t i = 0; i < Ms; ++i) {
    platform::ProcessPendingCalls();
    if (Done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TDynDrvParams defaults() { return test::DefaultDriver(); }

class DynDrvThread : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetMainThread(); }
  std::unique_ptr<TCurveDataBase> Curve = test::MakeDriverCurve(defaults());
};

TEST_F(DynDrvThread, EstimatesFitsAndEndsByItself) {
  TOwner owner;
  TDynDrvThread t(&owner);
  owner.Thread = &t;
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  t.SetJob(Curve.get(), p, 0x0F);  // fs, Qms, Qes, Re
  t.EstimateStartValues();
  const TDynDrvParams estimated = t.Params();
  EXPECT_NEAR(estimated.fs, 50.0, 0.25);
  t.Start();
  EXPECT_TRUE(t.IsRunning());
  // Converged: the run ends without Stop.
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 1; }));
  EXPECT_FALSE(t.IsRunning());
  EXPECT_GE(owner.Improved, 1);
  EXPECT_NE(owner.Last, estimated);
  EXPECT_TRUE(t.HasNoError());
  EXPECT_EQ(owner.LastError, "");
  EXPECT_TRUE(t.Converged());
  EXPECT_FALSE(t.ResonanceAtLowerBandEnd());
  EXPECT_EQ(t.Params(), owner.Last);
  // Near the driver: its voice coil is estimated only.
  EXPECT_NEAR(owner.Last.fs, 50.0, 0.1);
  EXPECT_NEAR(owner.Last.Qms, 2.0, 0.01);
  // The voice coil was not ticked: the estimated values stay, and set the error.
  EXPECT_EQ(owner.Last.Le, estimated.Le);
  EXPECT_GT(t.FitError(), 0.0);
  EXPECT_LT(t.FitError(), 0.2);
  // Nothing arrives after the idle notice.
  const int32_t improved = owner.Improved;
  for (int32_t i = 0; i < 20; ++i) {
    platform::ProcessPendingCalls();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(owner.Improved, improved);

  // A second run starts from the values it is given, and ends there again.
  t.SetJob(Curve.get(), owner.Last, 0x0F);
  t.Start();
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 2; }));
  EXPECT_TRUE(t.Converged());
  EXPECT_NEAR(t.Params().fs, owner.Last.fs, 1e-6);

  // A curve from 80 Hz does not hold the 50 Hz resonance: the run says that its fs is held at 80 Hz.
  auto above = test::MakeDriverCurve(defaults(), 400, 80.0);
  t.SetJob(above.get(), p, 0x0F);
  t.EstimateStartValues();
  t.Start();
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 3; }));
  EXPECT_TRUE(t.Converged());
  EXPECT_TRUE(t.ResonanceAtLowerBandEnd());
}

TEST_F(DynDrvThread, StopDropsAQueuedImprovement) {
  TOwner owner;
  TDynDrvThread t(&owner);
  owner.Thread = &t;
  TDynDrvParams p = defaults();
  p.fs = 60.0;  // far off: every early step improves
  t.SetJob(Curve.get(), p, 0x01);
  t.Start();
  // Wait until the worker waits for the main thread with an improvement.
  for (int32_t i = 0; i < 10000; ++i) {
    if (auto* q = dynamic_cast<platform::TQueueDispatcher*>(&platform::MainThreadDispatcher());
        q && q->PendingCount() > 0)
      break;
    std::this_thread::sleep_for(1ms);
  }
  t.Stop();
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 1; }));
  EXPECT_EQ(owner.Improved, 0);
}

TEST_F(DynDrvThread, StopBeforeTheWorkerTookTheRunUpStillEndsIt) {
  for (int32_t i = 0; i < 20; ++i) {
    TOwner owner;
    TDynDrvThread t(&owner);
    owner.Thread = &t;
    t.SetJob(Curve.get(), defaults(), 0x0F);
    t.Start();
    t.Stop();
    ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 1; })) << i;
  }
}

TEST_F(DynDrvThread, EndsWhileRunningAndWithoutARun) {
  {
    TOwner owner;
    TDynDrvThread t(&owner);
    owner.Thread = &t;
    TDynDrvParams p = defaults();
    p.fs = 60.0;
    t.SetJob(Curve.get(), p, 0x0F);
    t.Start();
    std::this_thread::sleep_for(5ms);
    // The destructor quits and waits, serving the pending notices, which do
    // nothing any more.
  }
  {
    TOwner owner;
    TDynDrvThread t(&owner);
  }
  // An empty vary set ends the run at once.
  TOwner owner;
  TDynDrvThread t(&owner);
  owner.Thread = &t;
  t.SetJob(Curve.get(), defaults(), 0);
  t.Start();
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 1; }));
  EXPECT_EQ(owner.Improved, 0);
  t.Quit();
  t.Start();  // after Quit nothing starts
  EXPECT_FALSE(t.IsRunning());
}

// The rms of the model's deviation relative to the curve over all its points.
double wholeBandError(const TDynDrvParams& P, const TCurveDataBase& C) {
  double sum = 0.0;
  for (int32_t i = 0; i < C.Count; ++i) {
    TComplex m;
    C.GetPoint(i, m);
    const TComplex z = DriverImpedance(P, 2.0 * std::numbers::pi * C.GetX(i));
    sum += (std::pow(z.Re - m.Re, 2) + std::pow(z.Im - m.Im, 2)) / (m.Re * m.Re + m.Im * m.Im);
  }
  return std::sqrt(sum / C.Count);
}

// A fresh window's Start on the curve with the given boxes ticked: the values
// after the run has ended, or after a few seconds and Stop.
TDynDrvParams fitAsAWindowDoes(const TCurveDataBase& C, uint16_t Vary) {
  TOwner owner;
  TDynDrvThread t(&owner);
  owner.Thread = &t;
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  t.SetJob(&C, p, Vary);
  t.EstimateStartValues();
  t.Start();
  if (!pumpUntil([&] { return owner.Idle == 1; }, 3000)) {
    t.Stop();
    EXPECT_TRUE(pumpUntil([&] { return owner.Idle == 1; }));
    ADD_FAILURE() << "the fit has not ended by itself";
  }
  return t.Params();
}

constexpr uint16_t ResonanceAndVoiceCoil = 0x18F;  // fs Qms Qes Re Le ExpoLe

TEST_F(DynDrvThread, TheVoiceCoilPairEndsInTheRightValley) {
  // A woofer whose inductance and exponent a search one entry at a time left
  // in other valleys about half of the time.
  TDynDrvParams truth;
  InitDynDrvParams(truth, false);
  truth.Re = 6.2;
  truth.Le = 0.48e-3;
  truth.ExpoLe = 0.74;
  truth.fs = 38.0;
  truth.Qms = 4.2;
  truth.Qes = 0.45;
  for (uint64_t seed : {1u, 2u, 3u}) {
    auto curve = test::MakeDriverCurve(truth, 400, 10.0, 20000.0, true, 0.005, seed);
    const TDynDrvParams r = fitAsAWindowDoes(*curve, ResonanceAndVoiceCoil);
    EXPECT_NEAR(r.Le, truth.Le, 0.03 * truth.Le) << seed;
    EXPECT_NEAR(r.ExpoLe, truth.ExpoLe, 0.01) << seed;
    EXPECT_NEAR(r.fs, truth.fs, 0.005 * truth.fs) << seed;
    // As close to the measurement as the driver itself (the noise is all that is left; the
    // resonance comes from the real parts of its band alone, which leaves the whole band's rms
    // up to about 1 % above the least squares of the whole band).
    EXPECT_LT(wholeBandError(r, *curve), 1.02 * wholeBandError(truth, *curve)) << seed;
  }
}

TEST_F(DynDrvThread, RunsOnTheSameCurveEndAtTheSameValues) {
  for (uint64_t seed : {4u, 5u}) {
    auto curve = test::RicherDriverCurve(seed);
    const TDynDrvParams a = fitAsAWindowDoes(*curve, test::ZeltorVarySet);
    const TDynDrvParams b = fitAsAWindowDoes(*curve, test::ZeltorVarySet);
    EXPECT_EQ(a, b) << seed;
  }
}

}  // namespace
}  // namespace kelo
