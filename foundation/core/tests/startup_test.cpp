#include "foundation/core/startup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "foundation/core/global.h"

using namespace kelo;

namespace {

// The start-up state is process-wide, so one test walks the whole life cycle.
TEST(StartupTest, OrderedOnceAndReversedAtShutdown) {
  std::vector<std::string> log;
  auto unit = [&](TStartupStage stage, const std::string& name) {
    return RegisterStartupUnit(
        stage, name, [&log, name] { log.push_back("+" + name); }, [&log, name] { log.push_back("-" + name); });
  };
  // Registered out of stage order: start-up runs them by stage.
  EXPECT_TRUE(unit(TStartupStage::CurvesClipboard, "clip"));
  EXPECT_TRUE(unit(TStartupStage::DataTransfer, "transfer"));
  EXPECT_TRUE(unit(TStartupStage::UserInterface, "ui"));
  EXPECT_FALSE(unit(TStartupStage::UserInterface, "ui")) << "a unit registers once";
  EXPECT_TRUE(unit(TStartupStage::DataTransfer, "transfer2"));

  EXPECT_FALSE(FoundationStarted());
  SetMemoryLimit(12345);
  const uint64_t seed = FoundationStartup();
  EXPECT_TRUE(FoundationStarted());
  EXPECT_EQ(log, (std::vector<std::string>{"+ui", "+transfer", "+transfer2", "+clip"}));

  // The core step seeded the identifiers: the first two follow the seed.
  EXPECT_NE(seed, 0u);
  EXPECT_EQ(StartupIdSeed(), seed);
  EXPECT_EQ(NextUniqueId(), seed + 1);
  EXPECT_EQ(NextUniqueId(), seed + 2);
  EXPECT_NE(GetMemoryLimit(), 12345u) << "memory limit set from the physical memory";
  EXPECT_EQ(GetMemoryLimit(), PhysicalMemoryBytes() / 2);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");

  // Running it again changes nothing.
  EXPECT_EQ(FoundationStartup(), seed);
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(NextUniqueId(), seed + 3);

  // A unit registered late starts at once.
  EXPECT_TRUE(unit(TStartupStage::Formula, "late"));
  EXPECT_EQ(log.back(), "+late");
  EXPECT_TRUE(StartupUnitActive("late"));

  log.clear();
  FoundationShutdown();
  FoundationShutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"-late", "-clip", "-transfer2", "-transfer", "-ui"}));
  EXPECT_FALSE(FoundationStarted());
  EXPECT_FALSE(StartupUnitActive("ui"));
  // After shut-down nothing starts again.
  log.clear();
  FoundationStartup();
  EXPECT_TRUE(unit(TStartupStage::Program, "after"));
  EXPECT_TRUE(log.empty());
  // The program-wide lock still works after shut-down.
  TGlobalLockGuard guard;
}

}  // namespace
