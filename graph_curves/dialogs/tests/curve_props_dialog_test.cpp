/*
 * Checks the text report on a curve's integrals and the two property dialogs that show such texts
 * on their pages. The report tests build a small curve from a function, call BuildIntegralsReport
 * with an axis scale and compare lines, found by their beginning. Expected numbers pass through
 * the same unit formatter as the report, so they check values rather than number formats. The
 * dialog test needs a graph, a curve and a legend that names the curve as selected before the
 * dialog opens.
 */
#include "graph_curves/dialogs/curve_props_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/text/units.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/integrals_report.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Builds a curve by evaluating F at each x in the given order. The x range is updated once, after
// the last point has been added.
std::unique_ptr<TCurveDataGraph> MakeCurve(const std::vector<double>& X, bool Complex,
                                           const std::function<TComplex(double)>& F) {
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(X.size()), Complex, "c");
  for (double x : X) {
    const TComplex V = F(x);
    C->AddPoint(x, V.Re, V.Im);
  }
  C->UpdateXRange();
  return C;
}

// Asks for the complete line, with its leading blanks; use LineStarting where just the beginning
// is known.
bool Has(const TStringVector& L, const std::string& Line) { return std::find(L.begin(), L.end(), Line) != L.end(); }

// Returns the line with the wanted beginning, counting matches from zero: Nth = 1 gives the second
// one. An empty string means that there are not enough matches.
std::string LineStarting(const TStringVector& L, const std::string& Head, int32_t Nth = 0) {
  for (const std::string& S : L)
    if (S.rfind(Head, 0) == 0 && Nth-- == 0) return S;
  return "";
}

// Formats an expected value with the same function and precision argument throughout, to be set
// against the report's text.
std::string Fmt(int32_t Unit, double V) { return FormatValueWithUnit(3, Unit, V); }

}  // namespace

// Compares whole reports. No point gives a note, and a single complex point gives its x with both
// parts but no statistics, since there is no interval to integrate over.
TEST(IntegralsReport, TooFewPoints) {
  auto None = MakeCurve({}, false, [](double) { return TComplex{}; });
  EXPECT_EQ(BuildIntegralsReport(*None, st_Linear), (TStringVector{"Integrals", " ", "  (no valid data present)"}));
  auto One = MakeCurve({5.0}, true, [](double) { return TComplex{3.0, -1.0}; });
  EXPECT_EQ(BuildIntegralsReport(*One, st_Linear),
            (TStringVector{"Integrals", " ", "  Single point", "   x = " + Fmt(One->XUnit, 5.0),
                           "   Real = " + Fmt(One->YUnit, 3.0), "   Imag = " + Fmt(One->YUnit, -1.0)}));
}

TEST(IntegralsReport, AllZeroStopsAfterTheRange) {
  auto C = MakeCurve({1, 2, 3}, false, [](double) { return TComplex{}; });
  const TStringVector L = BuildIntegralsReport(*C, st_Linear);
  // The note is the last line, so no statistics follow, although the axis type is still reported
  // before it.
  EXPECT_EQ(L.back(), " (all values zero)");
  EXPECT_TRUE(Has(L, "  Axis type = Linear"));
}

// A constant magnitude 2 gives the same statistics on every grid.
TEST(IntegralsReport, ConstantMagnitudeOnEveryGrid) {
  struct Case {
    int32_t Scale;
    std::vector<double> X;
    const char* Grid;
  };
  // The abscissas fit their scales: positive for the two logarithmic ones that share a name,
  // negative for "Logarithmic (-)", and both signs with zero for the linear and ArSinh grids.
  const Case Cases[] = {{st_Linear, {-1, 0, 1, 2}, "Linear"},
                        {st_LogPos, {10, 100, 1000}, "Logarithmic (+)"},
                        {st_LogIsoBandsPos, {10, 100, 1000}, "Logarithmic (+)"},
                        {st_ArSinh, {-3, 0, 5}, "ArSinh (lin-log)"},
                        {st_LogNeg, {-1000, -100, -10}, "Logarithmic (-)"}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Grid);
    // 0 + 2i has magnitude 2 and a zero real part, so one curve covers the magnitude, the level
    // and the shortened real section.
    auto C = MakeCurve(K.X, true, [](double) { return TComplex{0.0, 2.0}; });
    const TStringVector L = BuildIntegralsReport(*C, K.Scale);
    EXPECT_TRUE(Has(L, std::string("  Axis type = ") + K.Grid));
    // A constant has the same mean however the grid weights its intervals. Min / Mean is then 2 /
    // 2 = 1 and the deviation 0.
    EXPECT_EQ(LineStarting(L, "   Mean value    = "), "   Mean value    = " + Fmt(C->YUnit, 2.0) + "  on " + K.Grid + " grid");
    EXPECT_EQ(LineStarting(L, "     Min/Mean    = "), "     Min/Mean    = " + Fmt(ut_SCI, 1.0));
    EXPECT_EQ(LineStarting(L, "     Std dev     = "), "     Std dev     = " + Fmt(ut_SCI, 0.0));
    // The second mean line belongs to the level, 20 * log10(2), or about 6.02 dB.
    EXPECT_EQ(LineStarting(L, "   Mean value    = ", 1),
              "   Mean value    = " + Fmt(ut_Level, 20 * std::log10(2.0)) + "  on " + K.Grid + " grid");
    EXPECT_TRUE(Has(L, " Real part zero"));
    EXPECT_TRUE(Has(L, " Imaginary part of complex"));
  }
}

// The standard deviation of the points is the sample one (n - 1): 1, 2, 3, 4 around their mean
// 2.5 give sqrt(5 / 3), not sqrt(5 / 4).
TEST(IntegralsReport, StandardDeviationOfTheSample) {
  // The squared distances from 2.5 are 2.25, 0.25, 0.25 and 2.25, which add up to 5. Divided by 3
  // this gives a deviation of about 1.291, divided by 4 about 1.118.
  auto C = MakeCurve({1, 2, 3, 4}, false, [](double x) { return TComplex{x, 0}; });
  const TStringVector L = BuildIntegralsReport(*C, st_Linear);
  // The deviation is taken around this mean, so the test stops here if the mean is already wrong.
  ASSERT_EQ(LineStarting(L, "   Mean value    = "), "   Mean value    = " + Fmt(C->YUnit, 2.5) + "  on Linear grid");
  EXPECT_EQ(LineStarting(L, "     Std dev     = "), "     Std dev     = " + Fmt(ut_SCI, std::sqrt(5.0 / 3.0)));
  // Makes sure that the two candidates differ after rounding to text; otherwise the check above
  // could not tell them apart.
  EXPECT_NE(Fmt(ut_SCI, std::sqrt(5.0 / 3.0)), Fmt(ut_SCI, std::sqrt(5.0 / 4.0)));
}

// Zero has no logarithm, so on a logarithmic axis the integration starts at the next point, x =
// 10, and the range line says so.
TEST(IntegralsReport, LogGridSkipsTheZeroAbscissa) {
  auto C = MakeCurve({0, 10, 100}, false, [](double x) { return TComplex{x, 0}; });
  const TStringVector L = BuildIntegralsReport(*C, st_LogPos);
  EXPECT_EQ(LineStarting(L, "  Range     = "), "  Range     = " +
                                                   FormatRangeWithUnit(TRange{10, 100}, 3, C->XUnit, false, true) +
                                                   "  Corrected to first non-zero data-point.");
  // Linear axis: no correction, the ramp's mean on [0, 100] is 50.
  const TStringVector Lin = BuildIntegralsReport(*C, st_Linear);
  EXPECT_EQ(LineStarting(Lin, "  Range     = ").find("Corrected"), std::string::npos);
  // Trapezoids give 5 * 10 + 55 * 90 = 5000, and 5000 / 100 = 50. The plain average of the three
  // points would be about 36.7.
  EXPECT_EQ(LineStarting(Lin, "   Mean value    = "), "   Mean value    = " + Fmt(C->YUnit, 50.0) + "  on Linear grid");
}

TEST(IntegralsReport, RealCurveHasNoImaginarySectionAndExtremesTakeTheLaterTie) {
  // The values are 1, 5, 1, 5: the minimum occurs at x = 1 and 3, the maximum at x = 2 and 4. The
  // later place is reported in both cases.
  auto C = MakeCurve({1, 2, 3, 4}, false, [](double x) { return TComplex{x == 2 || x == 4 ? 5.0 : 1.0, 0}; });
  const TStringVector L = BuildIntegralsReport(*C, st_Linear);
  EXPECT_TRUE(Has(L, " Real"));
  EXPECT_FALSE(Has(L, " Imaginary part zero"));
  EXPECT_EQ(LineStarting(L, " Imaginary"), "");
  EXPECT_EQ(LineStarting(L, "   Min, Max at x = "), "   Min, Max at x = " + Fmt(C->XUnit, 3) + ", " + Fmt(C->XUnit, 4));
  // The report of a real curve ends with the statistics of its real part.
  EXPECT_EQ(L.back().rfind("     Std dev     = ", 0), 0u);
}

// Has no graph member on purpose: members are built before SetUp, and the graph is a widget that
// needs the application first. The test creates it locally.
class PropertyDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

// A legend list with one line that counts as selected and focused. C must be set before a dialog
// asks for the selection, because SelectedCurves hands it out without a check.
struct OneLegend : ICurveLegendList {
  TCurveDataGraph* C = nullptr;
  int32_t GetLineCount(bool) const override { return C ? 1 : 0; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {C}; }
  int32_t SelectedCount() const override { return 1; }
  TCurveDataGraph* FocusedCurve() const override { return C; }
  void SetFocusedCurve(TCurveDataGraph* X) override { C = X; }
  bool IsCurveSelected(const TCurveDataGraph* X) const override { return X == C; }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override { C = nullptr; }
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

TEST_F(PropertyDialogs, CurvePropertiesFillThePagesAndRememberTheLastOne) {
  TQGraph_Curves G(nullptr);
  OneLegend Legend;
  G.SetLegendListbox(&Legend);
  TCurveDataGraph* C = G.NewCurveZL(3, false, "Woofer", false);
  for (double x : {100.0, 200.0, 400.0}) C->AddPoint(x, 1.0, 0.0);
  C->UpdateXRange();
  C->AddHistory("Smoothed 1/3 octave");
  Legend.C = C;
  // The last page is static and survives from dialog to dialog, so the test starts it from a known
  // value.
  TForm_CurveProperty::LastPage() = 0;
  {
    TForm_CurveProperty F(nullptr, G);
    EXPECT_EQ(F.PageControl()->count(), 4);
    EXPECT_TRUE(F.Memo(0)->toPlainText().startsWith("Info of origin"));
    EXPECT_EQ(F.Memo(1)->toPlainText(), "Process history\n\nSmoothed 1/3 octave");
    // The second line consists of a single blank, not of nothing.
    EXPECT_TRUE(F.Memo(2)->toPlainText().startsWith("Data properties\n \n"));
    EXPECT_TRUE(F.Memo(3)->toPlainText().startsWith("Integrals"));
    F.PageControl()->setCurrentIndex(3);
    F.resize(560, 460);
    F.grab().save("curve_properties.png");
    // The dialog is left by cancelling, and the page chosen above is remembered all the same.
    F.reject();
  }
  TForm_CurveProperty Again(nullptr, G);
  EXPECT_EQ(Again.PageControl()->currentIndex(), 3);
  EXPECT_EQ(TForm_GraphProperty::LastPage(), 0);  // each class keeps its own

  G.GetCurvesZL().AddHistory("Merged");
  // The C++ string holds a backslash followed by n, not a line break. The page is expected to show
  // a real break there, without the blanks around it.
  G.SetOriginText("File a.txt \\n Column 2");
  TForm_GraphProperty P(nullptr, G);
  EXPECT_EQ(P.PageControl()->count(), 2);
  EXPECT_TRUE(P.Memo(0)->toPlainText().startsWith("Info of origin"));
  EXPECT_TRUE(P.Memo(0)->toPlainText().endsWith("\nFile a.txt\nColumn 2")) << P.Memo(0)->toPlainText().toStdString();
  EXPECT_EQ(P.Memo(1)->toPlainText(), "Process history\n\nMerged");
  // Legend was declared after G and is destroyed first, so the graph must drop its pointer before
  // the test ends.
  G.SetLegendListbox(nullptr);
}
