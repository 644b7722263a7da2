/*
 * Checks the plain functions behind the parameter grid with fixed inputs and no dialog: what range
 * a column offers, which angle spans count as a full circle, how columns of values are filled or
 * continued, and how legends sort. The expected vectors show the step rules directly.
 */
#include "graph_curves/dialogs/param_grid.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelo;

TEST(ParamGrid, RangeSetupByColumn) {
  struct Case {
    int32_t System, Index;
    TParamEditKind Kind;
    size_t Presets;
    const char* Info;
  };
  const Case Cases[] = {
      {0, 1, pek_Distance, 0, "y - component of cartesian coordinate system"},
      {1, 0, pek_PositiveDistance, 0, "Distance in meter of Spherical coordinate system"},
      {1, 1, pek_Angle, 3, "Range of polar angle in degree of spherical coordinate system"},
      {1, 2, pek_Angle, 3, "Range of axial angle in degree of Spherical coordinate system"},
      {2, 1, pek_Angle, 3, "Range of axial angle in degree of Cylindrical coordinate system"},
      {2, 2, pek_Distance, 0, "Axisal position of cylindrical coordinate system"},
      {2, 3, pek_Plain, 0, "Driving parameter of the system, such as voltage, current, etc."},
      {0, 4, pek_Plain, 1, "Omni-purpose parameter."},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Info);
    const TParamRangeSetup S = ParamRangeSetup(K.System, K.Index, 36);
    EXPECT_EQ(S.Kind, K.Kind);
    EXPECT_EQ(S.Presets.size(), K.Presets);
    EXPECT_EQ(S.Info, K.Info);
  }
  // Axial angle with 36 data sets: 0..350 and -180..170.
  const TParamRangeSetup A = ParamRangeSetup(1, 2, 36);
  // The step is 360 / 36 = 10 deg, and the last value lies 35 steps after the first.
  EXPECT_EQ(A.Presets[0].Max, 350);
  EXPECT_EQ(A.Presets[1].Min, -180);
  EXPECT_EQ(A.Presets[1].Max, 170);
  EXPECT_EQ(A.Presets[0].Caption, "   0 ... 350 deg");
  EXPECT_EQ(ParamRangeSetup(0, 4, 12).Presets[0].Caption, "Indexing 1 ... 12");
  EXPECT_EQ(ParamRangeSetup(0, 4, 12).Presets[0].Max, 12);
}

TEST(ParamGrid, AngleRangeAndFullCircle) {
  // Exactly 360 deg is allowed, 400 is not, and an inverted range passes.
  EXPECT_TRUE(ParamAngleRangeOk(-180, 180));
  EXPECT_FALSE(ParamAngleRangeOk(-200, 200));
  EXPECT_TRUE(ParamAngleRangeOk(10, 0));

  // The sign is ignored and spans from 360 to just under 361 count, while 0 and 3600 do not.
  for (double D : {360.0, 360.5, -360.0, 360.9999}) EXPECT_TRUE(IsFullCircleSpan(D)) << D;
  for (double D : {350.0, 359.99, 361.0, 36.0, 3600.0, 0.0}) EXPECT_FALSE(IsFullCircleSpan(D)) << D;

  std::vector<double> V{0, 90, 180, 270, 360};
  EXPECT_TRUE(IsFullCircleSpan(V.back() - V.front()));
  // Five values from 0 to 360 hold one direction twice, so they are spread anew at 360 / 5 = 72
  // deg.
  CorrectFullCircle(V);
  EXPECT_EQ(V, (std::vector<double>{0, 72, 144, 216, 288}));
}

TEST(ParamGrid, FillAndPerpetuate) {
  // The step is (0 - 10) / (3 - 1) = -5; a count of 1 has no step and gives just the start value.
  EXPECT_EQ(FillParamRange(10, 0, 3), (std::vector<double>{10, 5, 0}));
  EXPECT_EQ(FillParamRange(4, 9, 1), (std::vector<double>{4}));

  std::vector<double> Two{0, 10, 15, 0, 0};  // rows 1 and 2 selected
  // The step 15 - 10 = 5 runs on both ways from the selection, to 5 before it and to 20 and 25
  // after it.
  PerpetuateColumn(Two, 1, 2);
  EXPECT_EQ(Two, (std::vector<double>{5, 10, 15, 20, 25}));
  std::vector<double> One{1, 7, 3};
  // One selected row gives no step, so its value goes to the whole column.
  PerpetuateColumn(One, 1, 1);
  EXPECT_EQ(One, (std::vector<double>{7, 7, 7}));
  std::vector<double> Block{0, 2, 99, 99, 8, 5};
  // A longer selection is filled only between its ends, at (8 - 2) / 3 = 2 per row; rows 0 and 5
  // keep their values.
  PerpetuateColumn(Block, 1, 4);
  EXPECT_EQ(Block, (std::vector<double>{0, 2, 4, 6, 8, 5}));
}

TEST(ParamGrid, LegendsSortWithTrailingNumbers) {
  std::vector<std::string> L{"Mic 10", "mic 2", "Mic 1", "Alpha", "beta 3", "7"};
  // Case is ignored and trailing numbers compare by value, so 2 comes before 10.
  std::sort(L.begin(), L.end(), [](const std::string& A, const std::string& B) { return CompareLegendsNatural(A, B) < 0; });
  EXPECT_EQ(L, (std::vector<std::string>{"7", "Alpha", "beta 3", "Mic 1", "mic 2", "Mic 10"}));
  EXPECT_EQ(CompareLegendsNatural(" Mic 2 ", "MIC 2"), 0);
}
