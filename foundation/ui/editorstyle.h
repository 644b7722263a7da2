#pragma once
// The editor style: what a document's base paragraph and text styles are made
// of (alignment, indents in a layout unit, spacing, font), and the hooks by
// which the style manager and its dialogs are reached. The style manager
// belongs to a higher layer; until it installs its hooks, editors work with a
// freshly reset style of their own and the style dialogs do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/richeditstyles.h"

namespace kelo {

class TQRichViewEdit;
class TQStreamer;

// The layout length unit of new editor styles (lu_Millimeter until the
// program sets its preference).
int32_t EditorLayoutUnit();
void SetEditorLayoutUnit(int32_t Unit);

// Paragraph parameters of an editor style.
class TEditorParaParamClass {
 public:
  std::string StyleName = "Normal";
  uint8_t Alignment = rvaLeft;
  int32_t LayoutUnit = lu_Millimeter;  // unit of the three indents
  double LeftIndent = 0.0;
  double RightIndent = 0.0;
  double FirstIndent = 0.0;
  int32_t SpaceBefore = 0;
  int32_t SpaceAfter = 0;
  int32_t LineSpacing = 100;  // percent
  TEditorFontRec Font{"Verdana", 10, 0, clWindowText, clNone};
  std::string Text1;  // kept with the paragraph; takes part in merges
  std::string Text2;

  // Defaults, with the indents in Unit.
  void Reset(int32_t Unit);

  // Version-1 block: name, alignment, unit, the three indents, spacing, line
  // spacing, font record block, Text1, Text2. Stored values out of range
  // (alignment, unit) read as the defaults.
  void SaveToStream(TQStreamer& S) const;
  void LoadFromStream(TQStreamer& S);
  // Three-way merge: alignment, indents, spacing, line spacing, Text1 and the
  // font take New's value where this still holds Old's. Name, unit and Text2
  // are not merged; Partial changes nothing for these fields.
  void MergeChanges(const TEditorParaParamClass& New, const TEditorParaParamClass& Old, bool Partial = false);

  // Writes every setting into ParaStyle (indents converted to pixels, line
  // spacing as a percentage).
  void ApplyToParaStyle(TRVParaStyle& ParaStyle) const;
  // Writes a setting only where ParaStyle still equals BaseParaStyle.
  void ApplyToDerivedParaStyle(const TRVParaStyle& BaseParaStyle, TRVParaStyle& ParaStyle) const;
  // Font name, size, bold, italic, underline, colour and background.
  void ApplyToTextStyle(TRVTextStyle& TextStyle) const;
  // The same, each setting (each style member on its own) only where TextStyle
  // still equals BaseTextStyle.
  void ApplyToDerivedTextStyle(const TRVTextStyle& BaseTextStyle, TRVTextStyle& TextStyle) const;

  // The same under the names the style code uses.
  void MergeIntoParaStyle(const TRVParaStyle& Previous, TRVParaStyle& Target) const {
    ApplyToDerivedParaStyle(Previous, Target);
  }
  void ApplyFontToTextStyle(TRVTextStyle& TextStyle) const { ApplyToTextStyle(TextStyle); }
  void MergeFontIntoTextStyle(const TRVTextStyle& Previous, TRVTextStyle& Target) const {
    ApplyToDerivedTextStyle(Previous, Target);
  }

  // The indents in pixels; lengths beyond the 32-bit range are clamped.
  int32_t LeftIndentPixels() const;
  int32_t RightIndentPixels() const;
  int32_t FirstIndentPixels() const;

  friend bool operator==(const TEditorParaParamClass&, const TEditorParaParamClass&) = default;
};

// What editors know of an editor style (style kind 3): a name (empty: unnamed)
// and its paragraph parameters, which it owns. The style manager's editor
// style derives from it and keeps the name with its other identity; editors
// then hold that style itself.
class TEditorStyleValue {
 public:
  static constexpr int32_t StyleKind = 3;
  explicit TEditorStyleValue(std::string Name = "");
  virtual ~TEditorStyleValue() = default;
  TEditorStyleValue(const TEditorStyleValue& Other);
  TEditorStyleValue& operator=(const TEditorStyleValue& Other);

  virtual std::string StyleName() const { return FName; }
  virtual void SetStyleName(std::string Name) { FName = std::move(Name); }
  TEditorParaParamClass& ParaParam() { return *FParaParam; }
  const TEditorParaParamClass& ParaParam() const { return *FParaParam; }

  // The defaults, in the program's layout unit (EditorLayoutUnit).
  virtual void Reset();

 protected:
  // Paragraph parameters only (derived classes copy the rest themselves).
  void AssignParaParam(const TEditorStyleValue& Other) { *FParaParam = *Other.FParaParam; }

 private:
  std::string FName;
  std::unique_ptr<TEditorParaParamClass> FParaParam;
};

// ---------------------------------------------------------------- style manager hooks

// Installed by the style manager when it is created, cleared when it goes.
struct TEditorStyleHooks {
  // A new style owned by the caller: a copy of the manager's current editor
  // style. Set exactly while the global style manager exists.
  std::function<std::unique_ptr<TEditorStyleValue>()> CreateCurrentEditorStyle;
  // The modal style manager (SelectByName, Kind, Name); true when closed with OK.
  std::function<bool(bool SelectByName, int32_t Kind, const std::string& Name)> ShowStyleManager;
  // The modal dialog "Assigning Editor Styles" for Editor: 1 assigned, -1
  // assigned and the manager asked for, 0 nothing.
  std::function<int8_t(TQRichViewEdit* Editor)> ShowAssignEditorStyles;
};
TEditorStyleHooks& EditorStyleHooks();

// Whether the global style manager exists.
bool StyleManagerExists();
// The style manager's own dialog is installed (a command that opens it does something).
bool StyleManagerDialogExists();
// False without a style manager.
bool ShowStyleManager(bool SelectByName, int32_t Kind, const std::string& Name);
// 0 without a style manager (or without the dialog).
int8_t ShowAssignEditorStyles(TQRichViewEdit* Editor);

}  // namespace kelo
