/*
 * Shows one balloon graph for a single point of the abscissa shared by the curves in the window's
 * list, with a slider that picks the point. Every change of position goes through showIndex, which
 * turns the index into an abscissa value, lets the graph take its values from the list there and
 * then sets the slider and label from what the graph holds. The graph refers to curves the list
 * owns, so clearing and destruction release the graph's side first. Reads of the curves are made
 * under the global lock.
 */
#include "app/main/balloon_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

TForm_WekBallon::TForm_WekBallon(QWidget* MainWindow, int32_t CreateMode)
    : TForm_Wek_Base(MainWindow, CreateMode, 4), FList(std::make_unique<TCurveDataListBallon>()) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  FGraph = new TQGraph_Ballon(this);
  FGraph->ShowLevelLegend = true;
  FGraph->setMinimumSize(200, 200);
  FGraph->OnGetBalloonHost = [this](TQGraph_Base*, QObject*& Host) { Host = this; };
  lay->addWidget(FGraph, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 0, 6, 4);
  FLabel = new QLabel(this);
  FLabel->setObjectName("Label_Abscissa");
  FLabel->setMinimumWidth(140);
  FSlider = new QSlider(Qt::Horizontal, this);
  FSlider->setObjectName("Slider_Abscissa");
  FSlider->setToolTip("The abscissa (for example the frequency) the balloon shows");
  bar->addWidget(FLabel);
  bar->addWidget(FSlider, 1);
  lay->addLayout(bar);
  connect(FSlider, &QSlider::valueChanged, this, [this](int Value) {
    // updateSlider sets FFilling while it moves the slider itself. Without this return its
    // setRange and setValue would come back here and call showIndex again from inside showIndex.
    if (FFilling) return;
    showIndex(Value, false);
    FGraph->Refresh(0);
  });
  // Comes after the connection and relies on FFilling to keep the handler quiet. With the list
  // still empty it disables the slider and shows "No data".
  updateSlider();
  resize(520, 560);
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions) {
    if (QMenu* m = main->Actions->PopMenu_Graph) {
      FGraph->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(FGraph, &QWidget::customContextMenuRequested, m, [this, m](const QPoint& P) {
        // The focus moves to the graph before the menu opens, because actions are routed to the
        // focused control.
        FGraph->setFocus(Qt::PopupFocusReason);
        m->popup(FGraph->mapToGlobal(P));
      });
    }
  }
}

TForm_WekBallon::~TForm_WekBallon() {
  // The work thread is stopped before anything it might use goes away. The graph is then deleted
  // by hand: FList is destroyed right after this body, while Qt would delete the child widgets
  // only later, in the QWidget base.
  StopProcThread();
  // The graph's points refer to the list's curves: the graph goes first.
  delete FGraph;
  FGraph = nullptr;
}

// ---------------------------------------------------------------- abscissa

int32_t TForm_WekBallon::defaultIndex() const {
  TGlobalLockGuard lock;
  if (FList->GetCount() == 0) return -1;
  const TCurveDataGraph* c = FList->First();
  const int32_t n = c->GetPointCount();
  if (n <= 0) return -1;
  if (FList->GetDomainType() == dom_Frequency) {
    int32_t best = 0;
    // The strict comparison keeps the lower index on a tie. With points at 500, 900 and 1250 the
    // distances from 1000 are 500, 100 and 250, so index 1 is returned.
    for (int32_t i = 1; i < n; ++i)
      if (std::fabs(c->GetX(i) - 1000.0) < std::fabs(c->GetX(best) - 1000.0)) best = i;
    return best;
  }
  return n / 2;
}

// An empty list leaves the slider at 0, so the count is what tells "no data" (-1) from the first
// point (0).
int32_t TForm_WekBallon::ShownIndex() const { return FList->GetCount() > 0 ? FSlider->value() : -1; }

// Takes the position from the graph, not from a caller, so the slider follows the abscissa really
// shown. With points 100, 200 and 400 and a graph at 290 the distances are 190, 90 and 110: the
// slider goes to index 1, while the label still reads 290.
void TForm_WekBallon::updateSlider() {
  FFilling = true;
  int32_t n = 0;
  {
    TGlobalLockGuard lock;
    if (FList->GetCount() > 0) n = FList->First()->GetPointCount();
  }
  FSlider->setEnabled(n > 1);
  FSlider->setRange(0, std::max(0, n - 1));
  // The slider stands at the point of the abscissa shown.
  if (n > 0) {
    TGlobalLockGuard lock;
    const TCurveDataGraph* c = FList->First();
    const double x = FGraph->Data().GetAbscissa();
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
      if (std::fabs(c->GetX(i) - x) < std::fabs(c->GetX(best) - x)) best = i;
    FSlider->setValue(best);
  }
  FFilling = false;
  if (n == 0) {
    FLabel->setText("No data");
    return;
  }
  FLabel->setText(QString::fromStdString(
      "Abscissa: " + FormatValueWithUnit(4, FGraph->Data().GetAbscissaUnit(), FGraph->Data().GetAbscissa())));
}

void TForm_WekBallon::showIndex(int32_t Index, bool TakeInfo) {
  double x = 0.0;
  {
    TGlobalLockGuard lock;
    if (FList->GetCount() == 0) return;
    const TCurveDataGraph* c = FList->First();
    Index = std::clamp(Index, 0, std::max(0, c->GetPointCount() - 1));
    x = c->GetX(Index);
  }
  // The lock is released before the graph and the widgets are updated; only the read of the
  // abscissa value needs it here.
  FGraph->UpdateValues(*FList, TakeInfo, x);
  updateSlider();
}

void TForm_WekBallon::ShowAbscissaIndex(int32_t Index) {
  showIndex(Index, false);
  FGraph->Refresh(0);
}

// ---------------------------------------------------------------- import

TCurveDataListBase& TForm_WekBallon::BalloonData() { return *FList; }

void TForm_WekBallon::ClearData() {
  // The graph drops its references to the curves before they go.
  FGraph->Data().Clear();
  FGraph->GLWindow().ClearContours();
  FList->Clear();
  updateSlider();
}

void TForm_WekBallon::DataChanged() {
  // The slider still has its old position here, although the list already holds the new data.
  // After ClearData it is disabled, which gives -1 and so the default point.
  const int32_t keep = FList->GetCount() > 0 && FSlider->isEnabled() ? FSlider->value() : -1;
  if (!FGraph->SetData(*FList)) {
    // Without usable directions the graph gets a plain icosahedron, and the return comes before
    // the list's first curve is asked for.
    FGraph->Data().MakeIcosahedron();
    updateSlider();
    return;
  }
  int32_t n = 0;
  {
    TGlobalLockGuard lock;
    n = FList->First()->GetPointCount();
  }
  // The position is kept by index, not by abscissa value. Index 12 survives a new set of 20
  // points, but with 8 points defaultIndex chooses instead.
  showIndex(keep >= 0 && keep < n ? keep : defaultIndex(), true);
  FGraph->SetAutoAxisLegendText(ai_Value, FGraph->Data().Title);
}

void TForm_WekBallon::NotifyGraphsChanged() {
  // Only bit 16 of the collected ranges is passed on with the mesh rebuild. All of them are then
  // cleared, so the next notification starts from none.
  FGraph->Refresh(rf_BallonRebuildMesh | (PendingRanges & 16));
  PendingRanges = 0;
}

// ---------------------------------------------------------------- window

TQGraph_Base* TForm_WekBallon::GetActiveGraph() { return FGraph; }
TQGraph_Base* TForm_WekBallon::GetGraphControl() { return FGraph; }
TQGraph_Base* TForm_WekBallon::GetMainGraph() { return FGraph; }
bool TForm_WekBallon::IsMainGraph(TQGraph_Base* Graph) { return Graph == FGraph; }
bool TForm_WekBallon::IsShownGraphControl(QWidget* Control) { return Control == FGraph; }
bool TForm_WekBallon::ShowsGraphId(uint64_t Id) { return Id != 0 && FGraph->Stamp == Id; }
void TForm_WekBallon::CollectGraphControls(std::vector<TQGraph_Base*>& List) { List.push_back(FGraph); }

void TForm_WekBallon::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  // LoadFromStream reads in this same order: base window, block begin, list, graph, block end.
  // Change both together.
  S.WriteBlockBegin(BallonWindowBlockVersion);
  FList->SaveToStream(S);
  FGraph->SaveToStream(S);
  S.WriteBlockEnd();
}

bool TForm_WekBallon::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  // The list is read into a new one: a damaged block leaves the window's data alone.
  auto list = std::make_unique<TCurveDataListBallon>();
  S.ReadBlockBegin(BallonWindowBlockVersion);
  list->LoadFromStream(S, ApplyIds);
  list->ApplySharedSettings();
  FGraph->LoadFromStream(S, ApplyIds);
  S.ReadBlockEnd();
  FList = std::move(list);
  // The graph is tied to the new list only when the window owns it. updateSlider needs both, since
  // it looks for the graph's abscissa among the list's points.
  FGraph->AttachList(*FList);
  updateSlider();
  return minimized;
}

void TForm_WekBallon::AfterLoad(bool Flag) {
  TForm_Wek_Base::AfterLoad(Flag);
  FGraph->Refresh(rf_BallonRebuildMesh);
}

}  // namespace kelo
