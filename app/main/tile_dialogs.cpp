/*
 * Two modal dialogs let the user choose how the document windows are tiled, and a third shows
 * version, system and memory. Both tiling dialogs get the same six painted buttons from
 * makeButtons and route each click to their own Btn_Click, which stores the choice in the dialog
 * and closes it. The caller then reads the result through the dialog's Get method, where a flag
 * for moving or concatenating takes precedence over a column count. TForm_TileN adds a number
 * edit, which SetTileParams fills beforehand and accept checks on OK.
 */
#include "app/main/tile_dialogs.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/sysinfo.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr int kPicture = 40;

// A small window frame with a title strip.
void drawWindow(QPainter& P, const QRect& R) {
  P.setPen(QColor(60, 60, 60));
  P.setBrush(QColor(250, 250, 250));
  P.drawRect(R);
  // A one-pixel pen makes drawRect cover one pixel more than R's width, so the strip starts one
  // pixel in and is R.width() - 1 wide to stay inside the outline. For R at x 3 and 18 wide, the
  // outline runs from 3 to 21 and the strip from 4 to 20.
  P.fillRect(QRect(R.left() + 1, R.top() + 1, R.width() - 1, std::min(3, R.height() - 1)), QColor(70, 110, 180));
}

// Pictures of the six choices: 0 move top left, 1 concatenate, 2..5 one to four columns.
QPixmap tilePicture(int Kind) {
  QPixmap pm(kPicture, kPicture);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(120, 120, 120));
  p.setBrush(QColor(225, 225, 225));
  // The right and bottom lines are drawn at x + width and y + height, so the full kPicture would
  // put them just outside the pixmap.
  p.drawRect(0, 0, kPicture - 1, kPicture - 1);  // the client area
  if (Kind == 0) {
    drawWindow(p, QRect(3, 3, 18, 14));
    p.setPen(QPen(QColor(200, 40, 40), 2));
    p.drawLine(34, 34, 22, 20);
    QPainterPath head;
    head.moveTo(20, 18);
    head.lineTo(28, 20);
    head.lineTo(22, 26);
    head.closeSubpath();
    p.fillPath(head, QColor(200, 40, 40));
  } else if (Kind == 1) {
    drawWindow(p, QRect(2, 2, 12, 16));
    drawWindow(p, QRect(14, 2, 16, 10));
    drawWindow(p, QRect(30, 2, 7, 13));
    drawWindow(p, QRect(2, 18, 20, 12));
  } else {
    const int n = Kind - 1;
    // Two rows of n windows share the width left after a margin of 2 on both sides. Kind 4 gives n
    // = 3 and w = 12, so windows start at x 2, 14 and 26; drawing them w - 1 wide keeps
    // neighbouring outlines from falling on each other.
    const int w = (kPicture - 4) / n;
    for (int row = 0; row < 2; ++row)
      for (int c = 0; c < n; ++c) drawWindow(p, QRect(2 + c * w, 2 + row * 18, w - 1, 16));
  }
  return pm;
}

QToolButton* tileButton(QWidget* Parent, int Kind, const char* Name, const char* Hint) {
  auto* b = new QToolButton(Parent);
  b->setObjectName(Name);
  b->setFixedSize(41, 41);
  b->setIcon(QIcon(tilePicture(Kind)));
  b->setIconSize(QSize(kPicture, kPicture));
  b->setToolTip(Hint);
  b->setAutoRaise(true);
  return b;
}

// The six buttons in three rows of two.
TTileButtons makeButtons(QWidget* Parent, QGridLayout* L) {
  TTileButtons b;
  b.Btn_MoveTopLeft = tileButton(Parent, 0, "Btn_MoveTopLeft", "Move selected window to top-left");
  b.Btn_Concatenate = tileButton(Parent, 1, "Btn_Concatenate", "Tile windows but preserve size");
  b.Btn_N1 = tileButton(Parent, 2, "Btn_N1", "Tile column = 1");
  b.Btn_N2 = tileButton(Parent, 3, "Btn_N2", "Tile columns = 2");
  b.Btn_N3 = tileButton(Parent, 4, "Btn_N3", "Tile columns = 3");
  b.Btn_N4 = tileButton(Parent, 5, "Btn_N4", "Tile columns = 4");
  const QToolButton* order[] = {b.Btn_MoveTopLeft, b.Btn_Concatenate, b.Btn_N1, b.Btn_N2, b.Btn_N3, b.Btn_N4};
  // Filled row by row: index 3, Btn_N2, lands in row 1, column 1. The order of the array therefore
  // decides the places on screen.
  for (int i = 0; i < 6; ++i) L->addWidget(const_cast<QToolButton*>(order[i]), i / 2, i % 2);
  L->setSpacing(2);
  return b;
}

// The columns a button stands for (1 to 4), 0 for the two flag buttons.
int32_t buttonColumns(const TTileButtons& B, const QToolButton* Sender) {
  const QToolButton* n[] = {B.Btn_N1, B.Btn_N2, B.Btn_N3, B.Btn_N4};
  // The position in the array gives the count, so Btn_N3 at index 2 returns 3. Reordering the
  // array would change what the buttons mean.
  for (int i = 0; i < 4; ++i)
    if (Sender == n[i]) return i + 1;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- quick tiling

TForm_TileQuick::TForm_TileQuick(QWidget* Owner) : TForm_HelpBase(Owner, Qt::Popup) {
  SetHelpContext(3010);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  frame->addWidget(panel);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(3, 3, 3, 3);
  Buttons = makeButtons(panel, grid);
  // The buttons are found as children of the panel, so makeButtons has to run first and with the
  // panel as parent. The lambda keeps the pointer b by value, since the loop variable is gone when
  // a click arrives.
  for (QToolButton* b : panel->findChildren<QToolButton*>())
    connect(b, &QToolButton::clicked, this, [this, b] { Btn_Click(b); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Records the choice before closing, because the caller reads it with GetQuickTileChoice after the
// dialog has ended. The two flag buttons are tested first; buttonColumns would return 0 for them.
void TForm_TileQuick::Btn_Click(QToolButton* Sender) {
  if (Sender == Buttons.Btn_MoveTopLeft) FMoveTopLeft = true;
  else if (Sender == Buttons.Btn_Concatenate) FConcatenate = true;
  else FColumns = buttonColumns(Buttons, Sender);
  done(QDialog::Accepted);
}

void TForm_TileQuick::GetQuickTileChoice(int32_t& Columns, bool& MoveTopLeft, bool& Concatenate) const {
  MoveTopLeft = FMoveTopLeft;
  Concatenate = FConcatenate;
  // Columns is left as the caller passed it when a flag is set, so the caller has to look at the
  // flags before using it.
  if (!FMoveTopLeft && !FConcatenate) Columns = FColumns;
}

// ---------------------------------------------------------------- "Tile order"

TForm_TileN::TForm_TileN(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("Tile order");
  SetHelpContext(3010);
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  Label_N = new QLabel("Number of windows in one row", this);
  NEd_N = new TYDNEdit(this);
  NEd_N->SetAA_IsInteger(true);
  NEd_N->SetAA_BlankAsZero(false);
  NEd_N->SetAA_SpinLinStep(1);
  NEd_N->SetLimits(1, 100);
  NEd_N->SetAA_Show_Buttons(true);
  NEd_N->SetAA_CaptionLabel(Label_N);
  NEd_N->setMaximumWidth(90);
  left->addWidget(Label_N);
  left->addWidget(NEd_N);
  left->addStretch(1);
  top->addLayout(left, 1);
  auto* quick = new QGroupBox("Quick access", this);
  auto* grid = new QGridLayout(quick);
  Buttons = makeButtons(quick, grid);
  // Searching the group box rather than the whole dialog limits the connections to the buttons
  // made by makeButtons.
  for (QToolButton* b : quick->findChildren<QToolButton*>())
    connect(b, &QToolButton::clicked, this, [this, b] { Btn_Click(b); });
  top->addWidget(quick);
  main->addLayout(top);
  Label_View = new QLabel("For current view: ", this);
  main->addWidget(Label_View);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  // accept is virtual, so this connection reaches TForm_TileN::accept with its check of the edit,
  // although it names QDialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm_TileN::SetTileParams(int32_t Columns, const std::string& ViewCaption) {
  Label_View->setText(Label_View->text() + Q(ViewCaption));
  // A count of 0 or less is raised to 1, the lower limit set for the edit in the constructor.
  NEd_N->SetValue(std::max(1, Columns));
}

void TForm_TileN::GetTileParams(int32_t& Columns, bool& MoveTopLeft, bool& Concatenate) const {
  MoveTopLeft = FMoveTopLeft;
  Concatenate = FConcatenate;
  // After OK the edit holds a number that accept has checked; after a column button it holds the
  // count that Btn_Click put there. Both ways of choosing columns thus end in the same place.
  if (!FMoveTopLeft && !FConcatenate) Columns = NEd_N->GetIntegerOrZero();
}

// A column button writes its count into the edit instead of a field of its own, because
// GetTileParams takes the columns from there. The base class accept is called by its qualified
// name to bypass the override below, which would test the edit even for the two flag buttons.
void TForm_TileN::Btn_Click(QToolButton* Sender) {
  if (Sender == Buttons.Btn_MoveTopLeft) FMoveTopLeft = true;
  else if (Sender == Buttons.Btn_Concatenate) FConcatenate = true;
  else NEd_N->SetValue(buttonColumns(Buttons, Sender));
  // Straight out: a quick choice needs no check of the edit.
  TForm_HelpBase::accept();
}

void TForm_TileN::accept() {
  int32_t n = 0;
  // When the edit yields no valid integer, nothing is called and the dialog stays open for
  // correction. The value in n is dropped, since GetTileParams reads the edit again.
  if (NEd_N->TryGetInteger(n, true)) TForm_HelpBase::accept();
}

// ---------------------------------------------------------------- About

std::string AboutVersionText() {
  std::string version = "(unknown)";
  // The placeholder stays in place when the version numbers cannot be read, so the program name is
  // still shown behind it.
  if (TFileVersionNumbers v; GetFileVersionNumbers(v)) version = FileVersionText(v, true);
  return version + "  (" + ProgramIdentity().ProgramName + ")";
}

TForm_Wek_About::TForm_Wek_About(QWidget* Owner) : TForm_HelpBase(Owner) {
  setWindowTitle("About");
  SetHelpContext(3000);
  auto* main = new QVBoxLayout(this);
  auto* name = new QLabel(Q(ProgramIdentity().ProgramName).toUpper(), this);
  QFont big = name->font();
  big.setBold(true);
  // pointSize() is -1 for a font sized in pixels, so 9 serves as the least base before doubling:
  // 10 becomes 20, and -1 becomes 18.
  big.setPointSize(std::max(big.pointSize(), 9) * 2);
  name->setFont(big);
  main->addWidget(name);
  auto* grid = new QGridLayout();
  // Adds a caption and an empty, selectable value label in grid row R, and returns the value label
  // so that its text can be set after the layout is complete.
  auto row = [&](int R, const char* Caption) {
    grid->addWidget(new QLabel(Caption, this), R, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* value = new QLabel(this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, R, 1);
    return value;
  };
  Label_Version = row(0, "Version:");
  Label_OSInfo = row(1, "OS:");
  Label_Mem = row(2, "Memory:");
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(12);
  main->addLayout(grid);
  auto* buttons = new QDialogButtonBox(this);
  // The reject role makes the button emit rejected, which is connected to reject below; as the
  // default button it also answers the Enter key.
  QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  main->addWidget(buttons);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // Whatever fails leaves the labels with what they got so far.
  try {
    Label_Version->setText(Q(AboutVersionText()));
    Label_OSInfo->setText(Q(GetWindowsVersionText()));
    Label_Mem->setText(Q(GetMemoryStatusText()));
  } catch (...) {
  }
  if (Owner) {
    // The size must be settled before centring, as width() and height() are used for the offset. A
    // dialog of 300 x 200 is moved to 150 left of and 100 above the centre of the owner's frame.
    adjustSize();
    const QRect g = Owner->frameGeometry();
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
}

void ShowAboutBox(QWidget* MainWindow) {
  TForm_Wek_About f(MainWindow);
  RunModal(f);
}

}  // namespace kelo
