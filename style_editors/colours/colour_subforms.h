#pragma once
// The colour sub-forms of the layout style editor: each edits the colours and
// drawing attributes of a fixed set of graph elements with an embedded HSL
// picker (TForm_HSL). One row of an element list is one entry (THSLObject);
// the picker and the attribute lists change the selected entry of the active
// list. Ctrl+C / Ctrl+Insert copy the selected entry to the clipboard as
// text, Ctrl+V / Shift+Insert paste one (text headed "__HSLObject__" only).
//
//   TForm_Style_LayoutGridColors          backgrounds, grid lines, frame and layout items
//   TForm_Style_LayoutCurveColors         the twelve curve colours with their symbols
//   TForm_Style_LayoutContourOutlineColors contour outlines and the level marker
//
// In developer mode (settings "Program", "DeveloperMode" = 1) each shows the
// group "Copy colors", whose "Copy for factory" puts the colours on the
// clipboard as the program's factory colour constants.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/colour/hsl_color.h"
#include "graph/style/layout_settings.h"
#include "style_editors/layout/layout_base.h"

class QGroupBox;
class QKeyEvent;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kelo {

class GraphCanvas;
class TForm_HSL;
class TOwnerDrawListBox;

// The explicit setting that shows the factory colour copying: "Program", "DeveloperMode" = 1.
bool StyleDeveloperMode();

class TForm_Style_LayoutColorsBase : public TForm_Style_LayoutBase {
 public:
  // Refills from the ancestor copy (the owning page's reset).
  virtual void ResetToAncestor() = 0;
  // The text "Copy for factory" puts on the clipboard, from the state of the last load or store.
  virtual std::string FactoryText() const = 0;
  void CopyForFactory() const;
  // The selected entry of the active element list (null when none).
  THSLObject* SelectedEntry();
  // Clipboard of the active list's selected entry.
  void CopySelectedEntry();
  bool PasteIntoSelectedEntry();

  TForm_HSL* Picker = nullptr;
  QGroupBox* Group_CopyColors = nullptr;
  QPushButton* Button_CopyForFactory = nullptr;

 protected:
  TForm_Style_LayoutColorsBase(const QString& Caption, QWidget* Parent);
  // One element list: its rows' entries, the tab it lies on (null: always active).
  struct TElementList {
    TOwnerDrawListBox* List = nullptr;
    QWidget* Tab = nullptr;
    std::vector<THSLObject> Entries;
  };
  // The element list whose tab is shown (the first one without tabs).
  virtual TElementList* ActiveList() = 0;
  // A row of an element list became current (or is shown again).
  virtual void RowClicked(TElementList& L) = 0;
  // The picker or an attribute list changed: the selected entry takes the choice.
  virtual void ColourChanged() = 0;
  virtual void AfterPaste() {}
  // The picked colour into the selected entry of the active list; null (and
  // nothing changed) while a row is being shown or the choice is incomplete.
  THSLObject* TakePickedColour();
  // A one-list sub-form's row became current: Attributes shows the entry's
  // attributes, the picker its colour; then the editor is told.
  void ShowRow(TElementList& L, const std::function<void(const THSLObject&)>& Attributes);
  // After a load: the picker empty, the copy group as the setting says, the first row shown.
  void ShowLoaded(TElementList& L);
  // The group "Copy colors" with its button, shown in developer mode only.
  QGroupBox* MakeCopyColorsGroup(QWidget* Parent);
  // The list's rows draw through Draw; its keys copy and paste entries.
  void SetupElementList(TElementList& L, std::function<void(GraphCanvas&, const TRect&, int, bool)> Draw);
  // The common row frame: the list colour, shrunk by 2; the mark area (one
  // "W" wide, with the mark when selected), the sample (three "W", two pixels
  // after the mark) and where the text starts (one "W" after the sample).
  struct TRowParts {
    TRect Row, Mark, Sample;
    int32_t TextLeft = 0;
  };
  static TRowParts RowParts(GraphCanvas& Canvas, const TRect& Rect, bool Selected, TColor ListColour);
  // Draws a line of a pen style across R's middle (three lines when Thick).
  static void DrawSampleLine(GraphCanvas& Canvas, const TRect& R, TColor Colour, int32_t PenStyle, int32_t Width,
                             bool Thick);
  // Text in Colour at X, centred vertically in Row.
  static void DrawRowText(GraphCanvas& Canvas, const TRect& Row, int32_t X, const std::string& Text, TColor Colour,
                          bool Bold);
  // An attribute row: the text after the mark area, bold with the mark when selected.
  static void DrawAttributeRow(GraphCanvas& Canvas, const TRect& Rect, const std::string& Text, bool Selected,
                               bool Enabled);
  bool FSelecting = false;
};

// ---------------------------------------------------------------- grid colours

class TForm_Style_LayoutGridColors : public TForm_Style_LayoutColorsBase {
 public:
  explicit TForm_Style_LayoutGridColors(QWidget* Parent = nullptr);

  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  void ResetToAncestor() override;
  std::string FactoryText() const override;
  // "Graph Area" when opaque, else "Background" when opaque, else the button face.
  TColor GetGraphBackgroundColour() const;

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Background = nullptr;
  QWidget* TabSheet_GridLines = nullptr;
  QWidget* TabSheet_Layout = nullptr;
  TOwnerDrawListBox* ListBox_BkGround = nullptr;
  TOwnerDrawListBox* Listbox_GridLines = nullptr;
  TOwnerDrawListBox* Listbox_GridItems = nullptr;
  TOwnerDrawListBox* ListBox_BkGroundPaintType = nullptr;
  TOwnerDrawListBox* ListBox_GridLineStyle = nullptr;
  TOwnerDrawListBox* ListBox_GridLinePaintType = nullptr;
  TOwnerDrawListBox* ListBox_FrameTypes = nullptr;
  // The frame type the page stores.
  int32_t FrameType() const { return FFrameType; }
  TElementList& Backgrounds() { return FLists[0]; }
  TElementList& GridLines() { return FLists[1]; }
  TElementList& LayoutItems() { return FLists[2]; }

 protected:
  TElementList* ActiveList() override;
  void RowClicked(TElementList& L) override;
  void ColourChanged() override;

 private:
  void load(const TGraphStyle_Layout& Source);
  void takeFrameType();
  void drawBackground(GraphCanvas& C, const TRect& R, int Row, bool Selected);
  void drawGridLine(GraphCanvas& C, const TRect& R, int Row, bool Selected);
  void drawLayoutItem(GraphCanvas& C, const TRect& R, int Row, bool Selected);
  std::array<TElementList, 3> FLists;
  TStyleGraphLayoutRec FColours;  // the working copy of the arrays edited
  int32_t FFrameType = 0;
};

// ---------------------------------------------------------------- curve colours

class TForm_Style_LayoutCurveColors : public TForm_Style_LayoutColorsBase {
 public:
  explicit TForm_Style_LayoutCurveColors(QWidget* Parent = nullptr);

  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  void ResetToAncestor() override;
  std::string FactoryText() const override;
  // The colour the curve list is drawn on (the graph background of the Size & Grid page).
  void SetGraphBackgroundColour(TColor Colour);
  TColor GraphBackgroundColour() const { return FBackground; }

  TOwnerDrawListBox* ListBox_Curves = nullptr;
  TOwnerDrawListBox* Listbox_CurveSymbols = nullptr;
  TElementList& Curves() { return FList; }

 protected:
  TElementList* ActiveList() override { return &FList; }
  void RowClicked(TElementList& L) override;
  void ColourChanged() override;

 private:
  void load(const TGraphStyle_Layout& Source);
  TElementList FList;
  std::array<TStyleCurveColorRec, 12> FColours{};
  TColor FBackground;
};

// ---------------------------------------------------------------- contour outline colours

class TForm_Style_LayoutContourOutlineColors : public TForm_Style_LayoutColorsBase {
 public:
  explicit TForm_Style_LayoutContourOutlineColors(QWidget* Parent = nullptr);

  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  void ResetToAncestor() override;
  std::string FactoryText() const override;

  TOwnerDrawListBox* Listbox_Outlines = nullptr;
  TOwnerDrawListBox* ListBox_PaintTypes = nullptr;
  QSpinBox* Spinner_PenWidth_Outline = nullptr;
  QSpinBox* Spinner_PenWidth_LevelMarker = nullptr;
  TElementList& Outlines() { return FList; }

 protected:
  TElementList* ActiveList() override { return &FList; }
  void RowClicked(TElementList& L) override;
  void ColourChanged() override;
  void AfterPaste() override;

 private:
  void load(const TGraphStyle_Layout& Source);
  void showWidths();
  TElementList FList;
  std::array<TContourPenRec, 2> FPens{};
};

}  // namespace kelo
