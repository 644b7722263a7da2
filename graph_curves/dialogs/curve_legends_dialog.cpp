/*
 * Edits a curve graph's caption, axis legends with their unit types, and the curves' numbers,
 * names, legends and order. Setup copies the graph's state into the widgets, the user edits them,
 * and Apply writes them back; the installed function calls Apply after OK only. Curves_ runs
 * parallel to the rows of Grid_Curves, so whatever moves a row must move its curve as well.
 * Origin_ selects the page shown first, and LastPage carries the page over to a later dialog.
 */
#include "graph_curves/dialogs/curve_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/colours/colour_select.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }
// Trims as well, so a field holding nothing but blanks is stored as an empty text.
std::string S(const QString& T) { return T.trimmed().toStdString(); }

// The legend list's order: by the magnitude of the legend order number, a
// negative number after the positive one of the same magnitude.
std::vector<TCurveDataGraph*> legendLines(TQGraph_Curves& G) {
  std::vector<TCurveDataBase*> all;
  G.GetCurveList(all);
  std::vector<TCurveDataGraph*> out;
  // static_cast makes no check at run time: this holds as long as the graph's list contains
  // nothing but TCurveDataGraph objects.
  for (TCurveDataBase* c : all) out.push_back(static_cast<TCurveDataGraph*>(c));
  std::stable_sort(out.begin(), out.end(), [](const TCurveDataGraph* a, const TCurveDataGraph* b) {
    // The key is twice the magnitude, plus one for a negative number: 3 gives 6, -3 gives 7 and 4
    // gives 8, so the order is 3, -3, 4. The stable sort leaves curves with equal numbers in the
    // graph's own order.
    return std::abs(a->LegendOrder) * 2 + (a->LegendOrder < 0) < std::abs(b->LegendOrder) * 2 + (b->LegendOrder < 0);
  });
  return out;
}

// The graph's axis numbers for x, left ordinate and right ordinate, in the same order as the edits
// and combos arrays in Setup and Apply; the three must be changed together.
constexpr int kAxes[3] = {0, 2, 3};

}  // namespace

// Returns a reference to one shared function object, so an assignment to the result replaces the
// question for all later calls.
std::function<bool(const std::string&)>& CurveLegendsConfirm() {
  static std::function<bool(const std::string&)> ask = [](const std::string& Text) { return ConfirmOkCancel(Text); };
  return ask;
}

// Puts the dialog behind the graph's Legends hook. Setup has to run before the modal loop, as the
// constructor fills in no graph values, and the hook returns true only if the changes were
// applied.
void InstallCurveLegendsDialog() {
  CurvesGraphDialogs().Legends = [](TQGraph_Curves& Graph, int32_t Origin) {
    TForm_CurveLegends dialog(&Graph, Origin, Graph);
    dialog.Setup();
    PlaceFormAtControlPoint(&Graph, &dialog, Graph.width(), 0);
    if (RunModal(dialog) != QDialog::Accepted) return false;
    dialog.Apply();
    return true;
  };
}

// One value for the whole program run: pageChanged writes it, and a dialog opened with origin 0
// starts from it.
int32_t& TForm_CurveLegends::LastPage() {
  static int32_t page = 0;
  return page;
}

TForm_CurveLegends::TForm_CurveLegends(QWidget* Owner, int32_t Origin, TQGraph_Curves& Graph)
    : TForm_HelpBase(Owner), G_(Graph), Origin_(Origin) {
  setWindowTitle("Edit Legends");
  SetHelpContext(1420);
  // Both flags must be set before build(), which hides tabs by them, and the combos can be filled
  // only after build() has created them.
  HasCaptionPage_ = G_.HasCaptionEvents();
  HasCurvesPage_ = G_.LegendListbox() != nullptr;
  build();
  FillUnitTypeCombos({Combo_xUnits, Combo_zLUnits, Combo_zRUnits}, 0);
}

TForm_CurveLegends::~TForm_CurveLegends() = default;

// Creates all five pages in the order of the tab_ constants, even those the graph has no use for.
// Pages that do not apply are hidden at the end rather than left out, since a missing page would
// shift the indexes of those after it.
void TForm_CurveLegends::build() {
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* graph = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(graph);
  auto* note = new QLabel(
      "Caption of Graph.\nOn the screen it forms the window header and the tree-list entry. On printing an "
      "additional header-line is output.",
      graph);
  note->setWordWrap(true);
  gl->addWidget(note);
  NEd_GraphCaption = new QLineEdit(graph);
  gl->addWidget(NEd_GraphCaption);
  gl->addStretch(1);
  PageControl->addTab(graph, "Graph");

  // Edit, Units and Fill are references to the form's pointer members, which the helper sets as it
  // builds the page. Hint may be null, as for the x-axis, and then no dB note is made.
  auto axisPage = [&](const char* Title, const char* Caption, QLineEdit*& Edit, QComboBox*& Units,
                      QPushButton*& Fill, QLabel** Hint) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QGridLayout(tab);
    auto* caption = new QLabel(Caption, tab);
    l->addWidget(caption, 0, 0, 1, 3);
    l->addWidget(new QLabel("Legend", tab), 1, 0);
    Edit = new QLineEdit(tab);
    l->addWidget(Edit, 1, 1, 1, 2);
    l->addWidget(new QLabel("Units", tab), 2, 0);
    Units = new QComboBox(tab);
    InstallComboItemDrawer(Units, DrawUnitTypeComboItem);
    l->addWidget(Units, 2, 1);
    Fill = new QPushButton("&Auto", tab);
    l->addWidget(Fill, 2, 2);
    if (Hint) {
      *Hint = new QLabel("Note: Currently the fundamental unit is not visible because Bode-Type is set to dB-Level.",
                         tab);
      (*Hint)->setWordWrap(true);
      l->addWidget(*Hint, 3, 0, 1, 3);
    }
    l->setColumnStretch(1, 1);
    l->setRowStretch(4, 1);
    PageControl->addTab(tab, Title);
    // The click handler outlives this call, so it keeps its own copies of the two pointers.
    QComboBox* units = Units;
    QLineEdit* edit = Edit;
    connect(Fill, &QPushButton::clicked, this, [units, edit] { PutQuantityNameInEdit(units, edit); });
  };
  axisPage("x-Axis", "Cartesian: Horizontal axis\nPolar: Angular axis", Edit_xLegend, Combo_xUnits,
           Button_xFillLegend, nullptr);
  axisPage("zL-Axis", "Cartesian and Polar: Left ordinate", Edit_zLLegend, Combo_zLUnits, Button_zLFillLegend,
           &Label_zLdBLevelHint);
  axisPage("zR-Axis", "Cartesian and Polar: Right ordinate", Edit_zRLegend, Combo_zRUnits, Button_zRFillLegend,
           &Label_zRdBLevelHint);

  auto* curves = new QWidget(PageControl);
  auto* cl = new QVBoxLayout(curves);
  Grid_Curves = new QTableWidget(0, 4, curves);
  Grid_Curves->setHorizontalHeaderLabels({"", "", "", "Legend"});
  Grid_Curves->verticalHeader()->setVisible(false);
  Grid_Curves->verticalHeader()->setDefaultSectionSize(25);
  const int widths[4] = {48, 41, 56, 371};
  for (int c = 0; c < 4; ++c) Grid_Curves->setColumnWidth(c, widths[c]);
  Grid_Curves->horizontalHeader()->setStretchLastSection(true);
  Grid_Curves->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One unbroken block at most can be selected, which is why MoveRows may take the first selected
  // range as the whole selection.
  Grid_Curves->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid_Curves->installEventFilter(this);
  cl->addWidget(Grid_Curves, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel("Move (also +, - keys)", curves));
  Button_MoveUp = new QPushButton(QString::fromUtf8("\u25B2"), curves);
  Button_MoveDown = new QPushButton(QString::fromUtf8("\u25BC"), curves);
  row->addWidget(Button_MoveUp);
  row->addWidget(Button_MoveDown);
  row->addStretch(1);
  CheckBox_ShowSymbols = new QCheckBox("Show &symbols", curves);
  row->addWidget(CheckBox_ShowSymbols);
  Button_Rename = new QPushButton("&Renumber...", curves);
  row->addWidget(Button_Rename);
  cl->addLayout(row);
  PageControl->addTab(curves, "Curves");
  // The function handed over reads the box at each call, so the samples can follow it while the
  // graph's own setting waits for Apply. The connection below repaints the rows after a toggle.
  Grid_Curves->setItemDelegateForColumn(
      col_Colour, new TLegendSampleLink(Grid_Curves, G_, [box = CheckBox_ShowSymbols] { return box->isChecked(); }));
  connect(CheckBox_ShowSymbols, &QCheckBox::toggled, Grid_Curves->viewport(), qOverload<>(&QWidget::update));
  connect(Button_MoveUp, &QPushButton::clicked, this, [this] { MoveRows(-1); });
  connect(Button_MoveDown, &QPushButton::clicked, this, [this] { MoveRows(1); });
  connect(Button_Rename, &QPushButton::clicked, this, [this] { Renumber(); });

  PageControl->setTabVisible(tab_Graph, HasCaptionPage_);
  PageControl->setTabVisible(tab_Curves, HasCurvesPage_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  Button_OK = buttons->button(QDialogButtonBox::Ok);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  resize(600, 420);
}

// R counts from 1 and the grid from 0, hence R - 1. The table owns the items given to setItem and
// deletes the one it replaces, so a row can be filled again.
void TForm_CurveLegends::fillRow(int32_t R, TCurveDataGraph* Curve) {
  auto item = [&](int Col, const std::string& Text, bool Editable) {
    auto* it = new QTableWidgetItem(Q(Text));
    if (!Editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    Grid_Curves->setItem(R - 1, Col, it);
    return it;
  };
  item(col_Colour, std::to_string(Curve->Pen.Number), true);
  std::string prefix, name, attributes, status;
  // The side is asked for only if the graph has both left and right data.
  const bool withSide = G_.HasLeftData(false) && G_.HasRightData(false);
  Curve->GetLegendParts(withSide, false, false, prefix, name, attributes);
  Curve->GetStatusText(status);
  item(col_Prefix, prefix, false)->setToolTip(Q(status));
  // With identifiers hidden the cell is blank and read-only, and Apply then leaves the curves'
  // identifiers alone.
  item(col_Name, ShowIdentifiers_ ? Curve->Identifier : std::string(), ShowIdentifiers_);
  // The legend of a system original is read-only and shaded; Apply skips it by the same test, so
  // the two have to agree.
  QTableWidgetItem* legend = item(col_Legend, Curve->GetLegend(), !Curve->IsSystemOriginal());
  if (Curve->IsSystemOriginal()) legend->setBackground(ShadeOn(QColor(228, 228, 224), palette().color(QPalette::Base)));
}

void TForm_CurveLegends::Setup() {
  if (HasCaptionPage_) {
    std::string caption;
    G_.GetGraphCaption(caption);
    NEd_GraphCaption->setText(Q(caption));
  }
  QLineEdit* edits[3] = {Edit_xLegend, Edit_zLLegend, Edit_zRLegend};
  QComboBox* combos[3] = {Combo_xUnits, Combo_zLUnits, Combo_zRUnits};
  for (int i = 0; i < 3; ++i) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(kAxes[i], true, f);
    SelectUnitTypeInCombo(combos[i], f.UnitType);
    edits[i]->setText(Q(f.LegendText));
  }
  if (HasCurvesPage_) {
    // Taken once, so that fillRow, Renumber and Apply go by the same answer for the life of the
    // dialog.
    ShowIdentifiers_ = G_.ShowIdentifiers;
    Grid_Curves->setHorizontalHeaderLabels({"", "", ShowIdentifiers_ ? "Name" : "", "Legend"});
    Curves_ = legendLines(G_);
    Grid_Curves->setRowCount(static_cast<int>(Curves_.size()));
    for (size_t r = 0; r < Curves_.size(); ++r) fillRow(static_cast<int32_t>(r) + 1, Curves_[r]);
    const auto it = std::find(Curves_.begin(), Curves_.end(), G_.GetFocusedCurve());
    // If the focused curve is null or not in the list, no current cell is set.
    if (it != Curves_.end()) Grid_Curves->setCurrentCell(static_cast<int>(it - Curves_.begin()), col_Legend);
    Button_Rename->setVisible(ShowIdentifiers_);
    CheckBox_ShowSymbols->setChecked(G_.Layout().Curves.ShowSymbols);
  }
  Label_zLdBLevelHint->setVisible(IsLevelDBBodeType(G_.GetZBodeType(0)));
  Label_zRdBLevelHint->setVisible(IsLevelDBBodeType(G_.GetZBodeType(1)));

  int page = tab_Curves;
  QWidget* focus = Grid_Curves;
  // Origin 0 returns to the last page, 1 goes to the x-axis, 2 and 4 to the right ordinate, 3 and
  // 5 to the left one. Other values keep the curves page set above.
  switch (Origin_) {
    case 0: page = LastPage(); break;
    case 1: page = tab_xAxis, focus = Edit_xLegend; break;
    case 2: case 4: page = tab_zRAxis, focus = Edit_zRLegend; break;
    case 3: case 5: page = tab_zLAxis, focus = Edit_zLLegend; break;
    default: break;
  }
  // The wanted page may be hidden, for instance when the last dialog ended on Curves and this
  // graph has no legend list box. The x-axis page is never hidden, so it serves as the fallback.
  if (!PageControl->isTabVisible(page)) page = tab_xAxis, focus = Edit_xLegend;
  if (page == tab_Graph) focus = NEd_GraphCaption;
  PageControl->setCurrentIndex(page);
  // Called by hand because setCurrentIndex emits nothing if the page is already current. The
  // signal is connected afterwards, so pageChanged does not run twice.
  pageChanged(page);
  if (focus) focus->setFocus();
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int I) { pageChanged(I); });
}

void TForm_CurveLegends::pageChanged(int Index) {
  LastPage() = Index;
  // Enter ends a cell edit on the curves page rather than closing the dialog.
  Button_OK->setDefault(Index != tab_Curves);
  Button_OK->setAutoDefault(Index != tab_Curves);
}

// Row 0, negative rows and rows past the last give null.
TCurveDataGraph* TForm_CurveLegends::RowCurve(int32_t R) const {
  return R >= 1 && R <= static_cast<int32_t>(Curves_.size()) ? Curves_[static_cast<size_t>(R - 1)] : nullptr;
}

// Moves a block by carrying its one neighbour across it. With rows 2 to 3 going up, from is 1 and
// to is 3: row 1 is taken out, 2 goes to 1, 3 goes to 2, and the taken row lands in 3. A block
// already at the edge stays where it is.
void TForm_CurveLegends::MoveRows(int32_t Direction) {
  const QList<QTableWidgetSelectionRange> ranges = Grid_Curves->selectedRanges();
  int top = Grid_Curves->currentRow(), bottom = top;
  if (!ranges.isEmpty()) top = ranges.first().topRow(), bottom = ranges.first().bottomRow();
  if (top < 0) return;
  const int n = Grid_Curves->rowCount();
  if (Direction < 0 ? top <= 0 : bottom >= n - 1) return;
  // The block's bounds have to be read before this, since afterwards there is no current row to
  // fall back on.
  Grid_Curves->setCurrentItem(nullptr);  // ends any edit
  // The row beside the block goes to its other end; each row's cells and curve move together.
  const int from = Direction < 0 ? top - 1 : bottom + 1;
  const int to = Direction < 0 ? bottom : top;
  std::vector<QTableWidgetItem*> taken;
  // takeItem passes ownership to the caller, so the four items must be put back below or they
  // would leak.
  for (int c = 0; c < 4; ++c) taken.push_back(Grid_Curves->takeItem(from, c));
  TCurveDataGraph* curve = Curves_[static_cast<size_t>(from)];
  if (Direction < 0) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = 0; c < 4; ++c) Grid_Curves->setItem(r - 1, c, Grid_Curves->takeItem(r, c));
      Curves_[static_cast<size_t>(r - 1)] = Curves_[static_cast<size_t>(r)];
    }
  } else {
    // Going down, the lowest row moves first, into the gap left by the neighbour; from the top,
    // each row would land on one not yet moved.
    for (int r = bottom; r >= top; --r) {
      for (int c = 0; c < 4; ++c) Grid_Curves->setItem(r + 1, c, Grid_Curves->takeItem(r, c));
      Curves_[static_cast<size_t>(r + 1)] = Curves_[static_cast<size_t>(r)];
    }
  }
  for (int c = 0; c < 4; ++c) Grid_Curves->setItem(to, c, taken[static_cast<size_t>(c)]);
  Curves_[static_cast<size_t>(to)] = curve;
  Grid_Curves->clearSelection();
  // NoUpdate moves the current cell without touching the selection. The block is then selected at
  // its new place, so pressing the key again moves the same rows on.
  Grid_Curves->setCurrentCell(top + Direction, col_Legend, QItemSelectionModel::NoUpdate);
  Grid_Curves->setRangeSelected(QTableWidgetSelectionRange(top + Direction, 0, bottom + Direction, 3), true);
}

// If row 1's name splits into "K" and 7, the rows become K7, K8, K9 and so on. A name without a
// number starts at 1, and an empty one counts as "C". The names change in the grid only; the
// curves get them in Apply.
void TForm_CurveLegends::Renumber() {
  if (!ShowIdentifiers_ || Grid_Curves->rowCount() == 0) return;
  // Ends an open cell edit first, so that row 1's name is read below as it was last typed.
  Grid_Curves->setCurrentItem(nullptr);
  if (!CurveLegendsConfirm()("Are you sure to renumber curves?")) return;
  std::string base = Grid_Curves->item(0, col_Name) ? S(Grid_Curves->item(0, col_Name)->text()) : std::string();
  if (base.empty()) base = "C";
  std::string text;
  double number = 0;
  const bool hasNumber = SplitTrailingNumber(base, text, number);
  if (!hasNumber) text = base;
  const long long start = hasNumber ? std::llround(number) : 1;
  for (int r = 0; r < Grid_Curves->rowCount(); ++r)
    Grid_Curves->item(r, col_Name)->setText(Q(text + std::to_string(start + r)));
}

bool TForm_CurveLegends::eventFilter(QObject* Watched, QEvent* E) {
  // While a cell is edited its editor has the keys, so these reach the grid only outside edits.
  if (Watched == Grid_Curves && E->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(E);
    // Returning true keeps the key from the grid, where a typed character would otherwise start
    // editing the current cell.
    if (k->text() == "+") {
      MoveRows(-1);
      return true;
    }
    if (k->text() == "-") {
      MoveRows(1);
      return true;
    }
  }
  return TForm_HelpBase::eventFilter(Watched, E);
}

// Relies on Setup having filled the widgets and on Curves_ matching the grid rows. Row by row,
// what stands in the grid goes to the curve at the same index.
void TForm_CurveLegends::Apply() {
  if (HasCaptionPage_) G_.SetGraphCaption(S(NEd_GraphCaption->text()));
  QLineEdit* edits[3] = {Edit_xLegend, Edit_zLLegend, Edit_zRLegend};
  QComboBox* combos[3] = {Combo_xUnits, Combo_zLUnits, Combo_zRUnits};
  for (int i = 0; i < 3; ++i) {
    TGraphLegendFormatRec f;
    // The format is read again before it is written, so fields this dialog does not show keep
    // their values.
    G_.GetLegendFormat(kAxes[i], true, f);
    f.UnitType = combos[i]->currentIndex() >= 0 ? GetSelectedUnitType(combos[i]) : 0;
    f.LegendText = S(edits[i]->text());
    G_.SetLegendFormat(kAxes[i], f);
  }
  if (!HasCurvesPage_) return;
  for (int32_t r = 1; r <= static_cast<int32_t>(Curves_.size()); ++r) {
    TCurveDataGraph* c = Curves_[static_cast<size_t>(r - 1)];
    bool ok = false;
    const int number = Grid_Curves->item(r - 1, col_Colour)->text().trimmed().toInt(&ok);
    if (ok && number >= 0) c->SetNumber(number);  // an unreadable number keeps the colour
    // The order becomes the plain row number: curves that had 3, -3 and 8 get 1, 2 and 3 if no row
    // was moved.
    c->LegendOrder = r;
    if (ShowIdentifiers_) c->SetIdentifier(S(Grid_Curves->item(r - 1, col_Name)->text()));
    if (!c->IsSystemOriginal()) c->SetLegend(S(Grid_Curves->item(r - 1, col_Legend)->text()));
  }
  // Reached only with a curves page, because without one Setup never loaded the box from the
  // graph.
  G_.Layout().Curves.ShowSymbols = CheckBox_ShowSymbols->isChecked();
}

}  // namespace kelo
