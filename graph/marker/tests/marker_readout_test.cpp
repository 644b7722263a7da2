/*
 * Checks the marker read-out texts for single values, differences and relations against a table of
 * expected strings.
 */
#include "graph/marker/marker_readout.h"

#include <gtest/gtest.h>

using namespace kelo;

TEST(MarkerReadout, TextsOfTheOperations) {
  const TValueFormatRec hz{3, ut_Frequency};
  const TValueFormatRec plain{3, 0};
  // A ratio is left out when its divisor is 0: 1000 against 100 gives dx=900Hz and rx=10, but 500
  // against 0 gives dx=500Hz alone. The z relation of real data writes oo instead.
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatXReadout(hz, 1000.0), "x= 1 kHz"},
      {FormatXDifference(hz, 1000.0, 100.0), "dx=900Hz, rx=10"},
      {FormatXDifference(hz, 500.0, 0.0), "dx=500Hz"},
      {FormatXYReadout(2.0, 3.0, plain, plain), "x= 2,  y= 3"},
      {FormatXYDifference(2.0, 1.0, 4.0, 4.0, plain, plain), "dx=2, dy=3, rx=2"},
      {FormatXYDifference(0.0, 1.0, 4.0, 4.0, plain, plain), "dx=4, dy=3"},
      {FormatZReadout(plain, 5.0), "z= 5"},
      {FormatZRelation(bt_Real, plain, 6.0, 3.0), "rz=2"},
      {FormatZRelation(bt_Real, plain, 6.0, 0.0), "rz=oo"},
      {FormatZRelation(bt_LeveldB, plain, -6.0, -10.0), "rz=4"},
      {FormatZRelation(5, plain, 30.0, 10.0), "rz=20"},
      {FormatZRelation(7, plain, 30.0, 10.0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}
