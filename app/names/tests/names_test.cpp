/*
 * Checks the name tables, caption rules, range helpers, curve list summaries, result data kinds,
 * editor tags and the Fourier norm combo box. Most tests run a table of inputs and expected
 * results through one or two functions and stream the input into the failure message. Output
 * variables are often filled with another value first, so that a function which writes nothing can
 * be told from one which writes the default.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/names/fourier_norm_combo.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// The preset text separates a getter that writes an empty string from one that leaves its argument
// alone.
std::string nameOf(void (*Get)(int32_t, std::string&), int32_t I) {
  std::string t = "unchanged";
  Get(I, t);
  return t;
}

TEST(NameTables, EndsOfEachTableAndIndicesOutside) {
  EXPECT_EQ(nameOf(GetProcessingKindName, 0), "Original");
  EXPECT_EQ(nameOf(GetProcessingKindName, 19), "Fourier response");
  EXPECT_EQ(nameOf(GetProcessingKindName, 27), "Ballon Assembler");
  EXPECT_EQ(nameOf(GetProcessingKindName, 28), "");
  EXPECT_EQ(nameOf(GetProcessingKindName, -1), "");
  EXPECT_EQ(nameOf(GetWindowKindName, 2), "Dyn Drv Param");
  EXPECT_EQ(nameOf(GetWindowKindName, 6), "Script");
  EXPECT_EQ(nameOf(GetWindowKindName, 7), "");
  EXPECT_EQ(nameOf(GetXYAxisName, 1), "y-axis");
  EXPECT_EQ(nameOf(GetNormTargetName, 9), "To global mean value");
  EXPECT_EQ(nameOf(GetScalingName, 3), "both scaled");
  // Unlike the other getters, this one does not clear the text for an unknown value.
  EXPECT_EQ(nameOf(GetScalingName, 4), "unchanged");
  EXPECT_EQ(FormulaVariableNames[6], std::string("Absc, r, theta, phi"));
  EXPECT_EQ(FormulaVariableNames[12], std::string("Value"));
}

TEST(NameTables, ResultDomainSets) {
  // Running over all kinds also proves that no other kind belongs to either set.
  for (int32_t k = 0; k < ProcessingKindCount; ++k) {
    EXPECT_EQ(IsTimeResultKind(k), k == 9) << k;
    EXPECT_EQ(IsFrequencyResultKind(k), k == 6 || (k >= 10 && k <= 14)) << k;
  }
}

// Blanks and digits behind the copy mark are gathered separately, and the blanks go in front of
// the new number. So "1 2" counts as 12 with two blanks and becomes two blanks and 13, and "4
// (old)" gives two blanks and 5. A mark without digits continues with 2. The long run of nines
// ends at fifteen nines plus one, so the number stays bounded.
TEST(Captions, CopyCaption) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"Meas", "Meas - Copy"},
      {"Meas - Copy", "Meas - Copy2"},
      {"Meas - Copy2", "Meas - Copy3"},
      {"Meas - Copy 2", "Meas - Copy 3"},
      {"Meas - Copy  19", "Meas - Copy  20"},
      {"Meas - Copy x", "Meas - Copy 2"},
      {"Meas - Copy 4 (old)", "Meas - Copy  5"},
      {"Meas - Copy 1 2", "Meas - Copy  13"},
      {"", " - Copy"},
      {"Meas - Copy 99999999999999999999999", "Meas - Copy 1000000000000000"},
  };
  for (const auto& c : cases) {
    std::string out;
    MakeCopyCaption(c.In, out);
    EXPECT_EQ(out, c.Out) << c.In;
  }
}

TEST(Captions, TitlesAndOperationCaptions) {
  std::string t;
  MakeDefaultTitle(3, 4, t);
  EXPECT_EQ(t, "Polar - 4");
  AddConvertedFromPrefix("Polar - 4", t);
  EXPECT_EQ(t, "Converted from Polar - 4");
  // The prefix counts wherever it stands in the text, so the caption comes back without a second
  // one.
  AddConvertedFromPrefix("Copy of Converted from X", t);
  EXPECT_EQ(t, "Copy of Converted from X");

  // Part 3 is neither part of a scalar result: its caption names no part and omits the
  // conjugation, while the complex caption, which ignores Part, still shows it.
  const struct {
    int32_t Part, Mode;
    bool Conj;
    const char* Complex;
    const char* Scalar;
  } cases[] = {
      {1, 0, false, "Make complex from real+imag", "Make scalar - real part"},
      {1, 1, true, "Make complex from ampl+phase (conj)", "Make scalar - amplitude"},
      {2, 0, true, "Make complex from real+imag (conj)", "Make scalar - imag part (conj)"},
      {2, 1, false, "Make complex from ampl+phase", "Make scalar - phase"},
      {3, 1, true, "Make complex from ampl+phase (conj)", "Make scalar"},
  };
  for (const auto& c : cases) {
    MakeComplexCaption(c.Mode, c.Conj, t);
    EXPECT_EQ(t, c.Complex);
    MakeScalarCaption(c.Part, c.Mode, c.Conj, t);
    EXPECT_EQ(t, c.Scalar);
  }
  FormatNormCaption(0, 7, t);
  EXPECT_EQ(t, "Normalization (To curve max amplitude)");
  FormatNormCaption(1, 1, t);
  EXPECT_EQ(t, "Weighting (To y-axis)");
  // A calculation type other than 0 and 1 gives no operation name, but the target is still
  // appended, hence the leading blank.
  FormatNormCaption(2, 0, t);
  EXPECT_EQ(t, " (To x-axis)");
}

// The rows vary either the target or the component and hold the other at an allowed value, so each
// correction shows on its own. The target rows differ by graph type, the component rows by whether
// the data is complex.
TEST(Normalisation, ComponentsAndTargetsAreBroughtIntoTheAllowedSets) {
  const struct {
    bool Contour, Complex;
    int32_t Component, Target;
    int32_t WantComponent, WantTarget;
  } cases[] = {
      // curve graphs: 6 -> 7, other disallowed targets -> 2
      {false, true, bt_Complex, 6, bt_Complex, 7},
      {false, true, bt_Complex, 1, bt_Complex, 2},
      {false, true, bt_Complex, 5, bt_Complex, 5},
      // contours: 5 -> 3, 9 -> 2
      {true, true, bt_Complex, 5, bt_Complex, 3},
      {true, true, bt_Complex, 9, bt_Complex, 2},
      {true, true, bt_Complex, 1, bt_Complex, 1},
      // complex data: dual types reduce to their first part, magnitude to amplitude
      {false, true, bt_Mag_Phase, 0, bt_Ampl, 0},
      {false, true, bt_LeveldB_Phase, 0, bt_Complex, 0},
      {false, true, bt_Phase, 0, bt_Phase, 0},
      {false, true, bt_Real, 0, bt_Complex, 0},
      // real data: only real value and phase
      {false, false, bt_Complex, 0, bt_Real, 0},
      {false, false, bt_Phase, 0, bt_Phase, 0},
      {false, false, bt_Ampl, 0, bt_Real, 0},
  };
  for (const auto& c : cases) {
    // Both parameters are changed in place, so copies are passed and the table keeps the original
    // input for the message.
    int32_t comp = c.Component, target = c.Target;
    ValidateNormParams(c.Contour, c.Complex, comp, target);
    EXPECT_EQ(comp, c.WantComponent) << c.Component;
    EXPECT_EQ(target, c.WantTarget) << c.Target;
  }
}

TEST(Ranges, AccumulateClassifyAndMirror) {
  TRange acc{5, 6};
  // Not started means the old 5 .. 6 is dropped, not merged.
  AccumulateRange(false, {1, 2}, acc);
  EXPECT_EQ(acc, (TRange{1, 2}));
  // Each end is widened on its own: the minimum falls from 1 to -3, while the maximum stays 2
  // because 1.5 lies below it.
  AccumulateRange(true, {-3, 1.5}, acc);
  EXPECT_EQ(acc, (TRange{-3, 2}));

  // One-signed ranges mirror to their largest magnitude, so -50 .. -10 gives -50 .. 50, and 0 .. 0
  // counts as one-signed. A range across 0 is taken as an angle only if both ends lie within 90,
  // limits included; -100 .. 60 and -40 .. 95 miss on one side and stay unchanged.
  const struct {
    TRange In;
    int32_t Class;
    TRange Mirrored;
  } cases[] = {
      {{10, 50}, 1, {-50, 50}},   {{-50, -10}, 1, {-50, 50}}, {{0, 0}, 1, {0, 0}},
      {{-40, 60}, 2, {-180, 180}}, {{-90, 90}, 2, {-180, 180}}, {{-100, 60}, 0, {-100, 60}},
      {{-40, 95}, 0, {-40, 95}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyMirrorRange(c.In), c.Class) << c.In.Min << " " << c.In.Max;
    EXPECT_EQ(MirroredRange(c.In), c.Mirrored) << c.In.Min << " " << c.In.Max;
  }
}

TEST(CurveLists, VariableNamesAndCombinedDataKind) {
  TCurveDataListGraph list(nullptr);
  std::string names;
  // Starts with values unlike the default, so the empty list must be seen to overwrite them.
  TDataKindRec kind{dom_Time, dbl_Power, 5.0};
  CombinedScalingInfo(list, kind);
  EXPECT_EQ(kind, TDataKindRec{});
  CurveVariableNames(list, names);
  EXPECT_EQ(names, "x");

  // The second curve differs from the first in level type only, the third also in domain and
  // reference. Together they bring all three fields to their fallback values.
  const TDataKindRec kinds[] = {{dom_Frequency, dbl_SoundPressure, 2e-5},
                                {dom_Frequency, dbl_Rms, 2e-5},
                                {dom_Time, dbl_Rms, 1.0}};
  const char* ids[] = {"G1", "G2", "H"};
  for (int i = 0; i < 3; ++i) {
    TCurveDataGraph* c = list.AddCurve(nullptr, 4, false, "c");
    c->Identifier = ids[i];
    c->SetDataKind(kinds[i]);
  }
  CurveVariableNames(list, names);
  EXPECT_EQ(names, "x, G1, G2, H");
  CombinedScalingInfo(list, kind);
  EXPECT_EQ(kind, (TDataKindRec{dom_Other, dbl_Peak, 1.0}));

  // Equal curves must keep the common data kind, so the fallback comes from a difference and not
  // from the number of curves.
  TCurveDataListGraph same(nullptr);
  for (int i = 0; i < 2; ++i) same.AddCurve(nullptr, 4, false, "c")->SetDataKind(kinds[0]);
  CombinedScalingInfo(same, kind);
  EXPECT_EQ(kind, kinds[0]);
}

// Fourier kinds swap time and frequency and leave another domain alone. Group delay always ends as
// time with peak level and reference 1. Normalisation sets the reference to 1 and may change the
// level type: intensity at 1 m becomes power, while impedance stays. Calculation type 1 keeps
// everything.
TEST(ResultDataKinds, ByProcessingKind) {
  const TDataKindRec start{dom_Time, dbl_SoundPressure, 2e-5};
  const struct {
    int32_t Kind, SourceDomain, CalcType;
    TDataKindRec Start, Want;
  } cases[] = {
      {pk_SmoothingResponse, dom_Time, 0, start, {dom_Frequency, dbl_SoundPressure, 2e-5}},
      {pk_FourierGeneral, dom_Time, 0, start, {dom_Frequency, dbl_SoundPressure, 2e-5}},
      {pk_FourierResponse, dom_Frequency, 0, {dom_Frequency, 0, 1}, {dom_Time, 0, 1}},
      {pk_FourierGeneral, dom_Other, 0, start, start},
      {pk_EnergyTimeCurve, dom_Frequency, 0, {dom_Frequency, 0, 1}, {dom_Time, 0, 1}},
      {pk_GroupDelay, dom_Frequency, 0, {dom_Frequency, dbl_Power, 3}, {dom_Time, dbl_Peak, 1}},
      {pk_Normalization, dom_Time, 0, start, {dom_Time, dbl_Peak, 1}},
      {pk_Normalization, dom_Time, 0, {dom_Time, dbl_Intensity1m, 7}, {dom_Time, dbl_Power, 1}},
      {pk_Normalization, dom_Time, 0, {dom_Time, dbl_Impedance20, 7}, {dom_Time, dbl_Impedance20, 1}},
      {pk_Normalization, dom_Time, 1, start, start},
      {pk_Resampling, dom_Time, 0, start, start},
  };
  for (const auto& c : cases) {
    TDataKindRec k = c.Start;
    AdaptResultDataKind(c.Kind, c.SourceDomain, c.CalcType, k);
    EXPECT_EQ(k, c.Want) << c.Kind;
  }
  // The flag begins as the opposite of what group delay must give.
  bool flag = true;
  TDataKindRec k = start;
  AdaptResultContourParams(pk_GroupDelay, dom_Frequency, 0, flag, k);
  EXPECT_FALSE(flag);
  EXPECT_EQ(k.Domain, dom_Time);
  // Both variables carry over from the call before, so the flag has to turn from false to true and
  // the domain from time to frequency.
  AdaptResultContourParams(pk_DecaySpectrum, dom_Time, 0, flag, k);
  EXPECT_TRUE(flag);
  EXPECT_EQ(k.Domain, dom_Frequency);
}

// Tag 200 has a copy mode without being a copy tag, so a nonzero mode does not identify a copy
// action. Tags 99 and 103 test just outside the accepted range.
TEST(EditorCopyTags, TagsAndModes) {
  const struct {
    int32_t Tag;
    bool IsCopy;
    int32_t Mode;
  } cases[] = {{99, false, 0}, {100, true, 3}, {101, true, 1}, {102, true, 2}, {103, false, 0}, {200, false, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsEditorCopyTag(c.Tag), c.IsCopy) << c.Tag;
    EXPECT_EQ(EditorCopyMode(c.Tag), c.Mode) << c.Tag;
  }
}

TEST(FourierNormCombo, OrderSelectionAndFallback) {
  // Qt needs an application object before any widget is built. The full qualification is required
  // because the using directive makes plain "testing" ambiguous with the namespace of GoogleTest.
  kelo::testing::TestApp();
  QComboBox combo;
  // Without a selected entry the norm falls back to 3.
  EXPECT_EQ(GetFourierNorm(&combo), 3);
  SelectFourierNorm(&combo, 1);  // empty list: nothing to select
  EXPECT_EQ(combo.currentIndex(), -1);
  FillFourierNormCombo(&combo);
  // An assertion that ends the test, since the item texts below rely on four rows.
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(0).toStdString(), "Natural   a=dt      -->  A=df");
  EXPECT_EQ(combo.itemText(3).toStdString(), "Unitary   a=1/N^0.5 -->  A=1/N^0.5");
  SelectFourierNorm(&combo, 1);
  // The norm value is not the row number: norm 1 sits in row 2.
  EXPECT_EQ(combo.currentIndex(), 2);
  EXPECT_EQ(GetFourierNorm(&combo), 1);
  // An unknown norm selects row 0, which stands for norm 3, the same value an empty box reports.
  SelectFourierNorm(&combo, 9);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(GetFourierNorm(&combo), 3);
}

}  // namespace
