/*
 * Checks the settings object TWekCtrlBase on its own, without reading any file. The tests set key
 * states and fields directly and then look at what the object derives from them: which keys count
 * as given, what is copied or merged, how units and level types follow from each other, and the
 * exact wording of messages and reports. A recurring rule is that a field's value has effect just
 * where its key is known to be given. The import preferences are shared by the whole program, so
 * the test that changes them resets them.
 */
#include "transfer/core/ctrl_base.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"

namespace kelo {
namespace {

// The preferences are reset before the checks, so dfmt_YMD can still be seen only if the
// constructor copied it. The first reset removes what an earlier test may have left.
TEST(CtrlBase, ConstructionTakesThePreferences) {
  ResetImportPreferences();
  ImportPrefs().DateFormat = dfmt_YMD;
  TWekCtrlBase c(3, true);
  ResetImportPreferences();
  EXPECT_EQ(c.DataSetNo, 3);
  EXPECT_TRUE(c.Interpreter.AcceptEmpty);
  EXPECT_EQ(c.Interpreter.Date.DateFormat, dfmt_YMD);
  EXPECT_EQ(c.Data.DataKind.Reference, 1.0);
  EXPECT_EQ(c.CurveScaling.DataKind.Reference, 1.0);
  EXPECT_EQ(c.CurveCount(), 1);
  EXPECT_FALSE(c.IsKeyKnown(wk_Data_Format));
}

// An override makes a key given whatever its state is, and a derived key with an override no
// longer counts as derived. ks_Error counts as neither.
TEST(CtrlBase, KeyStates) {
  TWekCtrlBase c(-1, false);
  struct Case {
    uint32_t State;
    bool Override;
    bool Given, Derived;
  } cases[] = {{ks_NotGiven, false, false, false}, {ks_Error, false, false, false},
               {ks_Derived, false, false, true},   {ks_Derived, true, true, false},
               {ks_CtrlFile, false, true, false},  {ks_DataFile, false, true, false},
               {ks_Export, false, true, false},    {ks_NotGiven, true, true, false}};
  for (const Case& k : cases) {
    // One object serves all rows, so state and override are both set each time; otherwise the
    // override of one row would leak into the next.
    c.SetKeyState(wk_Graph_Type, k.State);
    c.SetKeyOverride(wk_Graph_Type, k.Override);
    EXPECT_EQ(c.IsKeyGiven(wk_Graph_Type), k.Given) << k.State << k.Override;
    EXPECT_EQ(c.IsKeyDerived(wk_Graph_Type), k.Derived) << k.State << k.Override;
    EXPECT_EQ(c.IsKeyKnown(wk_Graph_Type), k.Given || k.Derived);
  }
  TWekCtrlBase o(-1, false);
  c.SetKeyState(1, ks_DataFile);
  o.SetKeyState(1, ks_CtrlFile);
  o.SetKeyState(2, ks_Derived);
  // Key 1 is set on both sides and keeps the ks_DataFile of c, while key 2, without a state in c,
  // takes over ks_Derived from o.
  c.MergeKeyStates(o);
  EXPECT_EQ(c.KeyState(1), ks_DataFile);
  EXPECT_EQ(c.KeyState(2), ks_Derived);
  // The key number is checked against a range, and 119 lies outside it.
  EXPECT_THROW(c.SetKeyState(119, 3), EYDSystem);
}

TEST(CtrlBase, CommandsAndCurveCount) {
  TWekCtrlBase c(0, false);
  // CommandSet is a bit set indexed by the cmd_ values, but its bits take effect once wk_Command
  // itself is given.
  c.CommandSet = (1 << cmd_Delete) | (1 << cmd_Reset);
  EXPECT_FALSE(c.IsResetCommandOnly());  // key not given
  c.SetKeyState(wk_Command, ks_CtrlFile);
  EXPECT_TRUE(c.IsResetCommandOnly());
  // No data format key was set: a command-only object counts as having its format given, since no
  // data is expected.
  EXPECT_TRUE(c.IsDataFormatGiven());
  // A further command beside delete and reset ends the "reset only" case.
  c.CommandSet |= 1 << cmd_NoInheritance;
  EXPECT_FALSE(c.IsResetCommandOnly());
  EXPECT_TRUE(c.IsNoInheritance());

  // Two values of parameter 1 make two curves, but only after one of the parameter keys is given;
  // until then the count stays at 1. Index 1 belongs to wk_Param_Coord_x2, as the indexes start at
  // 0.
  c.Params->AddValue(1, 1);
  c.Params->AddValue(1, 2);
  EXPECT_EQ(c.CurveCount(), 1);  // no parameter key given
  c.SetKeyState(wk_Param_Coord_x2, ks_CtrlFile);
  EXPECT_EQ(c.CurveCount(), 2);
  EXPECT_TRUE(c.IsParamKeyGiven(1));
  EXPECT_FALSE(c.IsParamKeyGiven(6));
}

// The expected order ignores case: a plain byte comparison would put "Format" before "beta". Of
// two texts differing in case alone the first one stays, here with its warning flag.
TEST(CtrlBase, MessagesSortedWithoutDuplicates) {
  TWekCtrlBase c(0, false);
  c.AddMessage("beta");
  c.AddWarningFmt("Format error in \"%s\" - %s", "Line", "x");
  c.AddWarning("Alpha");
  c.AddMessage("ALPHA");  // a duplicate whatever its case
  ASSERT_EQ(c.Messages().size(), 3u);
  EXPECT_EQ(c.Messages()[0], (TWekMessage{"Alpha", true}));
  EXPECT_EQ(c.Messages()[1].Text, "beta");
  EXPECT_EQ(c.Messages()[2].Text, "Format error in \"Line\" - x");
  EXPECT_TRUE(c.HasWarnings());
  EXPECT_TRUE(c.HasPlainMessages());
  c.ClearMessages();
  EXPECT_FALSE(c.HasWarnings());
}

TEST(CtrlBase, AssignCopiesSettingsAndOnFullTheReportAndMessages) {
  TWekCtrlBase a(1, false), b(2, false);
  a.Graph.Caption = "Box";
  a.SetKeyState(wk_Graph_Caption, ks_CtrlFile);
  a.SetKeyOverride(wk_Graph_Type, true);
  a.Params->AddValue(0, 5);
  a.AddReportLine("from a");
  a.AddWarning("w");
  b.AddReportLine("from b");
  // The short form copies settings, key states and overrides, but leaves the target's data set
  // number, report and messages as they are.
  b.Assign(a, false);
  EXPECT_EQ(b.DataSetNo, 2);
  EXPECT_EQ(b.Graph.Caption, "Box");
  EXPECT_TRUE(b.IsKeyGiven(wk_Graph_Type));
  EXPECT_EQ(b.Params->Value(0, 0), 5);
  EXPECT_EQ(b.Report, "from b");
  EXPECT_TRUE(b.Messages().empty());
  // The full form also appends the report of a after the one b already has, and takes over the
  // messages.
  b.Assign(a, true);
  EXPECT_EQ(b.Report, "from b\r\nfrom a");
  EXPECT_TRUE(b.HasWarnings());
  // A value added to the source afterwards must not show up in the copy; a shared parameter object
  // would give a size of 2.
  a.Params->AddValue(0, 6);
  EXPECT_EQ(b.Params->Values[0].size(), 1u);  // its own parameter object
}

TEST(CtrlBase, ReportLinesAndSources) {
  TWekCtrlBase c(4, false);
  c.AddReportLine("");
  c.AddReportLine("one");
  c.AddReportLine("two");
  EXPECT_EQ(c.Report, "one\r\ntwo");
  // A leading NUL character discards the report so far and is not kept itself. The explicit length
  // of 4 is needed because a string built from the bare literal would end at the NUL.
  c.AddReportLine(std::string("\0new", 4));
  EXPECT_EQ(c.Report, "new");

  c.SetFileName("C:\\meas\\box.txt");
  EXPECT_EQ(c.SourceName(), "box.txt");
  EXPECT_EQ(c.SourcePath(), "C:/meas/");
  EXPECT_EQ(c.SourceCaption(), "box.txt (5)");
  EXPECT_EQ(c.DecorateMessage("Bad", 9), "Bad\r\n\r\nData file: box.txt, Line number 10, Dataset number: 5");
  EXPECT_EQ(c.DecorateMessage("Bad", -1), "Bad\r\n\r\nData file: box.txt, Dataset number: 5");
  EXPECT_EQ(c.DecorateMessageFmt(0, "Bad %d", 7), "Bad 7\r\n\r\nData file: box.txt, Line number 1, Dataset number: 5");
  c.DataSetNo = -1;
  EXPECT_EQ(c.DecorateMessage("Bad", 0), "Bad\r\n\r\nData file: box.txt, Line number 1");
  // With neither number to show, the source name stands alone without the "Data file:" label.
  EXPECT_EQ(c.DecorateMessage("Bad", -1), "Bad\r\n\r\nbox.txt");
  c.SourceKind = sk_Clipboard;
  EXPECT_EQ(c.SourceName(), "(From clipboard)");
  EXPECT_EQ(c.SourcePath(), "");
  c.SourceKind = sk_Stream;
  EXPECT_EQ(c.SourceName(), "(From stream)");

  TWekCtrlBase d(0, false);
  d.SetFileName("c:/MEAS/BOX.TXT");
  EXPECT_EQ(TWekCtrlBase::SourceDiffers(&c, &c), 0);
  // The paths differ in case and slash direction, and the objects in source kind and data set
  // number, yet they count as the same source.
  EXPECT_EQ(TWekCtrlBase::SourceDiffers(&c, &d), 0);
  d.SetFileName("/other.txt");
  EXPECT_EQ(TWekCtrlBase::SourceDiffers(&c, &d), 1);
}

// The older yes/no keys are combined into one level type: sound and power together give
// dbl_SoundPower. They are ignored when the level type itself was given. A key given as false can
// also take a type back, as sound = false turns dbl_SoundPressure into dbl_Peak.
TEST(CtrlBase, LegacyLevelKeys) {
  struct Case {
    TWekLegacyLevelKeys Keys;
    bool LevelTypeGiven;
    int32_t Start;
    int32_t Expected;
    bool StateChanges;
  } cases[] = {
      {{.SoundGiven = true, .Sound = true, .PowerGiven = true, .Power = true}, false, dbl_Peak, dbl_SoundPower, true},
      {{.SoundGiven = true, .Sound = true, .PowerGiven = true, .Power = true}, true, dbl_Peak, dbl_Peak, false},
      {{.SoundGiven = true, .Sound = true}, false, dbl_Peak, dbl_SoundPressure, true},
      {{.PowerGiven = true, .Power = true}, false, dbl_SoundPressure, dbl_SoundPower, true},  // keeps "sound"
      {{.ImpedanceGiven = true, .Impedance = true}, false, dbl_Power, dbl_Impedance10, true},
      {{.SoundGiven = true, .Sound = false}, false, dbl_SoundPressure, dbl_Peak, true},
      {{.RmsGiven = true, .Rms = true}, false, dbl_Peak, dbl_Rms, false},
      {{.RmsGiven = true, .Rms = true, .SoundGiven = true, .Sound = true}, false, dbl_Peak, dbl_SoundPressure, true},
      {{.RmsGiven = true, .Rms = false}, false, dbl_Power, dbl_Power, false},
  };
  for (const Case& k : cases) {
    TWekCtrlBase c(0, false);
    c.Data.DataKind.DBLevelType = k.Start;
    c.ApplyLegacyLevelKeys(k.Keys, k.LevelTypeGiven, ks_DataFile);
    EXPECT_EQ(c.Data.DataKind.DBLevelType, k.Expected) << k.Start << "->" << k.Expected;
    // Rms alone sets the level type without marking the key as given, so the value and the key
    // state are checked separately.
    EXPECT_EQ(c.KeyState(wk_Data_LevelType), k.StateChanges ? ks_DataFile : ks_NotGiven);
  }
}

TEST(CtrlBase, CurveScalingDefaultsBothWays) {
  TWekCtrlBase c(0, false);
  c.Data.DataKind = {dom_Frequency, dbl_SoundPressure, 2.0};
  c.Data.AbscUnit = ut_Frequency;
  c.Data.BaseUnit = ut_Pressure;
  c.FillCurveScalingDefaults();
  EXPECT_EQ(c.CurveScaling.DataKind, c.Data.DataKind);
  EXPECT_EQ(c.CurveScaling.AbscUnits, ut_Frequency);
  EXPECT_EQ(c.CurveScaling.BaseUnits, ut_Pressure);

  // The scaling keys are given here, so the units follow from them and not from the data: dom_Time
  // yields ut_Time although the data says ut_Distance.
  TWekCtrlBase g(0, false);
  g.Data.AbscUnit = ut_Distance;
  g.Data.BaseUnit = ut_Voltage;
  g.CurveScaling.DataKind = {dom_Time, dbl_Impedance20, 1.0};
  g.SetKeyState(wk_Scaling_Domain, ks_CtrlFile);
  g.SetKeyState(wk_Scaling_LevelType, ks_CtrlFile);
  g.FillCurveScalingDefaults();
  EXPECT_EQ(g.CurveScaling.AbscUnits, ut_Time);        // from the given domain
  EXPECT_EQ(g.CurveScaling.BaseUnits, ut_Resistance);  // from the given level type
  EXPECT_EQ(g.CurveScaling.DataKind.Domain, dom_Time);

  // In the opposite direction, a given data key protects its field, so the domain stays dom_Other
  // while the level type, which is not given, is taken from the scaling.
  g.SetKeyState(wk_Data_Domain, ks_DataFile);
  g.FillDataFromCurveScaling();
  EXPECT_EQ(g.Data.DataKind.Domain, dom_Other);  // the data key was given
  EXPECT_EQ(g.Data.DataKind.DBLevelType, dbl_Impedance20);
  EXPECT_TRUE(g.IsImpedanceLevel());
  EXPECT_FALSE(g.IsAcousticLevel());
  EXPECT_TRUE(g.SameCurveScalingKind(TDataKindRec{dom_Time, dbl_Impedance20, 1.0}));
  // The reference is compared closely: a difference of 1e-7 already makes another kind.
  EXPECT_FALSE(g.SameCurveScalingKind(TDataKindRec{dom_Time, dbl_Impedance20, 1.0000001}));
}

// The reference of the data multiplies the one belonging to the level type. A value of 0 counts as
// not set and acts as a factor of 1.
TEST(CtrlBase, LevelReference) {
  TWekCtrlBase c(0, false);
  c.Data.DataKind = {dom_Frequency, dbl_SoundPressure, 2.0};
  EXPECT_DOUBLE_EQ(c.LevelReference(), 2.0 * DBLevelTypeReference(dbl_SoundPressure));
  c.Data.DataKind.Reference = 0.0;
  EXPECT_DOUBLE_EQ(c.LevelReference(), DBLevelTypeReference(dbl_SoundPressure));
}

// The comparison is one-sided: it looks at the keys the left object gives, so a.Same...(b) and
// b.Same...(a) can differ. Captions are equal regardless of case. The flag true leaves out the
// x-axis range.
TEST(CtrlBase, GraphSettingsComparison) {
  TWekCtrlBase a(0, false), b(1, false);
  a.Graph.Caption = "Box";
  b.Graph.Caption = "box";
  a.Graph.Axes[0].Range = {20, 20000};
  b.Graph.Axes[0].Range = {10, 20000};
  a.SetKeyState(wk_Graph_Caption, ks_CtrlFile);
  EXPECT_TRUE(a.SameGraphSettings(b, false));  // range not given by a
  a.SetKeyState(wk_Graph_xAxis_Range, ks_DataFile);
  EXPECT_FALSE(a.SameGraphSettings(b, false));
  EXPECT_TRUE(a.SameGraphSettings(b, true));
  EXPECT_FALSE(a.SameXAxisSettings(b, false));
  EXPECT_TRUE(a.SameXAxisSettings(b, true));
  EXPECT_TRUE(b.SameGraphSettings(a, false));  // b gives nothing
  // Derived and export states do not count.
  a.Graph.BodeType = bt_Phase;
  for (uint32_t s : {uint32_t{ks_Derived}, uint32_t{ks_Export}}) {
    a.SetKeyState(wk_Graph_BodeType, s);
    EXPECT_TRUE(a.SameGraphSettings(b, true)) << s;
  }
  // The state is still ks_Export from the loop, so it is the override alone that makes the
  // differing Bode type count.
  a.SetKeyOverride(wk_Graph_BodeType, true);
  EXPECT_FALSE(a.SameGraphSettings(b, true));
  a.SetKeyOverride(wk_Graph_BodeType, false);
  a.Graph.Axes[2].Legend = "dB";
  a.SetKeyState(wk_Graph_zAxis_Legend, ks_CtrlFile);
  EXPECT_FALSE(a.SameGraphSettings(b, true));

  TWekDataRec d = a.Data;
  EXPECT_TRUE(a.SameDataKind(d));
  d.IsDateAbscissa = true;
  EXPECT_FALSE(a.SameDataKind(d));
}

// NormalizeRecords is called after each change of the records and before the next report. The
// delay of 1e-3 is set from the start, but its line is missing until the format has a phase.
TEST(CtrlBase, ScalingReport) {
  TWekCtrlBase c(0, false);
  EXPECT_EQ(c.ScalingReport(), "");
  c.Data.Format = df_LeveldB;
  c.Data.DataKind.DBLevelType = dbl_Power;
  c.DataScaling.V.Scale = 2;
  c.DataScaling.X.Shift = 1;
  c.DataScaling.Phase.Delay = 1e-3;
  c.DataScaling.Formula = "z*2";
  c.NormalizeRecords();
  const std::string r = c.ScalingReport();
  EXPECT_EQ(r,
            "x-Axis scaling applied: Data_xScale = 0, Data_xShift = 1\r\n"
            "Amplitude scaling applied: Data_vScale = 2\r\n"
            "Denormalized assuming dB-data as power: P = Ref*10^(dB/10), Ref = 1\r\n"
            "Formula value scaling applied: Data_Formula:   z*2");
  // Phase lines only for complex data.
  c.Data.Format = df_Real_Rms;
  c.Data.DataKind.DBLevelType = dbl_Peak;
  c.DataScaling.Formula.clear();
  c.DataScaling.X.Shift = 0;
  c.DataScaling.V.Scale = 0;
  c.NormalizeRecords();
  EXPECT_EQ(c.ScalingReport(), "Rms to peak scaling applied.");
  c.Data.Format = df_LeveldB_Phase;
  c.Data.DataKind.Reference = 2;
  c.DataScaling.Phase.Conjugate = true;
  c.NormalizeRecords();
  const std::string p = c.ScalingReport();
  // The delay of 1e-3 is printed as 1, a factor of 1000. Parts of the text are searched for, as
  // the report now has several lines.
  EXPECT_NE(p.find("Phase scaling applied:  Data_Phase_t = 1"), std::string::npos) << p;
  EXPECT_NE(p.find(", Data_Conjugate\r\n"), std::string::npos) << p;
  // A peak level uses 10^(dB/20), where the power level above used 10^(dB/10).
  EXPECT_NE(p.find("Denormalized assuming dB-data were normalized to a peak-ref-value: V_peak = "
                   "Ref*10^(dB/20), Ref = 2"),
            std::string::npos)
      << p;
}

}  // namespace
}  // namespace kelo
