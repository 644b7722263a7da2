/*
 * Builds the window for general preferences together with the colour picker it uses. Most controls
 * act at once on the program-wide settings or the desktop colours, while the memory limit waits
 * for its Apply button. The settings file is written when the window closes, or by the destructor
 * if no close event came. Filling the controls from code would look like user input to some
 * handlers, so FLoading is set meanwhile and those handlers return early. One window exists at a
 * time and is deleted on closing.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/prefs/prefs_dialogs.h"
#include "foundation/core/global.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"

namespace kelo {

namespace {

// Page shown last, kept for the next window while the program runs; it is not written to the
// settings.
int gLastGenPage = 0;
// Turns null by itself when the window is deleted, which is how ShowGenPrefsDialog knows to build
// a new one.
QPointer<TForm_Pref_Gen> gGenPrefs;

// Eight columns of two rows; the last swatch is "no colour", the one before opens the colour dialog.
constexpr TColor kPalette[] = {0xFFFFFF, 0xF0F0F0, 0xD8D8D8, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0xF5E6D2,
                               0xFFE0C0, 0xE0C8A0, 0xC0E0FF, 0xA0C0E0, 0xC0FFC0, 0xA0D8A0, 0xE0C0F0, 0xFFFFE0};
constexpr int kColumns = 8;
constexpr int kSwatch = 20;
constexpr int kPaletteCount = static_cast<int>(std::size(kPalette));
// kPaletteCount: "..." opens the colour dialog
constexpr int kNoneIndex = kPaletteCount + 1;  // no colour

void drawNoColour(QPainter& p, const QRect& r) {
  p.fillRect(r, Qt::white);
  p.setPen(QPen(Qt::red, 1));
  p.drawLine(r.topLeft(), r.bottomRight());
}

}  // namespace

// ---------------------------------------------------------------- colour picker

TDesktopColorPicker::TDesktopColorPicker(QWidget* Parent) : QWidget(Parent) {
  setToolTip("Click a colour; the crossed field is no colour, \"...\" opens the colour dialog");
}

QSize TDesktopColorPicker::sizeHint() const {
  // The highest index is 17, so (17 + 8) / 8 gives 3 rows: two of colours and one for "..." and
  // the crossed field.
  const int rows = (kNoneIndex + kColumns) / kColumns;
  return QSize(kColumns * (kSwatch + 4) + 4, rows * (kSwatch + 4) + 4 + kSwatch + 8);
}

// Fields are 20 pixels wide with a gap of 4. Index 9 is column 1 of row 1, so its corner is at 28,
// 28. Painting and hit testing both use this, which keeps them in step.
QRect TDesktopColorPicker::SwatchRect(int Index) const {
  return QRect(4 + (Index % kColumns) * (kSwatch + 4), 4 + (Index / kColumns) * (kSwatch + 4), kSwatch, kSwatch);
}

// Changes the display only and does not call OnPick, so the window can show another item's colour
// without assigning it.
void TDesktopColorPicker::SetColor(TColor Color) {
  FColor = Color;
  update();
}

// The path for user choices: shows the colour first, then reports it if a handler is set.
void TDesktopColorPicker::Pick(TColor Color) {
  SetColor(Color);
  if (OnPick) OnPick(Color);
}

void TDesktopColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i <= kNoneIndex; ++i) {
    const QRect r = SwatchRect(i);
    if (i < kPaletteCount) p.fillRect(r, ToQColor(kPalette[i]));
    else if (i == kNoneIndex) drawNoColour(p, r);
    else {
      p.setPen(palette().text().color());
      p.drawText(r, Qt::AlignCenter, "...");
    }
    // A colour from the dialog that is not in the palette marks no field; it is then seen only in
    // the bar below.
    const bool current = (i < kPaletteCount && kPalette[i] == FColor) || (i == kNoneIndex && FColor == clNone);
    p.setPen(QPen(current ? palette().highlight().color() : palette().mid().color(), current ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    // drawRect reaches one pixel past the rectangle on the right and bottom, so this frame
    // surrounds the swatch without covering it.
    p.drawRect(r.adjusted(-1, -1, 0, 0));
  }
  // The current colour as a bar below the palette.
  const int top = SwatchRect(kNoneIndex).bottom() + 6;
  const QRect bar(4, top, kColumns * (kSwatch + 4) - 4, kSwatch);
  if (FColor == clNone) drawNoColour(p, bar);
  else p.fillRect(bar, ToQColor(FColor));
  p.setPen(palette().mid().color());
  // Shrunk by one pixel for the same reason, here to keep the frame inside the bar.
  p.drawRect(bar.adjusted(0, 0, -1, -1));
}

void TDesktopColorPicker::mousePressEvent(QMouseEvent* E) {
  for (int i = 0; i <= kNoneIndex; ++i) {
    // A click in the gap between two fields matches none and changes nothing.
    if (!SwatchRect(i).contains(E->position().toPoint())) continue;
    if (i < kPaletteCount) {
      Pick(kPalette[i]);
    } else if (i == kNoneIndex) {
      Pick(clNone);
    } else {
      // The dialog needs a real colour to start from, so white takes the place of clNone.
      const QColor c = QColorDialog::getColor(FColor == clNone ? Qt::white : ToQColor(FColor), this);
      // Cancelling the dialog returns an invalid colour, and the current one stays.
      if (c.isValid()) Pick(FromQColor(c));
    }
    return;
  }
}

// ---------------------------------------------------------------- window

TForm_Pref_Gen::TForm_Pref_Gen(QWidget* Owner) : TForm_HelpBase(Owner, Qt::Tool) {
  setWindowTitle("General Preferences");
  // Closing frees the window, so pointers to it must not be kept across a close.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // A failed read may have replaced some of the colours already, so the handler resets the whole
  // record and the window still opens.
  try {
    ReadDesktopColors(*OpenUserIniFile(), FDesktop);
  } catch (const std::exception&) {
    InitDesktopColors(FDesktop);
  }

  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* general = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(general);
  Check_Segmenting = new QCheckBox("Windows snapping to grid", general);
  gl->addWidget(Check_Segmenting);
  auto* unitsBox = new QGroupBox("&Units for margins etc.", general);
  auto* ul = new QVBoxLayout(unitsBox);
  Radio_Units = new QButtonGroup(unitsBox);
  // The id goes unchanged to SetMarginUnits as the unit, so the order of the two labels must match
  // the lu_ values.
  int id = 0;
  for (const char* t : {"Millimeter", "Inches"}) {
    auto* b = new QRadioButton(t, unitsBox);
    Radio_Units->addButton(b, id++);
    ul->addWidget(b);
  }
  gl->addWidget(unitsBox);
  Check_ShowFormattingMarks = new QCheckBox("Show formatting marks in documents", general);
  gl->addWidget(Check_ShowFormattingMarks);
  gl->addStretch(1);
  PageControl->addTab(general, "Desktop General");

  auto* colours = new QWidget(PageControl);
  auto* cl = new QGridLayout(colours);
  auto* itemsBox = new QGroupBox("Desktop items", colours);
  auto* il = new QVBoxLayout(itemsBox);
  Radio_Items = new QButtonGroup(itemsBox);
  // These ids index FDesktop.Colors, so the buttons must keep the order of the colours.
  id = 0;
  for (const char* t : DesktopItemNames) {
    auto* b = new QRadioButton(t, itemsBox);
    Radio_Items->addButton(b, id++);
    il->addWidget(b);
  }
  il->addStretch(1);
  cl->addWidget(itemsBox, 0, 0);
  ColorPicker = new TDesktopColorPicker(colours);
  cl->addWidget(ColorPicker, 0, 1, Qt::AlignTop);
  auto* gradientRow = new QHBoxLayout();
  gradientRow->addWidget(new QLabel("Gradient", colours));
  Combo_GradientDir = new QComboBox(colours);
  for (const char* t : GradientDirectionNames) Combo_GradientDir->addItem(t);
  gradientRow->addWidget(Combo_GradientDir, 1);
  cl->addLayout(gradientRow, 1, 0, 1, 2);
  Button_Factory = new QPushButton("Factory", colours);
  cl->addWidget(Button_Factory, 2, 0, Qt::AlignLeft);
  cl->setRowStretch(3, 1);
  PageControl->addTab(colours, "Desktop Colors");

  auto* memory = new QWidget(PageControl);
  auto* ml = new QGridLayout(memory);
  auto* memLabel = new QLabel("Memory limit for large allocations", memory);
  NEd_Memory = new TYDNEdit(memory);
  NEd_Memory->SetAA_IsInteger(true);
  NEd_Memory->SetAA_CaptionLabel(memLabel);
  ml->addWidget(memLabel, 0, 0);
  ml->addWidget(NEd_Memory, 0, 1);
  ml->addWidget(new QLabel("MBytes", memory), 0, 2);
  Button_Apply = new QPushButton("&Apply", memory);
  ml->addWidget(Button_Apply, 1, 1);
  Label_Memory = new QLabel(memory);
  Label_Memory->setWordWrap(true);
  ml->addWidget(Label_Memory, 2, 0, 1, 3);
  ml->setRowStretch(3, 1);
  ml->setColumnStretch(0, 1);
  PageControl->addTab(memory, "Memory");

  auto* closeRow = new QHBoxLayout();
  auto* help = new QPushButton("Help", this);
  auto* close = new QPushButton("Close", this);
  closeRow->addStretch(1);
  closeRow->addWidget(close);
  closeRow->addWidget(help);
  main->addLayout(closeRow);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(help, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });

  // idClicked comes from clicks only, not from setChecked, so this handler needs no FLoading
  // check.
  connect(Radio_Items, &QButtonGroup::idClicked, this, [this] { ItemChanged(); });
  ColorPicker->OnPick = [this](TColor c) { ColourPicked(c); };
  // Unlike the click signals, currentIndexChanged also fires when code sets the index. Without the
  // check, loading would apply the colours again; an index below 0 means no entry is selected.
  connect(Combo_GradientDir, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (FLoading || i < 0) return;
    FDesktop.GradientDirection = static_cast<uint8_t>(i);
    ApplyDesktopColors(FDesktop);
  });
  connect(Button_Factory, &QPushButton::clicked, this, [this] { FactoryReset(); });
  connect(Check_ShowFormattingMarks, &QCheckBox::clicked, this, [](bool on) {
    GeneralPrefs().ShowFormattingMarks = on;
    // Editors that are already open keep their own flag, so each is told and repainted.
    for (TQRichViewEdit* e : RichViewEditServer().Editors()) {
      e->SetShowFormattingMarks(on);
      e->viewport()->update();
    }
  });
  connect(Check_Segmenting, &QCheckBox::clicked, this, [](bool on) { GeneralPrefs().SnapToGrid = on; });
  connect(Radio_Units, &QButtonGroup::idClicked, this, [](int unit) { SetMarginUnits(unit); });
  NEd_Memory->OnChange = [this](TYDCustomEdit*) {
    if (!FLoading) Button_Apply->setEnabled(true);
  };
  connect(Button_Apply, &QPushButton::clicked, this, [this] { ApplyMemory(); });

  // Comes last, as it needs all the controls; the handlers are connected by now, hence FLoading.
  LoadControls();
}

// The child controls still exist here, since QWidget deletes them after this body, so the page can
// be read. Errors are swallowed because an exception leaving a destructor would end the program.
TForm_Pref_Gen::~TForm_Pref_Gen() {
  gLastGenPage = PageControl->currentIndex();
  if (!FWritten) {
    // Closing without a close event (the owner went first) still keeps the choices.
    try {
      auto ini = OpenUserIniFile();
      WriteEditorPrefs(*ini);
      WriteDesktopColors(*ini, FDesktop);
    } catch (const std::exception&) {
    }
  }
}

void TForm_Pref_Gen::LoadControls() {
  FLoading = true;
  Button_Apply->setEnabled(false);
  // Any unit other than inches is shown as millimetres, without changing the stored unit.
  if (QAbstractButton* b = Radio_Units->button(MarginUnits() == lu_Inch ? 1 : 0)) b->setChecked(true);
  Radio_Items->button(0)->setChecked(true);
  ColorPicker->SetColor(FDesktop.Colors[0]);
  Combo_GradientDir->setCurrentIndex(FDesktop.GradientDirection);
  Check_Segmenting->setChecked(GeneralPrefs().SnapToGrid);
  Check_ShowFormattingMarks->setChecked(GeneralPrefs().ShowFormattingMarks);
  const uint64_t available = BytesToMB(AvailableMemoryAtStart());
  // The upper limit is the memory available at start, or INT32_MAX if that is reported as 0. The
  // cap keeps the value within the int32_t that ApplyMemory reads.
  NEd_Memory->SetLimits(1, available > 0 ? static_cast<double>(std::min<uint64_t>(available, INT32_MAX)) : INT32_MAX);
  NEd_Memory->SetValue(static_cast<double>(std::min<uint64_t>(MemoryLimitMB(), INT32_MAX)));
  UpdateMemoryLabel();
  PageControl->setCurrentIndex(gLastGenPage);
  FLoading = false;
}

void TForm_Pref_Gen::ItemChanged() {
  // checkedId is -1 when no button is checked; the first item is used then.
  const int item = std::max(0, Radio_Items->checkedId());
  ColorPicker->SetColor(FDesktop.Colors[static_cast<size_t>(item)]);
}

void TForm_Pref_Gen::ColourPicked(TColor Color) {
  if (FLoading) return;
  FDesktop.Colors[static_cast<size_t>(std::max(0, Radio_Items->checkedId()))] = Color;
  ApplyDesktopColors(FDesktop);
}

// FLoading keeps the combo box from applying the colours on its own, so the reset is applied once,
// after the picker shows the new colour of the selected item.
void TForm_Pref_Gen::FactoryReset() {
  if (!ConfirmYesNo("Are you sure to reset all desktop settings?")) return;
  InitDesktopColors(FDesktop);
  FLoading = true;
  Combo_GradientDir->setCurrentIndex(FDesktop.GradientDirection);
  FLoading = false;
  ItemChanged();
  ApplyDesktopColors(FDesktop);
}

void TForm_Pref_Gen::ApplyMemory() {
  int32_t mb = 0;
  // Input that does not read as an integer leaves the limit alone and Apply enabled, so the user
  // can correct it.
  if (!NEd_Memory->TryGetInteger(mb, false)) return;
  SetMemoryLimitMB(static_cast<uint64_t>(mb));
  Button_Apply->setEnabled(false);
  UpdateMemoryLabel();
}

void TForm_Pref_Gen::UpdateMemoryLabel() {
  QString text = QString("Current limit: %1 MBytes.").arg(MemoryLimitMB());
  // An available amount of 0 carries no information, so the second sentence is left out.
  if (const uint64_t available = BytesToMB(AvailableMemoryAtStart()); available > 0)
    text += QString(" Available when the program started: %1 MBytes.").arg(available);
  Label_Memory->setText(text);
}

void TForm_Pref_Gen::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  BringWindowToTop(this);
}

// A failed save is reported but does not keep the window open.
void TForm_Pref_Gen::closeEvent(QCloseEvent* E) {
  try {
    auto ini = OpenUserIniFile();
    WriteEditorPrefs(*ini);
    WriteDesktopColors(*ini, FDesktop);
  } catch (const std::exception& e) {
    ShowSettingsSaveError(e);
  }
  // Set after a failure too, so that the destructor does not try the same write again.
  FWritten = true;
  QWidget::closeEvent(E);  // QDialog's would turn the close into a reject
}

// Escape reaches a QDialog as reject, which would merely hide it. Going through close runs
// closeEvent, so the settings are written and the window is deleted.
void TForm_Pref_Gen::reject() { close(); }

// Placement happens only for a new window, so calling this again leaves an open one where the user
// moved it.
void ShowGenPrefsDialog() {
  if (!gGenPrefs) {
    gGenPrefs = new TForm_Pref_Gen(MainForm());
    PlaceFormNextToControl(MainForm(), gGenPrefs, 0);
  }
  gGenPrefs->show();
  gGenPrefs->raise();
}

// Null while no window is open.
TForm_Pref_Gen* GenPrefsDialog() { return gGenPrefs; }

}  // namespace kelo
