#include <gtest/gtest.h>

#include <chrono>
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

// Serves main-thread calls until Done or about ten seconds have passed.
template <class F>
bool pumpUntil(F Done) {
  for (int32_t i = 0; i < 10000; ++i) {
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

TEST_F(DynDrvThread, EstimatesFitsAndStops) {
  TOwner owner;
  TDynDrvThread t(&owner);
  owner.Thread = &t;
  t.SetSeed(99);
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  t.SetJob(Curve.get(), p, 0x0F);  // fs, Qms, Qes, Re
  t.EstimateStartValues();
  const TDynDrvParams estimated = t.Params();
  EXPECT_NEAR(estimated.fs, 50.0, 0.25);
  t.Start();
  EXPECT_TRUE(t.IsRunning());
  ASSERT_TRUE(pumpUntil([&] { return owner.Improved >= 3; }));
  EXPECT_NE(owner.Last, estimated);
  t.Stop();
  EXPECT_FALSE(t.IsRunning());
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 1; }));
  EXPECT_TRUE(t.HasNoError());
  EXPECT_EQ(owner.LastError, "");
  // Nothing arrives after the idle notice.
  const int32_t improved = owner.Improved;
  for (int32_t i = 0; i < 20; ++i) {
    platform::ProcessPendingCalls();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(owner.Improved, improved);
  EXPECT_EQ(t.Params(), owner.Last);

  // A second run starts from the values it is given.
  t.SetJob(Curve.get(), owner.Last, 0x0F);
  t.Start();
  ASSERT_TRUE(pumpUntil([&] { return owner.Improved > improved; }));
  t.Stop();
  ASSERT_TRUE(pumpUntil([&] { return owner.Idle == 2; }));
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

}  // namespace
}  // namespace kelo
