/*
 * Fills a grid with one row per imported data set and carries the user's corrections back into
 * those sets before graphs are made from them. SetDataSets writes the rows; after that a combo
 * choice (ComboChange), a skip tick (CheckBoxClick) or ToAll changes cells, and each of these ends
 * in ReadGrid, which converts all sets again, and then UpdateWarnings. Apply takes back the
 * earlier graphs and calls TryApply, which has FGraphs build new ones. FFilling is the shared
 * guard: while it is true, changes the code makes to cells are not taken for clicks on a skip box.
 * Setup has to supply the graph callbacks before graphs are made.
 */
#include "transfer/ui/ctrl_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "transfer/core/data_set.h"
#include "transfer/core/vocabulary.h"
#include "transfer/ui/view_limit.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string S(const QString& T) { return T.toStdString(); }

// The position in this array is the graph number that ReadGrid hands to SetDataKind, and
// GraphCellText picks its texts by the same positions, so the order must not change on its own.
constexpr std::array<const char*, 4> kGraphChoices = {"(Auto)", "Cartesian", "Polar", "Contour"};
// Format and level cells keep their numeric type under this role, beside the text they show.
constexpr int kObjectRole = Qt::UserRole;
constexpr int32_t kLevelMode = 0;  // the dialog writes long level names

// Gives the position of the text in kGraphChoices: "Polar" gives 2. The comparison is exact, and
// an unknown or empty text counts as 0, "(Auto)".
int32_t GraphChoiceOf(const std::string& Text) {
  for (size_t i = 0; i < kGraphChoices.size(); ++i)
    if (Text == kGraphChoices[i]) return static_cast<int32_t>(i);
  return 0;
}

// The reverse of GraphChoiceOf, starting from the settings. A graph type shows only if its key was
// given; otherwise, and for kinds the list does not offer, the cell reads "(Auto)".
std::string GraphCellText(const TWekCtrlImport& S) {
  if (!S.IsKeyGiven(wk_Graph_Type)) return kGraphChoices[0];
  switch (S.Graph.GraphType) {
    case gk_Cartesian: return kGraphChoices[1];
    case gk_Polar: return kGraphChoices[2];
    case gk_Contour: return kGraphChoices[3];
    default: return kGraphChoices[0];
  }
}

// The list of a combo editor as wide as its widest item.
void FitDropDownWidth(QComboBox* Box) {
  int w = 0;
  const QFontMetrics fm(Box->font());
  for (int i = 0; i < Box->count(); ++i) w = std::max(w, fm.horizontalAdvance(Box->itemText(i)));
  // The extra 30 pixels leave room beside the text, for instance for a scroll bar.
  Box->view()->setMinimumWidth(w + 30);
}

// Cell editors: the format and level boxes and plain drop-down lists. A choice is
// taken at once, as the dialog's combo-change handler.
class TCtrlGridDelegate : public QStyledItemDelegate {
 public:
  explicit TCtrlGridDelegate(TForm_Ctrl* Form) : QStyledItemDelegate(Form), FForm(Form) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    const int32_t col = Index.column(), row = Index.row();
    // A null editor makes the view leave the cell closed, so this check enforces CanEdit even
    // where the item flags would allow editing.
    if (!FForm->CanEdit(col, row)) return nullptr;
    QComboBox* box = nullptr;
    switch (col) {
      case ccFormat: {
        auto* b = new TWekFormatTypeBox(Parent);
        b->SetDroppedWidth(170);
        box = b;
        break;
      }
      case ccLevel: {
        auto* b = new TYDdBLevelBox(Parent);
        b->SetDroppedWidth(300);
        box = b;
        break;
      }
      case ccDomain:
        box = new QComboBox(Parent);
        for (int32_t d = 0; d < 3; ++d) box->addItem(Q(DomainText(d)));
        FitDropDownWidth(box);
        break;
      case ccGraph:
        box = new QComboBox(Parent);
        for (const char* t : kGraphChoices) box->addItem(t);
        FitDropDownWidth(box);
        break;
      // Here the list serves for reading all messages of the set. A picked line does not stay in
      // the cell: ComboChange ends in UpdateWarnings, which writes the first message again.
      case ccWarnings: {
        const TWekDataSetBase* ds = FForm->RowDataSet(row);
        if (ds == nullptr || ds->Settings->Messages().empty()) return nullptr;
        box = new QComboBox(Parent);
        for (const TWekMessage& m : ds->Settings->Messages()) box->addItem(Q(m.Text));
        FitDropDownWidth(box);
        break;
      }
      default: return nullptr;
    }
    box->setFrame(true);
    // The signal activated fires on a user's choice, not when setEditorData selects an item, so
    // opening an editor commits nothing. commitData must come before closeEditor, because it makes
    // the view call setModelData, which still reads from the box. The const_cast is needed since
    // createEditor is const and signals are not.
    connect(box, &QComboBox::activated, this, [this, box] {
      auto* self = const_cast<TCtrlGridDelegate*>(this);
      emit self->commitData(box);
      emit self->closeEditor(box);
    });
    return box;
  }

  // Selects the cell's present value in the fresh editor. The casts rely on createEditor having
  // made a TWekFormatTypeBox for ccFormat and a TYDdBLevelBox for ccLevel, so both methods must
  // change together.
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    auto* box = static_cast<QComboBox*>(Editor);
    const int32_t col = Index.column(), row = Index.row();
    int32_t type = 0;
    if (col == ccFormat) {
      // A cell without a valid type passes 0, which matches no item, so SelectType falls back to
      // the first one.
      static_cast<TWekFormatTypeBox*>(box)->SelectType(FForm->GetTypeCell(col, row, type) ? type : 0);
    } else if (col == ccLevel) {
      const int32_t t = LevelFromCellText(kLevelMode, FForm->CellText(col, row));
      if (t >= 0) static_cast<TYDdBLevelBox*>(box)->SelectLevelType(t);
    } else {
      // MatchFixedString ignores case. If the text is not in the list, the box keeps the selection
      // it was created with.
      const int i = box->findText(Q(FForm->CellText(col, row)), Qt::MatchFixedString);
      if (i >= 0) box->setCurrentIndex(i);
    }
    // Combos drop down on the click that opened them.
    if (FForm->isVisible()) QTimer::singleShot(0, box, [box] { box->showPopup(); });
  }

  // Hands the choice to ComboChange instead of writing to the model, so that the data sets are
  // converted again and the warnings refreshed.
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    auto* box = static_cast<QComboBox*>(Editor);
    const int32_t col = Index.column(), row = Index.row();
    int32_t object = 0;
    std::string text = S(box->currentText());
    if (col == ccFormat) {
      object = static_cast<TWekFormatTypeBox*>(box)->SelectedType();
    } else if (col == ccLevel) {
      object = static_cast<TYDdBLevelBox*>(box)->GetSelectedLevelType();
      // The text is built the same way SetTypeCell builds it, so ComboChange compares like with
      // like and notices an unchanged level.
      text = LevelCellText(kLevelMode, object);
    }
    FForm->ComboChange(col, row, text, object);
  }

  void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex&) const override {
    Editor->setGeometry(Option.rect);
  }

 private:
  TForm_Ctrl* FForm;
};

// A large file shows its beginning only, not bound to the file.
void viewDataFile(TForm_Edit& Edit, const std::string& FileName) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(FileName, ec);
  // If the size cannot be found, LoadFile gets the name all the same and deals with the file
  // itself.
  if (ec || size <= kViewBytes) {
    Edit.LoadFile(FileName);
    return;
  }
  std::string head(kViewBytes, '\0');
  std::ifstream in(FileName, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cuts the buffer to the bytes really read. A file that could not be opened gives 0 and so an
  // empty text, not a block of null characters.
  head.resize(static_cast<size_t>(in.gcount()));
  ShowTextLimited(Edit, head, size);
  Edit.setWindowTitle(QString::fromStdString(FileName));
}

}  // namespace

// ---------------------------------------------------------------- level texts

std::string LevelCellText(int32_t Mode, int32_t LevelType) {
  return Mode == 0 ? DBLevelTypeCaption(LevelType, " ") : DBLevelTypeKeyword(LevelType);
}

// Inverse of LevelCellText for the same Mode; text written in one mode must be read back in that
// mode. Callers treat a negative result as "not recognised".
int32_t LevelFromCellText(int32_t Mode, const std::string& Text) {
  return Mode == 0 ? DBLevelTypeFromCaption(Text, " ", false) : DBLevelTypeFromKeyword(Text, false);
}

// ---------------------------------------------------------------- format box

TWekFormatTypeBox::TWekFormatTypeBox(QWidget* Parent) : TYDCustomComboBox(Parent) {
  // Fills the list once, with the type number as item data; SelectType and SelectedType work with
  // that number and not with the position in the list.
  if (count() == 0)
    for (int32_t t = df_Real; t <= df_LeveldB_Phase; ++t) addItem(Q(DataFormatLongName(t)), t);
  InstallComboItemDrawer(this, [](QComboBox* Combo, QPainter& Canvas, int32_t Index, const QRect& Rect,
                                  TOwnerDrawState State) {
    if (State & odSelected) Canvas.fillRect(Rect, Combo->palette().highlight());
    const int32_t t = ComboItemNumber(Combo, Index);
    // The drawer adds odDisabled from the combo itself, so a disabled box is drawn grey whatever
    // state was passed in.
    const TColor c = ItemColor(t, State | (Combo->isEnabled() ? 0u : uint32_t(odDisabled)));
    Canvas.setPen(c == clNone ? Combo->palette().highlightedText().color() : ToQColor(c));
    Canvas.drawText(Rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Combo->itemText(Index));
  });
}

// The order of the tests matters: an item both disabled and selected is grey, since odDisabled is
// checked first. Values are blue-green-red, so 0x800000 has its 0x80 in the blue byte.
TColor TWekFormatTypeBox::ItemColor(int32_t Type, TOwnerDrawState State) {
  if (State & odDisabled) return clGray;
  if (State & odSelected) return clNone;  // the selection's own text colour
  switch (Type) {
    case df_LeveldB:
    case df_LeveldB_Phase: return 0x800000;  // navy
    case df_Ampl_Phase:
    case df_Ampl_Rms_Phase: return 0x008000;  // green
    default: return 0x000080;                 // maroon
  }
}

void TWekFormatTypeBox::SelectType(int32_t T) {
  const int i = findData(T);
  if (i >= 0)
    setCurrentIndex(i);
  else if (count() > 0)
    setCurrentIndex(0);
}

int32_t TWekFormatTypeBox::SelectedType() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }

// A width of 0 or less is stored but leaves the list's minimum width as it was.
void TWekFormatTypeBox::SetDroppedWidth(int32_t Width) {
  FDroppedWidth = Width;
  if (Width > 0) view()->setMinimumWidth(Width);
}

// ---------------------------------------------------------------- dialog

TForm_Ctrl::TForm_Ctrl(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Import Control Dialog");
  SetHelpContext(1640);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(6, 6, 6, 0);

  Grid = new QTableWidget(1, CtrlColumnCount, this);
  const std::array<const char*, CtrlColumnCount> headers = {"Filename", "Data set", "Data format", "Level type",
                                                             "Domain",   "Skip",     "Graph",       "Warnings"};
  const std::array<int, CtrlColumnCount> widths = {131, 66, 133, 134, 101, 65, 102, 129};
  // The pixel sizes suit a 9-point font; larger fonts get room for their heads and cell editors.
  const QFontMetrics headFont(Grid->horizontalHeader()->font());
  // Cells grow with a clearly larger font, so texts such as "Level dB + Phase" are not cut.
  QFont nine = Grid->font();
  nine.setPointSizeF(9);
  // Ratio of the grid font's average character width to that of the same font at 9 points. With 8
  // against 6 pixels the scale is 1.33 and the 66-pixel column becomes 88; with 11 against 10 it
  // is 1.1, below the 1.15 limit, and the widths stay as listed. The max guards against division
  // by zero.
  double scale = static_cast<double>(Grid->fontMetrics().averageCharWidth()) /
                 std::max(1, QFontMetrics(nine).averageCharWidth());
  if (scale < 1.15) scale = 1;
  for (int c = 0; c < CtrlColumnCount; ++c) {
    Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(headers[static_cast<size_t>(c)]));
    const int w = static_cast<int>(std::lround(widths[static_cast<size_t>(c)] * scale));
    // A column is at least as wide as its heading plus 16 pixels, whatever the scale gave.
    Grid->setColumnWidth(c, std::max(w, headFont.horizontalAdvance(headers[static_cast<size_t>(c)]) + 16));
  }
  const int rowHeight = std::max(21, Grid->fontMetrics().height() + 6);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  Grid->verticalHeader()->setMinimumSectionSize(rowHeight);
  Grid->horizontalHeader()->setFixedHeight(std::max(25, headFont.height() + 10));
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  Grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::EditKeyPressed);
  // The delegate is a child of this form and calls back into it for cell texts, types and edit
  // rights.
  Grid->setItemDelegate(new TCtrlGridDelegate(this));
  Grid->setWordWrap(false);
  main->addWidget(Grid, 1);

  auto* bar = new QHBoxLayout();
  Button_View = new QPushButton("&View file...", this);
  Button_View->setToolTip("Text-files only: View the content");
  Button_ToAll = new QPushButton("To &all", this);
  Button_ToAll->setToolTip("Perpetuate setting to all other data-sets");
  Check_OfThisFile = new QCheckBox("&Of this file only", this);
  Check_OfThisFile->setToolTip("Apply \"To All\" to all data-sets of the selected file");
  Button_Apply = new QPushButton("Apply", this);
  Button_Apply->setToolTip("Apply: Create graphs");
  Button_Apply->setDefault(true);
  Button_Close = new QPushButton("Close", this);
  Button_Help = new QPushButton("&Help", this);
  bar->addWidget(Button_View);
  bar->addWidget(Button_ToAll);
  bar->addWidget(Check_OfThisFile);
  bar->addStretch(1);
  bar->addWidget(Button_Apply);
  bar->addWidget(Button_Close);
  bar->addWidget(Button_Help);
  main->addLayout(bar);

  auto* status = new QHBoxLayout();
  status->setContentsMargins(0, 2, 0, 2);
  StatusPane_Index = new QLabel(this);
  StatusPane_Index->setFrameShape(QFrame::StyledPanel);
  StatusPane_Index->setFixedWidth(60);
  StatusPane_Msg = new QLabel(this);
  StatusPane_Msg->setFrameShape(QFrame::StyledPanel);
  StatusPane_Msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status->addWidget(StatusPane_Index);
  status->addWidget(StatusPane_Msg, 1);
  main->addLayout(status);
  resize(900, 330);

  FEdit = new TForm_Edit(this, [](TForm_Edit*) {});

  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  // Close ends the dialog with result code 2; graphs already made by Apply are not touched here.
  connect(Button_Close, &QPushButton::clicked, this, [this] { done(2); });
  connect(Button_Help, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  connect(Button_ToAll, &QPushButton::clicked, this, [this] { ToAll(); });
  connect(Button_View, &QPushButton::clicked, this, [this] { ViewFile(); });
  // The handlers are connected after the grid and its labels exist, because SelectCell writes to
  // StatusPane_Index. Reset comes last for the same reason: it uses the message pane and the grid.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int Row, int Col, int, int) { SelectCell(Row, Col); });
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) { CheckBoxClick(Item); });
  Reset();
}

TForm_Ctrl::~TForm_Ctrl() = default;

// The text viewer is placed beside the dialog at each show, when the dialog has its position.
void TForm_Ctrl::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  PlaceFormNextToControl(this, FEdit, 1);
}

void TForm_Ctrl::Setup(int32_t TargetMode, TCreateGraphFunc OnCreateGraph, TCloseGraphWindowsFunc OnCloseGraphWindows,
                       TActivateGraphFunc OnActivateGraph, int64_t TargetStamp) {
  FGraphs.Setup(TargetMode, std::move(OnCreateGraph), std::move(OnCloseGraphWindows), std::move(OnActivateGraph),
                TargetStamp);
}

// FRows is set before the grid is rebuilt, because a change of current cell during the rebuild
// still reaches SelectCell, which looks rows up in FRows. FFilling does not hold that signal back.
void TForm_Ctrl::SetDataSets(const std::vector<TWekDataSetBase*>& List) {
  FGraphs.SetDataSets(List);
  FRows = List;
  FFilling = true;
  Grid->clearContents();
  // An empty list still leaves one blank grid row. It has no items, so Cell returns null there and
  // RowCount gives 0.
  Grid->setRowCount(static_cast<int>(std::max<size_t>(1, List.size())));
  for (size_t i = 0; i < List.size(); ++i) FillRow(static_cast<int32_t>(i), List[i]);
  FFilling = false;
  UpdateWarnings();
  Button_ToAll->setHidden(List.size() <= 1);
  Check_OfThisFile->setHidden(!FGraphs.HasSeveralFiles());
}

// Creates the row's items, which the grid then owns, and fills them from the settings. Items must
// be set before the Cell calls below, which use the result unchecked. The warnings cell stays
// blank until UpdateWarnings.
void TForm_Ctrl::FillRow(int32_t Row, TWekDataSetBase* DataSet) {
  const TWekCtrlImport& s = *DataSet->Settings;
  for (int32_t c = 0; c < CtrlColumnCount; ++c) {
    auto* item = new QTableWidgetItem();
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (c == ccSkip)
      flags |= Qt::ItemIsUserCheckable;
    else if (c >= ccFormat && c <= ccWarnings && (c > ccLevel || DataSet->IsTextData()))
      flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    Grid->setItem(Row, c, item);
  }
  Cell(ccFileName, Row)->setText(Q(s.SourceName()));
  Cell(ccFileName, Row)->setToolTip(Q(s.SourceKind == sk_File ? s.FileName : s.SourceName()));
  // Data set numbers count from 0 inside and from 1 on screen: number 0 shows as "1".
  Cell(ccDataSet, Row)->setText(QString::number(static_cast<int64_t>(s.DataSetNo) + 1));
  Cell(ccDataSet, Row)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTypeCell(ccFormat, Row, s.Data.Format);
  SetTypeCell(ccLevel, Row, s.Data.DataKind.DBLevelType);
  Cell(ccDomain, Row)->setText(Q(DomainText(s.Data.DataKind.Domain)));
  // A new row starts without a tick whatever the set's Skip holds, and the next ReadGrid copies
  // that state into the set.
  Cell(ccSkip, Row)->setCheckState(Qt::Unchecked);
  Cell(ccGraph, Row)->setText(Q(GraphCellText(s)));
}

// Takes column first, while QTableWidget::item takes row first. The result is null for a cell that
// has no item.
QTableWidgetItem* TForm_Ctrl::Cell(int32_t Col, int32_t Row) const { return Grid->item(Row, Col); }

std::string TForm_Ctrl::CellText(int32_t Col, int32_t Row) const {
  const QTableWidgetItem* it = Cell(Col, Row);
  return it ? S(it->text()) : std::string();
}

// Sets number and text together so they cannot drift apart. The old value of FFilling is put back,
// not false, because callers such as ComboChange and ToAll are already holding the guard.
void TForm_Ctrl::SetTypeCell(int32_t Col, int32_t Row, int32_t Type) {
  QTableWidgetItem* it = Cell(Col, Row);
  if (it == nullptr) return;
  const bool wasFilling = FFilling;
  FFilling = true;
  it->setData(kObjectRole, Type);
  it->setText(Q(Col == ccFormat ? DataFormatLongName(Type) : LevelCellText(kLevelMode, Type)));
  FFilling = wasFilling;
}

// Succeeds if the cell has text and a stored number in range: up to df_LeveldB_Phase for a format,
// up to 7 for a level. On failure Type is left alone, so the caller's preset value stands.
bool TForm_Ctrl::GetTypeCell(int32_t Col, int32_t Row, int32_t& Type) const {
  const QTableWidgetItem* it = Cell(Col, Row);
  if (it == nullptr || it->text().isEmpty()) return false;
  bool ok = false;
  const int32_t t = it->data(kObjectRole).toInt(&ok);
  const int32_t max = Col == ccFormat ? df_LeveldB_Phase : 7;
  if (!ok || t < 0 || t > max) return false;
  Type = t;
  return true;
}

// The bounds check makes -1, the grid's row when nothing is selected, and the blank row of an
// empty job both give null.
TWekDataSetBase* TForm_Ctrl::RowDataSet(int32_t Row) const {
  return Row >= 0 && static_cast<size_t>(Row) < FRows.size() ? FRows[static_cast<size_t>(Row)] : nullptr;
}

// Counts data sets, not grid rows; the two differ when the job is empty.
int32_t TForm_Ctrl::RowCount() const { return static_cast<int32_t>(FRows.size()); }

bool TForm_Ctrl::CanEdit(int32_t Col, int32_t Row) const {
  const TWekDataSetBase* ds = RowDataSet(Row);
  if (ds == nullptr || Col < ccFormat || Col > ccWarnings) return false;
  if (Col == ccFormat || Col == ccLevel) return ds->IsTextData();
  return true;
}

void TForm_Ctrl::SetStatus(const std::string& Text) { StatusPane_Msg->setText(Q(Text)); }

// Reads all rows, not just the changed one, so a single edit converts each set again. Every row
// below RowCount must have its items, since the skip cell is used without a null check.
void TForm_Ctrl::ReadGrid() {
  for (int32_t r = 0; r < RowCount(); ++r) {
    TWekDataSetBase* ds = FRows[static_cast<size_t>(r)];
    TDataKindRec kind;
    kind.Domain = dom_Other;
    kind.DBLevelType = 0;
    kind.Reference = 1.0;
    int32_t level = 0;
    if (GetTypeCell(ccLevel, r, level)) kind.DBLevelType = level;
    // An unknown domain text gives a negative number, which the max turns into 0.
    kind.Domain = std::max(0, DomainFromText(CellText(ccDomain, r), false));
    const bool skip = Cell(ccSkip, r)->checkState() == Qt::Checked;
    int32_t format = 0;
    // Format 0 is passed on for data that is not text and for a cell without a valid type, so the
    // number shown for such data is not forced on it.
    if (!CanEdit(ccFormat, r) || !GetTypeCell(ccFormat, r, format)) format = 0;
    const int32_t graph = GraphChoiceOf(CellText(ccGraph, r));
    ds->Settings->SetDataKind(kind, format, graph);
    ds->Skip = skip;
    ds->Convert();
  }
  // Hands the sets to FGraphs again after their conversion, so Execute works from the updated
  // list.
  FGraphs.SetDataSets(FRows);
}

void TForm_Ctrl::UpdateWarnings() {
  const bool wasFilling = FFilling;
  FFilling = true;
  for (int32_t r = 0; r < RowCount(); ++r) {
    QTableWidgetItem* it = Cell(ccWarnings, r);
    if (it == nullptr) continue;
    // The try stands inside the loop so that a row that throws does not keep the later rows from
    // being updated.
    try {
      it->setToolTip(QString());
      const TWekCtrlImport& s = *FRows[static_cast<size_t>(r)]->Settings;
      if (s.HasWarnings() || s.HasPlainMessages()) {
        QStringList all;
        for (const TWekMessage& m : s.Messages()) all << Q(m.Text);
        it->setToolTip(all.join('\n'));
        it->setText(all.isEmpty() ? QString() : all.front());
        // Maroon marks real warnings; plain messages keep the normal text colour. The cell shows
        // the first message and the tooltip lists them all.
        it->setForeground(s.HasWarnings() ? QColor(0x80, 0, 0) : Grid->palette().text().color());
      } else {
        it->setText(QString());
      }
    } catch (const std::exception&) {
    }
  }
  FFilling = wasFilling;
  FitColumnsToTexts();
}

void TForm_Ctrl::FitColumnsToTexts() {
  // The format and level columns grow to their texts ("Sound pressure 20 µPa", "Ampl + Phase
  // (peak)" are the choice made), and the dialog by as much, so the warnings keep their room.
  int grown = 0;
  for (const int32_t c : {ccFormat, ccLevel}) {
    int text = 0;
    for (int32_t r = 0; r < RowCount(); ++r)
      if (const QTableWidgetItem* it = Cell(c, r)) text = std::max(text, Grid->fontMetrics().horizontalAdvance(it->text()));
    const int need = text + 16;
    if (need > Grid->columnWidth(c)) {
      grown += need - Grid->columnWidth(c);
      Grid->setColumnWidth(c, need);
    }
  }
  // The dialog widens (within the screen) until the warnings read whole: a cut warning does
  // not say why.
  int need = 0;
  for (int32_t r = 0; r < RowCount(); ++r)
    if (const QTableWidgetItem* it = Cell(ccWarnings, r))
      need = std::max(need, Grid->fontMetrics().horizontalAdvance(it->text()) + 16);
  // Example: a format text of 150 pixels needs 166, so a 133-pixel column grows by 33. A warning
  // of 200 needs 216 in a column then 129 wide, 87 more. The dialog should grow by 120.
  const int grow = std::max(need - Grid->columnWidth(ccWarnings), 0) + grown;
  if (grow <= 0) return;
  const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
  const int room = sc ? sc->availableGeometry().width() - 40 : width() + grow;
  // With those 120 pixels a 900-pixel dialog wants 1020. On a screen with 1000 available, room is
  // 960 and the result is 960. Taking the larger of room and the present width keeps a dialog
  // already wider than the screen from shrinking.
  const int w = std::min(width() + grow, std::max(room, width()));
  if (w > width()) resize(w, height());
}

void TForm_Ctrl::SelectCell(int32_t Row, int32_t Col) {
  // The row is -1 when the grid loses its current cell, for instance while it is being cleared.
  if (Row < 0) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", Row + 1);
  StatusPane_Index->setText(buf);
  // Selecting a cell that cannot be edited, such as the file name, brings up that set's graph.
  // Editable cells leave the graph windows alone, so the focus is not pulled away from an edit.
  if (!CanEdit(Col, Row)) {
    if (const TWekDataSetBase* ds = RowDataSet(Row)) FGraphs.ActivateGraphOf(ds);
    QCoreApplication::processEvents();
  }
}

void TForm_Ctrl::CheckBoxClick(QTableWidgetItem* Item) {
  if (FFilling || Item == nullptr || Item->column() != ccSkip || RowDataSet(Item->row()) == nullptr) return;
  // Writing the text raises itemChanged again, which would call this method anew; the guard stops
  // that.
  FFilling = true;
  Item->setText(Item->checkState() == Qt::Checked ? "Skip" : "");
  FFilling = false;
  ReadGrid();
  UpdateWarnings();
}

void TForm_Ctrl::ComboChange(int32_t Col, int32_t Row, const std::string& Selection, int32_t Object) {
  // Leaving on an equal text spares converting all sets when the user picks the value already
  // there.
  if (RowDataSet(Row) == nullptr || EqualText(CellText(Col, Row), Selection)) return;
  const bool wasFilling = FFilling;
  FFilling = true;
  if (Col == ccFormat || Col == ccLevel)
    SetTypeCell(Col, Row, Object);
  else
    Cell(Col, Row)->setText(Q(Selection));
  FFilling = wasFilling;
  ReadGrid();
  UpdateWarnings();
}

// Both rows must hold a data set, as neither is checked for null here. ToAll ensures this through
// CanEdit and RowCount.
bool TForm_Ctrl::SameDataFile(int32_t RowA, int32_t RowB) const {
  return TWekCtrlBase::SourceDiffers(RowDataSet(RowA)->Settings.get(), RowDataSet(RowB)->Settings.get()) == 0;
}

void TForm_Ctrl::ToAll() {
  SetStatus("");
  const int32_t col = Grid->currentColumn(), row = Grid->currentRow();
  if (!CanEdit(col, row)) return;
  // A hidden box does not count, so a tick left from a job with several files has no effect in a
  // job with one.
  const bool thisFileOnly = !Check_OfThisFile->isHidden() && Check_OfThisFile->isChecked();
  int32_t type = 0;
  if (col == ccFormat && !GetTypeCell(col, row, type)) return;
  // A level cell without a valid type is marked -1, and its text is copied instead of a type. An
  // empty text makes the target cells read as level 0 in ReadGrid too.
  if (col == ccLevel && !GetTypeCell(col, row, type)) type = -1;
  if (col == ccWarnings) return;
  const QTableWidgetItem* source = Cell(col, row);
  // Without the guard, copying a tick would start CheckBoxClick, and so a full ReadGrid, for each
  // row. This way the sets are converted once, after the loop.
  FFilling = true;
  for (int32_t r = 0; r < RowCount(); ++r) {
    if (r == row) continue;
    if (thisFileOnly && !SameDataFile(r, row)) continue;
    // Format, level and domain are spread to text data only; skip and graph choices go to other
    // sets as well.
    if ((col == ccFormat || col == ccLevel || col == ccDomain) && !RowDataSet(r)->IsTextData()) continue;
    QTableWidgetItem* dest = Cell(col, r);
    if (col == ccFormat || (col == ccLevel && type >= 0)) {
      SetTypeCell(col, r, type);
    } else if (col == ccSkip) {
      dest->setCheckState(source->checkState());
      dest->setText(source->text());
    } else {
      dest->setText(source->text());
    }
  }
  FFilling = false;
  ReadGrid();
  UpdateWarnings();
}

void TForm_Ctrl::ViewFile() {
  SetStatus("");
  const TWekDataSetBase* ds = RowDataSet(Grid->currentRow());
  if (ds == nullptr) return;
  // Editable again after a large file's read-only beginning.
  FEdit->Editor()->setReadOnly(false);
  FEdit->SaveAsButton()->setEnabled(true);
  if (ds->IsTextData()) {
    switch (ds->Settings->SourceKind) {
      case sk_File: viewDataFile(*FEdit, ds->Settings->FileName); break;
      case sk_Clipboard: FEdit->EditClipboard(); break;
      default: break;  // a stream's text is not kept
    }
  } else {
    ShowTextLimited(*FEdit, "Sorry, not yet implemented", 0);
  }
  FEdit->show();
}

// Reports a failure through the return value and the status bar instead of throwing. Warnings are
// refreshed on both paths, since messages gathered before an error may explain it.
bool TForm_Ctrl::TryApply() {
  try {
    // A hidden dialog has had no user input, so the settings are used as they stand and the sets
    // are not converted again.
    if (isVisible()) ReadGrid();
    FGraphs.Execute();
    FGraphs.FillAll();
    QCoreApplication::processEvents();
    UpdateWarnings();
    return true;
  } catch (const std::exception& e) {
    UpdateWarnings();
    SetStatus(e.what());
    return false;
  }
}

void TForm_Ctrl::Apply() {
  BusyCursorOn();
  // Events are processed while graphs are made, so the dialog is disabled to keep a second click
  // on Apply from starting another run inside this one.
  setEnabled(false);
  try {
    SetStatus("");
    FGraphs.ResetMessages();
    UpdateWarnings();
    // The previous graphs go before TryApply makes new ones, so repeated use of Apply does not
    // pile up graphs. An error here lands in the catch below and TryApply is not reached.
    FGraphs.RevertGraphs();
    QCoreApplication::processEvents();
    TryApply();
  } catch (const std::exception& e) {
    SetStatus(e.what());
  }
  // Reached after an error too, as the exceptions caught above do not leave the method; otherwise
  // the dialog would stay disabled under a busy cursor.
  setEnabled(true);
  BusyCursorOff();
}

int TForm_Ctrl::ShowModal() { return RunModal(*this); }

void TForm_Ctrl::ShowParamDialog() { FGraphs.ShowParamDialog(); }

// Drops the pointers to the data sets both here and in FGraphs, after which their owner may delete
// them. One blank row remains in the grid.
void TForm_Ctrl::Reset() {
  SetStatus("");
  FFilling = true;
  FRows.clear();
  Grid->clearContents();
  Grid->setRowCount(1);
  FFilling = false;
  FGraphs.Clear();
}

}  // namespace kelo
