// Display quantities of stored values and the name tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvedata/model/quantities.h"

namespace kelo {
namespace {

// Checks how a stored value becomes the quantity to show, and that the name tables keep their
// order. The first two tests walk a table of cases, one for values held as real and imaginary part
// (or real alone), one for values that may be held as magnitude and phase in degrees. Each row
// goes through one conversion call, and both parts of the result are compared.
struct Case {
  bool Complex, Power;
  int32_t Quantity;
  double Offset;
  TComplex V, Expected;
};

TEST(ValueToQuantity, Table) {
  // The magnitude of 3 - 4i is 5, so its level is about 13.98 dB; power rows expect half of it, 10
  // log instead of 20 log. A zero value must give the finite level -400 dB (-200 for power), not
  // minus infinity.
  const double L5 = 20 * std::log10(5.0);
  const Case cases[] = {
      // complex values
      {true, false, bt_Real, 0, {3, -4}, {3, 0}},
      {true, false, bt_Ampl, 0, {3, -4}, {5, 0}},
      {true, false, bt_Mag, 0, {3, -4}, {5, 0}},
      {true, false, bt_LeveldB, 0, {3, -4}, {L5, 0}},
      {true, true, bt_LeveldB, 0, {3, -4}, {L5 / 2, 0}},
      {true, false, bt_LeveldB, 10, {3, -4}, {L5 - 10, 0}},
      {true, false, bt_LeveldB, 0, {0, 0}, {-400, 0}},
      {true, true, bt_LeveldB, 0, {0, 0}, {-200, 0}},
      {true, false, bt_Imag, 0, {3, -4}, {-4, 0}},
      {true, false, bt_Phase, 0, {0, -1}, {-90, 0}},
      {true, false, bt_Phase, 0, {-1, 0}, {180, 0}},
      {true, false, bt_Phase, 0, {1e-31, 2}, {90, 0}},
      {true, false, bt_Complex, 0, {3, -4}, {3, -4}},
      {true, false, bt_Ampl_Phase, 0, {0, 2}, {2, 90}},
      {true, false, bt_Mag_Phase, 0, {0, -2}, {2, -90}},
      {true, false, bt_LeveldB_Phase, 0, {-10, 0}, {20, 180}},
      {true, false, 12, 0, {3, -4}, {0, 0}},
      {true, false, -1, 0, {3, -4}, {0, 0}},
      // real values: only V.Re counts
      {false, false, bt_Real, 0, {-2, 7}, {-2, 0}},
      {false, false, bt_Ampl, 0, {-2, 7}, {2, 0}},
      {false, false, bt_Mag_Phase, 0, {-2, 7}, {2, 0}},
      {false, false, bt_LeveldB_Phase, 0, {-10, 7}, {20, 0}},
      {false, true, bt_LeveldB, 0, {-10, 7}, {10, 0}},
      {false, false, bt_LeveldB, 0, {0, 7}, {-400, 0}},
      {false, false, bt_Imag, 0, {-2, 7}, {-2, 0}},
      {false, false, bt_Phase, 0, {-2, 7}, {-2, 0}},
      {false, false, bt_Complex, 0, {-2, 7}, {-2, 0}},
      {false, false, 12, 0, {-2, 7}, {-2, 0}},
  };
  for (const Case& c : cases) {
    // Filled with 99 so that a row expecting 0 fails when the function leaves a part unwritten.
    TComplex R{99, 99};
    ValueToQuantity(c.Complex, c.Power, c.Quantity, c.Offset, c.V, R);
    EXPECT_NEAR(R.Re, c.Expected.Re, 1e-12) << c.Complex << " q" << c.Quantity;
    EXPECT_NEAR(R.Im, c.Expected.Im, 1e-12) << c.Complex << " q" << c.Quantity;
  }
}

// With Polar set, V holds magnitude and degrees. The phase beside an amplitude or level is brought
// into the half turn either side of 0, so 370 becomes 10 and -190 becomes 170; Keep leaves it as
// stored.
TEST(PolarValueToQuantity, Table) {
  struct PCase {
    bool Polar, Keep;
    int32_t Quantity;
    TComplex V, Expected;
  };
  const PCase cases[] = {
      {true, false, bt_Ampl_Phase, {2, 370}, {2, 10}},
      {true, true, bt_Ampl_Phase, {2, 370}, {2, 370}},
      {true, false, bt_Mag, {2, 370}, {2, 0}},
      {true, false, bt_Phase, {2, 370}, {370, 0}},  // the stored phase as it stands
      {true, false, bt_LeveldB, {10, 30}, {20, 0}},
      {true, false, bt_LeveldB_Phase, {10, -190}, {20, 170}},
      {true, true, bt_LeveldB_Phase, {10, -190}, {20, -190}},
      {true, false, bt_LeveldB, {0, 30}, {-400, 0}},
      {true, false, bt_Real, {2, 90}, {0, 0}},
      {true, false, bt_Imag, {2, 90}, {2, 0}},
      {true, false, bt_Complex, {2, 180}, {-2, 0}},
      {true, false, bt_Complex, {2, 45}, {std::sqrt(2.0), std::sqrt(2.0)}},
      {true, false, 10, {2, 45}, {0, 0}},
      {false, false, bt_Ampl_Phase, {-3, 45}, {3, 0}},  // V taken as real
  };
  for (const PCase& c : cases) {
    TComplex R{99, 99};
    // Power and offset stay off for all rows; the single call after the loop covers them together.
    PolarValueToQuantity(c.Polar, false, c.Quantity, 0, c.Keep, c.V, R);
    EXPECT_NEAR(R.Re, c.Expected.Re, 1e-12) << c.Quantity << " " << c.V.Im;
    EXPECT_NEAR(R.Im, c.Expected.Im, 1e-12) << c.Quantity << " " << c.V.Im;
  }
  TComplex R;
  // Magnitude 10 as a power is 10 log 10 = 10 dB, and the offset of 3 is subtracted, giving 7.
  PolarValueToQuantity(true, true, bt_LeveldB, 3.0, false, {10, 0}, R);
  EXPECT_NEAR(R.Re, 10 - 3.0, 1e-12);
}

// The tables are read by plain index, so inserting or moving an entry shifts the later ones and
// shows up here.
TEST(NameTables, EntriesAndBlanks) {
  EXPECT_STREQ(ProcessingNames[3], "Decay Spectrum");
  EXPECT_STREQ(ProcessingNames[9], "Smoothing");
  EXPECT_STREQ(SmoothingTypeNames[2], "ArSinh");
  EXPECT_STREQ(StatisticNames[4], "Close to mean");
  EXPECT_STREQ(TestFunctionNames[0], "LP   Kupfmueller");
  EXPECT_STREQ(TestFunctionNames[2], "HP  2nd order");
  EXPECT_STREQ(TestFunctionNames[3], "AP   2nd order");
  EXPECT_STREQ(TestFunctionNames[7], "Time  exp(-t*wo)");
  EXPECT_STREQ(TestFunctionNames[10], "Time rect sym");
}

}  // namespace
}  // namespace kelo
