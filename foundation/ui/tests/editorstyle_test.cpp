/*
 * Tests how the settings of an editor style reach paragraph and text styles. A base style takes
 * all the settings, with indents converted to pixels; a derived style takes a setting where it
 * still agrees with the base. That comparison needs the base as it was before the new settings are
 * applied to it. The last tests cover copying and resetting a style value and the dialog hooks,
 * which are global state that the tests put back themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "foundation/core/layout.h"
#include "foundation/ui/editorstyle.h"

using namespace kelo;

namespace {

// One setting of a paragraph style, for the derived-style rule.
struct ParaSetting {
  // The setter and getter pass int whatever the member's own type, so that one loop can check
  // eight settings.
  const char* Name;
  std::function<void(TRVParaStyle&, int)> Set;
  std::function<int(const TRVParaStyle&)> Get;
};

TEditorParaParamClass newParams() {
  TEditorParaParamClass E;
  E.StyleName = "Body";
  E.Alignment = rvaJustify;
  E.LayoutUnit = lu_Millimeter;
  E.LeftIndent = 10;
  E.RightIndent = 5;
  E.FirstIndent = -3;
  E.SpaceBefore = 4;
  E.SpaceAfter = 6;
  E.LineSpacing = 150;
  E.Font = {"Serif", 12, fsBold | fsItalic, 0x0000FF, 0xFFFFFF};
  return E;
}

TEST(EditorStyle, BaseParagraphTakesEverythingInPixels) {
  const TEditorParaParamClass E = newParams();
  TRVParaStyle P;
  // Starts with another spacing type to show that applying the settings also switches it to
  // percent; the 150 means nothing without that.
  P.LineSpacingType = 3;
  E.ApplyToParaStyle(P);
  EXPECT_EQ(P.StyleName, "Body");
  EXPECT_EQ(P.Alignment, rvaJustify);
  // Indents are converted from the layout unit, while the spaces before and after pass through
  // unchanged: 4 stays 4.
  EXPECT_EQ(P.LeftIndent, LayoutUnitToPixels(lu_Millimeter, 10));
  EXPECT_EQ(P.RightIndent, LayoutUnitToPixels(lu_Millimeter, 5));
  EXPECT_EQ(P.FirstIndent, LayoutUnitToPixels(lu_Millimeter, -3));
  EXPECT_EQ(P.SpaceBefore, 4);
  EXPECT_EQ(P.SpaceAfter, 6);
  EXPECT_EQ(P.LineSpacingType, rvlsPercent);
  EXPECT_EQ(P.LineSpacing, 150);
}

TEST(EditorStyle, DerivedParagraphFollowsOnlyWhatItShares) {
  const TEditorParaParamClass E = newParams();
  // Applying to a default style gives the values a derived style must reach wherever it follows.
  TRVParaStyle expectedFromBase;
  E.ApplyToParaStyle(expectedFromBase);
  const std::vector<ParaSetting> settings = {
      {"alignment", [](TRVParaStyle& p, int v) { p.Alignment = uint8_t(v); }, [](const TRVParaStyle& p) { return int(p.Alignment); }},
      {"left", [](TRVParaStyle& p, int v) { p.LeftIndent = v; }, [](const TRVParaStyle& p) { return p.LeftIndent; }},
      {"right", [](TRVParaStyle& p, int v) { p.RightIndent = v; }, [](const TRVParaStyle& p) { return p.RightIndent; }},
      {"first", [](TRVParaStyle& p, int v) { p.FirstIndent = v; }, [](const TRVParaStyle& p) { return p.FirstIndent; }},
      {"before", [](TRVParaStyle& p, int v) { p.SpaceBefore = v; }, [](const TRVParaStyle& p) { return p.SpaceBefore; }},
      {"after", [](TRVParaStyle& p, int v) { p.SpaceAfter = v; }, [](const TRVParaStyle& p) { return p.SpaceAfter; }},
      {"spacing type", [](TRVParaStyle& p, int v) { p.LineSpacingType = v; }, [](const TRVParaStyle& p) { return p.LineSpacingType; }},
      {"spacing", [](TRVParaStyle& p, int v) { p.LineSpacing = v; }, [](const TRVParaStyle& p) { return p.LineSpacing; }},
  };
  for (const ParaSetting& s : settings) {
    const TRVParaStyle base;  // defaults
    // One copy agrees with the base and must follow; the other differs by 2 in the setting under
    // test and must keep that difference.
    TRVParaStyle same = base, changed = base;
    s.Set(changed, s.Get(base) + 2);
    E.ApplyToDerivedParaStyle(base, same);
    E.ApplyToDerivedParaStyle(base, changed);
    EXPECT_EQ(s.Get(same), s.Get(expectedFromBase)) << s.Name << " shared with the base follows";
    EXPECT_EQ(s.Get(changed), s.Get(base) + 2) << s.Name << " changed on its own stays";
  }
  // The name follows only when it was the base's.
  TRVParaStyle base, own;
  own.StyleName = "Heading";
  E.ApplyToDerivedParaStyle(base, own);
  EXPECT_EQ(own.StyleName, "Heading");
}

// The style bits are compared one at a time. Italic is off in both base and derived, so it follows
// the new settings and comes on; bold is on in the derived style alone, so it stays although the
// new settings lack it. Size 14 differs from the base and stays too.
TEST(EditorStyle, DerivedTextFollowsEachStyleMemberOnItsOwn) {
  TEditorParaParamClass E = newParams();
  E.Font.Style = fsItalic | fsUnderline;  // not bold
  TRVTextStyle base;                      // Arial 10, plain
  TRVTextStyle derived = base;
  derived.Style = fsBold | fsUnderline;   // bold and underline its own
  derived.Size = 14;
  E.ApplyToDerivedTextStyle(base, derived);
  EXPECT_EQ(derived.FontName, "Serif");
  EXPECT_EQ(derived.Size, 14);
  EXPECT_EQ(derived.Style, fsBold | fsItalic | fsUnderline);  // bold and underline kept, italic followed
  EXPECT_EQ(derived.Color, 0x0000FFu);
  EXPECT_EQ(derived.BackColor, 0xFFFFFFu);

  TRVTextStyle t0;
  // Bold is cleared because the settings lack it; strikeout is not among the members they control
  // and survives.
  t0.Style = fsBold | fsStrikeOut;
  E.ApplyToTextStyle(t0);
  EXPECT_EQ(t0.Style, fsItalic | fsUnderline | fsStrikeOut);  // the three members only
  EXPECT_EQ(t0.Size, 12);
}

// A double beyond the int range can't simply be cast, as the result is undefined. The conversion
// has to stop at the int32 limits instead, and turn NaN into 0.
TEST(EditorStyle, AbsurdIndentsNeverFail) {
  TEditorParaParamClass E;
  E.LeftIndent = 1e300;
  E.RightIndent = -1e300;
  E.FirstIndent = std::numeric_limits<double>::quiet_NaN();
  TRVParaStyle P;
  EXPECT_NO_THROW(E.ApplyToParaStyle(P));
  EXPECT_EQ(P.LeftIndent, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(P.RightIndent, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(P.FirstIndent, 0);
}

TEST(EditorStyle, StyleCopiesAreDeepAndResetKeepsTheName) {
  TEditorStyleValue a("Report");
  a.ParaParam().LeftIndent = 7;
  TEditorStyleValue b = a;
  b.ParaParam().LeftIndent = 9;
  EXPECT_EQ(a.ParaParam().LeftIndent, 7);
  EXPECT_EQ(b.StyleName(), "Report");

  // Reset takes its unit from this global setting, which would outlast the test; the last line
  // therefore sets millimetres again.
  SetEditorLayoutUnit(lu_Inch);
  b.Reset();
  EXPECT_EQ(b.StyleName(), "Report");
  EXPECT_EQ(b.ParaParam().LeftIndent, 0);
  EXPECT_EQ(b.ParaParam().LayoutUnit, lu_Inch);
  SetEditorLayoutUnit(lu_Millimeter);
}

TEST(EditorStyle, DialogHooksNeedAStyleManager) {
  int calls = 0;
  // The comma operator counts the call and then returns the value, so the counter shows whether a
  // hook ran.
  EditorStyleHooks().ShowAssignEditorStyles = [&](TQRichViewEdit*) -> int8_t { return ++calls, 1; };
  EditorStyleHooks().ShowStyleManager = [&](bool, int32_t, const std::string&) { return ++calls, true; };
  EXPECT_FALSE(StyleManagerExists());
  EXPECT_EQ(ShowAssignEditorStyles(nullptr), 0);
  EXPECT_FALSE(ShowStyleManager(true, 3, "x"));
  EXPECT_EQ(calls, 0);
  // The two dialog hooks are already installed, yet they are reached after this one is set as
  // well. Until then the calls return 0 and false without running them.
  EditorStyleHooks().CreateCurrentEditorStyle = [] { return std::make_unique<TEditorStyleValue>(); };
  EXPECT_EQ(ShowAssignEditorStyles(nullptr), 1);
  EXPECT_TRUE(ShowStyleManager(true, 3, "x"));
  EXPECT_EQ(calls, 2);
  // The hooks hold references to the local counter and must not outlive it.
  EditorStyleHooks() = {};
}

}  // namespace
