// Layouts of measurement programs', analysers' and spreadsheets' exports that the column rules must
// not misread: a comment block naming a group delay, a phase written as 0, a column of row numbers,
// tables that mix quantities beside a phase, a list of filter settings, a control file's
// identifying line, a spectrum from 0 Hz without a heading. Each fixture is written in the exact
// layout of such a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/text/units.h"
#include "transfer/core/ctrl_files.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

using test::ImportTextFile;

std::string Printed(const char* Fmt, double A, double B = 0.0, double C = 0.0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, Fmt, A, B, C);
  return buf;
}

// The curve's values as a graph shows them agree point by point with those of Ref.
void ExpectSameCurve(TWekDataSetText& D, int32_t Curve, TWekDataSetText& Ref, int32_t RefCurve) {
  ASSERT_EQ(D.PointCount, Ref.PointCount);
  for (int32_t i = 0; i < D.PointCount; ++i) {
    ASSERT_NEAR(D.AbscissaAt(i), Ref.AbscissaAt(i), 1e-9 * Ref.AbscissaAt(i)) << i;
    const TComplex a = D.CurveValue(i, Curve), b = Ref.CurveValue(i, RefCurve);
    const double tol = 1e-9 * std::hypot(b.Re, b.Im) + 1e-15;
    ASSERT_NEAR(a.Re, b.Re, tol) << i;
    ASSERT_NEAR(a.Im, b.Im, tol) << i;
  }
}

// the file's levels, never a real and imaginary part (which showed 126-131 dB).
TEST(TextLayoutRules, PhaseOfZeroBesideLevelsIsAPhase) {
  const auto level = [](double F) { return 43.0 + 57.0 * (1.0 - std::exp(-F / 300.0)); };
  std::string rows, headed = "Freq(Hz)\tSPL(dB)\tPhase(deg)\n";
  for (int i = 0; i < 623; ++i) {
    const double f = 5.0 * std::pow(2.0, i / 48.0);
    rows += Printed("%.3f\t%.3f\t0.000\n", f, level(f));
  }
  headed += rows;
  const auto sets = ImportTextFile("dump.txt", rows);
  const auto ref = ImportTextFile("ref.txt", headed);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(ref.size(), 1u);
  TWekDataSetText& d = *sets[0];
  EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
  EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
  ASSERT_EQ(d.NumberOfCurves(), 1);
  EXPECT_NEAR(d.AbscissaAt(622), 39794.0, 0.1);
  ExpectSameCurve(d, 0, *ref[0], 0);
  // the top level, 100 dB SPL: 2 Pa rms, 2.83 Pa peak
  const TComplex top = d.CurveValue(622, 0);
  EXPECT_NEAR(std::hypot(top.Re, top.Im), 2e-5 * std::sqrt(2.0) * std::pow(10.0, level(39794.0) / 20.0), 1e-4);
}

// frequency it is a frequency response on a frequency axis.
TEST(TextLayoutRules, SpectrumFromZeroAxisSaysWhatTheDataAre) {
  std::string rows;
  for (int k = 0; k <= 200; ++k) rows += Printed("%.0f;%.2f\n", 10.0 * k, 69.13 - k / 10.0);
  {
    const auto sets = ImportTextFile("spectrum.txt", rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Other);
    EXPECT_NE(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_NE(s.Data.AbscUnit, ut_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Legend, "");
    EXPECT_EQ(sets[0]->PointCount, 201);
  }
  {
    const auto sets = ImportTextFile("spectrum.txt", "Frequency (Hz);Level (dB)\n" + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Legend, UnitTypeName(ut_Frequency));
  }
}

}  // namespace
}  // namespace kelo
