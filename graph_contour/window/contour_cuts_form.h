#pragma once
// TForm_ContourCuts: what the contour form and the balloon form share. Both
// show a contour with two curve views cut out of it (Graph_X the values along
// x, Graph_Y the values along y, each with its legend list) and keep five
// curves of their own in those views: the two cuts, an Rms read-out beside
// each and the acoustic power (Graph_X). The derived form makes the graphs,
// then names them with SetCutGraphs and ties the views to the contour with
// ConnectCutViews.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"
#include "graph/axes/record_streams.h"

class QAction;
class QColor;
class QMenu;

namespace kelo {

class TQStreamer;
class TQGraph_Base;
class TQGraph_Contour;
class TQGraph_Curves;
class TQGListbox;
class TCurveDataGraph;
struct TDataKindRec;

class TForm_ContourCuts : public TForm_HelpBase {
 public:
  explicit TForm_ContourCuts(QWidget* Owner);
  ~TForm_ContourCuts() override;

  TQGraph_Curves* Graph_X = nullptr;
  TQGraph_Curves* Graph_Y = nullptr;
  TQGListbox* Graph_X_Legends = nullptr;
  TQGListbox* Graph_Y_Legends = nullptr;
  TViewSettingsRec RmsSettings;  // Rms over y (X*), Rms over x (Y*), power

  // Slots of the form's curves, in the order their stamps are stored. The
  // tags (ProcSlot) are 1002, 1003, 1000, 1001, 1004.
  enum : int32_t { cut_XCut = 0, cut_XRms = 1, cut_YCut = 2, cut_YRms = 3, cut_Power = 4 };
  std::array<int64_t, 5> Stamps{};
  TCurveDataGraph* CurveOf(int32_t Slot) const;
  static int32_t CutCurveTag(int32_t Slot);
  // Creates or removes the Rms and power curves as the settings ask.
  void UpdateReadoutCurves();

  void ClearModified();
  bool IsModified() const;
  bool OwnsGraph(const TQGraph_Base* Graph) const;
  bool OwnsGraphId(uint64_t Id) const;
  bool IsCrossSectionGraph(const TQGraph_Base* Graph) const;
  void SetTitleHandlers(std::function<void(TQGraph_Base*, std::string&)> GetTitle,
                        std::function<void(TQGraph_Base*, const std::string&)> SetTitle);

 protected:
  // The contour and balloon forms are pages of a document window, not dialogs: Escape and Return
  // neither close nor hide them.
  void keyPressEvent(QKeyEvent* E) override;
  // The contour the views are cut from and every graph of the form, contour first.
  void SetCutGraphs(TQGraph_Contour* Contour, std::initializer_list<TQGraph_Base*> Graphs);
  const std::vector<TQGraph_Base*>& FormGraphs() const { return Graphs_; }
  // The contour's range, legend and scaling changes reach the views.
  void ConnectCutViews();
  // After the views' cuts took a new scaling from the contour.
  virtual void CutScalingChanged(const TDataKindRec& Kind);
  // Unhooks every callback of the form's graphs (before they go).
  void DetachGraphs();
  void AttachCutViewMenus(QMenu* CurveGraphMenu, QMenu* LegendMenu);
  // Routes an action to Control when it is one of the form's graphs or legend lists.
  bool RouteGraphAction(QAction* Action, QWidget* Control, bool Execute);

  // ---------------------------------------------------------------- the form's curves
  TCurveDataGraph* NewCutCurve(int32_t Slot);
  // Both cuts anew, First's curve made before Second's.
  void CreateCutCurves(int32_t First, int32_t Second);
  void RemoveCutCurve(int32_t Slot);
  TCurveDataGraph* EnsureReadoutCurve(int32_t Slot, bool On);
  // The curves by stored stamp (with Apply) or by tag: without Apply always by
  // tag; with TagAfterStamp also by tag where the stamp finds none.
  void FindCutCurves(bool Apply, bool TagAfterStamp);
  // After loading: the curves found again, the cuts made anew when one is missing.
  void RestoreCutCurves(bool Apply, bool TagAfterStamp, int32_t First, int32_t Second);
  void SyncStamps();
  void WriteStamps(TQStreamer& S);

  // ---------------------------------------------------------------- the views
  // Rms over y at Y (into Graph_X) and over x at X (into Graph_Y).
  void CalcXRmsAt(double Y);
  void CalcYRmsAt(double X);
  // The cuts take Kind and the contour's units; the views the contour's legend formats.
  void ViewsTakeContourFormats(const TDataKindRec& Kind);
  // New data: a view follows the contour's axes; else it redraws its curves.
  void FollowOrRedrawX(bool Follow);
  void FollowOrRedrawY(bool Follow);
  // The contour's background colour (the window's where the contour paints none).
  QColor ContourBackground() const;

 private:
  TQGraph_Contour* CutContour_ = nullptr;
  std::vector<TQGraph_Base*> Graphs_;
  std::array<TCurveDataGraph*, 5> Curves_{};
};

}  // namespace kelo
