#pragma once
// The balloon import file dialog: a directivity balloon is measured as many
// files, one per position on the sphere, often one folder per meridian. The
// dialog walks a root folder (or its direct sub-folders) for the files of one
// extension, takes an import control text with the files' coordinates, reads
// the files once to show the coordinates each will get, and hands the file
// list and the control text to the import.
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace kelo {

class TIcfMemo;
class TQFileRecentMenu2;

// The parameters of one curve and the data file it came from.
class TCurveExtParamObj {
 public:
  TCurveExtParamRec Params;
  std::string FileName;
};

// Progress of a reading: Done of Total files.
using TBalloonReadProgress = std::function<void(int64_t Total, int64_t Done)>;
// Reads the data files with the control text (empty: the default rules) in the calling
// thread and appends one object per curve; errors are raised with their text.
using TBalloonFilesReader = std::function<void(const TStringVector& Files, const std::string& IcfText,
                                               std::vector<TCurveExtParamObj>& Params,
                                               const TBalloonReadProgress& Progress)>;
// The reader in use; the default reads the program's stream-data files and text data files.
void ReadBalloonFiles(const TStringVector& Files, const std::string& IcfText, std::vector<TCurveExtParamObj>& Params,
                      const TBalloonReadProgress& Progress);
// Installs another reader (an empty one restores the default).
void SetBalloonFilesReader(TBalloonFilesReader Reader);

// The data files of a balloon: those of extension Ext directly in Root, or with SubFolders
// those in each direct sub-folder of Root (not the root's own), as names relative to Root.
TStringVector FindBalloonFiles(const std::string& Root, const std::string& Ext, bool SubFolders);

class TForm_BallonFileDialog : public TForm_HelpBase {
 public:
  enum TPage : int32_t { pg_FileWalker = 0, pg_Icf = 1, pg_ReadFiles = 2, pg_BallonFile = 3 };
  static constexpr const char* IcfFilter = "ICFs (*.keli)|*.keli|ICFs (*.txt)|*.txt";

  explicit TForm_BallonFileDialog(QWidget* Owner = nullptr);
  ~TForm_BallonFileDialog() override;

  // Settings, recent list, the control file when it exists, the last page.
  void Init();
  // The files of the last reading and the control text.
  void GetResult(TStringVector& Files, std::string& IcfText) const;

  void UpdateOkButton();
  bool Validate();
  std::string BuildIcfText() const;
  // Raises the collection's messages when the control text is not usable.
  void CheckIcf() const;
  // The "Read Files" button.
  void ReadFiles();
  // Raises "The process has been aborted" when Esc was pressed.
  void OnReadProgress(int64_t Total, int64_t Done);

  void SetModified(bool Value);
  bool Modified() const { return FModified; }
  bool NeedsReading() const { return FNeedsReading; }
  void SetIcfFileName(const std::string& Name);
  const std::string& IcfFileName() const { return FIcfFileName; }
  bool CanDiscard();
  void NewIcf();
  bool OpenIcf();
  void LoadIcf(const std::string& FileName);
  bool OpenRecentIcf(const std::string& OrgFileName, std::string& NewFileName);
  bool SaveIcf();
  bool SaveIcfAs();
  // The folder button: the folder becomes the root; a single "keli" file in it may be loaded.
  void BrowseRootFolder();
  void GetExtensionExample();

  void ReadSettings();
  void WriteSettings();

  QTabWidget* PageControl() const { return FPages; }
  QLineEdit* RootFolderEdit() const { return FRootFolder; }
  QCheckBox* Check_SubFolders() const { return FCheckSubFolders; }
  QLineEdit* Ed_Extension() const { return FExtension; }
  TIcfMemo* Memo_ICF_Editor() const { return FEditor; }
  QTableWidget* StringGrid_Files() const { return FGrid; }
  QPushButton* Button_ReadFiles() const { return FButtonRead; }
  QLabel* Label_PressEscKey() const { return FLabelEsc; }
  QLabel* Label_ICF_Modified() const { return FLabelModified; }
  QLabel* Label_ICF_Filename() const { return FLabelIcfName; }
  QPushButton* OkButton() const { return FOk; }
  QProgressBar* ProgressBar() const { return FProgress; }
  TQFileRecentMenu2* FileRecentMenu_ICF() const { return FRecent; }

  // The page shown when the dialog opens (kept for the program run).
  static int32_t LastPage();

  void accept() override;
  void reject() override;

 protected:
  // File dialogs; tests answer them. False when cancelled.
  virtual bool ExecuteFileDialog(bool Save, const std::string& Filter, const std::string& InitialFolder,
                                 const std::string& DefaultExt, std::string& FileName);
  virtual bool ExecuteFolderDialog(std::string& Folder);
  void resizeEvent(QResizeEvent* E) override;

 private:
  void SetNeedsReading();
  void SetBusy(bool Busy);
  void FillGrid(const std::string& Root, const TStringVector& Names, const std::vector<TCurveExtParamObj>& Params);
  std::string IcfStartFolder() const;

  TStringVector FFiles;
  std::string FIcfFileName;
  bool FModified = false;
  bool FNeedsReading = true;
  bool FReading = false;

  QTabWidget* FPages;
  QLineEdit* FRootFolder;
  QToolButton* FRootBrowse;
  QCheckBox* FCheckSubFolders;
  QLineEdit* FExtension;
  QPushButton* FButtonExample;
  QLabel* FLabelIcfName;
  QLabel* FLabelModified;
  QToolButton* FButtonOpen;
  QPushButton* FButtonSave;
  QPushButton* FButtonSaveAs;
  QPushButton* FButtonNew;
  QMenu* FPopupRecent;
  TIcfMemo* FEditor;
  QTableWidget* FGrid;
  QPushButton* FButtonRead;
  QLabel* FLabelEsc;
  QDialogButtonBox* FButtons;
  QPushButton* FOk;
  QProgressBar* FProgress;
  TQFileRecentMenu2* FRecent;
};

// Runs the dialog modally (through RunModal): 2 when there are files to import (Files and
// IcfText set), 1 when OK left none (the ordinary file dialog follows), 0 on Cancel.
int32_t ExecuteBallonFileDialog(QWidget* Owner, TStringVector& Files, std::string& IcfText);

}  // namespace kelo
