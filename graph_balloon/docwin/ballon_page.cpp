/*
 * Keeps a balloon list and shows it in a graph at one abscissa, picked with a slider. New data
 * takes a fixed path: ClearData, filling the list, DataChanged to rebuild the balloon and choose
 * the abscissa, then NotifyGraphsChanged to redraw. The graph refers to the list's curves, so it
 * has to let go of them before the list is cleared, replaced or destroyed. Storing and copying
 * between panels share one content format, the list followed by the graph.
 */
#include "graph_balloon/docwin/ballon_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/form_parts.h"
#include "foundation/core/global.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

TBallonPagePanel::TBallonPagePanel(QWidget* Parent, bool Loading)
    : QWidget(Parent), FList(std::make_unique<TCurveDataListBallon>()) {
  (void)Loading;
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
    // updateSlider moves the slider from code, which fires this signal too; FFilling keeps those
    // moves from coming back as a choice of the user.
    if (FFilling) return;
    showIndex(Value, false);
    FGraph->Refresh(0);
  });
  updateSlider();
}

TBallonPagePanel::~TBallonPagePanel() {
  // The graph's points refer to the list's curves: the graph goes first.
  delete FGraph;
  FGraph = nullptr;
}

void TBallonPagePanel::SetPopupMenu(QMenu* BallonMenu) {
  AttachContextMenu(FGraph, BallonMenu);
}

// ---------------------------------------------------------------- abscissa

int32_t TBallonPagePanel::defaultIndex() const {
  // The first curve's abscissa stands for the whole list. With points at 500, 900 and 1200 in the
  // frequency domain the distances to 1000 are 500, 100 and 200, so index 1 is taken; on a tie the
  // lower index stays. In other domains 5 points give index 2.
  TGlobalLockGuard lock;
  if (FList->GetCount() == 0) return -1;
  const TCurveDataGraph* c = FList->First();
  const int32_t n = c->GetPointCount();
  if (n <= 0) return -1;
  if (FList->GetDomainType() == dom_Frequency) {
    int32_t best = 0;
    for (int32_t i = 1; i < n; ++i)
      if (std::fabs(c->GetX(i) - 1000.0) < std::fabs(c->GetX(best) - 1000.0)) best = i;
    return best;
  }
  return n / 2;
}

int32_t TBallonPagePanel::ShownIndex() const { return FList->GetCount() > 0 ? FSlider->value() : -1; }

void TBallonPagePanel::updateSlider() {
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
    // The position is derived from the abscissa the graph holds, so the graph must be updated
    // before this method is called. With points at 800, 1000 and 1250 and an abscissa of 1000 the
    // slider goes to 1.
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

void TBallonPagePanel::showIndex(int32_t Index, bool TakeInfo) {
  double x = 0.0;
  {
    TGlobalLockGuard lock;
    if (FList->GetCount() == 0) return;
    const TCurveDataGraph* c = FList->First();
    // An index past the end shows the last point: 12 becomes 9 with 10 points.
    Index = std::clamp(Index, 0, std::max(0, c->GetPointCount() - 1));
    x = c->GetX(Index);
  }
  // Only the values are updated here; the callers do the redrawing.
  FGraph->UpdateValues(*FList, TakeInfo, x);
  updateSlider();
}

void TBallonPagePanel::ShowAbscissaIndex(int32_t Index) {
  showIndex(Index, false);
  FGraph->Refresh(0);
}

// ---------------------------------------------------------------- data

TCurveDataListBase& TBallonPagePanel::BalloonData() { return *FList; }

void TBallonPagePanel::ClearData() {
  // The graph drops its references to the curves before they go.
  FGraph->Data().Clear();
  FGraph->GLWindow().ClearContours();
  FList->Clear();
  updateSlider();
}

void TBallonPagePanel::DataChanged() {
  // Read before anything below moves the slider. After ClearData the slider is disabled, so keep
  // is -1 and the default index is used. Otherwise the index stays while it fits: 7 is kept with 8
  // points but gives way to the default with 7.
  const int32_t keep = FList->GetCount() > 0 && FSlider->isEnabled() ? FSlider->value() : -1;
  if (!FGraph->SetData(*FList)) {
    FGraph->Data().MakeIcosahedron();
    updateSlider();
    return;
  }
  int32_t n = 0;
  {
    TGlobalLockGuard lock;
    n = FList->First()->GetPointCount();
  }
  // Curves without points (a result page whose operation made none) show no values.
  if (n <= 0) {
    updateSlider();
    return;
  }
  showIndex(keep >= 0 && keep < n ? keep : defaultIndex(), true);
  FGraph->SetAutoAxisLegendText(ai_Value, FGraph->Data().Title);
}

void TBallonPagePanel::NotifyGraphsChanged() {
  // Only bit 16 is passed on from PendingRanges, so 2 | 16 reaches the graph as 16; the reset then
  // drops the other bits as well.
  FGraph->Refresh(rf_BallonRebuildMesh | (PendingRanges & 16));
  PendingRanges = 0;
}

void TBallonPagePanel::LoadTestBalloon(int32_t Type) {
  ClearData();
  MakeTestBalloonList(Type, *FList);
  DataChanged();
  // Has to be set before NotifyGraphsChanged, which reads and resets it.
  PendingRanges |= 16;
  NotifyGraphsChanged();
}

void TBallonPagePanel::SetDataTitle(const std::string& Text) {
  TGlobalLockGuard lock;
  FList->SetTitle(Text);
}

void TBallonPagePanel::AddHistoryLine(const std::string& Text) {
  TGlobalLockGuard lock;
  FList->AddHistory(Text);
}

void TBallonPagePanel::AssignFrom(const TBallonPagePanel& Source) {
  if (&Source == this) return;
  // Copying goes through the storing code, so whatever SaveContent writes is carried over.
  // LoadContent sets the slider to the loaded abscissa, and DataChanged then keeps that index when
  // there is more than one point.
  TQStreamer s = TQStreamer::CreateInMemory();
  Source.SaveContent(s);
  s.Rewind();
  ClearData();
  LoadContent(s, false);
  DataChanged();
  NotifyGraphsChanged();
}

void TBallonPagePanel::ClearModified() { FGraph->ClearModified(); }

// ---------------------------------------------------------------- graphs

TQGraph_Base* TBallonPagePanel::GetFocusedGraph() const { return FGraph; }
bool TBallonPagePanel::OwnsGraph(const TQGraph_Base* Graph) const { return Graph && Graph == FGraph; }
bool TBallonPagePanel::HasGraphWithStamp(uint64_t Stamp) const { return Stamp != 0 && FGraph->Stamp == Stamp; }
void TBallonPagePanel::AddGraphsToList(std::vector<TQGraph_Base*>& List) const { List.push_back(FGraph); }

// ---------------------------------------------------------------- storing

void TBallonPagePanel::SaveContent(TQStreamer& S) const {
  FList->SaveToStream(S);
  FGraph->SaveToStream(S);
}

void TBallonPagePanel::LoadContent(TQStreamer& S, bool Apply) {
  // The list is read into a new one: a damaged block leaves the page's data alone.
  auto list = std::make_unique<TCurveDataListBallon>();
  list->LoadFromStream(S, Apply);
  list->ApplySharedSettings();
  // Cleared only once the new list has been read completely, and before the move below destroys
  // the old curves the graph refers to. AttachList then ties the graph to the list now owned by
  // the page.
  FGraph->Data().Clear();
  FGraph->LoadFromStream(S, Apply);
  FList = std::move(list);
  FGraph->AttachList(*FList);
  updateSlider();
}

void TBallonPagePanel::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(BallonPageBlockVersion);
  SaveContent(S);
  S.WriteBlockEnd();
}

void TBallonPagePanel::LoadFromStream(TQStreamer& S, bool Apply) {
  S.ReadBlockBegin(BallonPageBlockVersion);
  LoadContent(S, Apply);
  S.ReadBlockEnd();
}

// Loading itself does not redraw; the mesh is rebuilt here.
void TBallonPagePanel::AfterLoad(bool) { FGraph->Refresh(rf_BallonRebuildMesh); }

}  // namespace kelo
