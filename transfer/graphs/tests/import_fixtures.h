#pragma once
// Data sets from generated text, and the main window's part of the graph creation
// (windows that are plain graphs owned by the test, with every call recorded).
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve_list.h"
#include "graph/base/qgraph_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "transfer/core/text_file.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/graphs/create_graphs.h"

namespace kelo::testing {

// Numbers with a decimal point whatever the test process' locale is.
inline std::string Num(double V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 8);
  return std::string(buf, r.ptr);
}

// A loudspeaker-like response, 10 Hz .. 20 kHz, as "f dB phase" lines.
inline std::string ResponseText(int32_t Points, double Offset) {
  std::string t;
  for (int32_t i = 0; i < Points; ++i) {
    const double f = 10.0 * std::pow(2000.0, i / double(Points - 1));
    const double db = 80.0 + Offset - 12.0 * std::log10(1.0 + std::pow(50.0 / f, 4.0)) / 2.0;
    t += Num(f) + " " + Num(db) + " " + Num(-90.0 * std::atan(f / 2000.0)) + "\n";
  }
  return t;
}

// Curves columns of plain values over X0 + i * Step (curve k: k + i / 10).
inline std::string ColumnsText(int32_t Points, int32_t Curves, double X0 = 100.0, double Step = 10.0) {
  std::string t;
  for (int32_t i = 0; i < Points; ++i) {
    t += Num(X0 + i * Step);
    for (int32_t k = 0; k < Curves; ++k) t += " " + Num(k + i / 10.0);
    t += "\n";
  }
  return t;
}

struct Imported {
  std::vector<std::unique_ptr<TWekTextFile>> files;
  std::vector<std::unique_ptr<TWekDataSetText>> sets;
  std::vector<TWekDataSetBase*> Refs() const {
    std::vector<TWekDataSetBase*> r;
    for (auto& s : sets) r.push_back(s.get());
    return r;
  }
  TWekDataSetBase& operator[](size_t I) const { return *sets.at(I); }
  // Appends the data sets of one more text (another file of the same job).
  Imported& Add(const std::string& Text) {
    files.push_back(std::make_unique<TWekTextFile>(nullptr, false));
    files.back()->LoadFromText(Text);
    for (auto& s : ReadTextDataSets(*files.back())) sets.push_back(std::move(s));
    return *this;
  }
};

inline Imported Import(const std::string& Text) {
  Imported im;
  im.Add(Text);
  return im;
}

// A contour graph as far as an import needs one: a data list and the axis settings it got.
class FakeContour : public TQGraph_Base, public IContourImportGraph {
 public:
  FakeContour() {
    SetGraphKind(gk_Contour);
    OnSetCaption = [this](TQGraph_Base*, const std::string& Text) { Caption = Text; };
  }
  TCurveDataListGraph List{nullptr};
  std::string Caption;  // what the window would be named
  TRange YRange{0, 0}, ZRange{0, 0};
  int32_t YType = -1, ZBode = 0, ZType = -1, DataChangedCount = 0, AutoYCount = 0;

  TCurveDataListGraph& ContourData() override { return List; }
  void ClearContour() override { List.Clear(); }
  TCurveDataListGraph& CreateDataGrid(int32_t Points, int32_t Curves, bool IsComplex, const TDataKindRec& Kind) override {
    List.Clear();
    List.CreateCurves(Points, Curves, Kind, IsComplex, ut_SCI, ut_SCI);
    return List;
  }
  void SetYAxisType(int32_t T) override { YType = T; }
  void SetYRange(const TRange& R) override { YRange = R; }
  void AutoYRange() override { ++AutoYCount; }
  void SetZBodeType(int32_t B) override { ZBode = B; }
  int32_t GetZBodeType() const override { return ZBode; }
  void SetZAxisType(int32_t T) override { ZType = T; }
  void SetZRange(const TRange& R) override { ZRange = R; }
  void DoDataChanged() override { ++DataChangedCount; }
  bool YShift = false;
  void SetShiftRange(int32_t Axis, bool Flag) override {
    if (Axis == 1)
      YShift = Flag;
    else
      TQGraph_Base::SetShiftRange(Axis, Flag);
  }
  bool HasData() const override { return List.GetCount() > 0; }
  bool HasLeftData(bool) const override { return HasData(); }
  TCurveDataListGraph* GetDataList() override { return &List; }
  bool FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) override {
    if (LinkName.empty() || LinkName != List.LinkText) return false;
    ItemStamp = List.Id;
    return true;
  }
};

// A balloon window: its balloon list and the projection contour that names it as host.
class FakeBalloonWindow : public QObject, public IBalloonImportWindow {
 public:
  FakeBalloonWindow() {
    Projection.OnGetBalloonHost = [this](TQGraph_Base*, QObject*& Host) { Host = this; };
  }
  TCurveDataListBase List{nullptr};
  FakeContour Projection;
  int32_t Notified = 0, Rebuilt = 0;
  TCurveDataListBase& BalloonData() override { return List; }
  void ClearData() override {
    List.Clear();
    Projection.List.Clear();
  }
  void DataChanged() override { ++Rebuilt; }
  void NotifyGraphsChanged() override { ++Notified; }
};

// The main window's part: new windows are graphs owned by the test; closing one frees it.
struct Windows {
  std::vector<std::unique_ptr<FakeBalloonWindow>> balloons;
  std::map<int64_t, std::unique_ptr<TQGraph_Base>> graphs;
  std::vector<int32_t> kinds;
  std::vector<std::string> folders;
  std::vector<int64_t> closed, activated;
  std::function<std::unique_ptr<TQGraph_Base>(int32_t Kind)> MakeGraph = [](int32_t Kind) {
    if (Kind == gk_Contour) return std::unique_ptr<TQGraph_Base>(std::make_unique<FakeContour>());
    auto g = std::make_unique<TQGraph_Curves>();
    g->SetGraphKind(Kind);
    return std::unique_ptr<TQGraph_Base>(std::move(g));
  };

  TCreateGraphFunc Func() {
    return [this](int32_t Kind, const std::string& Folder) {
      kinds.push_back(Kind);
      folders.push_back(Folder);
      auto g = MakeGraph(Kind);
      if (Kind == gk_Balloon && !g->OnGetBalloonHost) {
        // A balloon window: the graph names the window as its balloon host.
        auto* host = balloons.emplace_back(std::make_unique<FakeBalloonWindow>()).get();
        g->OnGetBalloonHost = [host](TQGraph_Base*, QObject*& Host) { Host = host; };
      }
      g->resize(640, 420);
      const int64_t stamp = static_cast<int64_t>(g->Stamp);
      graphs[stamp] = std::move(g);
      return stamp;
    };
  }
  TCloseGraphWindowsFunc Close() {
    return [this](int64_t Stamp) {
      closed.push_back(Stamp);
      graphs.erase(Stamp);
    };
  }
  TActivateGraphFunc Activate() {
    return [this](int64_t Stamp) { activated.push_back(Stamp); };
  }
  TQGraph_Base* Graph(size_t Index) const {
    auto it = graphs.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(Index));
    return it->second.get();
  }
  TQGraph_Curves* Curves(size_t Index) const { return dynamic_cast<TQGraph_Curves*>(Graph(Index)); }
  FakeContour* Contour(size_t Index) const { return dynamic_cast<FakeContour*>(Graph(Index)); }
};

inline int32_t CurveCount(const TQGraph_Curves& G) { return G.GetCurvesZL().GetCount() + G.GetCurvesZR().GetCount(); }

// Reads a file into new graphs as the Import Control Dialog's Apply does, into a Cartesian graph
// where asked, else the one its data suggest; the number of curves made. Columns: the first data
// set's column count.
inline int32_t ImportFileIntoGraphs(const std::string& Path, bool Cartesian, Windows& W, int32_t* Columns = nullptr) {
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(Path);
  auto sets = ReadTextDataSets(f);
  std::vector<TWekDataSetBase*> refs;
  for (auto& s : sets) {
    refs.push_back(s.get());
    if (Cartesian) {
      s->Settings->Graph.GraphType = gk_Cartesian;
      s->Settings->SetKeyState(wk_Graph_Type, ks_CtrlFile);
    }
  }
  TWekCreateGraphs c;
  c.Setup(0, W.Func(), W.Close(), W.Activate(), 0);
  c.SetDataSets(refs);
  c.Execute();
  c.FillAll();
  if (Columns) *Columns = sets.empty() ? 0 : sets[0]->ColumnCount;
  int32_t curves = 0;
  for (size_t g = 0; g < W.graphs.size(); ++g)
    if (auto* cg = W.Curves(g))
      curves += CurveCount(*cg);
    else if (auto* cc = W.Contour(g))
      curves += cc->List.GetCount();
  return curves;
}

}  // namespace kelo::testing
