/*
 * Checks HSL colours and the style records built on them against literal expected values. The
 * tests start with single colours and bounded setters, go on to the object that carries one style
 * entry between record, clipboard and display text, and end with whole tables written as
 * comma-separated numbers. Input that fails is followed by a comparison with the earlier value, so
 * a half-written target counts as an error just like a wrong result. The tests share no state and
 * can run in any order.
 */
#include "graph/colour/hsl_color.h"

#include <gtest/gtest.h>

#include "foundation/core/objlist.h"
#include "foundation/text/strings.h"

using namespace kelo;

namespace {

// Red goes in the low byte and blue in the third, so rgb(255, 128, 0) is 0x0080FF.
TColor rgb(int R, int G, int B) { return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16); }

// Hue runs in steps of 40 per sextant, and saturation and lightness reach full scale at 240. A
// grey is L * 255 / 240: L = 24 gives 25.5, which rounds to the even 26, while L = 8 gives 8.5 and
// rounds to 8. Rounding halves upwards would break the second case.
TEST(HSLColor, ConvertsToScreenColours) {
  struct Case {
    int H, S, L;
    TColor Expected;
  } const Cases[] = {
      {0, 0, 240, rgb(255, 255, 255)},   {160, 240, 240, rgb(255, 255, 255)},  // white at 240 whatever hue
      {0, 0, 0, rgb(0, 0, 0)},           {80, 240, 0, rgb(0, 0, 0)},           // black at 0
      {0, 240, 120, rgb(255, 0, 0)},     {20, 240, 120, rgb(255, 128, 0)},    // sextant 0
      {40, 240, 120, rgb(254, 255, 0)},  {80, 240, 120, rgb(0, 255, 2)},      // sextants 1, 2
      {120, 240, 120, rgb(0, 252, 255)}, {160, 240, 120, rgb(4, 0, 255)},     // sextants 3, 4
      {200, 240, 120, rgb(255, 0, 250)}, {239, 240, 120, rgb(255, 0, 0)},     // sextant 5; 239 is sextant 6
      {0, 0, 120, rgb(128, 128, 128)},   {0, 0, 8, rgb(8, 8, 8)},             // 127.5 and 8.5: halves to even
      {0, 0, 24, rgb(26, 26, 26)},       {0, 240, 60, rgb(128, 0, 0)},        // 25.5; dark red
  };
  // The streamed triple identifies the failing row, which the loop alone would not show.
  for (const Case& C : Cases) EXPECT_EQ(HSLtoColor(C.H, C.S, C.L), C.Expected) << C.H << "," << C.S << "," << C.L;
}

TEST(HSLColor, PacksIntoFourBytesAndChecksSetters) {
  // H takes the low byte, then S, then L, with the top byte zero: 160, 240, 120 packs to
  // 0x0078F0A0.
  EXPECT_EQ(PackHSL(160, 240, 120), 160u | (240u << 8) | (120u << 16));
  EXPECT_EQ(UnpackHSL(PackHSL(1, 2, 3)), (THSLColor{1, 2, 3}));

  TStyleGridLineRec G;
  // G must hold known values before the failing call below, or the check that it is unchanged
  // would prove nothing.
  SetGridLine(2, 1, 80, 0, 80, G);
  EXPECT_EQ(G, (TStyleGridLineRec{2, 1, {80, 0, 80}}));
  EXPECT_THROW(SetGridLine(0, 0, 256, 0, 0, G), ERangeError);
  EXPECT_EQ(G, (TStyleGridLineRec{2, 1, {80, 0, 80}}));  // unchanged by the failed set
  THSLColor C;
  // A negative component has to be refused, not wrapped to 255 on its way into a byte.
  EXPECT_THROW(SetHSL(0, -1, 0, C), ERangeError);

  // Unlike colour components, a pen width out of range is not an error: 0 is raised to 1 and 250
  // is cut to 100.
  TContourPenRec P;
  SetPen(0, 1, 0, 0, 0, P);
  EXPECT_EQ(P.Width, 1);
  SetPen(250, 1, 0, 0, 0, P);
  EXPECT_EQ(P.Width, 100);
  TStyleAreaColorRec A;
  SetAreaColor(1, 0, 0, 240, A);
  EXPECT_EQ(ColorOfEntry(A), clWhite);
}

TEST(HSLObject, CreatesAndStoresBackEachEntryKind) {
  const THSLObject Pen0 = THSLObject::CreateFromPen({0, 1, {10, 20, 30}});
  EXPECT_EQ(Pen0.Width, 1);
  EXPECT_EQ(THSLObject::CreateFromPen({250, 1, {}}).Width, 100);
  // The trip back is not an identity here: the width went in as 0 and comes out as the corrected
  // 1.
  EXPECT_EQ(Pen0.ToPen(), (TContourPenRec{1, 1, {10, 20, 30}}));
  EXPECT_EQ(Pen0.LineStyle, 0);

  // The second field of the grid record arrives in Width, and the first must survive too, since
  // ToGridLine gives back the 2.
  const THSLObject Grid = THSLObject::CreateFromGridLine({2, 1, {80, 0, 80}});
  EXPECT_EQ(Grid.Width, 1);
  EXPECT_EQ(Grid.AreaPaintType, 0);
  EXPECT_EQ(Grid.ToGridLine(), (TStyleGridLineRec{2, 1, {80, 0, 80}}));
  EXPECT_EQ(THSLObject::CreateFromArea({1, {40, 240, 120}}).ToArea(), (TStyleAreaColorRec{1, {40, 240, 120}}));
  EXPECT_EQ(THSLObject::CreateFromCurveColor({7, {1, 2, 3}}).ToCurveColor(), (TStyleCurveColorRec{7, {1, 2, 3}}));
  EXPECT_EQ(THSLObject::CreateFromColor({0, 240, 120}).GetColor(), rgb(255, 0, 0));

  // Lightness is shown relative to the middle value 120, so 120 prints as 0 and 0 as -120. Numbers
  // are padded to three places; -120 needs four and widens the text.
  EXPECT_EQ(THSLObject::CreateFromColor({0, 0, 120}).FormatHSL(), "(  0,  0,  0)");
  EXPECT_EQ(THSLObject::CreateFromColor({239, 240, 0}).FormatHSL(), "(239,240,-120)");
}

TEST(HSLObject, ClipboardTextRoundTripsAndRejectsBadText) {
  THSLObject O = THSLObject::CreateFromPen({7, 1, {200, 100, 50}});
  // A nonzero symbol gives its line a value distinct from its neighbours, so a swapped field order
  // shows up.
  O.CurveSymbol = 3;
  const std::string T = O.ClipboardText();
  EXPECT_EQ(T, "__HSLObject__\r\n7\r\n0\r\n0\r\n0\r\n1\r\n3\r\n200\r\n100\r\n50\r\n");

  THSLObject P;
  EXPECT_TRUE(P.PasteFromText(T));
  EXPECT_EQ(P, O);
  THSLObject Q;
  EXPECT_TRUE(Q.PasteFromText("__HSLObject__\n7\n0\n0\n0\n1\n3\n200\n100\n50"));  // bare LF, no last line end
  EXPECT_EQ(Q, O);

  // Distinct values that differ from a default object make both a reset and a partial paste
  // visible.
  const THSLObject Before = THSLObject::CreateFromColor({1, 2, 3});
  // A wrong header, even in letter case only, is ignored without an exception. After a good
  // header, errors throw: 99999999999 does not fit 32 bits and counts as a conversion error, while
  // 300 converts but is out of range. Width 0 is refused here, although SetPen would raise it to
  // 1.
  struct Bad {
    std::string Text;
    int Kind;  // 0 ignored, 1 conversion, 2 missing lines, 3 range
  } const Cases[] = {
      {"__hslobject__\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n2\r\n3\r\n", 0},
      {"some other text", 0},
      {"", 0},
      {"__HSLObject__\r\n1\r\n0\r\nx\r\n0\r\n0\r\n0\r\n1\r\n2\r\n3\r\n", 1},
      {"__HSLObject__\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n2\r\n", 2},
      {"__HSLObject__\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n2\r\n300\r\n", 3},
      {"__HSLObject__\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n2\r\n3\r\n", 3},
      {"__HSLObject__\r\n1\r\n0\r\n0\r\n0\r\n0\r\n99999999999\r\n1\r\n2\r\n3\r\n", 1},
  };
  for (const Bad& C : Cases) {
    THSLObject X = Before;
    switch (C.Kind) {
      case 0: EXPECT_FALSE(X.PasteFromText(C.Text)); break;
      case 1: EXPECT_THROW(X.PasteFromText(C.Text), EConvertError); break;
      case 2: EXPECT_THROW(X.PasteFromText(C.Text), EListError); break;
      case 3: EXPECT_THROW(X.PasteFromText(C.Text), ERangeError); break;
    }
    // This also runs after the throwing cases. The text ending in 300 fails on its last number, so
    // PasteFromText must check the whole text before it changes the object.
    EXPECT_EQ(X, Before) << C.Text;
  }
}

TEST(CurveColorText, ParsesTheDefaultsAndRejectsShortOrBadTexts) {
  std::array<TStyleCurveColorRec, 12> E;
  LoadDefaultCurveColors(E);
  EXPECT_EQ(E[0], (TStyleCurveColorRec{1, {0, 160, 120}}));
  EXPECT_EQ(E[11], (TStyleCurveColorRec{0, {60, 240, 120}}));
  EXPECT_EQ(CurveColorsText(E), SDefaultCurveColors);  // a copied set can replace the default text

  // Any non-digit separates; signs and points are separators too.
  std::array<TStyleCurveColorRec, 12> F;
  std::string Text = "  ";
  // For I = 3 this adds "3; (30/1.2) x ", read as 3, 30, 1, 2: the point splits 1.2 into two
  // numbers.
  for (int I = 0; I < 12; ++I) Text += std::to_string(I) + "; (" + std::to_string(I * 10) + "/1.2) x ";
  ASSERT_TRUE(ParseCurveColorText(Text, F));
  EXPECT_EQ(F[3], (TStyleCurveColorRec{3, {30, 1, 2}}));

  std::array<TStyleCurveColorRec, 12> G = E;
  // Twelve records of four numbers need 48, so three give false, not an exception.
  EXPECT_FALSE(ParseCurveColorText("1,2,3", G));
  EXPECT_EQ(G, E);
  std::string Over = SDefaultCurveColors;
  // The last 120 is the lightness of the twelfth record. Spoiling it makes the parser fail only
  // after 47 good numbers, which shows that G is not filled along the way.
  Over.replace(Over.rfind("120"), 3, "256");
  EXPECT_THROW(ParseCurveColorText(Over, G), ERangeError);
  EXPECT_EQ(G, E);
}

TEST(FactoryTexts, JoinTheEntriesWithoutTrailingSeparator) {
  // Two records show that the comma between records is the same as the one between fields, with
  // the colour written last as H, S, L.
  const TStyleAreaColorRec Areas[] = {{1, {0, 0, 120}}, {0, {40, 240, 120}}};
  EXPECT_EQ(AreaColorsText(Areas), "1,0,0,120,0,40,240,120");
  const TStyleGridLineRec Lines[] = {{2, 0, {0, 0, 140}}};
  EXPECT_EQ(GridLinesText(Lines), "2,0,0,0,140");
  const THSLColor Colours[] = {{0, 0, 80}, {160, 240, 120}};
  EXPECT_EQ(LayoutColorsText(Colours), "0,0,80,160,240,120");
  const TContourPenRec Pens[] = {{1, 0, {}}, {3, 1, {1, 2, 3}}};
  EXPECT_EQ(ContourPensText(Pens), "1,0,0,0,0,3,1,1,2,3");
}

}  // namespace
