/*
 * Lets the user choose curves from a graph's legend list for an annotation, and paints the legend
 * sample of a curve into a picture. The form's constructor copies the graph's legend curves into
 * FCurves and adds one empty list item per curve, so a list row and a vector index are the same
 * number. The delegate paints a row by asking CurveOfLine for its curve and letting the graph draw
 * the legend entry. PickCurveLegends runs the form modally and turns the selected rows into
 * choices. The symbols box writes straight to the graph's layout, so its effect does not wait for
 * OK.
 */
#include "graph_curves/dialogs/annot_curves_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/canvas/graph_canvas.h"
#include "foundation/core/layout.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

constexpr int32_t kHelpContext = 1360;
constexpr int kLineHeight = 20;

// Each line is the curve's legend entry, as in the legend list.
class TCurveLineDelegate : public QStyledItemDelegate {
 public:
  // The list becomes the delegate's parent and deletes it, so ListBox_Curves must be created
  // before the delegate is.
  explicit TCurveLineDelegate(TForm_AnnotCurves& Form) : QStyledItemDelegate(Form.ListBox_Curves), form_(Form) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    GraphCanvas canvas(*Painter);
    QListWidget* list = form_.ListBox_Curves;
    canvas.SetPpi(list->logicalDpiY() > 0 ? list->logicalDpiY() : 96);
    const QRect r = Option.rect;
    // QRect::right() and bottom() name the last pixel inside, hence the +1: a row with top 20 and
    // height 20 has bottom() 39 and gives a rect ending at 40.
    const TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    const bool selected = (Option.state & QStyle::State_Selected) != 0;
    const TCurveLegendLook look = form_.Graph.GetLegendListLook();
    const TColor back = selected ? FromQColor(list->palette().color(QPalette::Highlight)) : look.Background;
    canvas.Pen.Style = psClear;
    canvas.Brush = TCanvasBrush{back, bsSolid};
    canvas.FillRect(rect);
    TCurveDataGraph* curve = form_.CurveOfLine(Index.row());
    if (curve == nullptr) return;
    canvas.Font = look.Font;
    // Must follow the assignment of look.Font, which would otherwise overwrite the contrast
    // colour.
    if (selected) canvas.Font.Color = ContrastTextColor(back);
    form_.Graph.DrawLegendItem(canvas, curve, rect, true, selected, false);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // The items carry no text that could set a height, so the row height is fixed and just the
    // width comes from the base class.
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), kLineHeight};
  }

 private:
  TForm_AnnotCurves& form_;
};

}  // namespace

TForm_AnnotCurves::TForm_AnnotCurves(TQGraph_Curves& AGraph, QWidget* Parent) : TForm_HelpBase(Parent), Graph(AGraph) {
  setWindowTitle("Curve legends");
  SetHelpContext(kHelpContext);
  auto* l = new QVBoxLayout(this);
  ListBox_Curves = new QListWidget(this);
  ListBox_Curves->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox_Curves->setItemDelegate(new TCurveLineDelegate(*this));
  l->addWidget(ListBox_Curves, 1);
  CheckBox_HaveSymbols = new QCheckBox("Show &symbols", this);
  CheckBox_Text = new QCheckBox("With legend text", this);
  l->addWidget(CheckBox_HaveSymbols);
  l->addWidget(CheckBox_Text);
  DialogButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Button_OK = DialogButtons->button(QDialogButtonBox::Ok);
  l->addWidget(DialogButtons);
  connect(DialogButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });

  Busy = true;
  // Without a legend list box FCurves stays empty, which leaves OK disabled and makes a double
  // click do nothing.
  if (Graph.HasLegendListbox(false)) {
    FCurves = Graph.LegendCurves(false);
    for (size_t i = 0; i < FCurves.size(); ++i) ListBox_Curves->addItem(QString());
    if (!FCurves.empty()) ListBox_Curves->item(0)->setSelected(true);
    if (!FCurves.empty()) ListBox_Curves->setCurrentRow(0);
  }
  CheckBox_HaveSymbols->setChecked(Graph.GetShowCurveSymbols());
  Button_OK->setEnabled(!FCurves.empty());
  Busy = false;

  // Connected after the initial setChecked, so that opening the dialog does not mark the graph as
  // changed. The viewport update repaints the rows, whose entries the graph itself draws.
  connect(CheckBox_HaveSymbols, &QCheckBox::toggled, this, [this](bool On) {
    if (Busy) return;
    Graph.Layout().Curves.ShowSymbols = On;
    Graph.InvalidateLegend();
    Graph.Changed();
    ListBox_Curves->viewport()->update();
  });
  connect(ListBox_Curves, &QListWidget::itemDoubleClicked, this, [this] {
    if (!FCurves.empty()) accept();
  });
  resize(320, 300);
}

TCurveDataGraph* TForm_AnnotCurves::CurveOfLine(int Line) const {
  return Line >= 0 && size_t(Line) < FCurves.size() ? FCurves[size_t(Line)] : nullptr;
}

// Walks the rows from top to bottom, so the order of clicking does not matter: selecting row 3 and
// then row 1 yields the curves of rows 1 and 3.
void TForm_AnnotCurves::GetSelection(std::vector<TCurveDataGraph*>& List, bool& WithText) const {
  List.clear();
  for (int i = 0; i < ListBox_Curves->count(); ++i)
    if (ListBox_Curves->item(i)->isSelected())
      if (TCurveDataGraph* c = CurveOfLine(i)) List.push_back(c);
  WithText = CheckBox_Text->isChecked();
}

// ====================================================================== the graph's side

void TQGraph_Curves::DrawCurveLegend(QPainter& Painter, int64_t Stamp, const QRect& R, bool Selected) const {
  // The curve is looked up by its stamp at each drawing; if none is found, nothing is painted.
  TCurveDataGraph* curve = FindCurve(Stamp);
  if (curve == nullptr) return;
  GraphCanvas canvas(Painter);
  const TRect rect{R.left(), R.top(), R.right(), R.bottom()};
  // Only the sample is drawn, and for a picture: the graph's state stays as it is.
  const_cast<TQGraph_Curves*>(this)->DrawLegendItem(canvas, curve, rect, false, Selected, true);
}

// Chosen is cleared first, so it is empty after a refusal or Cancel. True means that at least one
// curve was chosen; OK with no row selected returns false.
bool TQGraph_Curves::PickCurveLegends(QWidget* Parent, const QPoint& ScreenPoint,
                                      std::vector<TCurveLegendChoice>& Chosen) {
  Chosen.clear();
  if (!CanPickCurveLegends()) return false;
  TForm_AnnotCurves form(*this, Parent);
  PlaceFormAtPoint(TPoint{ScreenPoint.x(), ScreenPoint.y()}, &form, true);
  if (RunModal(form) != QDialog::Accepted) return false;
  std::vector<TCurveDataGraph*> curves;
  bool withText = false;
  form.GetSelection(curves, withText);
  // Without legend text the choice carries an empty string beside its curve.
  for (TCurveDataGraph* c : curves) Chosen.push_back({c, withText ? CurveLegendText(*c) : std::string()});
  return !Chosen.empty();
}

}  // namespace kelo
