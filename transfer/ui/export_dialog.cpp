/*
 * Shows the data export dialog for a curve graph or a contour and drives the export engine behind
 * it. TExportTarget hides which kind of graph is exported: the dialog asks it for the engine and
 * for the engine's setup. loadControls copies the stored settings into the controls, user changes
 * go back through changed() into the engine's settings, and Save, Copy and View work from those.
 * Save and Copy build their result as a progress job and finish it only if that job succeeds. The
 * destructor stores the settings, however the dialog was closed.
 */
#include "transfer/ui/export_dialog.h"

#include "foundation/ui/progress_job.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/ui_services.h"
#include "transfer/core/prefs.h"
#include "transfer/graphs/export_graphs.h"
#include "transfer/ui/export_prefs_dialog.h"
#include "transfer/graphs/export_contour.h"
#include "transfer/ui/view_limit.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// The text window's size when the dialog last closed, for the program's run.
QSize gEditorSize;

// Exports the curves selected in the legend. A graph without a legend list leaves the engine as it
// was, with no setup done.
class TCurvesExportTarget : public TExportTarget {
 public:
  explicit TCurvesExportTarget(TQGraph_Curves& Graph) : FGraph(Graph), FExport(Graph) {}
  TExport_Main& Engine() override { return FExport.Engine(); }
  void SetupEngine() override {
    const ICurveLegendList* list = FGraph.LegendListbox();
    if (!list) return;
    // Selected curves, or (an empty list) all of them.
    FExport.Setup(list->SelectedCurves());
  }

 private:
  TQGraph_Curves& FGraph;
  TCurvesGraphExport FExport;
};

class TContourExportTarget : public TExportTarget {
 public:
  explicit TContourExportTarget(IContourImportGraph& Graph) : FExport(Graph) {}
  TExport_Main& Engine() override { return FExport.Engine(); }
  void SetupEngine() override { FExport.Setup(); }

 private:
  TContourGraphExport FExport;
};

// "Kelo text format (*.txt)|*.txt" as a file dialog filter.
QString dialogFilter(int32_t Format) {
  // Qt reads the patterns from the parentheses, so the part from '|' on is dropped; a text without
  // '|' stays whole, as find then returns npos.
  const std::string f = ExportFormatFilter(Format);
  return Q(f.substr(0, f.find('|')));
}

// Check boxes and the settings fields they edit.
using TFlag = bool TExportSettingsRec::*;

}  // namespace

std::unique_ptr<TExportTarget> CurvesExportTarget(TQGraph_Curves& Graph) {
  return std::make_unique<TCurvesExportTarget>(Graph);
}

std::unique_ptr<TExportTarget> ContourExportTarget(IContourImportGraph& Graph) {
  return std::make_unique<TContourExportTarget>(Graph);
}

// Each item carries its format number as data, because a hidden format shifts the rows; read the
// choice with currentData, not with the row.
void FillExportFormatCombo(QComboBox* Combo, uint32_t HiddenMask) {
  if (!Combo) return;
  Combo->clear();
  for (const auto& [index, name] : ExportFormatList(HiddenMask)) Combo->addItem(Q(name), index);
}

TForm_Export::TForm_Export(QWidget* Owner, std::unique_ptr<TExportTarget> Target)
    : TForm_HelpBase(Owner), FTarget(std::move(Target)) {
  setWindowTitle("Data Export");
  SetHelpContext(2300);
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  main->addLayout(left, 1);

  auto* formatBox = new QGroupBox("&File format", this);
  auto* fl = new QVBoxLayout(formatBox);
  Combo_FileFormat = new QComboBox(formatBox);
  fl->addWidget(Combo_FileFormat);
  left->addWidget(formatBox);

  auto* bodeRow = new QHBoxLayout();
  auto* bodeLabel = new QLabel("&Bode Type", this);
  Combo_BodeType = new QComboBox(this);
  bodeLabel->setBuddy(Combo_BodeType);
  InstallComboItemDrawer(Combo_BodeType, DrawBodeTypeComboItem);
  bodeRow->addWidget(bodeLabel);
  bodeRow->addWidget(Combo_BodeType, 1);
  left->addLayout(bodeRow);

  auto* checks = new QGroupBox("Options", this);
  auto* cl = new QGridLayout(checks);
  auto check = [&](const char* Text, int Row, int Column) {
    auto* c = new QCheckBox(Text, checks);
    cl->addWidget(c, Row, Column);
    return c;
  };
  Check_SingleFile = check("Single file", 0, 0);
  Check_TryMatrix = check("Try matrix form", 1, 0);
  Check_Absc_Separat = check("Abscissa separat", 2, 0);
  Check_ExportParams = check("Export of parameters", 3, 0);
  Check_ExportGraphView = check("Export of graph view", 4, 0);
  Check_KeepScaling = check("Scaling parameters extra", 0, 1);
  Check_ProcWin = check("Points within process window only", 1, 1);
  Check_Continuous = check("Preserve continuous phase", 2, 1);
  Check_PhaseAsRad = check("Phase as radiant", 3, 1);
  Check_DataAsRms = check("Amplitude as rms-values", 4, 1);
  left->addWidget(checks);
  left->addStretch(1);

  auto* right = new QVBoxLayout();
  Button_Save = new QPushButton("&Save...", this);
  Button_Copy = new QPushButton("&Copy", this);
  Button_View = new QPushButton("&View...", this);
  Button_Preferences = new QPushButton("&Preferences...", this);
  auto* close = new QPushButton("Close", this);
  for (QPushButton* b : {Button_Save, Button_Copy, Button_View}) right->addWidget(b);
  right->addSpacing(12);
  right->addWidget(Button_Preferences);
  right->addStretch(1);
  right->addWidget(close);
  Button_Save->setDefault(true);
  main->addLayout(right);

  // A name the editor reports back becomes the one the next Save proposes.
  Editor = new TForm_Edit(this, [this](TForm_Edit* Sender) {
    if (!Sender->FileName().empty()) FFileName = Sender->FileName();
  });
  Editor->setModal(false);

  connect(Button_Save, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(Button_Copy, &QPushButton::clicked, this, [this] { CopyClicked(); });
  connect(Button_View, &QPushButton::clicked, this, [this] { ViewClicked(); });
  connect(Button_Preferences, &QPushButton::clicked, this, [this] { PreferencesClicked(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(Combo_FileFormat, &QComboBox::currentIndexChanged, this, [this] { changed(); });
  connect(Combo_BodeType, &QComboBox::currentIndexChanged, this, [this] { changed(); });
  // The clicked signal comes from the user, not from setChecked, so filling the boxes doesn't call
  // changed(). The combos' currentIndexChanged does fire from code, which is why FLoading is
  // needed.
  for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::clicked, this, [this] { changed(); });

  loadControls();
}

TForm_Export::~TForm_Export() {
  Engine().SaveSettings();
  // The editor is a child widget and is deleted after this body, so its size can still be read.
  if (Editor->width() > 0 && Editor->height() > 0) gEditorSize = Editor->size();
}

void TForm_Export::fillBodeTypes() {
  // Purely real data gets three types only. Their set is a bit mask in which each type sets the
  // bit of its bt_ number.
  const bool complex = Engine().AnyComplex;
  if (complex) {
    FillBodeTypeCombo(false, Combo_BodeType, true);  // without Mag and Mag_Phase
  } else {
    FillBodeTypeComboFromSet((1u << bt_Real) | (1u << bt_Ampl) | (1u << bt_LeveldB), Combo_BodeType);
  }
  SelectBodeTypeInCombo(!complex, Engine().Settings.DataBodeType, Combo_BodeType, true);
}

void TForm_Export::loadControls() {
  // Keeps changed() quiet while the controls are filled; otherwise the first combo to change would
  // write half-filled controls back over the loaded settings.
  FLoading = true;
  TExport_Main& e = Engine();
  e.LoadSettings();
  try {
    FTarget->SetupEngine();
  } catch (const std::exception& x) {
    // The dialog still opens with its settings, exporting nothing.
    ShowErrorMessage(x.what());
    // A failed setup is replaced with an empty one, and a second failure is swallowed so that the
    // constructor completes.
    try {
      e.Setup({});
    } catch (const std::exception&) {
    }
  }
  FillExportFormatCombo(Combo_FileFormat, 0);
  fillBodeTypes();
  UpdateControls();
  const TExportSettingsRec& s = e.Settings;
  const std::pair<QCheckBox*, TFlag> flags[] = {
      {Check_TryMatrix, &TExportSettingsRec::TryMatrix},     {Check_Absc_Separat, &TExportSettingsRec::Absc_Separat},
      {Check_KeepScaling, &TExportSettingsRec::KeepScaling}, {Check_ProcWin, &TExportSettingsRec::ProcWin},
      {Check_Continuous, &TExportSettingsRec::Continuous},   {Check_PhaseAsRad, &TExportSettingsRec::PhaseAsRad},
      {Check_ExportParams, &TExportSettingsRec::ExportParams},
      {Check_ExportGraphView, &TExportSettingsRec::ExportGraphView},
      {Check_SingleFile, &TExportSettingsRec::SingleFile},   {Check_DataAsRms, &TExportSettingsRec::DataAsRms}};
  for (const auto& [box, field] : flags) box->setChecked(s.*field);
  // findData gives -1 for a stored format that isn't in the list; the first row is shown then.
  const int format = Combo_FileFormat->findData(s.Format);
  Combo_FileFormat->setCurrentIndex(format >= 0 ? format : 0);
  FLoading = false;
}

// Works from the settings, so changed() has to store them first. A disabled box keeps its check
// mark, and changed() still copies it, so the choice is there again when the box is enabled.
void TForm_Export::UpdateControls() {
  const TExport_Main& e = FTarget->Engine();
  const TExportSettingsRec& s = e.Settings;
  const bool curves = !e.IsContour();
  // Hidden rather than disabled: they mean nothing for a contour.
  Check_TryMatrix->setVisible(curves);
  Check_SingleFile->setVisible(curves);
  const bool notPlain = s.Format != ef_Plain;
  for (QCheckBox* c : {Check_ExportParams, Check_ExportGraphView, Check_Absc_Separat}) c->setEnabled(notPlain);
  const bool phase = BodeTypeHasPhase(s.DataBodeType);
  Check_Continuous->setEnabled(e.AnyContPhase && phase);
  Check_PhaseAsRad->setEnabled(phase);
  Check_DataAsRms->setEnabled(s.DataBodeType != bt_LeveldB && s.DataBodeType != bt_LeveldB_Phase &&
                              s.DataBodeType != bt_Phase);
}

void TForm_Export::changed() {
  if (FLoading) return;
  // All controls are copied, whichever one changed, before the engine applies the settings and
  // UpdateControls reads them.
  TExportSettingsRec& s = Engine().Settings;
  // With no row selected currentData is invalid, and format 0 is stored.
  s.Format = Combo_FileFormat->currentData().isValid() ? Combo_FileFormat->currentData().toInt() : 0;
  s.DataBodeType = GetSelectedBodeType(Combo_BodeType);
  s.TryMatrix = Check_TryMatrix->isChecked();
  s.Absc_Separat = Check_Absc_Separat->isChecked();
  s.KeepScaling = Check_KeepScaling->isChecked();
  s.ProcWin = Check_ProcWin->isChecked();
  s.Continuous = Check_Continuous->isChecked();
  s.PhaseAsRad = Check_PhaseAsRad->isChecked();
  s.ExportParams = Check_ExportParams->isChecked();
  s.ExportGraphView = Check_ExportGraphView->isChecked();
  s.SingleFile = Check_SingleFile->isChecked();
  s.DataAsRms = Check_DataAsRms->isChecked();
  Engine().ApplySettings();
  UpdateControls();
}

// A save into numbered files replaces earlier exports that the file dialog (which asks
// about the chosen name only) never mentioned.
static bool ConfirmReplacingFiles(const std::vector<std::string>& Files, const std::string& Chosen) {
  std::vector<std::string> existing;
  for (const std::string& f : Files) {
    std::error_code ec;
    // This overload reports through ec instead of throwing; a file that can't be examined counts
    // as not there.
    if (f != Chosen && std::filesystem::exists(f, ec)) existing.push_back(f);
  }
  if (existing.empty()) return true;
  constexpr size_t kListed = 10;
  std::string text = "These files exist already and will be replaced:\n";
  // With 13 existing files ten are listed, followed by "... (3 more)".
  for (size_t i = 0; i < existing.size() && i < kListed; ++i) text += "\n" + existing[i];
  if (existing.size() > kListed) text += "\n... (" + std::to_string(existing.size() - kListed) + " more)";
  text += "\n\nReplace them?";
  // No is the default button, and any answer but Yes stops the save.
  return platform::UIServices().MessageDlg(text, platform::TMsgDlgType::Confirmation, platform::mbYes | platform::mbNo,
                                           platform::mbNo) == platform::mbYes;
}

// Asks for a name, then for leave to replace numbered files, then writes. The name and folder are
// stored before the second question, so they are proposed again even after a No.
void TForm_Export::SaveClicked() {
  TExport_Main& e = Engine();
  const int32_t format = e.Settings.Format;
  QFileDialog dialog(this, "Save", Q(e.Settings.RecentFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(dialogFilter(format));
  const std::string ext = format >= 0 && format < ExportFormatCount ? ExportPrefs().Extension[format] : "";
  dialog.setDefaultSuffix(Q(ext));
  // Only the name is taken over, so the dialog stays in RecentFolder although FFileName holds a
  // full path.
  if (!FFileName.empty()) dialog.selectFile(QFileInfo(Q(FFileName)).fileName());
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().front();
  if (chosen.isEmpty()) return;
  FFileName = chosen.toStdString();
  e.Settings.RecentFolder = QFileInfo(chosen).absolutePath().toStdString();
  if (!ConfirmReplacingFiles(e.SaveFileNames(FFileName), FFileName)) return;
  BusyCursorOn();
  try {
    // The files are written aside under a progress dialog with Cancel; a cancelled
    // export leaves the file it was writing as it was.
    const std::string name = FFileName;
    // SaveFiles runs inside the job and FinishSave only after the job has returned true, so a
    // cancelled export is not finished. The local name gives both the same value.
    if (RunProgressJob(this, "Data Export", "Exporting data", name, [&e, &name](TProgressJobControl&) { e.SaveFiles(name); }))
      e.FinishSave(name);
  } catch (const std::exception& x) {
    // The busy cursor goes off before the message appears, and on the normal way out too, so that
    // BusyCursorOn is matched either way.
    BusyCursorOff();
    ShowSaveFileError(x.what());
    return;
  }
  BusyCursorOff();
}

void TForm_Export::CopyClicked() {
  BusyCursorOn();
  try {
    // Built aside; a cancelled copy leaves the clipboard as it was.
    TExport_Main& e = Engine();
    // The same two steps as in SaveClicked: the job builds, and only after its success does
    // FinishCopy replace the clipboard's content.
    if (RunProgressJob(this, "Data Export", "Copying data to the clipboard", {},
                       [&e](TProgressJobControl&) { e.BuildCopy(); }))
      e.FinishCopy();
  } catch (const std::exception& x) {
    BusyCursorOff();
    ShowErrorMessage(x.what());
    return;
  }
  BusyCursorOff();
}

// Shows the preview in the modeless editor, which stays open beside the dialog and has a save
// dialog of its own, set up here for the current format.
void TForm_Export::ViewClicked() {
  TExport_Main& e = Engine();
  BusyCursorOn();
  try {
    e.BuildPreview();
  } catch (const std::exception& x) {
    BusyCursorOff();
    ShowErrorMessage(x.what());
    return;
  }
  BusyCursorOff();
  const int32_t format = e.Settings.Format;
  const std::string preview = e.PreviewText();
  const bool whole = ShowTextLimited(*Editor, preview, preview.size());
  QFileDialog* d = Editor->SaveDialog();
  d->setNameFilter(dialogFilter(format));
  d->setDefaultSuffix(Q(format >= 0 && format < ExportFormatCount ? ExportPrefs().Extension[format] : ""));
  if (!e.Settings.RecentFolder.empty()) d->setDirectory(Q(e.Settings.RecentFolder));
  // A shortened text doesn't get the export's name, so that saving it from the editor isn't aimed
  // at the exported file.
  if (!FFileName.empty() && whole) Editor->SetFileName(FFileName);
  placeEditor();
  Editor->show();
  Editor->raise();
}

void TForm_Export::PreferencesClicked() {
  if (!ShowExportPreferences()) return;
  UpdateControls();
  // Applied again so that the engine works with the preferences just confirmed; without a
  // confirmation the method has already returned.
  Engine().ApplySettings();
}

void TForm_Export::showEvent(QShowEvent* E) {
  // The dialog has no place on screen before it is shown, and placeEditor depends on that place.
  TForm_HelpBase::showEvent(E);
  placeEditor();
}

void TForm_Export::placeEditor() {
  // Places the editor once per dialog, so a position the user gives it later survives further
  // views.
  if (FEditorPlaced || !isVisible()) return;
  FEditorPlaced = true;
  if (gEditorSize.width() > 0 && gEditorSize.height() > 0) Editor->resize(gEditorSize);
  // At the dialog's right edge.
  PlaceFormAtControlPoint(this, Editor, width() - 1, 0);
}

// The dialog lives on the stack: RunModal returns when it closes, and its destructor then saves
// the settings.
void ShowExportDialog(QWidget* Owner, TQGraph_Curves& Graph) {
  TForm_Export dialog(Owner, CurvesExportTarget(Graph));
  RunModal(dialog);
}

void ShowContourExportDialog(QWidget* Owner, IContourImportGraph& Graph) {
  TForm_Export dialog(Owner, ContourExportTarget(Graph));
  RunModal(dialog);
}

}  // namespace kelo
