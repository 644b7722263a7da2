/*
 * Builds the shared controls of the calculation dialogs and runs the live preview table of the
 * resampling and smoothing ones. The free functions read curves, graph and marker from a dialog's
 * target, or make and check input widgets. In TForm_PreviewCalcBase a derived dialog fills Body,
 * registers its controls with Watch and calls FinishLayout. A change then restarts Timer_Edit;
 * when it fires, RefreshPreview asks PreviewParams for the settings, builds FRows and has showRows
 * and layoutColumns draw them. While FFilling is set, value changes do not start the timer.
 */
#include "proc_core/dialogs/calc_dialog_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/docwin/wek_base.h"
#include "app/prefs/procparams.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "graph/marker/marker_items.h"
#include "graph/marker/qgraph_marker.h"

namespace kelo {

// Casts across from the calculation target to the separate data interface. The result is null both
// for a dialog with no target and for a target that lacks the interface, so callers need a single
// test.
const ICalcTargetData* TargetData(const TForm_CalcBase& Dialog) {
  return dynamic_cast<const ICalcTargetData*>(Dialog.Target());
}

std::vector<TCurveDataGraph*> TargetCurves(const TForm_CalcBase& Dialog) {
  std::vector<TCurveDataGraph*> list;
  if (const ICalcTargetData* d = TargetData(Dialog)) d->PreviewCurves(list);
  return list;
}

TQGraph_Base* TargetGraph(const TForm_CalcBase& Dialog) {
  const ICalcTargetData* d = TargetData(Dialog);
  return d ? d->TargetGraph() : nullptr;
}

bool TargetMarkerX(const TForm_CalcBase& Dialog, double& X) {
  // dynamic_cast passes null through, so a missing graph and one of another type both fail the
  // test below. X is written only on success.
  auto* g = dynamic_cast<TQGraph_Marker*>(TargetGraph(Dialog));
  TMarkerPosRec pos;
  if (!g || !g->GetSelectedMarkerPos(pos)) return false;
  X = pos.First;
  return true;
}

TYDNEdit* AddNumEdit(QWidget* Parent, QGridLayout* Grid, int Row, int Col, const char* Name, const char* Caption,
                     double Min, double Max, int32_t Decimals, bool Integer, bool BlankAsZero, QLabel* ErrorPane) {
  auto* label = new QLabel(QString::fromUtf8(Caption), Parent);
  auto* edit = new TYDNEdit(Parent);
  edit->setObjectName(Name);
  edit->SetAA_IsInteger(Integer);
  edit->SetLimits(Min, Max);
  edit->SetAA_Decimals(Decimals);
  edit->SetAA_BlankAsZero(BlankAsZero);
  edit->SetAA_CaptionLabel(label);
  if (ErrorPane) edit->SetAA_ErrMsgPanel(ErrorPane);
  edit->setMinimumWidth(110);
  Grid->addWidget(label, Row, Col);
  Grid->addWidget(edit, Row, Col + 1);
  return edit;
}

QDialogButtonBox* AddDialogButtons(TForm_CalcBase* Dialog, QVBoxLayout* Layout) {
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, Dialog);
  buttons->setObjectName("Buttons");
  buttons->button(QDialogButtonBox::Cancel)->setText("Close");
  buttons->button(QDialogButtonBox::Help)->setText("&Help");
  // The OK button must not take Return from the edits: Return applies an edit.
  buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Ok)->setDefault(false);
  Dialog->BindDialogButtons(buttons);
  Layout->addWidget(buttons);
  return buttons;
}

QGroupBox* AddOutputCurveGroup(QWidget* Parent, QGridLayout*& Grid, QComboBox*& Domain, QComboBox*& Level,
                               QCheckBox*& ForceReal) {
  auto* out = new QGroupBox("Output &curve", Parent);
  out->setObjectName("Group_OutputCurve");
  Grid = new QGridLayout(out);
  Grid->addWidget(new QLabel("Domain type", out), 0, 0);
  Domain = new QComboBox(out);
  Domain->setObjectName("Combo_DomainType");
  // The contour dialog writes the index of the chosen entry straight into DataKind.Domain, so the
  // order here must not change.
  Domain->addItems({"(other)", "Time", "Frequency"});
  Grid->addWidget(Domain, 0, 1);
  Grid->addWidget(new QLabel("Level type", out), 1, 0);
  Level = new QComboBox(out);
  Level->setObjectName("Combo_LevelType");
  FillLevelTypeCombo(Level, false);
  Grid->addWidget(Level, 1, 1);
  ForceReal = new QCheckBox("Force real-valued results", out);
  ForceReal->setObjectName("Check_ForceReal");
  Grid->addWidget(ForceReal, 2, 0, 1, 2);
  return out;
}

bool ValidateSampleRange(TYDNEdit* Min, TYDNEdit* Max, TYDNEdit* Count, QComboBox* Type) {
  double lo = 0.0, hi = 0.0;
  if (!Min->TryGetValue(lo, false) || !Max->TryGetValue(hi, false)) return false;
  TRange r{lo, hi};
  int32_t type = GetSelectedAxisType(Type);
  if (!Max->ValidateAxisRange(r, type, false)) return false;
  return Count->IsValid(false);
}

TRange OrderedRange(TYDNEdit* Min, TYDNEdit* Max) {
  // Takes what the edits hold without checking it, so call ValidateSampleRange first. Entries of
  // 20 and 5 come back as 5 to 20.
  TRange r{Min->GetValueOrZero(), Max->GetValueOrZero()};
  if (r.Max < r.Min) std::swap(r.Min, r.Max);
  return r;
}

TForm_NumParser* AddFormulaPanel(QWidget* Parent, QVBoxLayout* Layout, int32_t HelpContext) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName("Panel_Formula");
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  panel->setMinimumSize(420, 200);
  auto* editor = new TForm_NumParser(panel);
  editor->setObjectName("Editor");
  editor->SetMode(4, HelpContext);
  Layout->addWidget(panel, 1);
  return editor;
}

QLabel* NoteLabel(const char* Text, QWidget* Parent) {
  // Texts may use a carriage return as line break; it becomes the newline that QLabel breaks on.
  auto* l = new QLabel(QString::fromUtf8(Text).replace('\r', '\n'), Parent);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(96, 96, 96));
  l->setPalette(p);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 0.9);
  l->setFont(f);
  return l;
}

// ---------------------------------------------------------------- preview dialogs

TForm_PreviewCalcBase::TForm_PreviewCalcBase(TForm_Wek_Base* Window, TCalcTarget* Target, TPreviewKind Kind)
    : TForm_CalcBase(Window, Target), FKind(Kind) {
  FLayout = new QVBoxLayout(this);
  // FBody is placed first and so stays above the rest while a derived dialog adds to it. The
  // label, table and save button are created now, ready for use, but enter the layout in
  // FinishLayout.
  FBody = new QVBoxLayout();
  FLayout->addLayout(FBody);
  Label_Info = new QLabel(this);
  Label_Info->setObjectName("Label_Info");
  Label_Info->setWordWrap(true);
  Label_Info->setMinimumHeight(Label_Info->fontMetrics().height() * 2);
  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->verticalHeader()->hide();
  Grid->setMinimumHeight(110);
  Timer_Edit = new QTimer(this);
  Timer_Edit->setObjectName("Timer_Edit");
  Timer_Edit->setSingleShot(true);
  connect(Timer_Edit, &QTimer::timeout, this, [this] {
    Label_Info->clear();
    Timer_Edit->stop();
    // TimerFired runs before the rebuild, so what it changes is already in the preview, and a
    // message it puts into Label_Info stays because the label was cleared beforehand. It runs even
    // while FFilling is set; only the rebuild is held back.
    TimerFired();
    if (!FFilling) RefreshPreview();
  });
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int Row, int Col, int, int) {
    if (Row < 0 || Col < 0) return;
    if (QTableWidgetItem* it = Grid->item(Row, Col)) Label_Info->setText(it->text());
  });
  Button_SaveAsDefault = new QPushButton("Save &as default", this);
  Button_SaveAsDefault->setObjectName("Button_SaveAsDefault");
  // Push buttons in a dialog are auto-default unless told otherwise, and Return in an edit could
  // then press this one.
  Button_SaveAsDefault->setAutoDefault(false);
  connect(Button_SaveAsDefault, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
}

void TForm_PreviewCalcBase::FinishLayout(int HelpContext) {
  SetHelpContext(HelpContext);
  FLayout->addWidget(Label_Info);
  FLayout->addWidget(Grid, 1);
  QDialogButtonBox* buttons = AddDialogButtons(this, FLayout);
  buttons->addButton(Button_SaveAsDefault, QDialogButtonBox::ResetRole);
  const bool predicted = FKind != pvk_Smoothing;
  const QStringList own = {"Curve", "Name", "Absc", "N", FKind == pvk_SamSmo ? "ppo" : "dx or ppo", "Range"};
  QStringList headers = own;
  // This makes ten columns, against six for pvk_Smoothing. Column 6 is the separator; the blank
  // heading of column 8 is filled in by RefreshPreview because its wording depends on the
  // settings.
  if (predicted) headers << "" << "N" << "" << "Range";
  Grid->setColumnCount(headers.size());
  Grid->setHorizontalHeaderLabels(headers);
  resize(620, 520);
}

int32_t TForm_PreviewCalcBase::DefaultRow() const {
  // A balloon window's defaults are its own row, which new balloon windows copy.
  if (TargetIsBalloonForm()) return 3;
  return GetTargetGraphKind();
}

void TForm_PreviewCalcBase::RestartTimer(int Ms) {
  // Each call starts the wait again, so a burst of changes ends in one rebuild. Even 0 ms goes
  // through the event loop: the rebuild runs after the current handler has returned.
  Timer_Edit->stop();
  Timer_Edit->start(Ms);
}

void TForm_PreviewCalcBase::Watch(TYDNEdit* Edit) {
  Edit->OnChange = [this](TYDCustomEdit* E) {
    if (FFilling) return;
    // Typing 2500 with less than a second between keys causes one rebuild, a second after the last
    // digit.
    RestartTimer(E->hasFocus() ? 1000 : 500);
  };
  Edit->AA_OnReturnPressed = [this](TYDCustomEdit*) { RestartTimer(0); };
  connect(Edit, &QLineEdit::editingFinished, this, [this, Edit] {
    // Leaving the edit cuts a running delay short; with no rebuild pending there is nothing to
    // hurry.
    if (Edit->Modified() && Timer_Edit->isActive()) RestartTimer(0);
  });
}

void TForm_PreviewCalcBase::Watch(QCheckBox* Box) {
  connect(Box, &QCheckBox::toggled, this, [this] {
    if (!FFilling) RestartTimer(500);
  });
}

void TForm_PreviewCalcBase::Watch(QTabWidget* Pages) {
  connect(Pages, &QTabWidget::currentChanged, this, [this] {
    if (!FFilling) RestartTimer(500);
  });
}

void TForm_PreviewCalcBase::Watch(QComboBox* Combo) {
  connect(Combo, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) RestartTimer(500);
  });
}

void TForm_PreviewCalcBase::RefreshPreview() {
  try {
    const QString info = Label_Info->text();
    TResamplingRec params;
    bool justified = false;
    // Invalid values do not stop the rebuild: it goes on with a null pointer in place of the
    // settings.
    const bool valid = PreviewParams(params, justified);
    Label_Info->setText(info);  // the quiet checks leave the label as it was
    std::vector<TCurveDataGraph*> curves = TargetCurves(*this);
    const bool single = !TargetIsCurvePanel();
    if (single && FKind != pvk_SamSmo && TargetIsBalloonForm()) curves.clear();
    // Smoothing response transforms time signals first, with the transform's own settings.
    TWekFourierParamRec f;
    InitSmoothRespFourierParams(f);
    f.DoInverse = false;
    const TFourierParamRec transform = ToFourierParamRec(f);
    const bool transforms = FKind == pvk_SamSmo && !TargetIsBalloonForm();
    FRows = BuildResamplingPreview(FKind, valid ? &params : nullptr, justified || single,
                                   TargetIsContourForm(), single, curves, transforms ? &transform : nullptr);
    // Column 8 exists only in the ten-column table, and not before FinishLayout has set the count.
    if (FKind != pvk_Smoothing && Grid->columnCount() > 8) {
      auto* h = new QTableWidgetItem(QString::fromStdString(PredictedStepHeader(FKind, valid ? &params : nullptr)));
      Grid->setHorizontalHeaderItem(8, h);
    }
  } catch (...) {
    // Without this the rows of the previous settings would stay on show as if they were current.
    FRows.clear();
  }
  showRows();
}

void TForm_PreviewCalcBase::showRows() {
  Grid->setRowCount(static_cast<int>(FRows.size()));
  for (int r = 0; r < static_cast<int>(FRows.size()); ++r) {
    const TPreviewRow& row = FRows[static_cast<size_t>(r)];
    // The order must match the headers in FinishLayout and the shares in layoutColumns. With six
    // columns the loop below stops before the predicted values.
    const std::string cells[] = {row.Curve, row.Name, row.Absc, row.N, row.Step, row.Range, "", row.NewN,
                                 row.NewStep, row.NewRange};
    for (int c = 0; c < Grid->columnCount() && c < 10; ++c) {
      auto* it = new QTableWidgetItem(QString::fromStdString(cells[c]));
      if (c == 6) {
        it->setFlags(Qt::NoItemFlags);
        it->setBackground(QColor(192, 192, 192));
      }
      Grid->setItem(r, c, it);
    }
  }
  const bool single = !TargetIsCurvePanel();
  Grid->setColumnHidden(0, single);
  Grid->setColumnHidden(1, single);
  layoutColumns();
}

void TForm_PreviewCalcBase::layoutColumns() {
  // Shares of the width: the legend widest, the separator 3 pixels. The short columns (name, spacing,
  // counts, steps) keep room for their text ("warped", "linear"); the legend and the ranges, which wrap,
  // give it up.
  static const int shares[] = {18, 8, 8, 9, 12, 18, 0, 9, 10, 18};
  static const bool wraps[] = {true, false, false, false, false, true, false, false, false, true};
  const int count = std::min(Grid->columnCount(), 10);
  const int width = Grid->viewport()->width();
  int total = 0;
  for (int c = 0; c < count; ++c)
    if (!Grid->isColumnHidden(c)) total += shares[c];
  if (total <= 0 || width <= 0) return;
  int widths[10] = {};
  int taken = 0, wrapShares = 0;
  for (int c = 0; c < count; ++c) {
    // With all ten columns shown the shares add up to 110, so a viewport of 553 pixels gives 5
    // pixels a share: 90 for the legend, 40 for the name. Integer division rounds down, so a few
    // pixels can stay free.
    widths[c] = c == 6 ? 3 : std::max(20, (width - 3) * shares[c] / total);
    if (Grid->isColumnHidden(c) || c == 6) continue;
    if (wraps[c]) {
      wrapShares += shares[c];
      continue;
    }
    // QTableView makes its override of sizeHintForColumn protected; the call through the base
    // class is public and still reaches that override.
    const int need = std::max(static_cast<QAbstractItemView*>(Grid)->sizeHintForColumn(c),
                               Grid->horizontalHeader()->sectionSizeHint(c));
    if (need > widths[c]) {
      taken += need - widths[c];
      widths[c] = need;
    }
  }
  // The wrapping columns pay for what the others took, in proportion to their shares, but are not
  // squeezed below 40 pixels. If a short column took 22 and three wrapping ones hold 54 shares,
  // each gives up 22 * 18 / 54 = 7 and goes from 90 to 83.
  for (int c = 0; c < count; ++c)
    if (wraps[c] && wrapShares > 0 && !Grid->isColumnHidden(c))
      widths[c] = std::max(std::min(widths[c], 40), widths[c] - taken * shares[c] / wrapShares);
  for (int c = 0; c < count; ++c) Grid->setColumnWidth(c, widths[c]);
}

void TForm_PreviewCalcBase::resizeEvent(QResizeEvent* E) {
  TForm_CalcBase::resizeEvent(E);
  layoutColumns();
}

}  // namespace kelo
