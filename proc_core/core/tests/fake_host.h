/*
 * Keeps a curves window's state in plain fields, so that tests can prepare it and look at it
 * afterwards. TFakeHost owns its pages in a map by kind; page 0 exists from construction and
 * others come from AddProcessingPage. A TFakePage is both processing page and result graph, so an
 * x range set through one interface is read back through the other. A test fills a page with
 * AddTestCurve, runs the code under test against the host, then reads the curve lists and the
 * recorded calls.
 */
#pragma once
// A curves window as the processing thread sees it, without any widgets: pages
// of two curve lists, a status pane and a progress bar that record what they
// were told.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/proc_host.h"

namespace kelo::testing {

class TFakePage : public ICurvesProcPage, public IResultCurvesGraph {
 public:
  explicit TFakePage(int64_t Id) : Left(nullptr), Right(nullptr), Id_(Id) {}

  TCurveDataListGraph Left, Right;
  uint8_t Flags = 0;
  std::vector<int32_t> Refreshes;
  TRange XRange{0.0, 0.0};
  int32_t XScale = 0;
  bool Assigned = false;
  int32_t NextNumber = 1;

  // ---- ICurvesProcPage
  int64_t GraphId() const override { return Id_; }
  TCurveDataListGraph& CurveList(int32_t Side) override { return Side == 0 ? Left : Right; }
  // Appends to List without clearing it: the visible curves of the left list first, then those of
  // the right.
  void CollectCurves(std::vector<TCurveDataGraph*>& List) override {
    for (TCurveDataListGraph* l : {&Left, &Right})
      for (int32_t i = 0; i < l->GetCount(); ++i)
        if (!l->GetCurve(i)->IsHidden()) List.push_back(l->GetCurve(i));
  }
  TCurveDataGraph* NewCurve(int32_t Side, bool IsComplex, const std::string& Name) override {
    TCurveDataGraph* c = CurveList(Side).AddCurve(nullptr, 0, IsComplex, Name);
    c->AxisSide = Side;
    // One counter serves both sides: a left, a right and another left curve get 1, 2 and 3. A
    // deleted curve's number is not used again.
    c->SetNumber(NextNumber++);
    return c;
  }
  TCurveDataGraph* FindCurveByStamp(int32_t Occurrence, int32_t TagIndex, int64_t Stamp, int32_t Value) override {
    if (TCurveDataGraph* c = Left.FindResultCurve(Occurrence, TagIndex, Stamp, Value)) return c;
    return Right.FindResultCurve(Occurrence, TagIndex, Stamp, Value);
  }
  TCurveDataGraph* FindCurve(int64_t Stamp) override {
    if (TCurveDataGraph* c = Left.FindByStamp(Stamp)) return c;
    return Right.FindByStamp(Stamp);
  }
  void DeleteCurve(TCurveDataGraph* Curve) override {
    (Left.Contains(Curve) ? Left : Right).DeleteCurve(Curve);
  }
  // Counts down because a deletion moves the later curves to lower indexes; counting up would skip
  // the curve after a deleted one. A marked curve whose CanDelete is false stays in its list.
  void DeleteMarkedCurves() override {
    for (TCurveDataListGraph* l : {&Left, &Right})
      for (int32_t i = l->GetCount() - 1; i >= 0; --i) {
        TCurveDataGraph* c = l->GetCurve(i);
        if (c->MarkedForDelete && c->CanDelete()) l->DeleteCurve(c);
      }
  }
  uint8_t& RangeFlags() override { return Flags; }
  IResultCurvesGraph& ResultGraph() override { return *this; }
  void AssignGraphFrom(ICurvesProcPage&) override { Assigned = true; }
  void SetProcessWindowOff() override {}
  void SetXRange(const TRange& Range) override { XRange = Range; }
  void Refresh(int32_t F) override { Refreshes.push_back(F); }
  bool HasValidCurves() const override { return Left.HasValidCurve(false) || Right.HasValidCurve(false); }
  void InvalidateLegend() override {}

  // ---- IResultCurvesGraph
  void GetXStep(TAxisStepRec& Step) const override { Step = {}; }
  void SetXStep(const TAxisStepRec&) override {}
  void SetXScaleType(int32_t ScaleType) override { XScale = ScaleType; }
  void GetXRange(TRange& Range) const override { Range = XRange; }
  int32_t GetAxisUnitType(int32_t Axis) const override { return Units_.count(Axis) ? Units_.at(Axis) : 0; }
  void SetAxisUnitType(int32_t Axis, int32_t UnitType) override { Units_[Axis] = UnitType; }
  void SetAxisLegendText(int32_t, const std::string&) override {}
  void GetLegendFormat(int32_t, TGraphLegendFormatRec& Format) const override { Format = {}; }
  void SetLegendFormat(int32_t, const TGraphLegendFormatRec&) override {}
  // The mask keeps the index inside the two entries: sides 0 and 2 use the first, 1 and 3 the
  // second.
  int32_t GetZBodeType(int32_t Side) const override { return Bode_[Side & 1]; }
  void SetZBodeType(int32_t Side, int32_t BodeType) override { Bode_[Side & 1] = BodeType; }
  void ResetZRangeLimits(int32_t) override {}
  TCurveDataGraph* FindCurveByStamp(int64_t Stamp) const override {
    if (TCurveDataGraph* c = Left.FindByStamp(Stamp)) return c;
    return Right.FindByStamp(Stamp);
  }

  int32_t CurveCount() const { return Left.GetCount() + Right.GetCount(); }

 private:
  int64_t Id_;
  std::map<int32_t, int32_t> Units_;
  int32_t Bode_[2] = {0, 0};
};

class TFakeHost : public ICurvesProcHost {
 public:
  TFakeHost() { Pages[0] = std::make_unique<TFakePage>(1000); }

  std::map<int32_t, std::unique_ptr<TFakePage>> Pages;
  std::vector<std::string> Statuses;
  std::vector<int32_t> Progresses;
  std::vector<int32_t> PagesAdded;
  std::vector<int32_t> Shown;
  std::function<void(int32_t Kind)> OnShow;  // a test's hook at each prepared operation

  TFakePage& Main() { return *Pages[0]; }
  // Asks count first, since Pages[Kind] alone would insert an empty entry for an unknown kind.
  TFakePage* Page(int32_t Kind) { return Pages.count(Kind) ? Pages[Kind].get() : nullptr; }

  void SetStatusText(const std::string& Text, bool) override { Statuses.push_back(Text); }
  void SetProgress(int32_t Percent) override { Progresses.push_back(Percent); }
  ICurvesProcPage* FindProcessingPage(int32_t Kind) override { return Page(Kind); }
  // The page id follows from the kind: kind 3 gets 2003. Adding a kind again destroys its earlier
  // page, so pointers to that page become invalid.
  ICurvesProcPage* AddProcessingPage(int32_t Kind) override {
    PagesAdded.push_back(Kind);
    Pages[Kind] = std::make_unique<TFakePage>(2000 + Kind);
    return Pages[Kind].get();
  }
  void ShowProcessingStatus(int32_t Kind) override {
    Shown.push_back(Kind);
    // Runs after the kind is recorded, so the hook finds its own entry at the end of Shown.
    // Calling an empty std::function would throw.
    if (OnShow) OnShow(Kind);
  }
};

// A curve of N points from X0 to X1 (logarithmic spacing for Log) on the
// page's left list: real values F(x), or complex (F(x), 0.5 F(x)).
inline TCurveDataGraph* AddTestCurve(TFakePage& Page, const std::string& Legend, int32_t Domain, bool Complex,
                                     int32_t N, double X0, double X1, bool Log,
                                     const std::function<double(double)>& F) {
  TCurveDataGraph* c = Page.NewCurve(0, Complex, Legend);
  c->Init(N, Complex ? 1 : 0);
  for (int32_t i = 0; i < N; ++i) {
    // t runs from 0 to 1 with both ends included; a single point takes t = 0 and lands on X0
    // instead of dividing by zero.
    const double t = N > 1 ? static_cast<double>(i) / (N - 1) : 0.0;
    // With N = 3 from 10 to 1000, logarithmic spacing gives 10, 100, 1000 and linear spacing 10,
    // 505, 1000. Log needs X0 and X1 nonzero and of the same sign.
    const double x = Log ? X0 * std::pow(X1 / X0, t) : X0 + (X1 - X0) * t;
    const double y = F(x);
    c->AddPoint(x, y, Complex ? 0.5 * y : 0.0);
  }
  c->UpdateXRange();
  c->SetDomainType(Domain);
  c->Legend = Legend;
  c->Identifier = Legend;
  return c;
}

}  // namespace kelo::testing
