#include "app/main/doc_windows.h"

#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/calcbase.h"
#include "app/editor/editor_form.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/dyndrv_form.h"
#include "foundation/stream/streamer.h"

namespace kelo {

// ---------------------------------------------------------------- curves window

TForm_WekCurves::TForm_WekCurves(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind)
    : TForm_Wek_Base(MainWindow, CreateMode, WindowKind) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FGraph = new TQGraph_Curves(FSplitter);
  FGraph->SetGraphKind(WindowKind == 3 ? 1 : 0);
  // The window's own graph admits a process window; a polar graph refuses it.
  FGraph->SetProcessWindowActive(true);
  // The graph's caption (a picture's header) is the window's title.
  FGraph->OnSetCaption = [this](TQGraph_Base* G, const std::string& T) { HandleSetTitle(G, T); };
  FGraph->OnGetCaption = [this](TQGraph_Base* G, std::string& T) { HandleGetTitle(G, T); };
  FGraph->setMinimumSize(200, 150);
  FLegend = new TQGListbox(FGraph, FSplitter);
  FLegend->setMinimumWidth(80);
  FSplitter->addWidget(FGraph);
  FSplitter->addWidget(FLegend);
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 0);
  FSplitter->setSizes({580, 170});
  lay->addWidget(FSplitter);
  resize(760, 380);
  // Line widths are known once the list has drawn them.
  FLegend->viewport()->installEventFilter(this);
  connect(FSplitter, &QSplitter::splitterMoved, this, [this] { FLegendSized = true; });
  // Right clicks open the main window's graph and curve-list menus; their
  // commands act on the control the click focused.
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions) {
    if (QMenu* m = main->Actions->PopMenu_Graph) {
      FGraph->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(FGraph, &QWidget::customContextMenuRequested, m, [this, m](const QPoint& P) {
        FGraph->setFocus(Qt::PopupFocusReason);
        m->popup(FGraph->mapToGlobal(P));
      });
    }
    FLegend->SetPopupMenu(main->Actions->PopMenu_Curves);
  }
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
  // The graph's view follows what was read: annotation texts, the curve lists' shared
  // settings, the markers' read-outs.
  FGraph->ResetView();
  FLegend->Refill();
  FGraph->Refresh(0);
}

void TForm_WekCurves::AssignFrom(QWidget* Source, const std::string& Notes) {
  (void)Notes;
  TQGraph_Curves* from = nullptr;
  auto* window = dynamic_cast<TForm_WekCurves*>(Source);
  if (window) from = window->Graph();
  else from = dynamic_cast<TQGraph_Curves*>(Source);
  if (!from || from == FGraph) return;
  if (from->GetGraphKind() == FGraph->GetGraphKind()) {
    // Same kind: the graph's whole record, markers and annotations included,
    // with new identities for the copy.
    TQStreamer s = TQStreamer::CreateInMemory();
    from->SaveToStream(s);
    s.Rewind();
    FGraph->LoadFromStream(s, false);
    FGraph->ResetView();
  } else {
    // Another kind keeps its own kind: the settings carry over, the curves follow.
    FGraph->AssignGraph(*from);
    from->CopyCurveListsTo(&FGraph->GetCurvesZL(), &FGraph->GetCurvesZR());
  }
  if (window) {
    FSplitter->setSizes(window->FSplitter->sizes());
    FLegendSized = window->FLegendSized;
  }
  FLegend->Refill();
  FGraph->Refresh(0);
}

int32_t LegendListWidthFor(int32_t ContentWidth, int32_t Current, int32_t Total) {
  const int32_t limit = std::min(360, Total / 2);
  return std::max(Current, std::min(ContentWidth, limit));
}

bool TForm_WekCurves::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Paint && Watched == FLegend->viewport() && !FLegendSized && !FFitPending) {
    FFitPending = true;
    QTimer::singleShot(0, this, [this] {
      FFitPending = false;
      FitLegendWidth();
    });
  }
  return TForm_Wek_Base::eventFilter(Watched, Event);
}

void TForm_WekCurves::FitLegendWidth() {
  if (FLegendSized) return;
  int32_t content = 0;
  for (int32_t i = 0, n = FLegend->GetLineCount(false); i < n; ++i)
    if (const TCurveDataGraph* c = FLegend->GetCurve(i)) content = std::max(content, c->LegendWidth + 2);
  if (content <= 0) return;
  content += FLegend->width() - FLegend->viewport()->width();  // frame and scroll bar
  const QList<int> sizes = FSplitter->sizes();
  if (sizes.size() != 2) return;
  const int32_t total = sizes[0] + sizes[1];
  const int32_t width = LegendListWidthFor(content, sizes[1], total);
  if (width != sizes[1]) FSplitter->setSizes({total - width, width});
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
  // Cartesian (0) and polar (3) windows both hold one curves graph.
  for (int32_t kind : {0, 3})
    RegisterWindowKind(kind, [kind](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
      return new TForm_WekCurves(Main, Mode, kind);
    });
  for (int32_t kind : {1, 4})
    RegisterWindowKind(kind, [kind](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
      return new TForm_WekPlaceholder(Main, Mode, kind);
    });
  RegisterWindowKind(2, CreateDynDrvWindow);
  RegisterWindowKind(5, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    auto* w = new TForm_Editor(Main, Mode);
    if (auto* main = dynamic_cast<TForm_WekMain*>(Main); main && main->Actions)
      w->SetMenus(main->Actions->PopupMenu_Editor, main->Actions->PopMenu_Graph, main->Actions->PopMenu_Contour,
                  main->Actions->PopMenu_Curves);
    return w;
  });
}

}  // namespace kelo
