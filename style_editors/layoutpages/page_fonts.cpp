/*
 * Builds two pages of the layout style editor and moves values between a TGraphStyle_Layout and
 * their controls. LoadPage and ResetPage both go through showValues, which fills the controls
 * inside a TPageLoadingScope on FLoading, so that filling is not reported as an edit. StorePage
 * copies the controls back into the style it is given. ValidatePage answers yes or no, and
 * ShowPageError walks through the same conditions again to tell the user which one failed. The
 * icon page also keeps picture data in FIcons, and FChanged decides which of the two icons
 * StorePage writes.
 */
#include "style_editors/layoutpages/page_fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/files/settings.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/annot_look_controls.h"
#include "graph/dialogs/editor_style_controls.h"
#include "graph/drawing/graph_draw.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/style_manager.h"
#include "style_editors/layoutpages/page_sizes.h"

namespace kelo {

namespace {

// The index is shared: kPartNames, kPartWords, Parts and the Groups of the stored font record all
// use the same order, so an entry can't be moved in one of them alone.
const char* const kPartNames[] = {"Numbers", "Header", "Axis-legends", "Marker", "Curve legend list"};
// Words for the error message in ShowPageError. Entry 0 stays empty because firstTooSmallPart
// returns 0 for "none", so no message is built from it.
const char* const kPartWords[] = {"", "Header", "Legends", "Marker", "Curve legend list"};
constexpr const char* kHeaderNote =
    "Note, Header is only visible if embedded in \"Export as Picture\" or in Editor. On test-graph switch to "
    "\"Picture\" mode in order to display the header.";

}  // namespace

// ====================================================================== font

int& TForm_Style_LayoutFont::RememberedTab() {
  // One value for the whole process, shared by all instances of the page, so a newly created page
  // opens on the tab that was current at the last StorePage.
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutFont::TForm_Style_LayoutFont(QWidget* Parent) : TForm_Style_LayoutBase("Font", Parent) {
  setObjectName("Form_Style_LayoutFont");
  SetHelpContext(2140);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  ArrangeLayoutPage(this, MakeResetPanel(), PageControl);

  // Builds the group box of one text kind and fills Parts[Index] on the way. Index 0, the numbers,
  // gets no size difference, so its rows start one higher: check boxes in row 0 and colour in row
  // 1, against rows 1 and 2 for the others. The notes added further down rely on these row
  // numbers.
  auto partBox = [this](QWidget* Parent, size_t Index) {
    TPartControls& p = Parts[Index];
    auto* box = new QGroupBox(kPartNames[Index], Parent);
    auto* g = new QGridLayout(box);
    int row = 0;
    if (Index > 0) {
      p.NEd_SizeDiff = AddNumEditRow(box, g, row++, "Size difference",
                                     qPrintable(QString("NEd_SizeDiff_%1").arg(Index)), nullptr, "(Points)");
      SetupIntegerNumEdit(p.NEd_SizeDiff, -1000, 1000);
    }
    p.Check_Bold = new QCheckBox("Bold", box);
    p.Check_Italic = new QCheckBox("Italic", box);
    p.Check_ColorAuto = new QCheckBox("Automatic", box);
    p.ColorEdit = new TEditorColorEdit(true, box, "Ambiguous");
    g->addWidget(p.Check_Bold, row, 0);
    g->addWidget(p.Check_Italic, row, 1);
    g->addWidget(p.Check_ColorAuto, row + 1, 0);
    g->addWidget(p.ColorEdit, row + 1, 1);
    g->setColumnStretch(3, 1);
    // The clicked signal comes from the user and not from setChecked, so showValues can set these
    // boxes without a report of a change.
    for (QCheckBox* c : {p.Check_Bold, p.Check_Italic, p.Check_ColorAuto})
      connect(c, &QCheckBox::clicked, this, [this] { changed(); });
    // The pointer is copied for the lambda below, which outlives this call; p is a local reference
    // and is not captured.
    QCheckBox* automatic = p.Check_ColorAuto;
    p.ColorEdit->OnChange = [this, automatic](TColor) {
      // A chosen colour is no longer the automatic one.
      automatic->setChecked(false);
      // Needed although the box was just cleared: setChecked emits no clicked signal, so the
      // connection above does not report this change.
      changed();
    };
    return box;
  };

  TabSheet_Main = new QWidget(PageControl);
  auto* ml = new QVBoxLayout(TabSheet_Main);
  auto* main = new QWidget(TabSheet_Main);
  auto* mg = new QGridLayout(main);
  mg->setContentsMargins(0, 0, 0, 0);
  auto* nameLabel = new QLabel("&Font name", main);
  Combo_FontName = new QComboBox(main);
  Combo_FontName->setObjectName("Combo_FontName");
  FillScalableFontCombo(Combo_FontName);
  nameLabel->setBuddy(Combo_FontName);
  mg->addWidget(nameLabel, 0, 0);
  mg->addWidget(Combo_FontName, 0, 1, 1, 2);
  NEd_FontSize = AddNumEditRow(main, mg, 1, "Font si&ze", "NEd_FontSize", nullptr, "(Points)");
  SetupIntegerNumEdit(NEd_FontSize, 1, 1000);
  mg->setColumnStretch(2, 1);
  ml->addWidget(main);
  QGroupBox* numbers = partBox(TabSheet_Main, 0);
  auto* numbersNote = new QLabel(
      "The main-font is assigned to number-legends. Fonts of other graph-items relate to the main-font in size and "
      "name.",
      numbers);
  numbersNote->setWordWrap(true);
  // Row 2 is the first free row of the numbers box, whose check boxes and colour take rows 0 and
  // 1.
  static_cast<QGridLayout*>(numbers->layout())->addWidget(numbersNote, 2, 0, 1, 4);
  ml->addWidget(numbers);
  auto* dyn = new QGroupBox("Dynamically varying font size", TabSheet_Main);
  auto* dl = new QGridLayout(dyn);
  Check_SizeGraphDyn = new QCheckBox("Graph", dyn);
  Check_SizeLegendDyn = new QCheckBox("Curve legends", dyn);
  dl->addWidget(Check_SizeGraphDyn, 0, 0);
  dl->addWidget(Check_SizeLegendDyn, 0, 1);
  auto* dynNote = new QLabel(
      "If checked then the size of the font varies with the size of the graph, with 100% approx screen-size.", dyn);
  dynNote->setWordWrap(true);
  dl->addWidget(dynNote, 1, 0, 1, 3);
  dl->setColumnStretch(2, 1);
  ml->addWidget(dyn);
  ml->addStretch(1);
  PageControl->addTab(TabSheet_Main, "Main");

  TabSheet_Legends = new QWidget(PageControl);
  auto* ll = new QGridLayout(TabSheet_Legends);
  QGroupBox* header = partBox(TabSheet_Legends, 1);
  auto* headerNote = new QLabel(kHeaderNote, header);
  headerNote->setWordWrap(true);
  // Row 3 here, because the header box has a size difference row on top and so fills rows 0 to 2.
  static_cast<QGridLayout*>(header->layout())->addWidget(headerNote, 3, 0, 1, 4);
  ll->addWidget(header, 0, 0, 1, 2);
  ll->addWidget(partBox(TabSheet_Legends, 2), 1, 0);
  ll->addWidget(partBox(TabSheet_Legends, 3), 1, 1);
  ll->addWidget(partBox(TabSheet_Legends, 4), 2, 0);
  ll->setRowStretch(3, 1);
  PageControl->addTab(TabSheet_Legends, "Legends");

  // The activated signal is sent for a choice by the user, not for setCurrentIndex, so loading a
  // style does not pass through here.
  connect(Combo_FontName, qOverload<int>(&QComboBox::activated), this, [this] { changed(); });
  for (QCheckBox* c : {Check_SizeGraphDyn, Check_SizeLegendDyn})
    connect(c, &QCheckBox::clicked, this, [this] { changed(); });
}

// The base class takes the two styles first; then the controls are filled from the working style
// and the reset panel is updated.
void TForm_Style_LayoutFont::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  showValues(*Working);
  UpdateResetPanel();
  // The clamp keeps the remembered index within the existing tabs: with the two tabs made here, -1
  // becomes 0 and 5 becomes 1.
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutFont::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const TStyleGraphFontRec& f = S.Fonts;
  // A font that is not here shows (and is stored) as "Verdana", drawn with its fall-back.
  int i = Combo_FontName->findText(QString::fromStdString(f.FontName), Qt::MatchFixedString);
  if (f.FontName.empty() || i < 0) {
    i = Combo_FontName->findText("Verdana", Qt::MatchFixedString);
    if (i < 0) {
      // The entry is added to the list itself, so the next call finds it and adds no second one.
      Combo_FontName->addItem("Verdana");
      i = Combo_FontName->count() - 1;
    }
  }
  Combo_FontName->setCurrentIndex(i);
  Check_SizeGraphDyn->setChecked(f.DynGraph);
  Check_SizeLegendDyn->setChecked(f.DynCurveLegends);
  NEd_FontSize->SetValue(f.FontSize);
  for (size_t k = 0; k < Parts.size(); ++k) {
    const TStyleFontGroupRec& g = f.Groups[k];
    TPartControls& p = Parts[k];
    // The numbers have no such edit, so the pointer is null for k = 0 and must be tested here and
    // in StorePage.
    if (p.NEd_SizeDiff) p.NEd_SizeDiff->SetValue(g.SizeDiff);
    p.Check_Bold->setChecked(g.Style & fsBold);
    p.Check_Italic->setChecked(g.Style & fsItalic);
    p.Check_ColorAuto->setChecked(g.AutoColor);
    p.ColorEdit->SetColor(g.Color);
  }
}

// Changes the controls and nothing else; the source style reaches the working style when StorePage
// runs.
void TForm_Style_LayoutFont::ResetPage() { showValues(*GetSourceStyle(true)); }

// Writes all font fields without checking them, so ValidatePage should have agreed first.
// GetIntegerOrZero gives a plain number in any case, and a zero font size would be stored as it
// is.
void TForm_Style_LayoutFont::StorePage(TGraphStyle_Layout& Style) {
  TStyleGraphFontRec& f = Style.Fonts;
  f.DynGraph = Check_SizeGraphDyn->isChecked();
  f.DynCurveLegends = Check_SizeLegendDyn->isChecked();
  f.FontName = Combo_FontName->currentText().trimmed().toStdString();
  f.FontSize = NEd_FontSize->GetIntegerOrZero();
  for (size_t k = 0; k < Parts.size(); ++k) {
    TStyleFontGroupRec& g = f.Groups[k];
    const TPartControls& p = Parts[k];
    if (p.NEd_SizeDiff) g.SizeDiff = p.NEd_SizeDiff->GetIntegerOrZero();
    // The style is rebuilt from the two boxes, not merged with the old value, so it holds bold and
    // italic at most.
    g.Style = TFontStyles((p.Check_Bold->isChecked() ? fsBold : 0) | (p.Check_Italic->isChecked() ? fsItalic : 0));
    g.AutoColor = p.Check_ColorAuto->isChecked();
    // The colour is stored even when "Automatic" is checked, so the chosen colour is still there
    // when the user turns automatic off again.
    g.Color = p.ColorEdit->Color();
  }
  RememberedTab() = PageControl->currentIndex();
}

int32_t TForm_Style_LayoutFont::firstTooSmallPart() {
  // The sum is made in 64 bits so that two large 32-bit values can't overflow. With a main size of
  // 10, a difference of -8 gives 2 and passes, while -9 gives 1 and the part's index is returned.
  // The loop starts at 1 because Parts[0] has no edit to read.
  const int32_t size = NEd_FontSize->GetIntegerOrZero();
  for (size_t k = 1; k < Parts.size(); ++k)
    if (int64_t(size) + Parts[k].NEd_SizeDiff->GetIntegerOrZero() <= 1) return int32_t(k);
  return 0;
}

bool TForm_Style_LayoutFont::ValidatePage() {
  // The edits are checked before firstTooSmallPart, whose sums mean something only when each of
  // them holds a valid number.
  for (size_t k = 1; k < Parts.size(); ++k)
    if (!Parts[k].NEd_SizeDiff->IsValid(true)) return false;
  if (!NEd_FontSize->IsValid(true)) return false;
  if (firstTooSmallPart() != 0) return false;
  return !Combo_FontName->currentText().trimmed().isEmpty();
}

void TForm_Style_LayoutFont::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  // The tab is switched before each group of checks, so that the field at fault is visible when
  // the message appears. The order is font name, font size, size differences, then the resulting
  // sizes.
  PageControl->setCurrentWidget(TabSheet_Main);
  if (Combo_FontName->currentText().trimmed().isEmpty()) {
    ShowErrorMessage("Please specify a font name");
    return;
  }
  // An edit that fails ends the method without a message from this page. The argument is false
  // here and true in ValidatePage.
  if (!NEd_FontSize->IsValid(false)) return;
  PageControl->setCurrentWidget(TabSheet_Legends);
  for (size_t k = 1; k < Parts.size(); ++k)
    if (!Parts[k].NEd_SizeDiff->IsValid(false)) return;
  // A non-zero result is also the index into kPartWords: 2 puts "Legends" into the message.
  if (const int32_t k = firstTooSmallPart())
    ShowErrorMessageFmt("The Size Difference should yield a positive Font-Size in %s", kPartWords[k]);
}

void TForm_Style_LayoutFont::changed() {
  if (!FLoading) NotifyChanged();
}

// ====================================================================== user icons

namespace {

// OpenIcon reads and writes the folder of the last chosen picture under this section and key of
// the user's settings.
constexpr const char* kIconSection = "Styles";
constexpr const char* kIconFolderKey = "UserIcon_Filepath";
// Icons are small pictures: a file beyond this is no icon (and is not read whole).
constexpr qint64 kMaxIconFileBytes = 32LL << 20;

// Takes the suffix without its dot and in upper or lower case: "PNG" gives uik_PNG. An unknown or
// empty suffix gives uik_None, which LoadIconFile refuses.
int32_t kindOfExtension(const QString& Suffix) {
  const QString s = Suffix.toLower();
  if (s == "bmp") return uik_Bitmap;
  if (s == "ico") return uik_Icon;
  if (s == "jpg" || s == "jpeg") return uik_JPEG;
  if (s == "emf" || s == "wmf") return uik_Metafile;
  if (s == "png") return uik_PNG;
  return uik_None;
}

// Gives the format name for QImageReader. Metafiles have none and return null like unknown kinds,
// so LoadIconFile must test for uik_Metafile before it calls this.
const char* formatOfKind(int32_t Kind) {
  switch (Kind) {
    case uik_Bitmap: return "BMP";
    case uik_Icon: return "ICO";
    case uik_JPEG: return "JPG";
    case uik_PNG: return "PNG";
    default: return nullptr;
  }
}

// The heading of an enhanced metafile (record 1, " EMF" at byte 40), of a
// placeable metafile (0x9AC6CDD7) or of a plain one (type 1 or 2, header size 9 words).
bool looksLikeMetafile(const std::vector<uint8_t>& D) {
  // Reads four bytes as a little-endian number, so the bytes 20 45 4D 46 give 0x464D4520. Past the
  // end it returns 0, which matches none of the values compared below, so short files need no
  // length test of their own. The casts keep the shift by 24 out of the sign bit of int.
  auto u32 = [&D](size_t At) {
    return At + 4 <= D.size() ? uint32_t(D[At]) | uint32_t(D[At + 1]) << 8 | uint32_t(D[At + 2]) << 16 |
                                    uint32_t(D[At + 3]) << 24
                              : 0u;
  };
  if (u32(0) == 1 && u32(40) == 0x464D4520u) return true;
  if (u32(0) == 0x9AC6CDD7u) return true;
  // The nine words of the plain heading are 18 bytes, so a shorter file is refused before its
  // bytes are read. A match begins 01 00 09 00 or 02 00 09 00.
  return D.size() >= 18 && (D[0] == 1 || D[0] == 2) && D[1] == 0 && D[2] == 9 && D[3] == 0;
}

}  // namespace

std::function<bool(QWidget*, std::string&, int32_t&, std::string&)>& TForm_Style_LayoutUserIcon::PictureDialog() {
  // The function object is static and returned by reference, so assigning to the result replaces
  // the dialog for all later calls of OpenIcon.
  static std::function<bool(QWidget*, std::string&, int32_t&, std::string&)> dialog =
      [](QWidget* Owner, std::string& Folder, int32_t& FilterIndex, std::string& FileName) {
        // The lambda takes folder, filter index and file name, but OpenUserIconPictureDialog wants
        // them in the opposite order.
        return OpenUserIconPictureDialog(
            Owner,
            "All (*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.emf;*.wmf",
            FileName, FilterIndex, Folder);
      };
  return dialog;
}

TForm_Style_LayoutUserIcon::TForm_Style_LayoutUserIcon(QWidget* Parent)
    : TForm_Style_LayoutBase("User icons", Parent) {
  setObjectName("Form_Style_LayoutUserIcon");
  SetHelpContext(2170);
  auto* tabs = new QTabWidget(this);
  ArrangeLayoutPage(this, MakeResetPanel(), tabs);
  auto* sheet = new QWidget(tabs);
  auto* sl = new QVBoxLayout(sheet);
  auto* load = new QGroupBox("Load user icons as bitmap or metafile", sheet);
  auto* ll = new QGridLayout(load);
  auto* hint = new QLabel(
      "- Bitmaps (bmp, png or jpeg): \nUsing pictures of different size may enhance the quality. The bitmap of "
      "suitable size is choosen automatically. The picture is not stretched.\n\n- Metafiles (wmf or emf): \nUse only "
      "a single picture, which is stretched proportionally on drawing (see more on details in the help).",
      load);
  hint->setWordWrap(true);
  ll->addWidget(hint, 0, 0, 1, 2);
  for (int i = 0; i < 2; ++i) {
    auto* image = new QLabel(load);
    image->setObjectName(QString("Image_UserIcon%1").arg(i + 1));
    image->setFrameShape(QFrame::StyledPanel);
    image->setAlignment(Qt::AlignCenter);
    image->setMinimumSize(120, 90);
    // QLabel has no signal for a double click, so eventFilter catches it and opens the dialog as
    // the button does.
    image->installEventFilter(this);
    Image_UserIcon[size_t(i)] = image;
    ll->addWidget(image, 1, i);
    auto* buttons = new QHBoxLayout;
    Button_LoadUserIcon[size_t(i)] = new QPushButton("Open...", load);
    Button_ClearUserIcon[size_t(i)] = new QPushButton("Clear", load);
    buttons->addWidget(Button_LoadUserIcon[size_t(i)]);
    buttons->addWidget(Button_ClearUserIcon[size_t(i)]);
    ll->addLayout(buttons, 2, i);
    // The loop counts from 0, while OpenIcon, ClearIcon, LoadIconFile and showIcon take 1 or 2.
    // The index is captured by value because the lambda runs long after the loop.
    connect(Button_LoadUserIcon[size_t(i)], &QPushButton::clicked, this, [this, i] { OpenIcon(i + 1); });
    connect(Button_ClearUserIcon[size_t(i)], &QPushButton::clicked, this, [this, i] { ClearIcon(i + 1); });
  }
  sl->addWidget(load);
  auto* show = new QGroupBox("Display", sheet);
  auto* shl = new QGridLayout(show);
  shl->addWidget(new QLabel("Position", show), 0, 0);
  ComboBox_UserIconCorner = new QComboBox(show);
  ComboBox_UserIconCorner->setObjectName("ComboBox_UserIconCorner");
  // The position in this list is the stored Corner value, 0 to 3, so the order of the entries must
  // not change.
  ComboBox_UserIconCorner->addItems({"Top left", "Top right", "Bottom right", "Bottom left"});
  shl->addWidget(ComboBox_UserIconCorner, 0, 1);
  Check_ShowIcon = new QCheckBox("Show icon", show);
  Check_ShowIcon->setToolTip("Display the user icon");
  Check_UserIconTransparent = new QCheckBox("Transparent", show);
  Check_UserIconTransparent->setToolTip("Background of user icon transparent");
  shl->addWidget(Check_ShowIcon, 1, 0);
  shl->addWidget(Check_UserIconTransparent, 1, 1);
  shl->setColumnStretch(2, 1);
  sl->addWidget(show);
  sl->addStretch(1);
  tabs->addTab(sheet, "User icon");

  connect(ComboBox_UserIconCorner, qOverload<int>(&QComboBox::activated), this, [this] {
    if (!FLoading) NotifyChanged();
  });
  for (QCheckBox* c : {Check_ShowIcon, Check_UserIconTransparent})
    connect(c, &QCheckBox::clicked, this, [this] {
      if (!FLoading) NotifyChanged();
    });
}

bool TForm_Style_LayoutUserIcon::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick)
    for (int i = 0; i < 2; ++i)
      if (Watched == Image_UserIcon[size_t(i)]) {
        OpenIcon(i + 1);
        // Returning true ends the handling of the event here; other events go on to the base
        // class.
        return true;
      }
  return TForm_Style_LayoutBase::eventFilter(Watched, Event);
}

void TForm_Style_LayoutUserIcon::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  showValues(*Working);
  UpdateResetPanel();
  // The page now matches the style, so StorePage leaves both pictures alone until one of them is
  // changed.
  FChanged = 0;
}

void TForm_Style_LayoutUserIcon::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const TGraphUserIconsRec& u = S.UserIcons;
  Check_ShowIcon->setChecked(u.ShowIcon);
  Check_UserIconTransparent->setChecked(u.Transparent);
  // A corner outside 0 to 3 shows as no selection, and StorePage then keeps the value the style
  // already has.
  ComboBox_UserIconCorner->setCurrentIndex(u.Corner >= 0 && u.Corner < 4 ? u.Corner : -1);
  TUserIconPicture pictures[2];
  // LoadUserIconPictures works on a style's own UserIcons, so the record is copied into a scratch
  // style and the decoding runs on that.
  TGraphStyle_Layout decoded;
  decoded.UserIcons = u;
  decoded.LoadUserIconPictures(pictures[0], pictures[1]);
  for (int i = 0; i < 2; ++i) {
    TIconState& icon = FIcons[size_t(i)];
    // Starts from an empty state, so nothing of an earlier picture remains when the style has no
    // icon in this place.
    icon = TIconState{};
    if (IsUserIconAssigned(u, i + 1)) {
      icon.Kind = i == 0 ? u.Kind1 : u.Kind2;
      icon.Name = i == 0 ? u.FileName1 : u.FileName2;
      icon.Data = i == 0 ? u.Data1 : u.Data2;
      icon.Picture = pictures[i].Raster;
      // A metafile counts as a picture although it may have no raster image; showIcon then shows
      // its name. A raster kind that can't be decoded counts as no picture.
      icon.HasPicture = !icon.Picture.isNull() || icon.Kind == uik_Metafile;
    }
    showIcon(i + 1);
  }
}

void TForm_Style_LayoutUserIcon::showIcon(int Which) {
  const TIconState& icon = FIcons[size_t(Which - 1)];
  QLabel* image = Image_UserIcon[size_t(Which - 1)];
  // Clearing first means an icon without a picture leaves an empty label.
  image->clear();
  if (!icon.HasPicture) return;
  if (!icon.Picture.isNull()) {
    QPixmap pm = QPixmap::fromImage(icon.Picture);
    // Scaled down in proportion, never up.
    if (pm.width() > image->width() - 4 || pm.height() > image->height() - 4)
      pm = pm.scaled(image->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image->setPixmap(pm);
  } else {
    image->setText(QString("Metafile\n%1").arg(QString::fromStdString(icon.Name)));
  }
}

// FChanged is 0 for none, 1 or 2 for that icon and 3 for both. The first change stores its number
// and a further one gives 3, even for the same icon; StorePage then writes the other icon from its
// state in FIcons.
void TForm_Style_LayoutUserIcon::markChanged(int Which) { FChanged = FChanged == 0 ? Which : 3; }

void TForm_Style_LayoutUserIcon::ClearIcon(int Which) {
  // The empty state has no picture, so StorePage writes empty data and an empty name for this
  // icon.
  FIcons[size_t(Which - 1)] = TIconState{};
  showIcon(Which);
  markChanged(Which);
  NotifyChanged();
}

bool TForm_Style_LayoutUserIcon::LoadIconFile(int Which, const std::string& FileName) {
  TIconState& icon = FIcons[size_t(Which - 1)];
  // Set before the file is tried. If loading fails over an existing picture, HasPicture stays true
  // with kind uik_None, and ValidatePage refuses the page until the icon is cleared or another
  // file loads.
  icon.Kind = uik_None;
  markChanged(Which);
  try {
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly)) throw Exception("Cannot open the file " + FileName);
    // The size is tested before readAll, so a huge file is refused without taking memory for it.
    // The limit is 32 * 1,048,576 = 33,554,432 bytes, and a file of exactly that size still
    // passes.
    if (file.size() > kMaxIconFileBytes) throw Exception("The picture is too large for a user icon: " + FileName);
    const QByteArray bytes = file.readAll();
    const QFileInfo info(QString::fromStdString(FileName));
    const int32_t kind = kindOfExtension(info.suffix());
    // Everything is gathered in a local state and moved into FIcons at the end, so a failure
    // halfway leaves the old data and picture in place.
    TIconState loaded;
    loaded.Kind = kind;
    loaded.Name = info.fileName().toStdString();
    loaded.Data.assign(bytes.begin(), bytes.end());
    if (kind == uik_Metafile) {
      // Metafiles are not decoded here; their heading is compared and the bytes are kept as they
      // are.
      if (!looksLikeMetafile(loaded.Data)) throw Exception("This is no metafile: " + FileName);
    } else if (const char* format = formatOfKind(kind)) {
      // Decoding proves that the file is readable and gives the preview, while Data keeps the
      // original bytes of the file for the style.
      QImageReader reader(QString::fromStdString(FileName), format);
      if (!reader.read(&loaded.Picture)) throw Exception(reader.errorString().toStdString() + ": " + FileName);
    } else {
      throw Exception("This graphic is not supported for User Icons (" + loaded.Name + ")");
    }
    loaded.HasPicture = true;
    icon = std::move(loaded);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    return false;
  }
  showIcon(Which);
  NotifyChanged();
  return true;
}

void TForm_Style_LayoutUserIcon::OpenIcon(int Which) {
  // Static, so the chosen filter is kept between calls and shared by both icons.
  static int32_t filterIndex = 1;
  std::string folder;
  try {
    // An error while reading the settings is ignored: the folder stays empty and the documents
    // folder is used instead.
    folder = OpenUserIniFile()->ReadString(kIconSection, kIconFolderKey, "");
  } catch (...) {
  }
  if (folder.empty()) folder = SettingsDocumentsFolder();
  std::string file;
  // The first test guards against an empty function object, whose call would throw. A cancelled
  // dialog or an empty file name changes nothing, not even the remembered folder.
  if (!PictureDialog() || !PictureDialog()(this, folder, filterIndex, file) || file.empty()) return;
  try {
    // The folder is remembered before the picture is loaded, so it is kept even if that file is
    // refused. A failed write does not stop the loading.
    OpenUserIniFile()->WriteString(kIconSection, kIconFolderKey, folder);
  } catch (...) {
  }
  LoadIconFile(Which, file);
}

void TForm_Style_LayoutUserIcon::ResetPage() {
  showValues(*GetSourceStyle(true));
  // Both icons now come from the source style, so both must be written. showValues does not touch
  // FChanged, so it is set here.
  FChanged = 3;
}

void TForm_Style_LayoutUserIcon::StorePage(TGraphStyle_Layout& Style) {
  TGraphUserIconsRec& u = Style.UserIcons;
  u.ShowIcon = Check_ShowIcon->isChecked();
  u.Transparent = Check_UserIconTransparent->isChecked();
  if (ComboBox_UserIconCorner->currentIndex() >= 0) u.Corner = ComboBox_UserIconCorner->currentIndex();
  for (int i = 0; i < 2; ++i) {
    // An icon that was not changed is skipped, and the style keeps its stored bytes, kind and
    // name.
    if (!(FChanged == 3 || FChanged == i + 1)) continue;
    const TIconState& icon = FIcons[size_t(i)];
    (i == 0 ? u.Data1 : u.Data2) = icon.HasPicture ? icon.Data : std::vector<uint8_t>();
    (i == 0 ? u.Kind1 : u.Kind2) = icon.Kind;
    (i == 0 ? u.FileName1 : u.FileName2) = icon.Name;
  }
}

bool TForm_Style_LayoutUserIcon::ValidatePage() {
  // This state arises when LoadIconFile fails while an older picture is still held. An empty icon
  // passes, whatever its kind.
  for (const TIconState& icon : FIcons)
    if (icon.HasPicture && icon.Kind == uik_None) return false;
  return true;
}

void TForm_Style_LayoutUserIcon::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  for (int i = 0; i < 2; ++i)
    if (FIcons[size_t(i)].HasPicture && FIcons[size_t(i)].Kind == uik_None) {
      // Uses the same test as ValidatePage and stops at the first icon that fails, named as 1 or
      // 2.
      ShowErrorMessageFmt("This graphic is not supported for User Icons (%d)", i + 1);
      return;
    }
}

}  // namespace kelo
