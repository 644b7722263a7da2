#pragma once
// TForm_ContourGraph ("Contour"): the form one page of a contour document
// window shows. It holds the contour graph and two curve graphs with the
// cross-sections through it: Graph_X the values along x at the y chosen by the
// vertical slider, Graph_Y the values along y at the x chosen by the horizontal
// slider. The contour draws cross lines at both positions. The form adds the
// Rms and acoustic-power read-outs as further curves of the cross-section
// graphs, offers five view layouts, saves itself into the document window's
// block and takes over the data of another contour form, a contour graph or a
// curve graph (converting the curves into contour data).
//
//   auto* f = new TForm_ContourGraph(page, /*Initialising=*/false);
//   ... fill f->Contour's data, f->Contour->DoDataChanged() ...
//   f->RefreshContour();
//
// Derived curves (left value-axis lists, status 1, tag 0 = ProcSlot):
//   1000 y cut (Graph_Y), 1001 Rms over x (Graph_Y), 1002 x cut (Graph_X),
//   1003 Rms over y (Graph_X), 1004 acoustic power (Graph_X).
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph_contour/window/contour_cuts_form.h"
#include "graph_contour/window/slider_dialog.h"

class QButtonGroup;
class QMenu;
class QRadioButton;
class QSlider;
class QTimer;

namespace kelo {

class TQStreamer;
class TQGraph_Base;
class TQGraph_Contour;
class TQGraph_Curves;
class TQGListbox;
class TCurveDataGraph;
class TForm_ContourGraphSlider;
class TForm_RmsCtrl;

constexpr int32_t ContourFormBlockVersion = 2;
constexpr int32_t ContourFormContentVersion = 7;

// Tags of the derived curves.
enum : int32_t {
  dct_YCut = 1000,
  dct_YRms = 1001,   // Rms over an x range, as a function of y (Graph_Y)
  dct_XCut = 1002,
  dct_XRms = 1003,   // Rms over a y range, as a function of x (Graph_X)
  dct_Power = 1004
};

// View types.
enum : int32_t { vt_Contour = 0, vt_XGraph = 1, vt_YGraph = 2, vt_ContourX = 3, vt_ContourY = 4 };

// What the layout needs to know of the form and its graphs.
struct TContourLayoutInput {
  int32_t ViewType = 0;
  int32_t ClientWidth = 0, ClientHeight = 0;
  int32_t PanelHeight = 18;     // Panel_ViewType
  int32_t LegendItemHeight = 20;
  int32_t SliderVWidth = 0;
  int32_t SliderHHeight = 0;
  // Fitted outer height of a graph (0 Contour, 1 Graph_X, 2 Graph_Y) for a
  // width and height; a negative answer: the graph keeps no aspect.
  std::function<int32_t(int32_t Graph, int32_t Width, int32_t Height)> FitHeight;
  // The contour keeps its aspect with a ratio below 1.
  bool ContourNarrow = false;
};
// C: the contour's rectangle, S: the cross-section graph's (exclusive right and bottom).
struct TContourLayout {
  TRect C{}, S{};
};
TContourLayout CalcContourLayout(const TContourLayoutInput& In);

class TForm_ContourGraph : public TForm_ContourCuts {
 public:
  TForm_ContourGraph(QWidget* Owner, bool Initialising);
  ~TForm_ContourGraph() override;

  // ---------------------------------------------------------------- components
  QWidget* Panel_BkGround;
  TQGraph_Contour* Contour;
  QWidget* Panel_ViewType;
  QWidget* Radio_ViewType;
  QButtonGroup* ViewTypeButtons;
  QSlider* Slider_H;
  QSlider* Slider_V;
  QTimer* TimerSlider;

  // ---------------------------------------------------------------- state
  double XCutPos = 0.0;  // x of the y cut (horizontal slider)
  double YCutPos = 0.0;  // y of the x cut (vertical slider)
  bool SliderGuard = false;
  bool AxisCopyPending = false;
  bool Initialising = false;
  bool ComplexData = false;
  bool AlternativeCut = false;
  uint8_t LastSlider = 0;  // 1 vertical, 0 horizontal
  int32_t ViewType = vt_Contour;
  uint8_t AutoRangeFlags = 16;

  // Slots of the derived curves (Stamps and CurveOf).
  enum : int32_t { ds_XCut = cut_XCut, ds_XRms = cut_XRms, ds_YCut = cut_YCut, ds_YRms = cut_YRms, ds_Power = cut_Power };

  // ---------------------------------------------------------------- host operations
  void SetPopupMenus(QMenu* ContourMenu, QMenu* SliderMenu, QMenu* LegendMenu, QMenu* CurveGraphMenu);
  void SaveToStream(TQStreamer& S);
  void LoadFromStream(TQStreamer& S, bool Apply);
  void AfterLoad(bool Apply);
  // Another TForm_ContourGraph, a contour graph or a curve graph; EYDSystem 511 otherwise.
  virtual void AssignFrom(QObject* Source);
  void CopyContourSettings(TForm_ContourGraph& Source);
  void ConvertFromCurveGraph(TQGraph_Curves& Source);
  void ClearDataKeepCurves();
  void RefreshContour();
  void AddHistoryLine(const std::string& Text);
  void SetDataTitle(const std::string& Text);

  TQGraph_Base* GetActiveGraph() const;
  TQGraph_Base* GetFocusGraph() const;
  void GetVisibleGraphs(std::vector<TQGraph_Base*>& List) const;
  TQGraph_Base* GraphAtScreenPoint(const QPoint& Point) const;
  bool CanShowSliderDialog() const;
  void ShowSliderDialog();
  void ShowRmsDialog();
  void ToggleAlternativeCut();
  // Routes an action to the form's control that has the focus; false when Control is none of them.
  bool ActionUpdateTarget(QAction* Action, QWidget* Control);
  bool ActionExecuteTarget(QAction* Action, QWidget* Control);
  TForm_ContourGraphSlider* SliderDialog() const { return SliderDialog_.data(); }

  // ---------------------------------------------------------------- view
  void SetViewType(int32_t Type);
  void ApplyVisibility();
  TContourLayout CalcLayout() const;
  void ApplyLayout();
  // The deferred layout (0x8804): sliders and legend lists; Param 1 refreshes the contour.
  void DeferredLayout(int32_t Param);
  void PostDeferredLayout(int32_t Param);

  // ---------------------------------------------------------------- cuts and read-outs
  void CalcXCut();
  void CalcYCut();
  void CalcXRms();
  void CalcYRms();
  void CalcPower();
  void CreateCutCurves();
  void ContourDataChanged();
  void ContourRefreshed();
  void CopyScalingToXGraph(int32_t Code);
  void CopyScalingToYGraph(int32_t Code);

  // ---------------------------------------------------------------- sliders
  void UpdateSliderRanges();
  void SetSliderVFromValue();
  void SetSliderHFromValue();
  // The value of the slider's position (exact with Shift, else on the grid,
  // finer with Ctrl); true when it changed the stored cut position.
  bool SliderVToValue(bool Shift, bool Ctrl);
  bool SliderHToValue(bool Shift, bool Ctrl);
  void SliderChanged(bool Vertical);
  void TimerSliderTimer();
  // The x side after a new y cut position (x cut, x Rms of type 4, redraw, modified); the y side likewise.
  void RecalcXSide();
  void RecalcYSide();
  // The slider dialog's Apply: Y / X are the enabled edits' values (NaN: not read).
  void ApplySliderValues(double X, double Y);

 protected:
  void resizeEvent(QResizeEvent* E) override;
  void paintEvent(QPaintEvent* E) override;
  void showEvent(QShowEvent* E) override;
  void wheelEvent(QWheelEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void setSliderFromValue(bool Vertical);
  bool sliderToValue(bool Vertical, bool Shift, bool Ctrl);
  void connectContour();
  void applyBackground();
  void freeSliderDialog();
  int32_t panelHeight() const;

  QPointer<TForm_ContourGraphSlider> SliderDialog_;
  bool LayoutPosted_ = false;
};

// Runs the "Rms Control" dialog modally (replaceable for tests); true on OK.
std::function<bool(TForm_RmsCtrl&)>& RmsDialogRunner();

}  // namespace kelo
