#pragma once
// "Export as picture": the program's one picture export window. It shows a
// copy of a graph (taken through the graph's stream block) at exactly the size
// it will have in the picture, and exports it to the clipboard, to a file
// (WMF, EMF, PNG, JPG, BMP, SVG) or to the printer. What is exported (size,
// sizing mode, legends, formula names, process window outline, header,
// clipboard format, pixel format) is the window's picture style.
//
// Any graph's export-as-picture command comes here (ShowPictureForm); the main
// window keeps the window's block with the project and resets it with a new one.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"
#include "graph/base/graph_layout.h"
#include "style_editors/picture/picture_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QScrollArea;

namespace kelo {

class TChoiceGroup;
class TGraphStyle_Picture;
class TQGListbox;
class TQGraph_Base;
class TQGraph_Curves;
class TQStreamer;
class TYDCustomEdit;
class TYDNEdit;
class TForm_Picture;

// The curve legends under a curve graph's picture, as the picture will carry them.
class TDrawLegendsControl : public QWidget {
 public:
  TDrawLegendsControl(TQGraph_Curves* Owner, QWidget* Parent);
  void SetLegendLayout(int32_t LineHeight, int32_t Columns, const TRect& Rect);
  int32_t LineHeight() const { return LineHeight_; }
  int32_t Columns() const { return Columns_; }
  const TRect& LegendRect() const { return Rect_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QPointer<TQGraph_Curves> Graph_;
  int32_t LineHeight_ = 0;
  int32_t Columns_ = 1;
  TRect Rect_{};
};

// The window's actions and popup menus; the shared graph actions act on the
// focused graph or legend list themselves.
class TActions_Picture : public QObject {
 public:
  explicit TActions_Picture(TForm_Picture* Owner);
  void Prepare();
  QAction* Action(const char* Name) const;

  QAction* Action_CopyPic;
  QAction* Action_PrintPic;
  QAction* Action_SavePic;
  QAction* Action_FormClose;
  QAction* Action_SwapControls;
  QAction* Action_Styles_Picture;
  QAction* Action_Help;
  std::vector<QAction*> GraphActions;
  QMenu* PopMenu_Main;
  QMenu* PopMenu_Curves;
  QMenu* PopMenu_Graph;
  // Enables the window's actions (the shared ones follow the focus).
  void ActionList_Update();

 private:
  TForm_Picture* Owner_;
};

class TForm_Picture : public TForm_HelpBase {
 public:
  explicit TForm_Picture(QWidget* Owner);
  ~TForm_Picture() override;

  // ---- components
  QScrollArea* ScrollBox;
  TQGraph_Curves* Graph;
  TQGListbox* ListBox_Legends;
  QWidget* Panel_Controls;
  QGroupBox* Group_Styles;
  QLabel* Label_Stylename;
  QPushButton* Button_Style;
  QGroupBox* Group_Size;
  TYDNEdit* NEd_GraphWidth;
  TYDNEdit* NEd_GraphHeight;
  QLabel* Label_Units;
  TChoiceGroup* Radio_SizingMode;
  QGroupBox* Group_Include;
  QCheckBox* Check_DrawLegends;
  QCheckBox* Check_ShowNames;
  QCheckBox* Check_OnlyLegends;
  QCheckBox* Check_ProcWin;
  QCheckBox* Check_ShowHeader;
  QGroupBox* Group_CopyFormat;
  QComboBox* Combo_CopyFormat;
  QComboBox* Combo_PixelFormat;
  QGroupBox* Group_Buttons;
  QPushButton* Button_CopyPic;
  QPushButton* Button_PrintPic;
  QPushButton* Button_SavePic;
  QWidget* Panel_Legends;
  TDrawLegendsControl* LegendsStrip;
  TActions_Picture* Actions;

  // ---- state
  TQGraph_Base* CurrentGraph() const { return Current_; }
  // The window's graph of a kind other than curves (made on first use; none
  // while no library made that kind known).
  TQGraph_Base* GraphOfKind(int32_t Kind);
  TGraphStyle_Picture& GetPictureStyle() const { return *Settings_.Style; }
  TPictureExportSettings& Settings() { return Settings_; }
  const std::string& GraphCaption() const { return Caption_; }
  bool ControlsOnRight() const { return RightSide_; }
  bool IsUpdating() const { return Updating_; }

  // ---- operations
  // Takes a copy of Source (none: shows nothing). The window's own graphs are refused.
  void AssignGraph(TQGraph_Base* Source);
  // Code 0 general refresh, 2 after the width was set, 1 after the height was set.
  void ApplySize(int32_t Code);
  void UpdateControls();
  void UpdateEnabling();
  void UpdateLegendsStrip();
  void ShowSizeInEdits(int32_t Code, const TGraphSize& Size);
  void SetResizeHooks();
  void ApplyStyleByName(const std::string& Name);
  // After the style manager changed the styles (it changed the window's style in place).
  void StyleChanged();
  void ApplyPictureStyle(const TGraphStyle_Picture& Style);
  // The project block (version 2).
  void SaveToStream(TQStreamer& Streamer) const;
  void LoadFromStream(TQStreamer& Streamer);
  void AfterLoad() {}

  // ---- commands (each answers true: handled)
  bool CopyPicture();
  bool SavePicture();
  bool PrintPicture();
  bool SwapControls();
  bool ShowStyleAssignDialog();

  // ---- control events
  void OnSettings();
  void NEd_GraphSize_OnReturnPressed(TYDCustomEdit* Sender);
  void NEd_GraphSize_OnSpinValue(TYDNEdit* Sender, double Value);
  // Lengths typed but not yet confirmed with Return (the edit was left, or a picture is made
  // from the window) count as confirmed: a picture always has the size the edits show.
  void TakeTypedLengths();
  void Form_Activate();
  // The graph's edge was dragged: Dimension 1 width, 2 height; Size of the plot (mode 0) or the graph.
  void ResizeHook(TQGraph_Base* Graph, int32_t Dimension, const TGraphSize& Size);
  // Whether a drop of this drag would be taken (a graph drag of another graph).
  bool AcceptsGraphDrag(const QMimeData* Data) const;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void buildControls();
  void prepareGraph(TQGraph_Base* G);
  void takeCurrentLayoutUnit();
  // The chosen edits' valid values become the style's lengths and size the graph; false when
  // none was taken.
  bool applyTypedLengths(bool Width, bool Height);
  void graphCaptionSet(const std::string& Text);
  void notifyMain();
  void placeControls();
  void layoutCanvas();
  void showSaveError(const std::string& Message);
  uint16_t include() const;
  bool isOwnGraph(const TQGraph_Base* G) const;

  TPictureExportSettings Settings_;
  TQGraph_Base* Current_ = nullptr;
  std::map<int32_t, TQGraph_Base*> Others_;  // contour and balloon copies
  QWidget* Canvas_ = nullptr;                 // the scroll box's contents
  QHBoxLayout* Layout_ = nullptr;
  std::string Caption_;
  bool Updating_ = false;
  bool RightSide_ = false;
};

// ---- the module's operations

// Creates the window once, owned by Owner (the main window); later calls do nothing.
TForm_Picture& CreatePictureForm(QWidget* Owner);
// The window when it exists.
TForm_Picture* PictureForm();
// Shows the window with a copy of Graph; a minimized visible window is only
// restored and keeps its graph. Errors leave the window as it was.
void ShowPictureForm(TQGraph_Base& Graph);
// New or closed project: hides the window, takes the manager's first picture
// style and empties the graphs.
void ResetPictureForm();
// Destroys the window (the main window's teardown; its settings are written).
void FreePictureForm();
// Installs the window as every graph's export-as-picture command.
void InstallPictureExport(QWidget* MainWindow);

// Opens the style manager with the picture style selected (message 0x8805,
// lParam 2); the style manager dialog fills the hook of foundation/ui.
constexpr uint32_t wm_OpenStyleManager = 0x8805;

}  // namespace kelo
