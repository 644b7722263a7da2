/*
 * Builds and runs the logic of a modal settings dialog with three pages: integration over y,
 * acoustic power and integration over x. Fill must come first, because it stores the angular flag,
 * the power flag and the y unit that the other methods read. Clicks then only change which
 * controls are enabled, OK passes through Validate, and ReadBack writes the controls into the
 * settings record. An enabled state is more than looks here: Validate skips disabled edits, and
 * ReadBack takes a disabled power box as off.
 */
#include "graph_contour/window/rms_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph_contour/readouts/rms_readouts.h"
#include "graph_contour/window/contour_form.h"

namespace kelo {

namespace {

constexpr int32_t RmsHelpContext = 1800;

// For angular data the position in this list is the stored range type itself, so reordering the
// texts would change the meaning of saved settings.
const char* const YItemsAngular[5] = {"Full range", "Front (-90 ... 90 deg)", "Rear (90 ... -90 deg)",
                                      "Range as displayed in contour", "Range as specified"};
// Positions here are not range types; YTypeToItem and YItemToType translate them.
const char* const YItemsPlain[3] = {"Full range", "Range as displayed in contour", "Range as specified"};

QLabel* captionFor(QWidget* Parent, const char* Text, QWidget* Buddy) {
  auto* l = new QLabel(Text, Parent);
  l->setBuddy(Buddy);
  return l;
}

}  // namespace

int32_t& TForm_RmsCtrl::LastPage() {
  // One value for all dialogs of the process. -1 means that none has been closed yet, and Fill
  // then picks the page from the view type.
  static int32_t page = -1;
  return page;
}

// Types without an item of their own fall back to item 0, the full range. For plain data that
// includes the front and rear ranges, so a front setting shown for a plain y axis reads back as
// full range if OK is pressed with y integration on.
int32_t TForm_RmsCtrl::YTypeToItem(int32_t Type, bool Angular) {
  if (Angular) return Type >= 0 && Type <= 4 ? Type : 0;
  if (Type == yrt_Displayed) return 1;
  if (Type == yrt_Specified) return 2;
  return 0;
}

int32_t TForm_RmsCtrl::YItemToType(int32_t Item, bool Angular) {
  if (Angular) return Item >= 0 && Item <= 4 ? Item : 0;
  if (Item == 1) return yrt_Displayed;
  if (Item == 2) return yrt_Specified;
  return yrt_Full;
}

// The tabs are added in the order y, power, x. Fill selects its start page by the numbers 0 and 2,
// so a new or moved tab needs a change there too.
TForm_RmsCtrl::TForm_RmsCtrl(QWidget* Parent) : TForm_HelpBase(Parent, Qt::Tool) {
  setObjectName("Form_RmsCtrl");
  setWindowTitle("Rms Control");
  SetHelpContext(RmsHelpContext);
  setModal(true);
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");

  // ---- "y-Integration"
  Page_Y = new QWidget;
  auto* yl = new QVBoxLayout(Page_Y);
  Check_Do_Y_Integration = new QCheckBox("&Show Rms", Page_Y);
  Check_Do_Y_Integration->setObjectName("Check_Do_Y_Integration");
  yl->addWidget(Check_Do_Y_Integration);
  Radio_YRangeType = new QGroupBox("&Integration range", Page_Y);
  Radio_YRangeType->setObjectName("Radio_YRangeType");
  auto* yg = new QGridLayout(Radio_YRangeType);
  // All five buttons are made once and Fill relabels or hides them. Their common parent makes them
  // exclusive. They fill two columns row by row: item 3 goes to row 1, column 1.
  for (int i = 0; i < 5; ++i) {
    YItems[i] = new QRadioButton(YItemsAngular[i], Radio_YRangeType);
    YItems[i]->setObjectName(QString("Radio_YRangeType_%1").arg(i));
    yg->addWidget(YItems[i], i / 2, i % 2);
  }
  yl->addWidget(Radio_YRangeType);
  auto* yr = new QHBoxLayout;
  NEd_yRange = new TYDNEdit(Page_Y);
  NEd_yRange->setObjectName("NEd_yRange");
  NEd_yRange->SetAA_Decimals(3);
  // Only the lower limit is fixed; Fill sets the upper one from the span of the data.
  NEd_yRange->SetAA_MinLimit(1e-15);
  Label_yRange = captionFor(Page_Y, "y-&range", NEd_yRange);
  NEd_yRange->SetAA_CaptionLabel(Label_yRange);
  auto* yUnit = new QLabel("deg", Page_Y);
  NEd_yRange->SetAA_UnitLabel(yUnit);
  Label_yRangeHeader = new QLabel("(+/-)", Page_Y);
  Label_yRangeHeader->setObjectName("Label_yRangeHeader");
  yr->addWidget(Label_yRange);
  yr->addWidget(NEd_yRange, 1);
  yr->addWidget(yUnit);
  yr->addWidget(Label_yRangeHeader);
  yl->addLayout(yr);
  yl->addStretch(1);
  PageControl->addTab(Page_Y, "y-Integration");

  // ---- "Power spectrum"
  Page_Power = new QWidget;
  auto* pl = new QVBoxLayout(Page_Power);
  Label_Pow_Info = new QLabel(
      "Acoustic power calculation integrates pressures assumed to be axis-symmetric and of far-field type. ",
      Page_Power);
  Label_Pow_Info->setObjectName("Label_Pow_Info");
  Label_Pow_Info->setWordWrap(true);
  Label_Pow_Error = new QLabel(Page_Power);
  Label_Pow_Error->setObjectName("Label_Pow_Error");
  Label_Pow_Error->setWordWrap(true);
  Label_Pow_Error->setStyleSheet("color: #a00000");
  Checkbox_Power = new QCheckBox("&Show power", Page_Power);
  Checkbox_Power->setObjectName("Checkbox_Power");
  Check_PowAdustLevel = new QCheckBox("Adjust to SPL of point source (-11dB)", Page_Power);
  Check_PowAdustLevel->setObjectName("Check_PowAdustLevel");
  pl->addWidget(Label_Pow_Info);
  pl->addWidget(Label_Pow_Error);
  pl->addWidget(Checkbox_Power);
  pl->addWidget(Check_PowAdustLevel);
  pl->addStretch(1);
  PageControl->addTab(Page_Power, "Power spectrum");

  // ---- "x-Integration"
  Page_X = new QWidget;
  auto* xl = new QVBoxLayout(Page_X);
  Check_Do_X_Integration = new QCheckBox("&Show Rms", Page_X);
  Check_Do_X_Integration->setObjectName("Check_Do_X_Integration");
  xl->addWidget(Check_Do_X_Integration);
  Radio_XIntType = new QGroupBox("Type of integration range", Page_X);
  Radio_XIntType->setObjectName("Radio_XIntType");
  auto* xg = new QHBoxLayout(Radio_XIntType);
  Radio_XConstant = new QRadioButton("Constant", Radio_XIntType);
  Radio_XConstant->setObjectName("Radio_XIntType_Constant");
  Radio_XDynamic = new QRadioButton("Dynamic", Radio_XIntType);
  Radio_XDynamic->setObjectName("Radio_XIntType_Dynamic");
  xg->addWidget(Radio_XConstant);
  xg->addWidget(Radio_XDynamic);
  xl->addWidget(Radio_XIntType);
  auto* xgrid = new QGridLayout;
  NEd_xRange = new TYDNEdit(Page_X);
  NEd_xRange->setObjectName("NEd_xRange");
  NEd_xRange->SetAA_Decimals(3);
  NEd_xRange->SetLimits(1e-15, 1e15);
  NEd_xRange->SetAA_Spin(sed_log);
  auto* xRangeUnit = new QLabel("Hz", Page_X);
  NEd_xRange->SetAA_UnitLabel(xRangeUnit);
  auto* xRangeCaption = captionFor(Page_X, "&Constant integration range", NEd_xRange);
  NEd_xRange->SetAA_CaptionLabel(xRangeCaption);
  NEd_xOct = new TYDNEdit(Page_X);
  NEd_xOct->setObjectName("NEd_xOct");
  NEd_xOct->SetAA_Decimals(3);
  // The value is the divisor after the "1/" label: 3 stands for a third of an octave, and the
  // lower limit 0.01 for 100 octaves.
  NEd_xOct->SetLimits(0.01, 1000.0);
  auto* octCaption = captionFor(Page_X, "&Dynamic range specified as part of an octave", NEd_xOct);
  NEd_xOct->SetAA_CaptionLabel(octCaption);
  xgrid->addWidget(xRangeCaption, 0, 0, 1, 3);
  xgrid->addWidget(NEd_xRange, 1, 1);
  xgrid->addWidget(xRangeUnit, 1, 2);
  xgrid->addWidget(octCaption, 2, 0, 1, 3);
  xgrid->addWidget(new QLabel("1/", Page_X), 3, 0, Qt::AlignRight);
  xgrid->addWidget(NEd_xOct, 3, 1);
  xl->addLayout(xgrid);
  xl->addStretch(1);
  PageControl->addTab(Page_X, "x-Integration");
  top->addWidget(PageControl);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("DialogButtons");
  buttons->button(QDialogButtonBox::Ok)->setObjectName("Button_OK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("Button_Cancel");
  auto* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  help->setObjectName("Button_Help");
  // An invalid entry keeps the dialog open, with the focus on the edit at fault.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Validate()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  top->addWidget(buttons);

  // The clicked signal comes from user actions and not from setChecked, which is why Fill calls
  // UpdateEnabling itself.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           Check_Do_Y_Integration, Checkbox_Power, Check_PowAdustLevel, Check_Do_X_Integration, Radio_XConstant,
           Radio_XDynamic, YItems[0], YItems[1], YItems[2], YItems[3], YItems[4]})
    connect(b, &QAbstractButton::clicked, this, [this] { UpdateEnabling(); });
  connect(NEd_yRange, &QLineEdit::textChanged, this, [this] { updateRangeHeader(); });
}

TForm_RmsCtrl::~TForm_RmsCtrl() = default;

// Loads the settings and the facts about the current data into the controls. The flags and the
// unit are stored first, since the item texts, the range header and UpdateEnabling depend on them.
void TForm_RmsCtrl::Fill(const TViewSettingsRec& S, const TRmsDialogInput& In) {
  Angular_ = In.YAngular;
  PowerPossible_ = In.PowerPossible;
  YUnit_ = In.YUnit;
  Check_Do_Y_Integration->setChecked(S.YIntegration);
  for (int i = 0; i < 5; ++i) {
    YItems[i]->setText(Angular_ ? YItemsAngular[i] : i < 3 ? YItemsPlain[i] : "");
    YItems[i]->setVisible(Angular_ || i < 3);
  }
  YItems[YTypeToItem(S.YRangeType, Angular_)]->setChecked(true);
  NEd_yRange->SetAA_Units(In.YUnit);
  NEd_yRange->SetAA_MaxLimit(In.YDataSpan);
  NEd_yRange->SetValue(S.YRangeWidth);
  Label_yRange->setText(Angular_ ? "Angular &range" : "y-&Range");
  // Called directly because the edit sends no textChanged when its text stays the same, while the
  // unit may have changed.
  updateRangeHeader();

  Check_Do_X_Integration->setChecked(S.XIntegration);
  (S.XRangeType == xrt_Constant ? Radio_XConstant : Radio_XDynamic)->setChecked(true);
  NEd_xRange->SetAA_Units(In.XUnit);
  NEd_xRange->SetValue(S.XRangeWidth);
  NEd_xOct->SetValue(S.XOctaveFraction);

  PageControl->setTabVisible(PageControl->indexOf(Page_Power), PowerPossible_);
  Checkbox_Power->setChecked(S.PowerOn);
  Check_PowAdustLevel->setChecked(S.PowerAdjust);
  Label_Pow_Error->setText(QString::fromStdString(In.PowerError));
  // Power needs both suitable data and an empty error text. With an error the page stays visible
  // to show the reason, but its boxes are disabled.
  const bool allowed = PowerPossible_ && In.PowerError.empty();
  Checkbox_Power->setEnabled(allowed);
  Check_PowAdustLevel->setEnabled(allowed);
  UpdateEnabling();

  int32_t page = LastPage();
  // With no remembered page, the two views that show the y graph start on the x-integration page,
  // the others on y-integration.
  if (page < 0) page = In.ViewType == vt_YGraph || In.ViewType == vt_ContourY ? 2 : 0;
  // The remembered page may be the power page, hidden for the present data; page 0 is shown
  // instead.
  if (!PageControl->isTabVisible(page)) page = 0;
  PageControl->setCurrentIndex(page);
}

int32_t TForm_RmsCtrl::yItem() const {
  for (int i = 0; i < 5; ++i)
    if (YItems[i]->isChecked()) return i;
  return 0;
}

// An edit is enabled only when its integration is on and its range type is chosen, so Validate
// checks just the entries that will be used.
void TForm_RmsCtrl::UpdateEnabling() {
  const bool y = Check_Do_Y_Integration->isChecked();
  Radio_YRangeType->setEnabled(y);
  NEd_yRange->setEnabled(y && YItemToType(yItem(), Angular_) == yrt_Specified);
  const bool x = Check_Do_X_Integration->isChecked();
  Radio_XIntType->setEnabled(x);
  NEd_xOct->setEnabled(x && Radio_XDynamic->isChecked());
  NEd_xRange->setEnabled(x && Radio_XConstant->isChecked());
  // The power box keeps the enabled state the data allow; the adjust box follows it.
  Check_PowAdustLevel->setEnabled(PowerPossible_ && Checkbox_Power->isEnabled() && Checkbox_Power->isChecked());
}

// The edit holds the full width and the header shows half of it to either side: a width of 60
// gives +/-30. Text that is no number clears the header.
void TForm_RmsCtrl::updateRangeHeader() {
  double v = 0.0;
  if (NEd_yRange->TryGetValue(v, true))
    Label_yRangeHeader->setText(QString::fromStdString("(+/-" + FormatValueWithUnit(3, YUnit_, v / 2.0) + ")"));
  else
    Label_yRangeHeader->clear();
}

bool TForm_RmsCtrl::Validate() {
  for (TYDNEdit* e : {NEd_yRange, NEd_xRange, NEd_xOct})
    if (e->isEnabled() && !e->IsValid(false)) {
      // This works because the edits are direct children of their tab pages. Placed inside a group
      // box, parentWidget would no longer be a page and the tab would not switch.
      PageControl->setCurrentWidget(e->parentWidget());
      e->setFocus();
      return false;
    }
  return true;
}

// Writes only what is in use. With an integration switched off, its range type and widths keep
// their former values, and with it on only the width of the chosen type is replaced, so the user
// finds the others again next time.
void TForm_RmsCtrl::ReadBack(TViewSettingsRec& S) const {
  S.YIntegration = Check_Do_Y_Integration->isChecked();
  if (S.YIntegration) {
    S.YRangeType = YItemToType(yItem(), Angular_);
    if (S.YRangeType == yrt_Specified) S.YRangeWidth = NEd_yRange->GetValueOrZero();
  }
  S.XIntegration = Check_Do_X_Integration->isChecked();
  if (S.XIntegration) {
    S.XRangeType = Radio_XConstant->isChecked() ? xrt_Constant : xrt_Dynamic;
    if (S.XRangeType == xrt_Constant)
      S.XRangeWidth = NEd_xRange->GetValueOrZero();
    else
      S.XOctaveFraction = NEd_xOct->GetValueOrZero();
  }
  // When the data do not allow power, this stores false even if the settings came in with power on
  // and the disabled box is still checked. PowerAdjust is then left alone.
  S.PowerOn = PowerPossible_ && Checkbox_Power->isEnabled() && Checkbox_Power->isChecked();
  if (S.PowerOn) S.PowerAdjust = Check_PowAdustLevel->isChecked();
}

// Both accept and reject end here, so the page is remembered after Cancel as well.
void TForm_RmsCtrl::done(int R) {
  LastPage() = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

}  // namespace kelo
