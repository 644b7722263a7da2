/*
 * Builds the widget groups of the layout dialogs and hands the controls back through structs,
 * return values or reference parameters. The widgets belong to their Qt parents, so the pointers
 * are good only as long as the dialog or page lives. Only the bar connects signals, to the actions
 * it is given; the controls of the other parts are left for the caller to fill and connect.
 * NewLegendTextBox also leaves placing its box to the caller, while the other functions insert
 * what they build.
 */
#include "graph/dialogs/layout_dialog_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/edits.h"
#include "foundation/ui/form_parts.h"
#include "foundation/ui/forms.h"
#include "foundation/ui/procs.h"
#include "graph/style/style_manager.h"

namespace kelo {

TLayoutDialogBar AddLayoutDialogBar(TForm_HelpBase& Dialog, QVBoxLayout& Main, TLayoutDialogBarActions Actions) {
  TLayoutDialogBar b;
  b.Style = new QLabel(&Dialog);
  b.Err = new QLabel(&Dialog);
  SetAccentText(b.Err, QColor(0xa0, 0, 0));
  Main.addWidget(b.Style);
  Main.addWidget(b.Err);
  auto* bar = new QHBoxLayout();
  b.Range = new QPushButton("&Range...", &Dialog);
  b.Legends = new QPushButton("&Legends...", &Dialog);
  b.Styles = new QPushButton("&Styles...", &Dialog);
  bar->addWidget(b.Range);
  bar->addWidget(b.Legends);
  bar->addWidget(b.Styles);
  // Cancel and Close both have Qt's reject role, so the one rejected connection below serves
  // either button.
  auto* buttons = new QDialogButtonBox(
      (Actions.Cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Close) | QDialogButtonBox::Help, &Dialog);
  bar->addWidget(buttons, 1);
  Main.addLayout(bar);
  // Looked up once, while the bar is built. Without a manager the two widgets are hidden but still
  // exist, so the pointers in the result are set in both cases.
  const bool styles = GlobalStyleManager() != nullptr;
  b.Styles->setVisible(styles);
  b.Style->setVisible(styles);
  TForm_HelpBase* d = &Dialog;
  // The function is copied into the lambda because Actions ends with this call. It is asked at
  // each click, so its answer may change while the dialog lives; an empty one counts as not
  // embedded.
  QObject::connect(buttons, &QDialogButtonBox::rejected, d, [d, embedded = Actions.Embedded] {
    if (embedded && embedded())
      d->hide();
    else
      d->reject();
  });
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, d, [d] { ShowHelpFor(4, d); });
  // An action may be left empty: the test makes the click do nothing, where calling an empty
  // std::function would throw.
  QObject::connect(b.Styles, &QPushButton::clicked, d, [f = Actions.Styles] { if (f) f(); });
  QObject::connect(b.Legends, &QPushButton::clicked, d, [f = Actions.Legends] { if (f) f(); });
  QObject::connect(b.Range, &QPushButton::clicked, d, [f = Actions.Range] { if (f) f(); });
  return b;
}

QButtonGroup* AddSizingBox(QWidget& Page, QVBoxLayout& Layout, TYDNEdit*& AspectRatio) {
  auto* sizingBox = new QGroupBox("Sizing", &Page);
  auto* sl = new QVBoxLayout(sizingBox);
  QButtonGroup* radios = RadioGroup(sizingBox, sl, {"To window", "Aspect ratio"});
  auto* ar = new QHBoxLayout();
  auto* arLabel = new QLabel("Aspect &ratio", sizingBox);
  // AspectRatio refers to the caller's pointer, so this sets the caller's variable.
  AspectRatio = new TYDNEdit(sizingBox);
  AspectRatio->Setup(3, ut_SCI, 0.5, 0.1, 10.0);
  AspectRatio->SetAA_Spin(sed_log);
  AspectRatio->SetAA_CaptionLabel(arLabel);
  ar->addWidget(arLabel);
  ar->addWidget(AspectRatio);
  // Height over width: a graph 300 high and 600 wide has the ratio 0.5.
  ar->addWidget(new QLabel("Aspect ratio = H/W", sizingBox));
  sl->addLayout(ar);
  Layout.addWidget(sizingBox);
  return radios;
}

QGroupBox* NewLegendTextBox(QWidget& Page, const char* BodeTypeCaption, QComboBox*& UnitBrackets,
                            QCheckBox*& ShowBodeType) {
  auto* textBox = new QGroupBox("Legend textual layout", &Page);
  auto* tl = new QGridLayout(textBox);
  tl->addWidget(new QLabel("Format of Units", textBox), 0, 0);
  UnitBrackets = new QComboBox(textBox);
  // The order fixes the indices 0 to 3; code that works with the current index depends on it.
  UnitBrackets->addItems({"Hide units", "Just units", "Parentheses", "Square brackets"});
  tl->addWidget(UnitBrackets, 0, 1);
  ShowBodeType = new QCheckBox(BodeTypeCaption, textBox);
  tl->addWidget(ShowBodeType, 1, 0, 1, 2);
  return textBox;
}

TLayoutMiscPage AddLayoutMiscPage(QTabWidget& Pages, bool IconNote, const char* MarkersCaption) {
  TLayoutMiscPage p;
  auto* misc = new QWidget(&Pages);
  auto* ml = new QVBoxLayout(misc);
  auto* iconBox = new QGroupBox("User icon", misc);
  auto* il = new QGridLayout(iconBox);
  p.ShowIcon = new QCheckBox("Show user icon", iconBox);
  p.IconTransparent = new QCheckBox("Transparent", iconBox);
  p.IconCorner = new QComboBox(iconBox);
  p.IconCorner->addItems({"Top left", "Top right", "Bottom right", "Bottom left"});
  il->addWidget(p.ShowIcon, 0, 0);
  il->addWidget(p.IconTransparent, 1, 0);
  il->addWidget(new QLabel("Position", iconBox), 0, 1);
  il->addWidget(p.IconCorner, 1, 1);
  if (IconNote) {
    auto* note = new QLabel("The actual Bitmap or Metafile needs to be specified at the associated Style.", iconBox);
    note->setWordWrap(true);
    il->addWidget(note, 2, 0, 1, 2);
  }
  ml->addWidget(iconBox);
  p.ShowMarkers = new QCheckBox(MarkersCaption, misc);
  p.ShowAnnotations = new QCheckBox("Show annotations", misc);
  ml->addWidget(p.ShowMarkers);
  ml->addWidget(p.ShowAnnotations);
  // Takes up the spare height, so the box and the checks stay at the top of the page.
  ml->addStretch(1);
  Pages.addTab(misc, "Misc");
  return p;
}

}  // namespace kelo
