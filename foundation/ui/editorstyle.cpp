/*
 * Carries an editor style's settings into paragraph and text styles, either all of them or just
 * those in which a derived style still equals its base, and also stores and merges them. Indents
 * stay in the style's own length unit and become pixels when applied. TEditorStyleValue owns one
 * parameter object and copies it by value, so two styles never share settings. The dialog
 * functions at the end go through a single hook record and return false or 0 while the hooks they
 * need are empty.
 */
#include "foundation/ui/editorstyle.h"

#include <cmath>
#include <limits>

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/editorrecords.h"

namespace kelo {

namespace {

// Lengths from stored styles may be anything; a paragraph never fails to take them.
int32_t toPixels(int32_t Unit, double X) {
  // NaN has no side to clamp to, and an infinite length counts as none, so both give 0.
  if (!std::isfinite(X)) return 0;
  try {
    return LayoutUnitToPixels(Unit, X);
  } catch (const std::exception&) {
    // A length the conversion rejects goes to the 32-bit limit on its own side of zero.
    return X < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
}

// With Base 10 and NewValue 12, a Derived of 10 becomes 12 and one of 15 stays. The arguments run
// base, derived, new, while merge in editorrecords.cpp takes new, old, target.
template <class T>
void follow(const T& Base, T& Derived, const T& NewValue) {
  if (Derived == Base) Derived = NewValue;
}

// Tests and changes one flag and keeps the rest. If Base is bold, Derived bold and italic and
// NewStyles empty, the call for fsBold removes bold and leaves italic.
void followFlag(TFontStyles Base, TFontStyles& Derived, TFontStyles NewStyles, TFontStyles Flag) {
  if ((Derived & Flag) == (Base & Flag)) Derived = static_cast<TFontStyles>((Derived & ~Flag) | (NewStyles & Flag));
}

constexpr TFontStyles kTextFlags = fsBold | fsItalic | fsUnderline;

}  // namespace

int32_t EditorLayoutUnit() { return CurrentLayoutUnit(); }
// Changes the current unit of the layout code. Existing styles keep the unit stored with them; it
// reaches a TEditorStyleValue at its next Reset.
void SetEditorLayoutUnit(int32_t Unit) { SetCurrentLayoutUnit(Unit); }

// ---------------------------------------------------------------- TEditorParaParamClass

void TEditorParaParamClass::Reset(int32_t Unit) {
  *this = TEditorParaParamClass();
  // Set after the defaults, which would bring back millimetres. The indents are zero by then, so
  // they need no conversion.
  LayoutUnit = Unit;
}

void TEditorParaParamClass::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(1);
  S.WriteString(StyleName);
  S.WriteInteger(Alignment);
  S.WriteInteger(LayoutUnit);
  S.WriteDouble(LeftIndent);
  S.WriteDouble(RightIndent);
  S.WriteDouble(FirstIndent);
  S.WriteInteger(SpaceBefore);
  S.WriteInteger(SpaceAfter);
  S.WriteInteger(LineSpacing);
  WriteFontRec(S, Font);
  S.WriteString(Text1);
  S.WriteString(Text2);
  S.WriteBlockEnd();
}

void TEditorParaParamClass::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(1);
  S.ReadString(StyleName);
  int32_t a = 0;
  S.ReadInteger(a);
  // The range is checked on the 32-bit value, before narrowing: 256 cut to one byte would be 0 and
  // could pass for a stored 0.
  Alignment = a >= rvaLeft && a <= rvaJustify ? uint8_t(a) : uint8_t(rvaLeft);
  S.ReadInteger(LayoutUnit);
  // Only the unit is replaced; the indents that follow are taken as they stand and then count as
  // millimetres.
  if (LayoutUnit < lu_Millimeter || LayoutUnit > lu_Pixel) LayoutUnit = lu_Millimeter;
  S.ReadDouble(LeftIndent);
  S.ReadDouble(RightIndent);
  S.ReadDouble(FirstIndent);
  S.ReadInteger(SpaceBefore);
  S.ReadInteger(SpaceAfter);
  S.ReadInteger(LineSpacing);
  ReadFontRec(S, Font);
  S.ReadString(Text1);
  S.ReadString(Text2);
  S.ReadBlockEnd();
}

// The unit is not merged and the indents are compared and copied as plain numbers, so they keep
// their meaning only if all three objects use the same LayoutUnit.
void TEditorParaParamClass::MergeChanges(const TEditorParaParamClass& New, const TEditorParaParamClass& Old,
                                         bool /*Partial*/) {
  follow(Old.Alignment, Alignment, New.Alignment);
  follow(Old.LeftIndent, LeftIndent, New.LeftIndent);
  follow(Old.RightIndent, RightIndent, New.RightIndent);
  follow(Old.FirstIndent, FirstIndent, New.FirstIndent);
  follow(Old.SpaceBefore, SpaceBefore, New.SpaceBefore);
  follow(Old.SpaceAfter, SpaceAfter, New.SpaceAfter);
  follow(Old.LineSpacing, LineSpacing, New.LineSpacing);
  // Compared exactly, whereas the font name in MergeFontRec ignores case.
  follow(Old.Text1, Text1, New.Text1);
  MergeFontRec(New.Font, Old.Font, Font);
}

int32_t TEditorParaParamClass::LeftIndentPixels() const { return toPixels(LayoutUnit, LeftIndent); }
int32_t TEditorParaParamClass::RightIndentPixels() const { return toPixels(LayoutUnit, RightIndent); }
int32_t TEditorParaParamClass::FirstIndentPixels() const { return toPixels(LayoutUnit, FirstIndent); }

void TEditorParaParamClass::ApplyToParaStyle(TRVParaStyle& P) const {
  P.StyleName = StyleName;
  P.Alignment = Alignment;
  P.LeftIndent = LeftIndentPixels();
  P.RightIndent = RightIndentPixels();
  P.FirstIndent = FirstIndentPixels();
  P.SpaceBefore = SpaceBefore;
  P.SpaceAfter = SpaceAfter;
  // The number is a percentage, so the type must go with it; otherwise it would be read under the
  // type P had before.
  P.LineSpacingType = rvlsPercent;
  P.LineSpacing = LineSpacing;
}

// B must be the base style as it was before this style was applied to it. With an old indent of 20
// in both and a new one of 30, changing the base first would make the derived 20 look like a
// setting of its own.
void TEditorParaParamClass::ApplyToDerivedParaStyle(const TRVParaStyle& B, TRVParaStyle& P) const {
  follow(B.StyleName, P.StyleName, StyleName);
  follow(B.Alignment, P.Alignment, Alignment);
  follow(B.LeftIndent, P.LeftIndent, LeftIndentPixels());
  follow(B.RightIndent, P.RightIndent, RightIndentPixels());
  follow(B.FirstIndent, P.FirstIndent, FirstIndentPixels());
  follow(B.SpaceBefore, P.SpaceBefore, SpaceBefore);
  follow(B.SpaceAfter, P.SpaceAfter, SpaceAfter);
  follow(B.LineSpacingType, P.LineSpacingType, int32_t(rvlsPercent));
  follow(B.LineSpacing, P.LineSpacing, LineSpacing);
}

void TEditorParaParamClass::ApplyToTextStyle(TRVTextStyle& T) const {
  T.FontName = Font.Name;
  T.Size = Font.Size;
  // Clears the three font flags before setting them, so bold can also be switched off. Other style
  // bits of T remain.
  T.Style = static_cast<TFontStyles>((T.Style & ~kTextFlags) | (Font.Style & kTextFlags));
  T.Color = Font.Color;
  T.BackColor = Font.BkColor;
}

void TEditorParaParamClass::ApplyToDerivedTextStyle(const TRVTextStyle& B, TRVTextStyle& T) const {
  follow(B.FontName, T.FontName, Font.Name);
  follow(B.Size, T.Size, Font.Size);
  // Taken flag by flag, so a style with its own italic still follows the base's bold.
  followFlag(B.Style, T.Style, Font.Style, fsBold);
  followFlag(B.Style, T.Style, Font.Style, fsItalic);
  followFlag(B.Style, T.Style, Font.Style, fsUnderline);
  follow(B.Color, T.Color, Font.Color);
  follow(B.BackColor, T.BackColor, Font.BkColor);
}

// ---------------------------------------------------------------- TEditorStyleValue

TEditorStyleValue::TEditorStyleValue(std::string Name)
    : FName(std::move(Name)), FParaParam(std::make_unique<TEditorParaParamClass>()) {}

// The name is read through the virtual StyleName, so a derived Other supplies the name it keeps
// itself, not the private FName.
TEditorStyleValue::TEditorStyleValue(const TEditorStyleValue& Other)
    : FName(Other.StyleName()), FParaParam(std::make_unique<TEditorParaParamClass>(*Other.FParaParam)) {}

TEditorStyleValue& TEditorStyleValue::operator=(const TEditorStyleValue& Other) {
  if (this != &Other) {
    // SetStyleName is virtual, so a derived target stores the name in its own place. The parameter
    // object is overwritten, not replaced, so references obtained from ParaParam stay valid.
    SetStyleName(Other.StyleName());
    *FParaParam = *Other.FParaParam;
  }
  return *this;
}

// The style's own name stays, while StyleName inside the parameters returns to Normal.
void TEditorStyleValue::Reset() { FParaParam->Reset(EditorLayoutUnit()); }

// ---------------------------------------------------------------- hooks

TEditorStyleHooks& EditorStyleHooks() {
  // Built on first use, so hooks can be installed even during static initialization.
  static TEditorStyleHooks hooks;
  return hooks;
}

// This one hook stands for the manager. The dialog functions test it too, so clearing it switches
// them off even while their own hooks are set.
bool StyleManagerExists() { return static_cast<bool>(EditorStyleHooks().CreateCurrentEditorStyle); }

bool StyleManagerDialogExists() { return StyleManagerExists() && static_cast<bool>(EditorStyleHooks().ShowStyleManager); }

bool ShowStyleManager(bool SelectByName, int32_t Kind, const std::string& Name) {
  auto& h = EditorStyleHooks();
  // Calling an empty std::function throws, so the dialog's hook is tested as well.
  if (!StyleManagerExists() || !h.ShowStyleManager) return false;
  return h.ShowStyleManager(SelectByName, Kind, Name);
}

int8_t ShowAssignEditorStyles(TQRichViewEdit* Editor) {
  auto& h = EditorStyleHooks();
  // 0 is also the dialog's answer for nothing assigned, so callers need no separate case for a
  // lacking manager.
  if (!StyleManagerExists() || !h.ShowAssignEditorStyles) return 0;
  return h.ShowAssignEditorStyles(Editor);
}

}  // namespace kelo
