#include "app/main/doc_windows.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/calcbase.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"

namespace kelo {

namespace {
QIcon colourIcon(TColor Colour) {
  QPixmap p(14, 14);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(Qt::NoPen);
  g.setBrush(ToQColor(Colour));
  g.drawRect(1, 5, 12, 4);
  return QIcon(p);
}
}  // namespace

// ---------------------------------------------------------------- legend list

TCurveLegendList::TCurveLegendList(TQGraph_Curves* Graph, QWidget* Parent) : QListWidget(Parent), FGraph(Graph) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setObjectName("ListBox_Legends");
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (!FFilling && FGraph) FGraph->SelectionChanged();
  });
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    if (FFilling || !FGraph) return;
    TCurveDataGraph* c = CurveOfLine(row(Item));
    if (!c) return;
    const bool hidden = Item->checkState() != Qt::Checked;
    if (hidden == c->IsHidden()) return;
    c->SetHidden(hidden);
    FGraph->Refresh(0);
    FGraph->SetModified();
  });
}

TCurveLegendList::~TCurveLegendList() {
  if (FGraph && FGraph->LegendListbox() == this) FGraph->SetLegendListbox(nullptr);
}

TCurveDataGraph* TCurveLegendList::CurveOfLine(int32_t Row) const {
  return Row >= 0 && Row < static_cast<int32_t>(FCurves.size()) ? FCurves[static_cast<size_t>(Row)] : nullptr;
}

int32_t TCurveLegendList::GetLineCount(bool VisibleOnly) const {
  if (!VisibleOnly) return static_cast<int32_t>(FCurves.size());
  return static_cast<int32_t>(
      std::count_if(FCurves.begin(), FCurves.end(), [](TCurveDataGraph* c) { return c && !c->IsHidden(); }));
}

std::vector<TCurveDataGraph*> TCurveLegendList::SelectedCurves() const {
  std::vector<TCurveDataGraph*> out;
  for (int32_t i = 0; i < count(); ++i)
    if (item(i)->isSelected())
      if (TCurveDataGraph* c = CurveOfLine(i)) out.push_back(c);
  return out;
}

int32_t TCurveLegendList::SelectedCount() const { return static_cast<int32_t>(SelectedCurves().size()); }

TCurveDataGraph* TCurveLegendList::FocusedCurve() const { return CurveOfLine(currentRow()); }

void TCurveLegendList::SetFocusedCurve(TCurveDataGraph* Curve) {
  const auto it = std::find(FCurves.begin(), FCurves.end(), Curve);
  if (it != FCurves.end()) setCurrentRow(static_cast<int>(it - FCurves.begin()), QItemSelectionModel::NoUpdate);
}

bool TCurveLegendList::IsCurveSelected(const TCurveDataGraph* Curve) const {
  for (int32_t i = 0; i < count(); ++i)
    if (CurveOfLine(i) == Curve) return item(i)->isSelected();
  return false;
}

void TCurveLegendList::SelectAllLines() { selectAll(); }
void TCurveLegendList::UnselectAllLines() { clearSelection(); }

void TCurveLegendList::DetachCurve(TCurveDataGraph* Curve) {
  for (auto& c : FCurves)
    if (c == Curve) c = nullptr;
}

void TCurveLegendList::Refill() {
  FFilling = true;
  std::vector<TCurveDataGraph*> selected = SelectedCurves();
  clear();
  FCurves.clear();
  if (FGraph) {
    for (TCurveDataListGraph* list : {&FGraph->GetCurvesZL(), &FGraph->GetCurvesZR()})
      for (int32_t i = 0; i < list->GetCount(); ++i)
        if (TCurveDataGraph* c = list->GetCurve(i)) FCurves.push_back(c);
  }
  for (TCurveDataGraph* c : FCurves) {
    std::string text;
    c->GetLegendLine(true, false, false, text);
    auto* it = new QListWidgetItem(colourIcon(FGraph->GetCurveColor(c->Pen.Number).Colour), QString::fromStdString(text), this);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(c->IsHidden() ? Qt::Unchecked : Qt::Checked);
    it->setSelected(std::find(selected.begin(), selected.end(), c) != selected.end());
  }
  FFilling = false;
}

// ---------------------------------------------------------------- curves window

TForm_WekCurves::TForm_WekCurves(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind)
    : TForm_Wek_Base(MainWindow, CreateMode, WindowKind) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FGraph = new TQGraph_Curves(FSplitter);
  FGraph->SetGraphKind(WindowKind == 3 ? 1 : 0);
  FGraph->setMinimumSize(200, 150);
  FLegend = new TCurveLegendList(FGraph, FSplitter);
  FLegend->setMinimumWidth(80);
  FGraph->SetLegendListbox(FLegend);
  FGraph->OnLegendsChanged = [this](TQGraph_Curves*) { FLegend->Refill(); };
  FSplitter->addWidget(FGraph);
  FSplitter->addWidget(FLegend);
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 0);
  FSplitter->setSizes({580, 170});
  lay->addWidget(FSplitter);
  resize(760, 380);
}

TForm_WekCurves::~TForm_WekCurves() {
  StopProcThread();
  FGraph->SetLegendListbox(nullptr);
}

TQGraph_Base* TForm_WekCurves::GetActiveGraph() { return FGraph; }
TQGraph_Base* TForm_WekCurves::GetGraphControl() { return FGraph; }
TQGraph_Base* TForm_WekCurves::GetMainGraph() { return FGraph; }
bool TForm_WekCurves::IsMainGraph(TQGraph_Base* Graph) { return Graph == FGraph; }
bool TForm_WekCurves::IsShownGraphControl(QWidget* Control) { return Control == FGraph; }
bool TForm_WekCurves::ShowsGraphId(uint64_t Id) { return Id != 0 && FGraph->Stamp == Id; }
void TForm_WekCurves::CollectGraphControls(std::vector<TQGraph_Base*>& List) { List.push_back(FGraph); }

void TForm_WekCurves::SaveToStream(TQStreamer& S) {
  TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(CurvesWindowBlockVersion);
  FGraph->SaveToStream(S);
  S.WriteBlockEnd();
}

bool TForm_WekCurves::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  S.ReadBlockBegin(CurvesWindowBlockVersion);
  FGraph->LoadFromStream(S, ApplyIds);
  S.ReadBlockEnd();
  FLegend->Refill();
  return minimized;
}

void TForm_WekCurves::AfterLoad(bool Flag) {
  TForm_Wek_Base::AfterLoad(Flag);
  FLegend->Refill();
  FGraph->Refresh(0);
}

// ---------------------------------------------------------------- placeholder

TForm_WekPlaceholder::TForm_WekPlaceholder(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind)
    : TForm_Wek_Base(MainWindow, CreateMode, WindowKind) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  auto* label = new QLabel(this);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setText(QString("%1 window\n\nThis kind of window is not available in this version yet; "
                         "its settings are kept when the project is saved.")
                     .arg(QString::fromStdString(WindowKindName(WindowKind))));
  lay->addWidget(label);
  resize(480, 320);
}

void RegisterStandardWindowKinds() {
  RegisterWindowKind(0, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* { return new TForm_WekCurves(Main, Mode, 0); });
  for (int32_t kind = 1; kind <= 5; ++kind)
    RegisterWindowKind(kind, [kind](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
      return new TForm_WekPlaceholder(Main, Mode, kind);
    });
}

}  // namespace kelo
