#include "graph/contour/contour_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace kelo;

namespace {

struct LevelCase {
  const char* Name;
  int32_t Mode;
  TRange Range;
  TRange TickRange;
  double Step;
  TContourTopRule Rule;
  std::vector<double> Expected;
  bool Error;
};

std::vector<double> levelsOf(const LevelCase& C, bool& Error, size_t Capacity = 100) {
  std::vector<double> Levels(Capacity, -999.0);
  int32_t Count = -1;
  Error = true;
  ComputeContourLevelsWithTop(C.Mode, C.Range, C.TickRange, Levels, Error, Count, C.Rule, C.Step);
  Levels.resize(size_t(Count));
  return Levels;
}

}  // namespace

TEST(ContourLevels, TableOfModesRangesAndTopRules) {
  const std::vector<LevelCase> Cases = {
      // Linear: counted down from the top, the top itself never a level.
      {"linear", 0, {0, 10}, {0, 10}, 1, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"linear too coarse: two levels", 0, {0, 10}, {0, 10}, 20, {}, {0, 5}, true},
      {"linear negative step", 0, {0, 10}, {0, 10}, -1, {}, {0, 5}, true},
      // Linear zero: zero in the middle of a band, the top (5) not a level.
      {"zero across zero", 11, {-5, 5}, {-6, 6}, 2, {}, {-5, -3, -1, 1, 3}, false},
      {"zero above zero", 11, {1, 9}, {0, 10}, 2, {}, {0, 2, 4, 6, 8}, false},
      {"zero below zero", 11, {-9, -1}, {-10, 0}, 2, {}, {-8, -6, -4, -2, 0}, false},
      // Linear binary: the multiplier doubles, 0, 1, 2, 4, 8.
      {"binary above zero", 10, {1, 100}, {0, 100}, 1, {}, {0, 1, 2, 4, 8, 16, 32, 64}, false},
      {"binary across zero", 10, {-10, 10}, {-10, 10}, 2, {}, {-9, -5, -3, -1, 1, 3, 5, 9}, false},
      // Top rules: kind 1 sets the top, kind 2 lowers it by |Value|.
      {"top lowered", 0, {20, 80}, {20, 80}, 10, {2, -10}, {20, 30, 40, 50, 60}, false},
      {"top set", 0, {0, 10}, {0, 10}, 1, {1, 5}, {0, 1, 2, 3, 4}, false},
      {"top lowered, zero grid", 11, {1, 9}, {0, 10}, 2, {2, 4}, {0, 2, 4}, false},
      {"unknown rule kind", 0, {0, 4}, {0, 4}, 1, {7, 1}, {0, 1, 2, 3}, false},
      // Nothing to do.
      {"step zero", 0, {0, 10}, {0, 10}, 0, {}, {}, false},
      {"log scale", 1, {1, 1000}, {1, 1000}, 1, {}, {}, false},
      {"not finite", 0, {0, std::numeric_limits<double>::infinity()}, {0, 10}, 1, {}, {}, false},
  };
  for (const LevelCase& C : Cases) {
    bool Error = false;
    EXPECT_EQ(levelsOf(C, Error), C.Expected) << C.Name;
    EXPECT_EQ(Error, C.Error) << C.Name;
  }
  // Top rule kind 2 of 10 on 20..80: every level lies below 70.
  bool Error = false;
  const LevelCase Lowered{"", 0, {20, 80}, {20, 80}, 5, {2, 10}, {}, false};
  for (double L : levelsOf(Lowered, Error)) EXPECT_LT(L, 70.0);
}

// The count bounds themselves: exactly 2 and exactly 100 levels are taken as they are, one
// fewer or one more is clamped.
TEST(ContourLevels, CountBoundsAreTwoAndAHundred) {
  const struct {
    double Step;
    bool Ok;
    int32_t Count;
  } cases[] = {{5.0, true, 2}, {10.0, false, 2}, {0.1, true, 100}, {10.0 / 101.0, false, 100}};
  for (const auto& c : cases) {
    double step = c.Step;
    int32_t count = 0;
    EXPECT_EQ(ContourLevelCount({0, 10}, step, count), c.Ok) << c.Step;
    EXPECT_EQ(count, c.Count) << c.Step;
    EXPECT_DOUBLE_EQ(step, c.Ok ? c.Step : 10.0 / c.Count) << c.Step;
  }
}

TEST(ContourLevels, TooManyLevelsClampTheStep) {
  double Step = 0.01;
  int32_t Count = 0;
  EXPECT_FALSE(ContourLevelCount({0, 10}, Step, Count));
  EXPECT_EQ(Count, 100);
  EXPECT_DOUBLE_EQ(Step, 0.1);
  Step = 2.5;
  EXPECT_TRUE(ContourLevelCount({10, 0}, Step, Count));
  EXPECT_EQ(Count, 4);

  bool Error = false;
  const std::vector<double> L = levelsOf({"", 0, {0, 10}, {0, 10}, 0.01, {}, {}, false}, Error);
  ASSERT_EQ(L.size(), 100u);
  EXPECT_TRUE(Error);
  EXPECT_NEAR(L.front(), 0.0, 1e-12);
  EXPECT_NEAR(L.back(), 9.9, 1e-12);
  std::string Text;
  GetContourErrorText(Error, Text);
  EXPECT_EQ(Text, "! Error: Too many contour levels !");
  GetContourErrorText(false, Text);
  EXPECT_EQ(Text, "");
}

TEST(ContourLevels, ArraysAreNeverOverrun) {
  // A small array ends the walk with the error set; what was found stays, ascending.
  bool Error = false;
  const LevelCase Dense{"", 11, {-50, 50}, {-50, 50}, 1, {}, {}, false};
  std::vector<double> L = levelsOf(Dense, Error, 6);
  EXPECT_TRUE(Error);
  EXPECT_EQ(L, (std::vector<double>{-5.5, -4.5, -3.5, -2.5, -1.5, -0.5}));
  // Linear levels beyond the capacity are cut.
  L = levelsOf({"", 0, {0, 10}, {0, 10}, 1, {}, {}, false}, Error, 4);
  EXPECT_TRUE(Error);
  EXPECT_EQ(L.size(), 4u);
  EXPECT_TRUE(std::is_sorted(L.begin(), L.end()));
  // No room at all.
  L = levelsOf({"", 11, {1, 9}, {0, 10}, 2, {}, {}, false}, Error, 0);
  EXPECT_TRUE(Error);
  EXPECT_TRUE(L.empty());
  // A walk ends after the multiplier 10000.
  L = levelsOf({"", 11, {1, 1e9}, {0, 1e9}, 1, {}, {}, false}, Error, 20000);
  EXPECT_FALSE(Error);
  EXPECT_EQ(L.size(), 10001u);
}
