#pragma once
// "Data Export": the curves of a graph (or a contour) in one of the four export
// formats, saved to a file, copied to the clipboard or shown in a text window,
// with the options of the export settings. Modal; the settings go to the
// settings file when the dialog closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/forms.h"
#include "transfer/core/export_main.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kelo {

class TForm_Edit;
class IContourImportGraph;
class TQGraph_Curves;

// What the dialog exports: an engine, and how it is given its sources when the dialog opens.
class TExportTarget {
 public:
  virtual ~TExportTarget() = default;
  virtual TExport_Main& Engine() = 0;
  // Sets the engine up with the sources to export, or leaves it without any.
  virtual void SetupEngine() = 0;
};

// A curves graph: the curves selected in its legend list, all of them when none is
// selected; a graph without legend list exports nothing. The graph must outlive the target.
std::unique_ptr<TExportTarget> CurvesExportTarget(TQGraph_Curves& Graph);
// A contour graph: all its curves, one column per row of the contour.
std::unique_ptr<TExportTarget> ContourExportTarget(IContourImportGraph& Graph);

// The format names in index order, leaving out those whose bit is set in HiddenMask;
// each item carries its format index.
void FillExportFormatCombo(QComboBox* Combo, uint32_t HiddenMask);

class TForm_Export : public TForm_HelpBase {
 public:
  TForm_Export(QWidget* Owner, std::unique_ptr<TExportTarget> Target);
  ~TForm_Export() override;

  TExport_Main& Engine() { return FTarget->Engine(); }
  // Visibility and enabling from the settings.
  void UpdateControls();

  void SaveClicked();
  void CopyClicked();
  void ViewClicked();
  void PreferencesClicked();

  // The name of the last save (of the dialog or of the text window).
  const std::string& RememberedFileName() const { return FFileName; }

  QComboBox* Combo_FileFormat = nullptr;
  QComboBox* Combo_BodeType = nullptr;
  QCheckBox* Check_TryMatrix = nullptr;
  QCheckBox* Check_Absc_Separat = nullptr;
  QCheckBox* Check_KeepScaling = nullptr;
  QCheckBox* Check_ProcWin = nullptr;
  QCheckBox* Check_Continuous = nullptr;
  QCheckBox* Check_PhaseAsRad = nullptr;
  QCheckBox* Check_ExportParams = nullptr;
  QCheckBox* Check_ExportGraphView = nullptr;
  QCheckBox* Check_SingleFile = nullptr;
  QCheckBox* Check_DataAsRms = nullptr;
  QPushButton* Button_Save = nullptr;
  QPushButton* Button_Copy = nullptr;
  QPushButton* Button_View = nullptr;
  QPushButton* Button_Preferences = nullptr;
  TForm_Edit* Editor = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;

 private:
  void loadControls();
  void fillBodeTypes();
  void changed();
  void placeEditor();

  std::unique_ptr<TExportTarget> FTarget;
  std::string FFileName;
  bool FLoading = false;
  bool FEditorPlaced = false;
};

// Runs the dialog for Graph (the main window's answer to a graph's export request).
void ShowExportDialog(QWidget* Owner, TQGraph_Curves& Graph);
void ShowContourExportDialog(QWidget* Owner, IContourImportGraph& Graph);

}  // namespace kelo
