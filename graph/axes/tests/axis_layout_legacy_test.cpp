/*
 * Checks both directions of the exchange between the layout style and the legacy fields of an axis
 * block: FillAxisBaseLegacy copies format and grid style out of the layout, and
 * ApplyAxisBaseLegacy moves them back in as far as the block version allows.
 */
#include "graph/axes/axis_layout_legacy.h"

#include <gtest/gtest.h>

#include "foundation/stream/streamer.h"

using namespace kelo;

TEST(AxisLayoutLegacy, WrittenFromTheLayout) {
  TLayoutStyleSettings L;
  L.General.GridStyle[gk_Polar] = 3;
  L.Legends.Polar.ZRight = TGraphLegendFormatRec{4, ut_Frequency, "Right", true};
  TAxisBaseStoredRec R;
  FillAxisBaseLegacy(L, gk_Polar, 3, R);
  EXPECT_EQ(R.LegacyDecimals, 4);
  EXPECT_EQ(R.LegacyUnitType, ut_Frequency);
  EXPECT_EQ(R.LegacyLegendText, "Right");
  EXPECT_EQ(R.LegacyGridStyle, 3);

  // An axis the kind does not have writes the reset format.
  FillAxisBaseLegacy(L, gk_Polar, 1, R);
  // R still holds 4 and "Right" from the call above, so the reset values show that the record was
  // overwritten.
  EXPECT_EQ(R.LegacyDecimals, 3);
  EXPECT_EQ(R.LegacyLegendText, "");
}

TEST(AxisLayoutLegacy, OldBlocksMoveIntoTheLayout) {
  TAxisBaseStoredRec R;
  R.LegacyDecimals = 1;
  R.LegacyUnitType = ut_Frequency;
  R.LegacyLegendText = "Frequency";
  R.LegacyGridStyle = 2;
  struct Case {
    int32_t Version;
    bool Format, Decimals, Grid;
  };
  // The older the block, the more moves: version 2 gives everything, 4 only unit type and text, 5
  // nothing.
  for (const Case& c : {Case{2, true, true, true}, Case{4, true, false, false}, Case{5, false, false, false}}) {
    TLayoutStyleSettings L;
    ApplyAxisBaseLegacy(c.Version, R, gk_Cartesian, 0, L);
    const TGraphLegendFormatRec& F = L.Legends.Cartesian.X;
    EXPECT_EQ(F.UnitType == ut_Frequency && F.LegendText == "Frequency", c.Format) << c.Version;
    EXPECT_EQ(F.Decimals == 1, c.Decimals) << c.Version;
    EXPECT_EQ(L.General.GridStyle[gk_Cartesian] == 2, c.Grid) << c.Version;
  }
  // An unknown kind changes nothing; an axis the kind does not have leaves the formats.
  TLayoutStyleSettings L;
  ApplyAxisBaseLegacy(1, R, 7, 0, L);
  EXPECT_EQ(L.General, TStyleGraphLayoutRec{});
  ApplyAxisBaseLegacy(1, R, gk_Cartesian, 1, L);
  EXPECT_EQ(L.Legends, TStyleLegendsRec{});
  EXPECT_EQ(L.General.GridStyle[gk_Cartesian], 2);
}
