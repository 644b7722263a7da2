/*
 * Builds and runs the modal dialog that opens a new document window in a chosen style. The
 * constructor creates one style list and one button per window kind on two pages and then fills
 * the lists; a click writes the chosen name into the caller's style array, calls the new-window
 * callback and closes the dialog. The arrays of lists and buttons are indexed by window kind, not
 * by their place on the page. The last page is remembered beyond the life of one dialog.
 */
#include "app/main/chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {
// Only the editor (5) has styles of its own, kind 3. The other window kinds share the graph layout
// styles, kind 0, so their five lists offer the same names.
int32_t styleKindOf(int32_t WindowKind) { return WindowKind == 5 ? 3 : 0; }
}  // namespace

int32_t& TForm_New::LastPage() {
  // The static outlives each dialog: done writes it and Form_Show of the next dialog reads it.
  static int32_t page = 0;
  return page;
}

TForm_New::TForm_New(QWidget* Owner, TStyleNames Names, std::string* NewStyles, int32_t NewStyleCount,
                     std::function<void(int32_t)> NewWindow)
    : TForm_HelpBase(Owner), FNames(std::move(Names)), FStyles(NewStyles), FStyleCount(NewStyleCount),
      FNewWindow(std::move(NewWindow)) {
  setObjectName("Form_New");
  setWindowTitle("Create a new form");
  SetHelpContext(3040);
  setModal(true);
  auto* lay = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  lay->addWidget(PageControl);
  QStyle* st = style();
  auto makeRow = [&](int32_t Kind, const char* ComboName, const char* ButtonName, QStyle::StandardPixmap Icon,
                     const QString& Text) {
    // Created without a parent; the layout each widget is added to later gives it one.
    Combos[Kind] = new QComboBox;
    Combos[Kind]->setObjectName(ComboName);
    Combos[Kind]->setMinimumWidth(180);
    Buttons[Kind] = new QPushButton(st->standardIcon(Icon), Text);
    Buttons[Kind]->setObjectName(ButtonName);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press a New
    // button and open a window.
    Buttons[Kind]->setAutoDefault(false);
    QPushButton* b = Buttons[Kind];
    // The pointer is captured by value because the lambda outlives makeRow. Button_Click finds the
    // window kind by comparing this pointer.
    connect(b, &QPushButton::clicked, this, [this, b] { Button_Click(b); });
  };

  auto* blank = new QWidget;
  blank->setObjectName("TabSheet_Blank");
  auto* g = new QGridLayout(blank);
  g->addWidget(new QLabel("Style"), 0, 1);
  struct TRow {
    int32_t Kind;
    const char* Label;
    const char* Combo;
    const char* Button;
    QStyle::StandardPixmap Icon;
  };
  int row = 1;
  // The rows stand in display order, so the kinds run 0, 3, 1, 4. With 2 and 5 on the second page
  // all six slots are filled, which fillLists needs, as it uses each one without a null check.
  for (const TRow& r : {TRow{0, "&Cartesian", "Combo_Cartesian", "Button_Cartesian", QStyle::SP_FileDialogNewFolder},
                        TRow{3, "&Polar", "Combo_Polar", "Button_Polar", QStyle::SP_DialogResetButton},
                        TRow{1, "&Contour", "Combo_Contour", "Button_Contour", QStyle::SP_FileDialogListView},
                        TRow{4, "&Balloon", "Combo_Ballon", "Button_Ballon", QStyle::SP_DriveNetIcon}}) {
    makeRow(r.Kind, r.Combo, r.Button, r.Icon, "New");
    auto* l = new QLabel(r.Label);
    l->setBuddy(Combos[r.Kind]);
    g->addWidget(l, row, 0);
    g->addWidget(Combos[r.Kind], row, 1);
    g->addWidget(Buttons[r.Kind], row, 2);
    ++row;
  }
  g->setRowStretch(row, 1);
  PageControl->addTab(blank, "Blank graphs");

  auto* special = new QWidget;
  special->setObjectName("TabSheet_Special");
  auto* sl = new QVBoxLayout(special);
  for (auto [kind, title, combo, button, icon] :
       {std::tuple{2, "&Dyn Driver Parameters", "Combo_DynDrv", "Button_DynDrv", QStyle::SP_ComputerIcon},
        std::tuple{5, "&Editor", "Combo_Editor", "Button_Editor", QStyle::SP_FileDialogInfoView}}) {
    auto* box = new QGroupBox(title);
    auto* bl = new QGridLayout(box);
    makeRow(kind, combo, button, icon, "New");
    bl->addWidget(new QLabel("Style"), 0, 0);
    bl->addWidget(Combos[kind], 1, 0);
    bl->addWidget(Buttons[kind], 1, 1);
    sl->addWidget(box);
  }
  sl->addStretch(1);
  PageControl->addTab(special, "Special forms");

  auto* bb = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  bb->button(QDialogButtonBox::Help)->setText("&Help");
  connect(bb, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  lay->addWidget(bb);
  // Must stay last: it selects a page and fills the lists, so pages and lists have to exist by
  // now.
  Form_Show();
}

void TForm_New::fillLists() {
  for (int32_t kind = 0; kind < 6; ++kind) {
    QComboBox* c = Combos[kind];
    c->clear();
    if (FNames)
      for (const std::string& n : FNames(styleKindOf(kind))) c->addItem(QString::fromStdString(n));
    const std::string current = kind < FStyleCount ? FStyles[kind] : std::string();
    // MatchFixedString ignores case. With the entries "Default" and "Report" a stored "report"
    // selects index 1; an empty or unknown name selects the first entry, and an empty list selects
    // nothing (-1).
    const int i = current.empty() ? -1 : c->findText(QString::fromStdString(current), Qt::MatchFixedString);
    c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
  }
}

void TForm_New::Form_Show() {
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
  // FFilling is true only until the first fill. A later call sets the page again but leaves the
  // user's choices in the lists alone.
  if (FFilling) {
    fillLists();
    FFilling = false;
  }
}

void TForm_New::done(int R) {
  // Both accept and reject end in done, so the page is remembered after a click on New as well as
  // after Cancel.
  LastPage() = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

void TForm_New::Button_Click(QObject* Sender) {
  int32_t kind = -1;
  for (int32_t k = 0; k < 6; ++k)
    if (Buttons[k] == Sender) kind = k;
  if (kind < 0) return;
  QComboBox* c = Combos[kind];
  // The style is stored before the callback runs, so the window being created can already find it.
  // A list without a selection stores an empty name.
  if (kind < FStyleCount) FStyles[kind] = c->currentIndex() < 0 ? std::string() : c->currentText().toStdString();
  if (FNewWindow) FNewWindow(kind);
  accept();
}

void RunNewFormChooser(TForm_WekMain& Main, const TForm_New::TStyleNames& Names) {
  // The dialog writes through this pointer into the main window's own style names, so that
  // container must not be resized while the dialog is open.
  TForm_New dlg(&Main, Names, Main.NewControlStyleNames().data(),
                static_cast<int32_t>(Main.NewControlStyleNames().size()),
                [&Main](int32_t Kind) { Main.NewDocWindow(Kind, {}); });
  // The size is settled first, because centring uses the dialog's rectangle.
  dlg.adjustSize();
  dlg.move(Main.geometry().center() - dlg.rect().center());
  RunModal(dlg);
}

}  // namespace kelo
