/*
 * Lets the user edit a style's contour drawing kind, outline colours and colour maps on private
 * copies, and writes them back when the page is stored. LoadPage() copies the style's maps through
 * showValues(), then refreshMapList() turns them into list rows. Choosing a row or reading a map
 * file changes the copies and notifies the host; StorePage() moves the result into a style. The
 * rows keep bare pointers to the copied maps, so the list has to be rebuilt whenever those copies
 * are replaced. FLoading tells the handlers that a change comes from the page itself and not from
 * the user.
 */
#include "style_editors/layoutpages/page_contours.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/style/colour_items.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/colours/colour_subforms.h"
#include "style_editors/colours/owner_draw_list.h"
#include "style_editors/layoutpages/page_sizes.h"

namespace kelo {

namespace {

constexpr const char* kSection = "Styles";
constexpr const char* kFolderKey = "CCFile_RecentPath";

// An empty entry and a settings file that cannot be read end the same way: the empty catch falls
// through to the documents folder.
std::string rememberedFolder() {
  try {
    const std::string f = OpenUserIniFile()->ReadString(kSection, kFolderKey, "");
    if (!f.empty()) return f;
  } catch (...) {
  }
  return SettingsDocumentsFolder();
}

void rememberFolder(const std::string& Folder) {
  try {
    OpenUserIniFile()->WriteString(kSection, kFolderKey, Folder);
  } catch (...) {
    // The folder is a convenience; a settings file that cannot be written loses it.
  }
}

// Compares as QString, so that case is also ignored for letters outside ASCII.
bool sameName(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Hands out a reference to one static function object, so assigning to the result replaces the
// dialog for every page. A replacement must return true only after setting both strings;
// OpenMapFile() uses them straight away.
std::function<bool(QWidget*, std::string&, std::string&)>& TForm_Style_LayoutContour::MapFileDialog() {
  static std::function<bool(QWidget*, std::string&, std::string&)> dialog =
      [](QWidget* Owner, std::string& Folder, std::string& FileName) {
        QFileDialog d(Owner, "Open contour color map", QString::fromStdString(Folder));
        d.setNameFilters({"Contour color files (*.ccc)", "Text files (*.txt)", "Any files (*)"});
        // A name typed without an extension gets this one: "sea" is looked up as "sea.ccc".
        d.setDefaultSuffix("ccc");
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setSizeGripEnabled(true);
        // Both early returns leave Folder and FileName as they came in, so a cancelled dialog has
        // no effect on the caller.
        if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
        const QFileInfo chosen(d.selectedFiles().front());
        if (!chosen.exists()) return false;
        FileName = chosen.absoluteFilePath().toStdString();
        Folder = chosen.absolutePath().toStdString();
        return true;
      };
  return dialog;
}

// One value for all pages of this kind, kept while the program runs; LoadPage() clamps it before
// use.
int& TForm_Style_LayoutContour::RememberedTab() {
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutContour::TForm_Style_LayoutContour(QWidget* Parent) : TForm_Style_LayoutBase("Contour", Parent) {
  setObjectName("Form_Style_LayoutContour");
  SetHelpContext(2120);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  ArrangeLayoutPage(this, MakeResetPanel(), PageControl);

  TabSheet_Style = new QWidget(PageControl);
  auto* sl = new QVBoxLayout(TabSheet_Style);
  auto* drawing = new QGroupBox("Drawing", TabSheet_Style);
  auto* dl = new QVBoxLayout(drawing);
  Radio_ContourType = new QButtonGroup(drawing);
  // The button ids are the numbers stored in ContourType, so the order of the captions is part of
  // the style's data: "Colors + outlines" is 2.
  int id = 0;
  for (const char* c : {"Colors only", "Outlines only", "Colors + outlines", "None (contour markers only)"}) {
    auto* r = new QRadioButton(c, drawing);
    Radio_ContourType->addButton(r, id++);
    dl->addWidget(r);
  }
  sl->addWidget(drawing);
  Check_ShowLevelNumbers = new QCheckBox("Show level numbers", TabSheet_Style);
  // The box stays hidden, but its value is still loaded and stored, so ShowLevelNumbers passes
  // through the page unchanged.
  Check_ShowLevelNumbers->setVisible(false);
  sl->addWidget(Check_ShowLevelNumbers);
  sl->addStretch(1);
  PageControl->addTab(TabSheet_Style, "Contour style");

  Outlines = new TForm_Style_LayoutContourOutlineColors(PageControl);
  PageControl->addTab(Outlines, "Outline colors");

  TabSheet_Colors = new QWidget(PageControl);
  auto* cl = new QGridLayout(TabSheet_Colors);
  Listbox_Colors = new TOwnerDrawListBox(25, TabSheet_Colors);
  Listbox_Colors->setObjectName("Listbox_Colors");
  cl->addWidget(Listbox_Colors, 0, 0, 1, 3);
  Track_NumColors = new QSlider(Qt::Horizontal, TabSheet_Colors);
  Track_NumColors->setObjectName("Track_NumColors");
  Track_NumColors->setRange(2, 100);
  Track_NumColors->setTickInterval(10);
  Track_NumColors->setTickPosition(QSlider::TicksBelow);
  // Set before valueChanged is connected, so applySlider() does not run on a half-built page.
  Track_NumColors->setValue(10);
  Label_NumColors = new QLabel("10", TabSheet_Colors);
  Label_NumColors->setObjectName("Label_NumColors");
  Button_Select = new QPushButton("&Select", TabSheet_Colors);
  Button_Select->setObjectName("Button_Select");
  cl->addWidget(Track_NumColors, 1, 0);
  cl->addWidget(Label_NumColors, 1, 1);
  cl->addWidget(Button_Select, 1, 2);
  cl->setColumnStretch(0, 1);
  PageControl->addTab(TabSheet_Colors, "Contour colors");

  auto* files = new QWidget(PageControl);
  auto* fl = new QVBoxLayout(files);
  fl->addWidget(new QLabel("Name of current active Contour Color Map File:", files));
  Label_CCM_Filename = new QLabel(files);
  Label_CCM_Filename->setObjectName("Label_CCM_Filename");
  QFont bold = Label_CCM_Filename->font();
  bold.setBold(true);
  Label_CCM_Filename->setFont(bold);
  fl->addWidget(Label_CCM_Filename);
  auto* note = new QLabel(
      "Note\nContour Color Map Files are text-files of a particular structure. After loading such a file the map of "
      "contour colors will be re-created. The new colors are getting stored together with this Style.",
      files);
  note->setWordWrap(true);
  fl->addWidget(note);
  Button_OpenCCM = new QPushButton("&Open...", files);
  Button_OpenCCM->setObjectName("Button_OpenCCM");
  fl->addWidget(Button_OpenCCM, 0, Qt::AlignLeft);
  auto* reset = new QGroupBox("Loading original installed Contour Color Map File", files);
  auto* rl = new QVBoxLayout(reset);
  Button_ResetCCM = new QPushButton("Reset", reset);
  Button_ResetCCM->setObjectName("Button_ResetCCM");
  rl->addWidget(Button_ResetCCM, 0, Qt::AlignLeft);
  fl->addWidget(reset);
  fl->addStretch(1);
  PageControl->addTab(files, "CCM files");

  // Rows with a map show "Selected" or no text; rows without one keep their own text. The match
  // goes by name, ignoring case, so a built-in map and a file map with the same name are both
  // marked.
  Listbox_Colors->OnDrawItem = [this](GraphCanvas& C, const TRect& R, int Row, bool Selected) {
    const TContourColor* map = rowMap(Row);
    std::string text = Listbox_Colors->item(Row)->text().toStdString();
    if (map != nullptr) text = FCurrent && sameName(map->Name, FCurrent->Name) ? "Selected" : "";
    DrawContourColorItem(C, R, Selected ? odSelected : 0, map, text);
  };
  connect(Listbox_Colors, &QListWidget::currentRowChanged, this,
          [this](int Row) { Button_Select->setEnabled(rowMap(Row) != nullptr); });
  // A double click follows the button's state, which keeps rows without a map from being selected.
  connect(Listbox_Colors, &QListWidget::itemDoubleClicked, this, [this] {
    if (Button_Select->isEnabled()) SelectMap();
  });
  connect(Button_Select, &QPushButton::clicked, this, [this] { SelectMap(); });
  connect(Track_NumColors, &QSlider::valueChanged, this, [this] { applySlider(); });
  connect(Button_OpenCCM, &QPushButton::clicked, this, [this] { OpenMapFile(); });
  connect(Button_ResetCCM, &QPushButton::clicked, this, [this] { ResetMapFile(); });
  // idClicked comes from clicks and not from setChecked(), so showValues() does not set it off.
  connect(Radio_ContourType, &QButtonGroup::idClicked, this, [this] {
    if (!FLoading) NotifyChanged();
  });
  // Connected after the tabs were added: the first addTab() makes tab 0 current, and that signal
  // would overwrite the remembered tab.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { RememberedTab() = I; });
}

TForm_Style_LayoutContour::~TForm_Style_LayoutContour() = default;

void TForm_Style_LayoutContour::LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) {
  TForm_Style_LayoutBase::LinkToHost(Host, ErrorLine);
  Outlines->LinkToHost(Host, ErrorLine);
}

// The order matters: showValues() replaces the map copies, and until refreshMapList() has run the
// rows still point to the old ones. The remembered tab is clamped to the existing four, so 7 would
// open tab 3.
void TForm_Style_LayoutContour::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  showValues(*Working);
  Outlines->LoadPage(Working, Ancestor);
  UpdateResetPanel();
  Check_ShowLevelNumbers->setVisible(false);
  refreshMapList();
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutContour::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const TStyleContours& c = S.Contours;
  // An unknown ContourType is pulled into range so that one button is always checked: 7 shows as
  // 3, and -1 as 0.
  if (QAbstractButton* b = Radio_ContourType->button(std::clamp(c.ContourType, 0, 3))) b->setChecked(true);
  Check_ShowLevelNumbers->setChecked(c.ShowLevelNumbers);
  // The page owns this copy, so a selection or a slider move leaves the style alone until
  // StorePage().
  FCurrent = TContourColor::CreateCopy(c.SelectedMap.get());
  CopyContourColorList(c.InternalMaps, FBuiltIn);
  for (TContourColor* m : FBuiltIn) m->BuiltIn = true;
  FFileMaps.Clear();
  // Nothing has been read from disk yet. While this is false, StorePage() leaves the style's file
  // maps and file name as they are.
  FFileLoaded = false;
  // The file name counts only together with maps; a style without file maps shows "(none)" even if
  // it carries a name.
  if (c.FileMaps.Count() > 0) {
    FFileName = c.MapFileName;
    CopyContourColorList(c.FileMaps, FFileMaps);
  } else {
    FFileName.clear();
  }
  Label_CCM_Filename->setText(FFileName.empty() ? QString("(none)") : QString::fromStdString(FFileName));
}

// Returns null for row -1 (nothing current), for a row past the end and for a row without a map,
// so callers need a single check.
const TContourColor* TForm_Style_LayoutContour::rowMap(int Row) const {
  return Row >= 0 && size_t(Row) < FRowMaps.size() ? FRowMaps[size_t(Row)] : nullptr;
}

void TForm_Style_LayoutContour::refreshMapList() {
  // Clearing the list loses the scroll position and the current row, so both are noted first. On
  // an empty list they are -1 and are not restored.
  const int top = Listbox_Colors->indexAt(QPoint(1, 1)).row();
  const int selected = Listbox_Colors->currentRow();
  Listbox_Colors->clear();
  FRowMaps.clear();
  const auto items =
      FillColorMapList(FCurrent.get(), &FBuiltIn, FFileMaps.Count() > 0 ? &FFileMaps : nullptr, FFileName);
  for (const TColorMapListItem& i : items) {
    // One entry per row keeps FRowMaps in step with the list. The map goes in first, so rowMap()
    // can already answer when the list reacts to the new row.
    FRowMaps.push_back(i.Map);
    Listbox_Colors->AddRow(QString::fromStdString(i.Text));
  }
  if (top >= 0 && top < Listbox_Colors->count()) Listbox_Colors->scrollToItem(Listbox_Colors->item(top), QAbstractItemView::PositionAtTop);
  // The row is restored by number, not by map: if row 12 was current and only 8 rows remain,
  // nothing is selected.
  if (selected >= 0 && selected < Listbox_Colors->count()) Listbox_Colors->setCurrentRow(selected);
  // Set directly, because currentRowChanged stays silent when the current row was -1 before and
  // after.
  Button_Select->setEnabled(rowMap(Listbox_Colors->currentRow()) != nullptr);
  applySlider();
}

// Gives every map copy the same number of colours, so the rows can be compared and a later
// selection already has the count shown. At 25, all maps get 25 and the label reads "25".
void TForm_Style_LayoutContour::applySlider() {
  if (FLoading) return;
  const int n = Track_NumColors->value();
  if (FCurrent) FCurrent->SetNumColors(n);
  for (TContourColor* m : FBuiltIn) m->SetNumColors(n);
  for (TContourColor* m : FFileMaps) m->SetNumColors(n);
  Listbox_Colors->viewport()->update();
  Label_NumColors->setText(QString::number(n));
}

void TForm_Style_LayoutContour::SelectMap() {
  const TContourColor* map = rowMap(Listbox_Colors->currentRow());
  if (map == nullptr) return;
  // The contents are copied into FCurrent because the row's map belongs to another owner. FCurrent
  // is itself handed to the list, so its own row may be the chosen one, and then there is nothing
  // to copy.
  if (map != FCurrent.get()) FCurrent->Assign(map);
  Listbox_Colors->viewport()->update();
  NotifyChanged();
}

bool TForm_Style_LayoutContour::LoadMapFile(const std::string& FileName) {
  TPageLoadingScope loading(FLoading);
  // The file is read into a local list, so a failure leaves FFileMaps, FFileName and the rows
  // untouched. A missing file and a file without maps are turned into exceptions to share one
  // error box.
  TContourColorList maps;
  try {
    if (!ReadColorMapFile(FileName, maps)) throw Exception("File not found: " + FileName);
    if (maps.Count() == 0) throw Exception("The file holds no contour color maps: " + FileName);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    return false;
  }
  // Only the bare name is kept for the label and the style: "maps/sea.ccc" becomes "sea.ccc".
  FFileName = QFileInfo(QString::fromStdString(FileName)).fileName().toStdString();
  CopyContourColorList(maps, FFileMaps);
  Label_CCM_Filename->setText(QString::fromStdString(FFileName));
  // FLoading is still set here, so applySlider() returns at once and the new maps keep their own
  // number of colours until the slider is next applied.
  refreshMapList();
  // Set before the notification, so that a StorePage() called in response already includes the new
  // maps.
  FFileLoaded = true;
  NotifyChanged();
  return true;
}

void TForm_Style_LayoutContour::OpenMapFile() {
  std::string folder = rememberedFolder(), file;
  // A dialog function that is empty counts as cancelled.
  if (!MapFileDialog() || !MapFileDialog()(this, folder, file)) return;
  // The folder is remembered before the file is read, so it is kept even when the file turns out
  // to be unusable.
  rememberFolder(folder);
  LoadMapFile(file);
}

// The two parts are joined as they are, so one of them must supply the path separator.
void TForm_Style_LayoutContour::ResetMapFile() { LoadMapFile(GetProgramPath() + SDefaultColorMapFile); }

void TForm_Style_LayoutContour::ResetPage() {
  showValues(*GetSourceStyle(true));
  Outlines->ResetToAncestor();
  // A reset refreshes the list as a load does: the slider applies.
  const bool loading = FLoading;
  FLoading = false;
  refreshMapList();
  FLoading = loading;
}

void TForm_Style_LayoutContour::StorePage(TGraphStyle_Layout& Style) {
  TStyleContours& c = Style.Contours;
  // Stays true after storing, so each further StorePage() writes the file maps again until
  // showValues() clears the flag.
  if (FFileLoaded) c.SetFileMaps(FFileName, FFileMaps);
  // checkedId() is -1 when no button is checked; the style then keeps its type.
  if (Radio_ContourType->checkedId() >= 0) c.ContourType = Radio_ContourType->checkedId();
  c.ShowLevelNumbers = Check_ShowLevelNumbers->isChecked();
  Outlines->StorePage(Style);
  // Copies into the style's own map object instead of replacing it; a style without one is left
  // without.
  if (c.SelectedMap && FCurrent) c.SelectedMap->Assign(FCurrent.get());
}

// Only a missing current map makes the page invalid. The radio buttons need no check, as
// StorePage() copes with none being checked.
bool TForm_Style_LayoutContour::ValidatePage() { return FCurrent != nullptr; }

void TForm_Style_LayoutContour::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  if (FCurrent) return;
  // The tab with the list is brought forward before the box opens, so the user sees where to
  // choose.
  PageControl->setCurrentWidget(TabSheet_Colors);
  ShowErrorMessage("Please, select a contour color");
}

void TForm_Style_LayoutContour::resizeEvent(QResizeEvent* Event) {
  TForm_Style_LayoutBase::resizeEvent(Event);
  Listbox_Colors->viewport()->update();
}

}  // namespace kelo
