/*
 * Exercises the parameter object, which keeps one list of values for each of six columns, and the
 * helpers that take numbers out of file and folder names. Lists are filled from single values,
 * curve records or tokenised key lines, and formulas add their results when evaluated. Compacting
 * and text output then work on those lists. The paths used here matter only for the numbers in
 * their names.
 */
#include "transfer/core/params.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "transfer/core/line_strings.h"

namespace kelo {
namespace {

TWekLineStrings Tok(std::string_view Line) {
  TWekLineStrings l(0);
  l.Tokenise(Line);
  return l;
}

TEST(ParamObj, ListsAndCounts) {
  TWekParamObj p;
  EXPECT_EQ(p.ValueSetCount(), 0);
  p.AddValue(0, 7);
  for (double x : {1.0, 2.5, 3.0}) p.AddValue(2, x);
  p.AddValue(2, 3.0);
  // The count is the length of the longest list: column 0 has one value and column 2 has four.
  EXPECT_EQ(p.ValueSetCount(), 4);
  EXPECT_EQ(p.Value(2, 1), 2.5);
  // Reading past the end of a list, or from an empty column, gives 0 instead of an error.
  EXPECT_EQ(p.Value(2, 5), 0.0);
  EXPECT_EQ(p.Value(1, 0), 0.0);
  EXPECT_EQ(p.ValuesText(2), "1,2.5,3,3");
  EXPECT_EQ(p.ValuesText(1), "");
  p.AddValue(4, 5);
  p.AddValue(4, 5);
  // Bit n stands for column n and is set only if its values differ. Column 4 holds 5 twice and so
  // does not count as varying.
  EXPECT_EQ(p.GetVaryingParams(), 1u << 2);
  // Compacting shortens a list only if all its values are equal; column 2 keeps its repeated 3
  // because the position of a value matters.
  p.Compact();
  EXPECT_EQ(p.Values[4].size(), 1u);
  EXPECT_EQ(p.Values[2].size(), 4u);
  // Source and target are the same list here, so appending must cope with the list growing while
  // it is being copied from: 4 values become 8.
  p.AppendValues(2, p);
  EXPECT_EQ(p.Values[2].size(), 8u);
  EXPECT_THROW(p.AddValue(6, 1), EYDSystem);
}

TEST(ParamObj, FromAndToCurveRecords) {
  TCurveExtParamRec r;
  r.CoordSystem = 1;
  r.DrvIsRms = true;
  r.ParamValues = {1, 30, 0, 2.83, 0};
  r.Date = 44000;
  TWekParamObj p;
  p.AngularFormat = 1;
  p.Formulas[0] = "x";
  // Assigning resets the angular format from 1 to 0 but does not clear formulas, so an object that
  // is reused still carries the old ones.
  p.AssignFromRecord(r);
  r.ParamValues[1] = 60;
  p.AppendRecordValues(r);
  EXPECT_EQ(p.AngularFormat, 0);
  EXPECT_EQ(p.Formulas[0], "x");  // left as it was
  EXPECT_TRUE(p.DrvIsRms);
  p.Compact();
  EXPECT_EQ(p.ValuesText(1), "30,60");
  EXPECT_EQ(p.ValuesText(3), "2.83");
  EXPECT_EQ(p.ValuesText(5), "44000");
  // Spherical directions give two components, Cartesian three.
  EXPECT_EQ(p.FrontText(), "90,0");
  // Switching the system changes only how many components are printed; the stored direction is not
  // converted.
  p.CoordSystem = 0;
  EXPECT_EQ(p.FrontText(), "1,90,0");
  TWekParamObj q;
  q.Assign(p);
  EXPECT_EQ(q.ValuesText(1), "30,60");
}

TEST(ParamObj, ParseFromKeyLines) {
  TWekParamObj p;
  p.ParseParamLine(Tok("Param_Coord_x1 0, 10 20"), 0);
  EXPECT_EQ(p.ValuesText(0), "0,10,20");
  // Each parse replaces what the column held before. A formula in braces empties the values, and
  // unreadable text empties both values and formula.
  p.ParseParamLine(Tok("Param_Coord_x1 {filename#1}"), 0);
  EXPECT_TRUE(p.Values[0].empty());
  EXPECT_EQ(p.Formulas[0], "filename#1");
  p.ParseParamLine(Tok("Param_Coord_x1 abc"), 0);
  EXPECT_TRUE(p.Values[0].empty());
  EXPECT_TRUE(p.Formulas[0].empty());
  p.ParseParamLine(Tok("Param_Date 12.05.2020 13.05.2020"), 5);
  EXPECT_EQ(p.Values[5].size(), 2u);
  p.ParseParamLine(Tok("Param_Date 5"), 5);  // no date: the date list stays empty
  EXPECT_TRUE(p.Values[5].empty());

  p.TopDirection = {1, 2, 3};
  // One number sets Y, two set Y and Z, and three set the whole vector; with four the line is
  // ignored and the direction stays.
  p.ParseTop(Tok("Param_Coord_Top 9"));
  EXPECT_EQ(p.TopDirection, (T3Vector{1, 9, 3}));
  p.ParseTop(Tok("Param_Coord_Top 7 8"));
  EXPECT_EQ(p.TopDirection, (T3Vector{1, 7, 8}));
  p.ParseTop(Tok("Param_Coord_Top 4 5 6 7"));
  EXPECT_EQ(p.TopDirection, (T3Vector{1, 7, 8}));
  p.ParseFront(Tok("Param_Coord_Front 4 5 6"));
  EXPECT_EQ(p.FrontDirection, (T3Vector{4, 5, 6}));

  p.ParseIdentifiers(Tok("Param_Identifier 'a b', c"));
  EXPECT_EQ(p.Identifiers, (TStringVector{"a b", "c"}));
}

TEST(ParamObj, NameNumbers) {
  EXPECT_EQ(ParseNumbers("hor_30deg_elev_-15"), (TZahlVector{30, -15}));
  // Digits with more than one decimal point form no number, nor does the 3 joined to them, which
  // leaves only the 7.
  EXPECT_EQ(ParseNumbers("a1.5.3b 7"), (TZahlVector{7}));
  EXPECT_EQ(ParseNumbers("none"), TZahlVector{});
  // Placeholders match in any letter case, and the inserted number is put in parentheses so that a
  // negative one stays a single operand.
  EXPECT_EQ(SubstituteNameNumbers("FileName#1 + foldername#1", "/data/pos12/m_30.txt"), "(30) + (12)");
  // A placeholder without a matching number stays in the text; evaluating such a formula throws,
  // as the next test shows.
  EXPECT_EQ(SubstituteNameNumbers("filename#2", "/data/m_30.txt"), "filename#2");
  // Ten numbers: the placeholder for the tenth is not rewritten by the one for the first.
  EXPECT_EQ(SubstituteNameNumbers("filename#10-filename#1", "/d/c2_3_4_5_6_7_8_9_10_11.dat"), "(11)-(2)");
}

TEST(ParamObj, EvaluateFormulas) {
  TWekParamObj p;
  p.Formulas[0] = "10*FOLDERNAME#1";
  p.Formulas[1] = "filename#2";
  p.AddValue(1, 1);
  // Results are appended to existing values: 10*(12) gives 120 in the empty column 0, while column
  // 1 goes from 1 to 1, -15.
  p.EvaluateFormulas("/meas/pos12/hor_30deg_elev_-15.txt");
  EXPECT_EQ(p.Values[0], (TZahlVector{120}));
  EXPECT_EQ(p.Values[1], (TZahlVector{1, -15}));

  TWekParamObj missing;
  missing.Formulas[2] = "filename#3";
  EXPECT_THROW(missing.EvaluateFormulas("/meas/pos12/m_30.txt"), Exception);
  TWekParamObj huge;
  huge.Formulas[0] = std::string(MaxImportFormulaLength + 1, '1');
  EXPECT_THROW(huge.EvaluateFormulas("x.txt"), Exception);
}

}  // namespace
}  // namespace kelo
