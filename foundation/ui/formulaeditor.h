#pragma once
// The formula editor: a text editor for formula texts that opens and saves
// formula-script files, shows the caret position, the run-time variables and
// the last parser message, and evaluates the text (every statement's value in
// the results memo). It runs as a tool window, as a modal dialog, or embedded
// in another dialog's window (see SetMode).
#include <QPointer>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"

class QAction;
class QDialogButtonBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;

namespace kelo {

class TQEditAction;

// Re and |Im| with Digits decimals, trailing zeros removed: "1 + j2", "1 - j2",
// "j2", "-j2", "0.5".
std::string FormatComplexFixed(int32_t Digits, const TComplex& Z);

class TForm_NumParser : public TForm_HelpBase {
 public:
  explicit TForm_NumParser(QWidget* Parent = nullptr);
  ~TForm_NumParser() override;

  // 0 tool window, 1 modal dialog, 2 embedded without buttons, 3 embedded
  // with buttons, 4 embedded formula field. A HelpContext of 0 or more becomes
  // the form's help topic.
  void SetMode(int32_t Mode, int32_t HelpContext);
  int32_t Mode() const { return FMode; }

  // The formula memo gets Text trimmed; the text no longer belongs to a file.
  void SetFormula(const std::string& Text, const std::string& VariableNames);
  // An empty text hides the variables pane.
  void SetVariableNames(const std::string& Names);
  const std::string& VariableNames() const { return FVariableNames; }
  std::string GetFormulaText() const;
  bool IsFormulaModified() const { return FModified; }
  void ResetFormulaModified();
  void FocusFormula();
  void ShowParserMessage(const std::string& Text);

  // Parse and evaluate the whole text on OK; on an error the user may keep the dialog open.
  bool VerifyOnOK = false;
  // Shown by the About and Help actions when set.
  QPointer<QWidget> HelpWindow;
  QPointer<QWidget> AboutWindow;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Name);
  const std::string& InitialDir() const { return FInitialDir; }
  bool HasFile() const { return FHasFile; }

  // ---- actions (also reachable through the action list and menus)
  // Asks to save a modified text that belongs to a file; false: stay.
  bool CheckSaved();
  void New();
  void Open();
  // Loads a file as after the open dialog; false (with an error box) on failure.
  bool OpenFile(const std::string& Name);
  bool Save();
  bool SaveAs();
  // Writes the text to Name; false (with the save error box) on failure.
  bool SaveToFile(const std::string& Name);
  void Calculate();

  // ---- parts of the form
  QPlainTextEdit* Memo_Formula() const { return FMemoFormula; }
  QPlainTextEdit* Memo_Results() const { return FMemoResults; }
  QLabel* StatusPane_Line() const { return FPaneLine; }
  QLabel* StatusPane_Vars() const { return FPaneVars; }
  QLabel* StatusPane_Msg() const { return FPaneMsg; }
  QDialogButtonBox* DialogButtons() const { return FButtons; }
  QPushButton* Button_Calc() const { return FButtonCalc; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }
  QPushButton* HelpButton() const { return FHelp; }
  QSplitter* Splitter() const { return FSplitter; }
  QMenu* PopupMenu() const { return FPopup; }
  QAction* Action_File_New() const { return FActNew; }
  QAction* Action_File_Open() const { return FActOpen; }
  QAction* Action_File_Save() const { return FActSave; }
  QAction* Action_File_SaveAs() const { return FActSaveAs; }
  QAction* Action_Proc_Calc() const { return FActCalc; }
  QAction* Action_File_About() const { return FActAbout; }
  QAction* Action_File_Help() const { return FActHelp; }

  void accept() override;
  void reject() override;
  void done(int Result) override;

 protected:
  // The file dialogs; false when cancelled. Tests replace them.
  virtual bool ExecuteOpenDialog(std::string& FileName);
  virtual bool ExecuteSaveDialog(std::string& FileName);
  void showEvent(QShowEvent* E) override;

 private:
  // An empty, unnamed, unmodified formula with no results or message.
  void clearDocument();
  void updateCaretPane();
  void updateActions();
  void formulaChanged();
  void fillParent();

  std::string FFileName;
  std::string FInitialDir;
  bool FModified = false;
  bool FHasFile = false;
  int32_t FMode = 0;
  std::string FVariableNames;

  QSplitter* FSplitter;
  QPlainTextEdit* FMemoFormula;
  QPlainTextEdit* FMemoResults;
  QStatusBar* FStatus;
  QLabel* FPaneLine;
  QLabel* FPaneVars;
  QLabel* FPaneMsg;
  QDialogButtonBox* FButtons;
  QLabel* FSeeAlso;
  QPushButton* FButtonCalc;
  QPushButton* FOk;
  QPushButton* FCancel;
  QPushButton* FHelp;
  QWidget* FButtonBar;
  QMenu* FPopup;
  QAction *FActNew, *FActOpen, *FActSave, *FActSaveAs, *FActCalc, *FActAbout, *FActHelp;
  TQEditAction *FActUndo, *FActCut, *FActCopy, *FActPaste, *FActDelete, *FActSelectAll;
};

}  // namespace kelo
