/*
 * Stands in for a contour window in tests of the processing thread, with pages held in a map by
 * processing kind. The thread finds or adds pages through the host and works on their lists, while
 * the page and host record ranges, apply calls, status texts and progress for the test to read.
 * FillContour supplies the source data; units must be set on a page before it, since they pass to
 * the curves when the grid is made.
 */
#pragma once
// A contour window as the processing thread sees it, without any widgets:
// pages of one contour data list each, a status pane and a progress bar that
// record what they were told.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/names/result_adapt.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph_contour/docwin/contour_proc_thread.h"

namespace kelo::testing {

// A contour page without widgets.
class TFakeContourPage : public IContourProcPage, public IResultContour {
 public:
  // The list has no owner.
  TCurveDataListGraph List{nullptr};
  uint8_t Flags = 0;
  TRange XRange{0.0, 0.0};
  TRange YRange{0.0, 0.0};
  // Counts the ApplyData calls; 0 after a run means that no result reached this page.
  int32_t Applied = 0;
  bool Periodic = false;
  std::unique_ptr<TCurveDataGraph> Section;

  TCurveDataListGraph& Data() override { return List; }
  TCurveDataListGraph& CreateDataGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    // Old curves go first, so a page used again holds just the new grid.
    List.Clear();
    List.CreateCurves(Points, Curves, Kind, Complex, Units_[ra_X], Units_[ra_Z]);
    return List;
  }
  bool HasData() const override { return List.HasValidCurve(false); }
  void ClearDataKeepCurves() override { List.Clear(); }
  void CopyContourSettings(IContourProcPage& Source) override {
    // Units are the only setting copied here. The cast requires Source to be a fake page as well.
    Units_ = static_cast<TFakeContourPage&>(Source).Units_;
  }
  IResultContour& ResultContour() override { return *this; }
  uint8_t& RangeFlags() override { return Flags; }
  void SetProcessWindowOff() override {}
  void SetXRange(const TRange& Range) override { XRange = Range; }
  bool IsYPeriodic() override { return Periodic; }
  void ApplyData(bool P) override {
    Periodic = P;
    ++Applied;
  }
  // Returns the same curve for either axis and whatever the stamp; it is null until a test sets
  // Section.
  const TCurveDataGraph* SectionCurve(int32_t, int64_t) override { return Section.get(); }

  void GetXStep(TAxisStepRec& Step) const override { Step = {}; }
  void SetXStep(const TAxisStepRec&) override {}
  void SetXScaleType(int32_t) override {}
  void GetXRange(TRange& Range) const override { Range = XRange; }
  // A unit that was never set reads as 0, and asking for it adds no entry to the map.
  int32_t GetAxisUnitType(int32_t Axis) const override { return Units_.count(Axis) ? Units_.at(Axis) : 0; }
  void SetAxisUnitType(int32_t Axis, int32_t UnitType) override { Units_[Axis] = UnitType; }
  void SetAxisLegendText(int32_t, const std::string&) override {}
  void GetLegendFormat(int32_t, TGraphLegendFormatRec& Format) const override { Format = {}; }
  void SetLegendFormat(int32_t, const TGraphLegendFormatRec&) override {}
  void GetYRange(TRange& Range) const override { Range = YRange; }
  void SetYRange(const TRange& Range) override { YRange = Range; }
  void SetYAxisType(int32_t) override {}
  int32_t GetZBodeType() const override { return Bode_; }
  void SetZBodeType(int32_t BodeType) override { Bode_ = BodeType; }
  void ResetLevelRanges() override {}

 private:
  std::map<int32_t, int32_t> Units_;
  int32_t Bode_ = 0;
};

class TFakeContourHost : public IContourProcHost {
 public:
  // The source page, kind 0, exists from the start; result pages appear only when they are added.
  TFakeContourHost() { Pages[0] = std::make_unique<TFakeContourPage>(); }
  std::map<int32_t, std::unique_ptr<TFakeContourPage>> Pages;
  std::vector<std::string> Statuses;
  std::vector<int32_t> Progresses;
  std::function<void(int32_t)> OnShow;

  TFakeContourPage& Source() { return *Pages[0]; }
  // Looks before indexing, since indexing a missing kind would put an empty entry into the map.
  TFakeContourPage* Page(int32_t Kind) { return Pages.count(Kind) ? Pages[Kind].get() : nullptr; }
  void SetStatusText(const std::string& Text, bool) override { Statuses.push_back(Text); }
  void SetProgress(int32_t Percent) override { Progresses.push_back(Percent); }
  IContourProcPage* FindContourPage(int32_t Kind) override { return Page(Kind); }
  IContourProcPage* AddContourPage(int32_t Kind) override {
    // A page already held for this kind is destroyed and replaced, so pointers to it become
    // invalid.
    Pages[Kind] = std::make_unique<TFakeContourPage>();
    return Pages[Kind].get();
  }
  void ShowProcessingStatus(int32_t Kind) override {
    // Lets a test step in at the moment a kind is announced, for example to terminate the thread.
    if (OnShow) OnShow(Kind);
  }
};

using TValue = std::function<double(double X, int32_t Curve)>;

// Curves 0 .. Count-1 with parameter values Params (angles), N points from X0
// to X1 on one abscissa; complex values (F, 0.5 F).
inline void FillContour(TFakeContourPage& Page, int32_t Domain, bool Complex, int32_t N, double X0, double X1, bool Log,
                 const std::vector<double>& Params, const TValue& F) {
  const int32_t count = static_cast<int32_t>(Params.size());
  TCurveDataListGraph& l =
      Page.CreateDataGrid(N, count, Complex, TDataKindRec{Domain, Domain == dom_Time ? 0 : 3, 1.0});
  for (int32_t c = 0; c < count; ++c) {
    TCurveDataGraph& k = *l.GetCurve(c);
    // The points are appended from the start, whatever count the new grid gave the curve.
    k.Count = 0;
    for (int32_t i = 0; i < N; ++i) {
      // Runs from 0 to exactly 1, which needs N to be at least 2.
      const double t = static_cast<double>(i) / (N - 1);
      // Logarithmic spacing keeps the ratio of neighbouring points constant: halfway from 20 to
      // 2000 lies 200. X0 and X1 must then both be above 0.
      const double x = Log ? X0 * std::pow(X1 / X0, t) : X0 + (X1 - X0) * t;
      const double y = F(x, c);
      k.AddPoint(x, y, Complex ? 0.5 * y : 0.0);
    }
    k.SetDomainType(Domain);
    // The angle goes into slot 2 of the extended parameters as well as into the curve's parameter
    // value, so both give the same number.
    k.ExtParams.ParamValues[2] = Params[c];
    k.SetParamValue(Params[c]);
  }
  // Comes last, when all curves have their points and parameters.
  l.CheckCurves();
}

}  // namespace kelo::testing
