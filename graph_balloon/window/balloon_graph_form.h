#pragma once
// TForm_BallonGraph ("Balloon"): one page of a balloon document window. It owns
// a balloon list and shows it four ways at once:
//   Graph_Contour  the scan along one great circle through +z (polar angle over abscissa),
//   Graph_X        the value over abscissa at one polar angle of the scan line
//                  (with the angular Rms and the radiated power when asked for),
//   Graph_Ballon   the balloon at one abscissa value,
//   Graph_Y        the value over polar angle at that abscissa (polar; with the abscissa-band Rms).
// The upper row (contour | Graph_X) and the lower row (balloon | Graph_Y) are two
// splitters whose bars move together by the handle where they meet the middle bar.
//
// Hosts use it like this:
//
//   auto* f = new TForm_BallonGraph(page, /*Loading=*/false);
//   ... fill f->BallonList() (or LoadTestBalloon(1)) ...
//   f->DataChanged();            // balloon re-meshed, scan rebuilt, views cut
//   f->NotifyGraphsChanged();    // repaint
//   f->SaveToStream(s);  ...  g->LoadFromStream(s, true); g->AfterLoad(true);
//
// Derived curves (status 1, tag in ProcSlot): 1000 polar main, 1001 polar Rms
// (Graph_Y), 1002 abscissa main, 1003 angular Rms, 1004 power (Graph_X).
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve_list.h"
#include "graph_balloon/window/balloon_scan_settings.h"
#include "graph_contour/window/contour_cuts_form.h"
#include "transfer/graphs/contour_targets.h"

class QAction;
class QMenu;
class QRubberBand;
class QSplitter;

namespace kelo {

class TQStreamer;
class TQGraph_Base;
class TQGraph_Ballon;
class TQGraph_Contour;
class TQGraph_Curves;
class TQGListbox;
class TCurveDataGraph;
class TCurveDataListBallon;
class TForm_BallonScan;

inline constexpr int32_t BallonGraphFormBlockVersion = 1;
inline constexpr int32_t BallonScanRecVersion = 1;

enum : int32_t { bct_PolarMain = 1000, bct_PolarRms = 1001, bct_AbscMain = 1002, bct_AbscRms = 1003, bct_Power = 1004 };

// The handle where the two upper/lower splitter bars meet the middle bar: dragging it
// moves both bars together (a rubber-band line shows where).
class TBallonSplitterHandle : public QWidget {
 public:
  explicit TBallonSplitterHandle(class TForm_BallonGraph& Form);
  void Place();
  bool Dragging() const { return Dragging_; }

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;

 private:
  int32_t lineX(int32_t GlobalX) const;
  TForm_BallonGraph& F_;
  QRubberBand* Line_ = nullptr;
  bool Dragging_ = false;
  int32_t Offset_ = 0;  // mouse x inside the handle at the press
  int32_t DragX_ = 0;   // the line's x in Splitter_Main
};

// What DataChanged derives from a balloon list (the meshed balloon, the scan
// contour's curves and their value ranges), made by a worker for a list that then
// goes to a form whole, so that the main thread only swaps it in:
//
//   TBallonDerivedData d;
//   form.PrepareDerivedData(d);     // main thread: the form's settings it depends on
//   DeriveBallonData(work, d);      // worker: from its own list, before handing it over
//   form.BallonList().TakeContents(work);
//   form.DataChangedFrom(d);        // main thread: DataChanged and NotifyGraphsChanged
//
// Settings changed in between make DataChangedFrom derive anew, as DataChanged does.
struct TBallonDerivedData {
  // ---- the form's settings (PrepareDerivedData)
  double MergeAngle = 0.0;
  TBallonRotationRec Rotation;
  std::string Notes;  // of the form's balloon
  int32_t ScanPoints = 0;
  double ScanRotation = 0.0;
  int32_t XUnit = 0, ValueUnit = 0, YUnit = 0;
  int32_t ZQuantity = -1;  // the value quantity of the scan contour's range
  bool Prepared = false;
  // ---- derived (DeriveBallonData)
  TBallonData Balloon;
  TCurveDataListGraph Scan{nullptr};
  TKnownValueRanges ScanRanges;
  bool Derived = false;
};

// Worker: fills D from List (no lock taken: nobody else may see List yet); abort checks between curves.
void DeriveBallonData(const TCurveDataListBase& List, TBallonDerivedData& D);

class TForm_BallonGraph : public TForm_ContourCuts, public IBalloonImportWindow {
 public:
  TForm_BallonGraph(QWidget* Owner, bool Loading);
  ~TForm_BallonGraph() override;

  // ---------------------------------------------------------------- components
  QWidget* Panel_BkGround;
  QSplitter* Splitter_Main;    // upper and lower row
  QSplitter* Splitter_Top;     // Graph_Contour | Graph_X with its legends
  QSplitter* Splitter_Bottom;  // Graph_Ballon | Graph_Y with its legends
  TQGraph_Contour* Graph_Contour;
  TQGraph_Ballon* Graph_Ballon;
  TBallonSplitterHandle* SplitterHandle = nullptr;

  // ---------------------------------------------------------------- data and settings
  TCurveDataListBallon& BallonList() const { return *List_; }
  // The four graphs in the order contour, balloon, abscissa view, polar view.
  std::array<TQGraph_Base*, 4> Graphs() const;
  TBallonScanRec Scan;
  uint8_t RangeChangeFlags = 16;
  std::array<int32_t, 3> SplitterPercents{40, 50, 50};  // main, top, bottom
  bool DataNew = false;
  bool Loading = false;
  // Slots of the view curves (Stamps and CurveOf): the abscissa view is the x cut, the polar view the y cut.
  enum : int32_t {
    cs_AbscMain = cut_XCut, cs_AbscRms = cut_XRms, cs_PolarMain = cut_YCut, cs_PolarRms = cut_YRms, cs_Power = cut_Power
  };

  // ---------------------------------------------------------------- host operations
  // Another balloon form's data and views (through its stored block); EYDSystem 319 for anything else.
  virtual void AssignFrom(QObject* Source);
  // The balloon graph's and the contour's settings of another form (not the data).
  void AssignGraphSettings(TForm_BallonGraph& Source);
  void SetPopupMenus(QMenu* ContourMenu, QMenu* BallonMenu, QMenu* LegendMenu, QMenu* CurveGraphMenu);
  void SetTitleCallbacks(std::function<void(TQGraph_Base*, std::string&)> GetTitle,
                         std::function<void(TQGraph_Base*, const std::string&)> SetTitle) {
    SetTitleHandlers(std::move(GetTitle), std::move(SetTitle));
  }
  void SaveToStream(TQStreamer& S);
  // Damaged data raise the file-reading error; the form keeps what it had then.
  void LoadFromStream(TQStreamer& S, bool Apply);
  // Older pages stored only the balloon list and the balloon graph: read those;
  // AfterLoad then rebuilds the scan contour and the views from them.
  void LoadBalloonOnly(TQStreamer& S, bool Apply);
  void AfterLoad(bool Apply);
  void ClearData() override;
  void ClearAll();
  void CreateCurves(int32_t PointCount, int32_t CurveCount, bool Complex, const TDataKindRec& DataKind);
  void DataChanged() override;
  // Refreshes the graphs with the range flags and the PendingRanges of an import or a run.
  void NotifyGraphsChanged() override;
  // See TBallonDerivedData.
  void PrepareDerivedData(TBallonDerivedData& D) const;
  void DataChangedFrom(TBallonDerivedData& D);
  TCurveDataListBase& BalloonData() override;
  // History and title of the balloon list (the scan contour shows them too).
  void AddHistory(const std::string& Text);
  void SetDataName(const std::string& Text);
  void AddBalloonCurvesToList(std::vector<TCurveDataGraph*>& List) const;
  void ShowScanDialog();
  void ShowRmsDialog();
  TForm_BallonScan* ScanDialog() const;
  // Test balloon n (1, 2, ...): a piston's directivity, or for 2 spherical harmonics.
  void LoadTestBalloon(int32_t Number);

  TQGraph_Base* GetFocusedGraph() const;
  TQGraph_Base* GraphAtScreenPoint(const QPoint& Point) const;
  bool HasGraphWithStamp(uint64_t Stamp) const { return OwnsGraphId(Stamp); }
  bool IsCurvesGraph(const TQGraph_Base* Graph) const { return IsCrossSectionGraph(Graph); }
  void AddGraphsToList(std::vector<TQGraph_Base*>& List) const;
  TQGraph_Contour* GetContourGraph() const { return Graph_Contour; }
  bool UpdateGraphAction(QAction* Action, QWidget* ActiveControl);
  bool ExecuteGraphAction(QAction* Action, QWidget* ActiveControl);

  // ---------------------------------------------------------------- views
  void BuildScanContour();
  void BuildAbscissaCurve();
  void BuildPolarCurve();
  void CalcAngularRms();
  void CalcAbscissaRms();
  void CalcPower();
  void ContourDataChanged();
  void FollowContourXAxis(int32_t Code);
  void FollowContourYAxis(int32_t Code);
  // The scan dialog's values into the settings; rebuilds what changed (errors shown).
  void ApplyScanSettings();
  // The same with the values given (what the dialog's apply reads).
  void ApplyScanValues(const TBallonScanRec& NewScan, const TBallonRotationRec& NewRotation);
  // How often each rebuild step ran (for the rebuild rules' tests).
  struct TRebuildCounts {
    int32_t ScanContour = 0, AbscissaCurve = 0, PolarCurve = 0, ScanLine = 0;
  } RebuildCounts;

  // ---------------------------------------------------------------- splitters
  void SplitterChanged(QSplitter* Splitter);
  void ApplySplitterPercents();
  void MoveInnerSplitters(int32_t X);

 protected:
  void paintEvent(QPaintEvent* E) override;
  void resizeEvent(QResizeEvent* E) override;
  void showEvent(QShowEvent* E) override;
  // The splitters lay out their panes after the form's resize: the shared handle follows then.
  bool eventFilter(QObject* Watched, QEvent* E) override;

  void CutScalingChanged(const TDataKindRec& Kind) override;

 private:
  void connectGraphs();
  // DataChanged, with what a worker derived in place of the mesh and the scan contour when given.
  void dataChanged(TBallonDerivedData* D);
  // The scan contour from the derived curves (the grid made anew when its size differs).
  void takeScanContour(TBallonDerivedData& D);
  void freeScanDialog();
  // The form's background follows the contour layout's background area.
  void applyBackground();

  std::unique_ptr<TCurveDataListBallon> List_;
  QPointer<TForm_BallonScan> ScanDialog_;
  bool SettingSplitters_ = false;
  bool RebuildAfterLoad_ = false;
  bool PlacePending_ = false;
};

// Runs the Rms dialog modally (tests replace it); true on OK.
std::function<bool(class TForm_Ballon_Rms&)>& BallonRmsDialogRunner();
// Shows an error of applying the scan dialog (tests replace it).
std::function<void(const std::string&)>& BallonScanErrorSink();

}  // namespace kelo
