#pragma once
// Small shared dialogs: confirmation and one-time notes, the properties of an
// input field, the plain-text viewer/editor "Edit Data", the bug-report form
// and the About box. All are modal.
#include <QDialog>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"
#include "platform/qt/modal_runner.h"

class QCheckBox;
class QDialogButtonBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelo {

// ---------------------------------------------------------------- confirmation

// Help context 1090 (its Help button and F1).
class TForm_Confirm : public TForm_HelpBase {
 public:
  explicit TForm_Confirm(QWidget* Parent = nullptr);
  QPlainTextEdit* Memo() const { return FMemo; }
  QCheckBox* DontShowAgain() const { return FCheck; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }
  void SetLines(const std::vector<std::string>& Lines);
  std::vector<std::string> Lines() const;
  // Without Cancel the OK button also answers Escape.
  void SetCancelShown(bool Shown);

 protected:
  void resizeEvent(QResizeEvent* E) override;
  void reject() override;

 private:
  QPlainTextEdit* FMemo;
  QCheckBox* FCheck;
  QPushButton* FOk;
  QPushButton* FCancel;
  QPushButton* FHelp;
};

// True at once with Ctrl held; otherwise asks "Delete these item(s)?" at the mouse.
bool ConfirmDeleteItems(const std::string& ItemsText);
// True at once with Ctrl held; otherwise asks "Closing this window?" at Point.
bool ConfirmCloseWindow(QPoint Point, const std::string& Text);
// Shows Text once: True at once when the note Key was suppressed; a ticked
// "Do not show me again" suppresses it whatever button closed the dialog.
bool ShowNoteOnce(QWidget* Form, const std::string& Text, const std::string& Key, bool ShowCancel);

// ---------------------------------------------------------------- properties of an input field

class TForm_EditProp : public TForm_HelpBase {
 public:
  explicit TForm_EditProp(QWidget* Parent = nullptr);
  QPlainTextEdit* Memo() const { return FMemo; }
  void SetLines(const std::vector<std::string>& Lines);
  std::vector<std::string> Lines() const;

 protected:
  void resizeEvent(QResizeEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  QPlainTextEdit* FMemo;
};

// ---------------------------------------------------------------- Edit Data

class TForm_Edit : public TForm_HelpBase {
 public:
  using TNotifyEvent = std::function<void(TForm_Edit* Sender)>;
  enum TMode { emFile = 0, emClipboard = 1 };

  TForm_Edit(QWidget* Owner, TNotifyEvent OnApply);

  void Reset();
  void SetFileName(const std::string& Name);
  std::string FileName() const { return FFileName; }
  TMode Mode() const { return FMode; }
  void ShowText(const std::string& Text);
  void LoadFile(const std::string& FileName);
  void EditClipboard();
  bool SaveToFile();
  bool SaveAs();
  bool Save();
  std::string Text() const;

  QPlainTextEdit* Editor() const { return FEditor; }
  QPushButton* SaveButton() const { return FSave; }
  QPushButton* SaveAsButton() const { return FSaveAs; }
  QPushButton* CloseButton() const { return FClose; }
  QLabel* LinePane() const { return FLinePane; }
  QLabel* MessagePane() const { return FMessagePane; }
  QFileDialog* SaveDialog() const { return FSaveDialog; }

  void done(int R) override;

 private:
  void EditorChanged();
  void CaretMoved();
  void SaveClicked();
  // Whether the dialog may close now (asks about unsaved changes).
  bool CanClose();

  TNotifyEvent FOnApply;
  TMode FMode = emFile;
  std::string FFileName;
  QPlainTextEdit* FEditor;
  QLabel* FLinePane;
  QLabel* FMessagePane;
  QPushButton* FSaveAs;
  QPushButton* FSave;
  QPushButton* FClose;
  QPushButton* FHelp;
  QFileDialog* FSaveDialog;
  bool FClosing = false;
};

// ---------------------------------------------------------------- bug report and About

// Where bug reports go: the program identity's contact address (empty when the
// program names none). The form opens this address and no other.
std::string BugReportAddress();

class TForm_Bugs : public TForm_HelpBase {
 public:
  explicit TForm_Bugs(QWidget* Parent = nullptr);
  QPlainTextEdit* InfoMemo() const { return FInfo; }
  QLineEdit* AddressEdit() const { return FAddress; }
  QPushButton* OpenButton() const { return FOpen; }
  QPushButton* CopyButton() const { return FCopy; }
  void OpenBugForm();
  void CopyToClipboard();

 private:
  QPlainTextEdit* FInfo;
  QLineEdit* FAddress;
  QPushButton* FOpen;
  QPushButton* FCopy;
};

bool ShowBugForm();

class TForm_About : public QDialog {
 public:
  explicit TForm_About(QWidget* Parent = nullptr);
  QLabel* ModuleLabel() const { return FModule; }
  QLabel* VersionLabel() const { return FVersion; }
  QLabel* OSLabel() const { return FOS; }
  QLabel* MemoryLabel() const { return FMemory; }

 private:
  QLabel* FModule;
  QLabel* FVersion;
  QLabel* FOS;
  QLabel* FMemory;
};

void ShowAbout(const std::string& ModuleName);

}  // namespace kelo
