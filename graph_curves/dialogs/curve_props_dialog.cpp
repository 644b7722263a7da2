/*
 * Shows read-only text about the focused curve or the whole graph in modal, tabbed dialogs. A
 * common base builds one memo per page name, and the derived constructors fill the memos by index,
 * so the order of the names and the indices must agree. Each dialog class keeps its last page in
 * its own static variable, which the base receives by reference. The page is restored at the end
 * of construction and stored when the dialog finishes. The install function hooks both dialogs
 * into the graph's dialog table.
 */
#include "graph_curves/dialogs/curve_props_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/procs.h"
#include "graph_curves/dialogs/install_dialogs.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/integrals_report.h"

namespace kelo {

namespace {

QPlainTextEdit* NewMemo(QWidget* Parent) {
  auto* M = new QPlainTextEdit(Parent);
  M->setReadOnly(true);
  M->setLineWrapMode(QPlainTextEdit::NoWrap);
  M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  M->setFrameShape(QFrame::NoFrame);
  M->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  M->document()->setDocumentMargin(8);
  return M;
}

void Fill(QPlainTextEdit* M, const TStringVector& Lines) { M->setPlainText(JoinMemoLines(Lines)); }

// Splits at line feeds and drops carriage returns, so "a\r\nb" yields the heading, a blank line,
// "a" and "b". Inner blank lines survive, but a final line feed adds no extra empty line.
TStringVector HistoryLines(const std::string& History) {
  TStringVector L{"Process history", ""};
  std::string Line;
  for (char c : History) {
    if (c == '\r') continue;
    if (c == '\n') {
      L.push_back(Line);
      Line.clear();
    } else {
      Line += c;
    }
  }
  if (!Line.empty()) L.push_back(Line);
  return L;
}

// A graph without an x axis counts as linear.
int32_t XScaleTypeOf(const TQGraph_Curves& G) { return G.XAxis() ? G.XAxis()->GetScaleType() : st_Linear; }

}  // namespace

QString JoinMemoLines(const TStringVector& Lines) {
  QStringList L;
  for (const std::string& S : Lines) L << QString::fromStdString(S);
  return L.join('\n');
}

TForm_PropertyBase::TForm_PropertyBase(QWidget* Owner, const QString& Caption, int32_t Context,
                                       const QStringList& PageNames, int32_t& RememberedPage)
    : TForm_HelpBase(Owner), Remembered_(RememberedPage) {
  setWindowTitle(Caption);
  SetHelpContext(Context);
  auto* Top = new QVBoxLayout(this);
  Image_Curve = new QLabel(this);
  Image_Curve->setMinimumHeight(24);
  // Stays hidden unless a derived constructor has a legend line to show.
  Image_Curve->setVisible(false);
  Top->addWidget(Image_Curve);
  Pages_ = new QTabWidget(this);
  for (const QString& Name : PageNames) Pages_->addTab(NewMemo(Pages_), Name);
  Top->addWidget(Pages_, 1);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  Top->addWidget(Buttons);
  resize(560, 460);
}

// Yields null for an index without a page, and Fill does not check for that.
QPlainTextEdit* TForm_PropertyBase::Memo(int32_t Page) const {
  return qobject_cast<QPlainTextEdit*>(Pages_->widget(Page));
}

void TForm_PropertyBase::ActivateRememberedPage() {
  // With four pages, 0 to 3 are kept; other values fall back to the first page.
  const int32_t P = Remembered_ >= 0 && Remembered_ < Pages_->count() ? Remembered_ : 0;
  Pages_->setCurrentIndex(P);
  Pages_->currentWidget()->setFocus();
}

// QDialog::reject ends here too, so the Close button and Escape also store the page.
void TForm_PropertyBase::done(int R) {
  Remembered_ = Pages_->currentIndex();
  TForm_HelpBase::done(R);
}

int32_t& TForm_CurveProperty::LastPage() {
  static int32_t Page = 0;
  return Page;
}

TForm_CurveProperty::TForm_CurveProperty(QWidget* Owner, TQGraph_Curves& Graph)
    : TForm_PropertyBase(Owner, "Curve properties", 2030, {"Origin", "History", "Data", "Integrals"}, LastPage()) {
  // Without a focused curve the pages stay empty, yet the remembered page is still activated.
  if (const TCurveDataGraph* C = Graph.GetFocusedCurve()) {
    std::string Line;
    C->GetLegendLine(false, false, false, Line);
    Image_Curve->setText(QString::fromStdString(Line));
    Image_Curve->setVisible(true);
    TStringVector Org;
    C->GetOriginInfo(Org);
    Fill(Memo(0), Org);
    Fill(Memo(1), HistoryLines(C->History));
    TStringVector Data{"Data properties", " "};
    C->GetInfoLines(Data, true, true);
    Fill(Memo(2), Data);
    Fill(Memo(3), BuildIntegralsReport(*C, XScaleTypeOf(Graph)));
  }
  ActivateRememberedPage();
}

int32_t& TForm_GraphProperty::LastPage() {
  static int32_t Page = 0;
  return Page;
}

TForm_GraphProperty::TForm_GraphProperty(QWidget* Owner, TQGraph_Curves& Graph)
    : TForm_PropertyBase(Owner, "Graph Properties", 2040, {"Origin", "History"}, LastPage()) {
  const TCurveDataListGraph& List = Graph.GetCurvesZL();
  TStringVector Org;
  List.GetOriginInfo(Org);
  Fill(Memo(0), Org);
  Fill(Memo(1), HistoryLines(List.History));
  ActivateRememberedPage();
}

void InstallCurvePropertyDialogs() {
  TCurvesGraphDialogs& D = CurvesGraphDialogs();
  D.CurveProperties = [](TQGraph_Curves& G) {
    // Lives on the stack: exec blocks until closing, then the dialog is destroyed before its
    // parent G.
    TForm_CurveProperty F(&G, G);
    PlaceAtLegendLine(G, F);
    F.exec();
  };
  D.Properties = [](TQGraph_Curves& G, int32_t X, int32_t Y) {
    TForm_GraphProperty F(&G, G);
    // Only -1 for both coordinates skips the move; X = -1 with Y = 40 still moves the dialog.
    if (X != -1 || Y != -1) F.move(X, Y);
    F.exec();
  };
}

}  // namespace kelo
