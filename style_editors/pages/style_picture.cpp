/*
 * Edits the picture values of a graph style on one "Settings" tab: size, sizing mode, included
 * parts and clipboard format. The constructor builds the controls once; ShowValues fills them from
 * a style and StoreValues writes them back, converting sizes from the style's unit to the current
 * layout unit. A pixel or copy format without a list entry leaves its list unselected, and storing
 * then keeps the style's number. ValidateStyle and ShowStyleError handle the two size fields,
 * which are the only ones checked here.
 */
#include "style_editors/pages/style_picture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/edits.h"
#include "graph/style/graph_style_picture.h"

namespace kelo {

namespace {

// Must equal the number of entries in Combo_PixelFormat, as ShowValues uses it to decide whether a
// stored format can be selected.
constexpr int kPixelFormats = 9;

// A text that yields no number gives Fallback, so storing does not replace a size with 0.
double editValue(TYDNEdit* E, double Fallback) {
  double v = 0;
  return E->TryGetValue(v, true) ? v : Fallback;
}

}  // namespace

// One value shared by all picture pages: StoreValues writes it through the reference and
// ShowRememberedTabs reads it, so a page created later opens on the same tab.
int& TForm_Style_Picture::RememberedTab() {
  static int tab = 0;
  return tab;
}

// Relies on the base constructor having made PageControl and Label_Error, which are used here. The
// controls hold no style values until ShowValues runs.
TForm_Style_Picture::TForm_Style_Picture(QWidget* Parent)
    : TForm_Style_Page("Picture", std::make_unique<TGraphStyle_Picture>(), std::make_unique<TGraphStyle_Picture>(),
                       Parent) {
  setObjectName("Form_Style_Picture");
  setWindowTitle("Picture Style");
  SetHelpContext(2090);
  TabSheet_Settings = new QWidget(PageControl);
  auto* l = new QGridLayout(TabSheet_Settings);

  auto* size = new QGroupBox("Size", TabSheet_Settings);
  auto* sl = new QGridLayout(size);
  // Both size fields report into the same Label_Error.
  auto addLength = [&](int Row, const char* Caption, const char* Name) {
    auto* caption = new QLabel(Caption, size);
    auto* e = new TYDNEdit(size);
    e->setObjectName(Name);
    e->Setup(3, ut_SCI, 100, 1, 10000);
    e->SetAA_CaptionLabel(caption);
    e->SetAA_ErrMsgPanel(Label_Error);
    sl->addWidget(caption, Row, 0);
    sl->addWidget(e, Row, 1);
    return e;
  };
  NEd_GraphWidth = addLength(0, "&Width", "NEd_GraphWidth");
  NEd_GraphHeight = addLength(1, "&Height", "NEd_GraphHeight");
  Label_Units = new QLabel("Units: ", size);
  sl->addWidget(Label_Units, 2, 0, 1, 2);
  auto* note = new QLabel("(Height derived from aspect ratio, if enabled)", size);
  note->setWordWrap(true);
  sl->addWidget(note, 3, 0, 1, 2);
  l->addWidget(size, 0, 0);

  auto* sizing = new QGroupBox("Sizing mode", TabSheet_Settings);
  auto* szl = new QVBoxLayout(sizing);
  Radio_SizingMode = new QButtonGroup(sizing);
  // The button ids are the stored SizingMode values: 0 for "Graph area", 1 for "Outer frame".
  // Reordering the captions would change the meaning of saved styles.
  int id = 0;
  for (const char* c : {"Graph area", "Outer frame"}) {
    auto* r = new QRadioButton(c, sizing);
    Radio_SizingMode->addButton(r, id++);
    szl->addWidget(r);
  }
  szl->addStretch(1);
  l->addWidget(sizing, 0, 1);

  auto* include = new QGroupBox("Include in export", TabSheet_Settings);
  auto* incl = new QVBoxLayout(include);
  Check_ProcWin = new QCheckBox("Process window", include);
  Check_DrawLegends = new QCheckBox("Curve legends", include);
  Check_ShowNames = new QCheckBox("Formula names", include);
  Check_OnlyLegends = new QCheckBox("Only legend text", include);
  Check_ShowHeader = new QCheckBox("Header", include);
  for (QCheckBox* c : {Check_ProcWin, Check_DrawLegends, Check_ShowNames, Check_OnlyLegends, Check_ShowHeader})
    incl->addWidget(c);
  l->addWidget(include, 1, 0);

  auto* copy = new QGroupBox("Format for copy to clipboard", TabSheet_Settings);
  auto* cl = new QVBoxLayout(copy);
  Combo_PixelFormat = new QComboBox(copy);
  // The list position is stored as PixelFormat, for example 6 for "24 bit", so entries must keep
  // their order.
  Combo_PixelFormat->addItems({"Device", "1 bit", "4 bit", "8 bit", "15 bit", "16 bit", "24 bit", "32 bit", "b/w"});
  Combo_CopyFormat = new QComboBox(copy);
  // Same rule for CopyFormat: the positions match pcf_Metafile, pcf_Png, pcf_Jpg and pcf_Bmp.
  Combo_CopyFormat->addItems({"WMF - Vector, Windows Metafile", "PNG - Bitmap compressed", "JPG - Bitmap compressed",
                              "BMP - Bitmap"});
  cl->addWidget(Combo_CopyFormat);
  cl->addWidget(Combo_PixelFormat);
  cl->addStretch(1);
  l->addWidget(copy, 1, 1);
  l->setRowStretch(2, 1);
  PageControl->addTab(TabSheet_Settings, "Settings");
  connect(Check_OnlyLegends, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  resize(520, 400);
}

// Only greys the box out; its check mark stays and StoreValues still stores it.
void TForm_Style_Picture::updateEnabling() { Check_ShowNames->setEnabled(!Check_OnlyLegends->isChecked()); }

void TForm_Style_Picture::ShowValues(const TGraphStyle_Base& Source) {
  const TStylePictureRec& p = static_cast<const TGraphStyle_Picture&>(Source).Picture;
  const int32_t unit = CurrentLayoutUnit();
  Label_Units->setText(QString("Units: ") + QString::fromStdString(LayoutUnitText(unit)));
  // Each load starts again from 1 to 10000 before the unit is applied, so limits from an earlier
  // load do not carry over. The width comes first because the height copies its limits.
  NEd_GraphWidth->SetLimits(1, 10000);
  NEd_GraphWidth->SetupLengthLimits(unit);
  NEd_GraphHeight->SetLimits(1, 10000);
  NEd_GraphHeight->CopyLengthLimits(*NEd_GraphWidth);
  NEd_GraphWidth->SetValue(ConvertLayoutUnits(p.Unit, unit, p.Width));
  NEd_GraphHeight->SetValue(ConvertLayoutUnits(p.Unit, unit, p.Height));
  // button() answers null for a mode other than 0 or 1.
  if (QAbstractButton* b = Radio_SizingMode->button(p.SizingMode)) b->setChecked(true);
  Check_ProcWin->setChecked(p.Include & spi_ProcWin);
  Check_DrawLegends->setChecked(p.Include & spi_CurveLegends);
  Check_ShowNames->setChecked(p.Include & spi_FormulaNames);
  Check_OnlyLegends->setChecked(p.Include & spi_OnlyLegendText);
  Check_ShowHeader->setChecked(p.Include & spi_Header);
  Combo_PixelFormat->setCurrentIndex(p.PixelFormat >= 0 && p.PixelFormat < kPixelFormats ? p.PixelFormat : -1);
  Combo_CopyFormat->setCurrentIndex(p.CopyFormat >= 0 && p.CopyFormat < Combo_CopyFormat->count() ? p.CopyFormat : -1);
  // Needed besides the toggled connection, which stays silent when the loaded value equals the
  // box's present state.
  updateEnabling();
}

void TForm_Style_Picture::StoreValues(TGraphStyle_Base& Working) {
  TStylePictureRec& p = static_cast<TGraphStyle_Picture&>(Working).Picture;
  const int32_t unit = CurrentLayoutUnit();
  // Both sizes must be converted before p.Unit changes, because the fallbacks still read the old
  // unit. A width of 25.4 mm whose field is unreadable is stored as 1 when the layout unit is
  // inch.
  p.Width = editValue(NEd_GraphWidth, ConvertLayoutUnits(p.Unit, unit, p.Width));
  p.Height = editValue(NEd_GraphHeight, ConvertLayoutUnits(p.Unit, unit, p.Height));
  p.Unit = unit;
  if (Radio_SizingMode->checkedId() >= 0) p.SizingMode = Radio_SizingMode->checkedId();
  // Clears just the five flags that have a check box; other bits of Include survive.
  uint16_t include = p.Include & ~uint16_t(spi_ProcWin | spi_CurveLegends | spi_FormulaNames | spi_OnlyLegendText |
                                           spi_Header);
  if (Check_ProcWin->isChecked()) include |= spi_ProcWin;
  if (Check_DrawLegends->isChecked()) include |= spi_CurveLegends;
  if (Check_ShowNames->isChecked()) include |= spi_FormulaNames;
  if (Check_OnlyLegends->isChecked()) include |= spi_OnlyLegendText;
  if (Check_ShowHeader->isChecked()) include |= spi_Header;
  p.Include = include;
  if (Combo_PixelFormat->currentIndex() >= 0) p.PixelFormat = Combo_PixelFormat->currentIndex();
  if (Combo_CopyFormat->currentIndex() >= 0) p.CopyFormat = Combo_CopyFormat->currentIndex();
  RememberedTab() = PageControl->currentIndex();
}

void TForm_Style_Picture::ShowRememberedTabs() {
  // The remembered index is clamped to the tabs this page has.
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

bool TForm_Style_Picture::ValidateStyle() { return NEd_GraphWidth->IsValid(true) && NEd_GraphHeight->IsValid(true); }

void TForm_Style_Picture::ShowStyleError() {
  TForm_Style_Base::ShowStyleError();
  // The tab has to be in front before a field on it can take the focus. The first invalid field
  // gets it, width before height.
  PageControl->setCurrentWidget(TabSheet_Settings);
  for (TYDNEdit* e : {NEd_GraphWidth, NEd_GraphHeight})
    if (!e->IsValid(false)) {
      e->setFocus();
      return;
    }
}

}  // namespace kelo
