/*
 * Pins the exact texts of tick labels and axis legends, trailing blanks included. Numbers go
 * either straight to FormatTickValue, with every setting as an argument, or through an axis record
 * to FormatAxisTickLabel, and one test runs the whole path of rounding a range, building its ticks
 * and labelling them. On linear axes the prefix or exponent follows from the range as a whole, on
 * log axes from the single value. The later tests cover dates and the joining of title, value type
 * and unit.
 */
#include "graph/ticks/tick_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/ticks.h"

using namespace kelo;

TEST(TickLabels, ValuesWithPrefixesAndExponents) {
  // The text xxx stands for what cannot be shown: an empty range, NaN, or 2e16 on an axis up to
  // 1e17. A value counts as zero only against its range: 1e-12 reads 0 on an axis up to 1000,
  // while 5e-14 is kept on one up to 1e-13.
  struct Case {
    double Value;
    TRange Range;
    int32_t Decimals, Scale;
    // In this form a number that gets neither prefix nor exponent ends in a blank, which the plain
    // form does not have.
    const char* WithPrefix;
    const char* Plain;
  } Cases[] = {
      {1500, {0, 2000}, 3, st_Linear, "1.5k", "1.5e3"},
      {0.001, {0, 0.002}, 3, st_Linear, "1m", "1e-3"},
      {5e-14, {0, 1e-13}, 3, st_Linear, "0.05p", "0.05e-12"},
      {1e-15, {0, 4e-15}, 3, st_Linear, "1e-15", "1e-15"},
      {7, {0, 0}, 3, st_Linear, "xxx ", "xxx "},
      {1e-12, {0, 1000}, 3, st_Linear, "0 ", "0"},
      {0, {0, 1000}, 3, st_Linear, "0 ", "0"},
      {20, {0, 100}, 3, st_Linear, "20 ", "20"},
      {0.005, {0, 0.009}, 3, st_Linear, "5m", "5e-3"},
      {0.005, {0, 1}, 3, st_Linear, "0.005 ", "0.005"},       // the axis' prefix, not its own
      {0.01, {0, 1}, 3, st_Linear, "0.01 ", "0.01"},
      {-2500, {-5000, 0}, 1, st_Linear, "-2.5k", "-2.5e3"},
      {2e16, {0, 1e17}, 3, st_Linear, "xxx ", "xxx "},
      {3e13, {0, 1e14}, 3, st_Linear, "30T", "30e12"},
      {1.23456, {0, 2}, 40, st_Linear, "1.23456 ", "1.23456"},  // decimals held to 15
      {1.5, {0, 2}, -4, st_Linear, "2 ", "2"},                  // and to 0
      {NAN, {0, 2}, 3, st_Linear, "xxx ", "xxx "},
      {100, {10, 1000}, 3, st_LogPos, "100 ", "100"},           // geometric centre 100
      {1e-12, {1e-12, 1}, 3, st_LogPos, "1p", "1e-12"},         // not negligible on a log axis
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(FormatTickValue(C.Decimals, true, C.Scale, C.Range, C.Value), C.WithPrefix) << C.Value;
    EXPECT_EQ(FormatTickValue(C.Decimals, false, C.Scale, C.Range, C.Value), C.Plain) << C.Value;
  }
  TAxisRangeRec R;
  R.Range = {0, 2000};
  R.Decimals = 0;
  R.UnitUsesPrefixes = true;
  // With 0 decimals 1.5 is rounded to 2. The last argument replaces the axis' own count, so 3
  // brings the half back.
  EXPECT_EQ(FormatAxisTickLabel(R, 1500), "2k");
  EXPECT_EQ(FormatAxisTickLabel(R, 1500, 1.0, 3), "1.5k");
}

TEST(TickLabels, LabelsOfOneLinearAxisShareOneNotation) {
  // Decimals is no hard limit here: 0.0025 gets a fourth digit although 3 are asked for. On the
  // linear axis up to 2000 even 500 is written as 0.5k, while on the log axis it stays 500 beside
  // 1k.
  struct Case {
    const char* Name;
    TRange Range;
    int32_t Scale, Decimals;
    std::vector<double> Values;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"time axis below 1 s: plain decimals throughout", {0, 0.02}, st_Linear, 3,
       {0.0025, 0.005, 0.01, 0.015, 0.02}, {"0.0025 ", "0.005 ", "0.01 ", "0.015 ", "0.02 "}},
      {"milliseconds throughout", {0, 0.004}, st_Linear, 4, {0.0005, 0.001, 0.0025}, {"0.5m", "1m", "2.5m"}},
      {"kilo throughout, digits added where needed", {0, 2000}, st_Linear, 1, {500, 1000, 1500, 2000},
       {"0.5k", "1k", "1.5k", "2k"}},
      {"negative ranges by magnitude", {-0.02, 0.001}, st_LinearZero, 3, {-0.005, -0.01}, {"-0.005 ", "-0.01 "}},
      {"a log axis keeps each label's own prefix", {100, 10000}, st_LogPos, 0, {500, 1000, 2000},
       {"500 ", "1k", "2k"}},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> got;
    for (double v : C.Values) got.push_back(FormatTickValue(C.Decimals, true, C.Scale, C.Range, v));
    EXPECT_EQ(got, C.Expected) << C.Name;
  }
}

// Rounding residues: a tick within 1e-9 of a step of zero reads 0, and a label that would need
// more than six decimals to share the axis' prefix takes its own.
TEST(TickLabels, ResiduesAndTinyStepsPrintCleanly) {
  TAxisRangeRec R;
  R.ScaleType = st_Linear;
  R.Range = {0, 2};
  R.Decimals = 15;
  R.Step.LinStep = 0.2;
  R.UnitUsesPrefixes = false;
  // The limit is 1e-9 times the step of 0.2, which is 2e-10. The value lies below it and reads 0,
  // where 15 decimals would otherwise print the residue.
  EXPECT_EQ(FormatAxisTickLabel(R, 1.1e-12), "0");
  EXPECT_EQ(FormatAxisTickLabel(R, -1.1e-12), "0");
  EXPECT_EQ(FormatAxisTickLabel(R, 0.2), "0.2");
  R.Range = {0, 1e-9};
  R.Decimals = 1;
  // With this step the limit falls to 1e-24, so 1e-15 is a real tick and no residue.
  R.Step.LinStep = 1e-15;
  EXPECT_EQ(FormatAxisTickLabel(R, 1e-15), "1e-15");
  EXPECT_EQ(FormatAxisTickLabel(R, 5e-10), "0.5e-9");
  R.UnitUsesPrefixes = true;
  // In the axis' own prefix this would read 0.000001n. It leaves that prefix, and since none
  // smaller than p is used, it gets an exponent even with prefixes on.
  EXPECT_EQ(FormatAxisTickLabel(R, 1e-15), "1e-15");
  EXPECT_EQ(FormatAxisTickLabel(R, 5e-10), "0.5n");
}

// Automatic linear axes over narrow spans far from zero: every labelled tick reads differently
// from its neighbours, with as many digits as the step needs.
TEST(TickLabels, NeighbouringLabelsOfAnAutomaticAxisDiffer) {
  struct Case {
    TRange Data;
    // The lowest label, worked out from the data: 1e-9 - 4e-15 is 0.999996n, and 1000 - 0.004 is
    // 0.999996k. For 0.13 to 9.7 it is 0, because rounding widens the range.
    const char* FirstWithPrefix;
  } cases[] = {
      {{1e-9 - 4e-15, 1e-9 + 4e-15}, "0.999996n"},
      {{1000 - 0.004, 1000 + 0.004}, "0.999996k"},  // the axis's prefix
      {{-5e-6 - 3e-12, -5e-6 + 3e-12}, "-5.000003u"},
      {{0, 10}, "0 "},
      {{0.13, 9.7}, "0 "},
  };
  for (const Case& c : cases) {
    for (bool prefixes : {true, false}) {
      SCOPED_TRACE(std::to_string(c.Data.Min) + (prefixes ? " with prefixes" : " plain"));
      TAxisRangeRec R;
      R.ScaleType = st_Linear;
      R.Range = c.Data;
      R.UnitUsesPrefixes = prefixes;
      // Has to run before the ticks are built, as it supplies the rounded range that is copied on
      // the next line.
      AutoRoundAxisRange(R);
      R.Range = R.RoundedRange;  // the automatic range shows the rounded one
      std::vector<TAxisTick> ticks;
      bool full = false;
      BuildAxisTicks(R, 0, 600, 0, 0, ticks, full);
      ASSERT_FALSE(full);
      std::vector<std::pair<double, std::string>> labels;
      // Each tick brings its own number of decimals, which is passed on in place of the axis'
      // setting.
      for (const TAxisTick& t : ticks)
        if (t.Label) labels.emplace_back(t.Value, FormatAxisTickLabel(R, t.Value, 1.0, t.Decimals));
      // Sorted by value, so that entries next to each other are neighbours on the axis whatever
      // order the ticks came in.
      std::sort(labels.begin(), labels.end());
      // With fewer than two labels the loop below would compare nothing and pass.
      ASSERT_GE(labels.size(), 3u);
      for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_NE(labels[i - 1].second, labels[i].second) << labels[i].first << " step " << R.Step.LinStep;
      if (prefixes) {
        EXPECT_EQ(labels.front().second, c.FirstWithPrefix);
      }
    }
  }
}

// Labels are kept per thread: every argument tells labels apart, and a kept
// label is the one first made (each case differs from the first in one argument).
TEST(TickLabels, KeptLabelsTellEveryArgumentApart) {
  struct Case {
    int32_t Decimals;
    bool Prefixes;
    int32_t Scale;
    TRange Range;
    double Value, Factor, Step;
  } Cases[] = {
      {1, true, st_Linear, {10, 2000}, 1234.5, 1.0, 5.0},  // the first
      {5, true, st_Linear, {10, 2000}, 1234.5, 1.0, 5.0},
      {1, false, st_Linear, {10, 2000}, 1234.5, 1.0, 5.0},
      {1, true, st_LogPos, {10, 2000}, 1234.5, 1.0, 5.0},
      {1, true, st_Linear, {10, 2e6}, 1234.5, 1.0, 5.0},
      {1, true, st_Linear, {10, 2000}, 1500.0, 1.0, 5.0},
      {1, true, st_Linear, {10, 2000}, 1234.5, 2.0, 5.0},
      {1, true, st_Linear, {10, 2000}, 1234.5, 1.0, 0.5},
      {1, true, st_Linear, {10, 2000}, std::nan(""), 1.0, 5.0},
      {1, true, st_Linear, {10, 2000}, -0.0, 1.0, 5.0},
  };
  auto label = [](const Case& c) {
    return FormatTickValue(c.Decimals, c.Prefixes, c.Scale, c.Range, c.Value, c.Factor, c.Step);
  };
  std::vector<std::string> first;
  // The first round makes the labels, and each is kept for comparison with the second round.
  for (const Case& c : Cases) first.push_back(label(c));
  for (size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[0]) << "case " << i;
  // NaN is not equal even to itself, and -0.0 is equal to 0.0, which makes both awkward to look
  // up. Their texts are therefore checked exactly, and the zero shows no sign.
  EXPECT_EQ(first[8], "xxx ");
  EXPECT_EQ(first[9], "0 ");
  // Asked again in reverse order, so a label that had been mixed up with another case's would
  // show.
  for (size_t i = std::size(Cases); i-- > 0;) EXPECT_EQ(label(Cases[i]), first[i]) << "case " << i;
}

TEST(TickLabels, DateLabels) {
  using namespace std::chrono;
  // Dates are days counted from 30 December 1899. The added 0.75 is 18:00 and must not move the
  // label to the next day.
  const double D = double((sys_days{year{2024} / March / 7} - sys_days{year{1899} / December / 30}).count()) + 0.75;
  EXPECT_EQ(FormatDateTickLabel(glt_Main, D), "2024");
  EXPECT_EQ(FormatDateTickLabel(glt_Sub1, D), "Mar");
  EXPECT_EQ(FormatDateTickLabel(glt_Sub2, D), "7");
  // A level other than the three above gives no text, and neither does a date out of range or NaN.
  EXPECT_EQ(FormatDateTickLabel(3, D), "");
  EXPECT_EQ(FormatDateTickLabel(glt_Main, 1e12), "");
  EXPECT_EQ(FormatDateTickLabel(glt_Main, NAN), "");
  EXPECT_EQ(FormatDateTickLabel(glt_Sub1, -693593), "Jan");  // 1 January of year 1
  EXPECT_EQ(FormatDateTickLabel(glt_Main, -693593.5), "");   // the day before
}

TEST(TickLabels, AxisLegends) {
  TGraphLegendFormatRec F;
  F.LegendText = "Sound";
  F.UnitType = ut_Pressure;
  // Unit and type names are fetched, not written out, so the test holds for whatever wording these
  // functions return.
  const std::string U = UnitSymbolText(ut_Pressure, false, 3);
  const std::string B = BodeTypeText(bt_Ampl);
  ASSERT_FALSE(U.empty());
  // The first flag gives the error text, the second drops the unit and the third turns the order
  // round. A comma divides title and type, two blanks stand before or after the unit.
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 3, bt_Ampl, true, false), "Sound, " + B + "  " + U);
  EXPECT_EQ(BuildAxisLegendText(false, false, true, F, 3, bt_Ampl, true, false), U + "  " + B + ", Sound");
  EXPECT_EQ(BuildAxisLegendText(false, true, false, F, 3, bt_Ampl, true, false), "Sound, " + B);
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 0, bt_Ampl, false, false), "Sound");
  // Without a type name the title and the unit are joined by two blanks and no comma.
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 3, bt_Real, true, true), "Sound  " + U);
  EXPECT_EQ(BuildAxisLegendText(true, false, false, F, 3, bt_Ampl, true, false), "! Grid error !");
  // The level types show their own unit and "Level".
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 1, bt_LeveldB, true, false),
            "Sound, Level  " + UnitSymbolText(ut_Level, false, 1));
  EXPECT_EQ(BodeLegendText(bt_LeveldB_Phase), "Level + Phase");
  // An empty title leaves no dangling separator, a title with a line break none at the end.
  F.LegendText = "";
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 3, bt_Ampl, true, false), B + "  " + U);
  EXPECT_EQ(BuildAxisLegendText(false, false, true, F, 3, bt_Ampl, true, false), U + "  " + B);
  F.LegendText = "Sound\r\n";
  EXPECT_EQ(BuildAxisLegendText(false, false, false, F, 0, bt_Ampl, false, false), "Sound");

  std::string T, V;
  F.LegendText = "Sound";
  // The same content in two parts: the title goes to T, type and unit go to V.
  BuildAxisLegendTextParts(false, false, false, F, 3, bt_Ampl, true, false, T, V);
  EXPECT_EQ(T, "Sound");
  EXPECT_EQ(V, B + "  " + U);
  BuildAxisLegendTextParts(false, false, true, F, 3, bt_Ampl, true, false, T, V);
  EXPECT_EQ(V, U + "  " + B);
  F.LegendText = "";
  BuildAxisLegendTextParts(false, false, false, F, 3, bt_Ampl, false, false, T, V);
  // With no title the unit moves up into T, and V is emptied of what the call before had left
  // there.
  EXPECT_EQ(T, U);
  EXPECT_EQ(V, "");
  BuildAxisLegendTextParts(true, false, false, F, 3, bt_Ampl, true, false, T, V);
  EXPECT_EQ(T, "! Grid error !");
  EXPECT_EQ(V, "");

  F.LegendText = "Time";
  F.UnitType = ut_Time;
  const std::string Ut = UnitSymbolText(ut_Time, false, 2);
  // The flags differ from those of BuildAxisLegendText: here the second turns the order round and
  // the third puts the date mark in place of the unit.
  EXPECT_EQ(BuildUnitLegendText(false, false, false, F, 2), "Time  " + Ut);
  EXPECT_EQ(BuildUnitLegendText(false, true, false, F, 2), Ut + "  Time");
  EXPECT_EQ(BuildUnitLegendText(false, false, true, F, 3), "Time  [Date]");
  EXPECT_EQ(BuildUnitLegendText(false, false, false, F, 0), "Time");
  // This form writes the date mark in round brackets, where the one above uses square ones.
  EXPECT_EQ(BuildXAxisLegendText(false, true, 2, F), "Time  (Date)");
  EXPECT_EQ(BuildXAxisLegendText(false, false, 0, F), "Time");
  EXPECT_EQ(BuildXAxisLegendText(true, false, 0, F), "! Grid error !");
  EXPECT_EQ(GetGridErrorText(false), "");
}
