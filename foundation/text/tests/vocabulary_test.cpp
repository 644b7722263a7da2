/*
 * Checks the fixed vocabularies that translate small integer codes to texts and back, for scales,
 * Bode plots, dB levels, domains, coordinates, angles and booleans. Literal samples pin individual
 * texts, then loops send the codes through writer and reader, also in upper case. The readers
 * share one convention: a flag decides whether an unknown text throws an error naming the
 * vocabulary or gives 0. Two small helpers supply the upper-case variants and turn a thrown error
 * into a comparable string.
 */
#include "foundation/text/vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"

namespace kelo {
namespace {

// Works on its own copy of the text. The lambda takes unsigned char because std::toupper is
// undefined for negative values, which a plain char can hold.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Runs the call and hands back the message of a kelo Exception. Other exception types pass through
// and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  // This text matches none of the expected messages, so a call that wrongly succeeds shows up as a
  // mismatch.
  return "(no error)";
}

TEST(Vocabulary, FixedTexts) {
  EXPECT_EQ(AxisTypeCode(st_Linear), "lin");
  EXPECT_EQ(AxisTypeCode(st_DistortionBegin), "Po4");
  EXPECT_EQ(AxisTypeCode(st_Date), "date");
  EXPECT_EQ(ScaleTypeText(st_ArSinh), "ArSinh (lin-log)");
  EXPECT_EQ(ScaleTypeText(st_LogIsoBandsNeg), "Log iso bands (-)");
  EXPECT_EQ(BodeTypeKeyword(bt_LeveldB_Phase), "LeveldB_Phase");
  EXPECT_EQ(BodeTypeText(bt_Mag_Phase), "Amplitude log + Phase");
  EXPECT_EQ(DBLevelTypeKeyword(dbl_Impedance10), "Impedance10");
  EXPECT_EQ(DBLevelTypeKeyword(dbl_Impedance20), "Impedance20");
  // A caption is the name, the caller's separator and the formula. The Ref variant below puts the
  // reference into the formula.
  EXPECT_EQ(DBLevelTypeCaption(dbl_SoundPressure, ": "), "Sound pressure: 20log[p/(1.4*20uPa)]");
  EXPECT_EQ(DBLevelTypeCaptionRef(dbl_Intensity1m, " - "), "Intensity at r=1m - 10log[P/(4pi*1m2*1pW/m2*Ref)]");
  // An empty separator joins name and formula directly, so any spacing has to come from the
  // caller.
  EXPECT_EQ(DBLevelTypeCaptionRef(dbl_Rms, ""), "Rms20log[V/(1.4*Ref)]");
  EXPECT_EQ(DomainText(4), "Velocity");
  EXPECT_EQ(DomainText(5), "Acceleration");
  EXPECT_EQ(CoordSystemText(2), "Cylindrical");
  EXPECT_EQ(LayoutUnitText(1), "Inch");
  EXPECT_EQ(AngleUnitText(2), "cycles");
  EXPECT_EQ(IsoBandName(4), "1/24 (R80)");
  EXPECT_EQ(BoolText(true, true), "true");
  EXPECT_EQ(BoolText(false, false), "0");
  // Values from damaged data give no text rather than reading past a table.
  for (auto f : {AxisTypeCode, ScaleTypeText, BodeTypeKeyword, BodeTypeText, DBLevelTypeKeyword, DomainText,
                 CoordSystemText, LayoutUnitText, AngleUnitText, IsoBandName}) {
    // Codes -1 and 13 lie outside all of these tables, the longest being the scale types with
    // codes 0 to 12.
    EXPECT_EQ(f(-1), "");
    EXPECT_EQ(f(13), "");
  }
  // Kept out of the loop because its extra separator argument gives it another signature. Code 8
  // is the first past the eight dB levels.
  EXPECT_EQ(DBLevelTypeCaption(8, ": "), "");
}

TEST(Vocabulary, EveryKeywordReadsBackInAnyCase) {
  // Each scale type has two spellings, a short code and a long text, and one reader must accept
  // both.
  for (int32_t t = 0; t < 13; ++t) {
    EXPECT_EQ(ScaleTypeFromText(AxisTypeCode(t), true), t);
    EXPECT_EQ(ScaleTypeFromText(ScaleTypeText(t), true), t);
    EXPECT_EQ(ScaleTypeFromText(Upper(AxisTypeCode(t)), true), t);
    EXPECT_EQ(ScaleTypeFromText(Upper(ScaleTypeText(t)), true), t);
  }
  for (int32_t b = 0; b < 10; ++b) {
    EXPECT_EQ(BodeTypeFromKeyword(BodeTypeKeyword(b), true), b);
    EXPECT_EQ(BodeTypeFromKeyword(Upper(BodeTypeKeyword(b)), true), b);
  }
  for (int32_t l = 0; l < 8; ++l) {
    EXPECT_EQ(DBLevelTypeFromKeyword(DBLevelTypeKeyword(l), true), l);
    EXPECT_EQ(DBLevelTypeFromKeyword(Upper(DBLevelTypeKeyword(l)), true), l);
    // The reader needs the same separator the caption was written with.
    EXPECT_EQ(DBLevelTypeFromCaption(DBLevelTypeCaption(l, " - "), " - ", true), l);
    EXPECT_EQ(DBLevelTypeFromCaption(Upper(DBLevelTypeCaption(l, ": ")), ": ", true), l);
  }
  // Only the first three domains are read back; "Velocity" has a text under code 4 but is refused
  // by the reader.
  for (int32_t d = 0; d < 3; ++d) EXPECT_EQ(DomainFromText(Upper(DomainText(d)), true), d);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(CoordSystemFromText(Upper(CoordSystemText(c)), true), c);
  // "cycles" is likewise written under code 2 but not read, so the loop stops before it.
  for (int32_t a = 0; a < 2; ++a) EXPECT_EQ(AngleUnitFromText(Upper(AngleUnitText(a)), true), a);
  for (bool v : {false, true}) {
    EXPECT_EQ(BoolFromText(BoolText(v, true), true), v);
    EXPECT_EQ(BoolFromText(BoolText(v, false), true), v);
  }
}

TEST(Vocabulary, ReadersOfTheEdgeCases) {
  EXPECT_EQ(ScaleTypeFromText("LOG", true), st_LogPos);
  EXPECT_EQ(ScaleTypeFromText("Logarithmic (+)", true), st_LogPos);
  EXPECT_EQ(ScaleTypeFromText("Date", true), st_Date);
  EXPECT_EQ(ScaleTypeFromText("date", true), st_Date);
  EXPECT_EQ(BodeTypeFromKeyword("mag_phase", true), bt_Mag_Phase);
  // Without the flag a refused text gives 0, which is also a valid code, so the caller cannot tell
  // the two apart.
  EXPECT_EQ(DomainFromText("Velocity", false), 0);
  EXPECT_EQ(DBLevelTypeFromCaption("Peak - 20log[V]", " - ", true), dbl_Peak);
  // Two levels deal with impedance, so the formula and not just the name has to decide: 20log
  // selects dbl_Impedance20.
  EXPECT_EQ(DBLevelTypeFromCaption("Impedance - 20log[Z]", " - ", true), dbl_Impedance20);
}

TEST(Vocabulary, UnknownTextsRaiseWithTheVocabularyNameOrGiveZero) {
  const struct {
    // Wraps the reader and its text so that only the flag stays open, which lets each row run in
    // both modes.
    std::function<int32_t(bool)> Read;
    const char* Message;
  } cases[] = {
      {[](bool r) { return ScaleTypeFromText("xyz", r); }, "Formatting error Axis types"},
      {[](bool r) { return BodeTypeFromKeyword("Amplitude", r); }, "Formatting error Bode types"},
      {[](bool r) { return DBLevelTypeFromKeyword("Sound pressure", r); }, "Formatting error dB-Level types"},
      {[](bool r) { return DBLevelTypeFromCaption("Peak - 20log[V/Ref]", " - ", r); },
       "Formatting error dB-Level types"},
      {[](bool r) { return DomainFromText("Velocity", r); }, "Formatting error Domain type"},
      {[](bool r) { return CoordSystemFromText("Polar", r); }, "Formatting error Coordinate type"},
      {[](bool r) { return AngleUnitFromText("cycles", r); }, "Formatting error deg rad"},
      {[](bool r) { return ScaleTypeFromText("", r); }, "Formatting error Axis types"},
      {[](bool r) { return BodeTypeFromKeyword(" Real", r); }, "Formatting error Bode types"},
  };
  for (const auto& c : cases) {
    // The same text is read twice, first quietly for the 0 and then strictly for the message.
    EXPECT_EQ(c.Read(false), 0) << c.Message;
    EXPECT_EQ(ErrorOf([&] { c.Read(true); }), c.Message);
  }
}

TEST(Vocabulary, BoolFromText) {
  // The leading digit can settle the result: "1x" is true and "0.5" is false. Words must match
  // whole but in any case. The rows with "yes" and "truex" are not strict, so their false is the
  // fallback for unknown text.
  const struct {
    const char* Text;
    bool Strict;
    bool Expected;
  } cases[] = {{"1", true, true},     {"TRUE", true, true},  {"1x", true, true},  {"0", true, false},
               {"false", false, false}, {"FaLsE", true, false}, {"0.5", true, false}, {"", false, false},
               {"yes", false, false}, {"truex", false, false}};
  for (const auto& c : cases) EXPECT_EQ(BoolFromText(c.Text, c.Strict), c.Expected) << '"' << c.Text << '"';
  // In strict mode an empty text is an error, although the table above reads it as false without
  // the flag.
  EXPECT_EQ(ErrorOf([] { BoolFromText("", true); }), "Formatting error false true");
  EXPECT_EQ(ErrorOf([] { BoolFromText("yes", true); }), "Formatting error false true");
}

}  // namespace
}  // namespace kelo
