#pragma once
// TForm_Updating: the "Updating" dialog. On the user's press it fetches the
// information file, checks that it names this program, compares the offered
// version with the running one and shows the outcome; "Download..." opens the
// download page in the web browser. No check runs without the press.
#include <functional>
#include <string>

#include "app/update/update_check.h"
#include "foundation/ui/forms.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kelo {

class TForm_Updating : public TForm_HelpBase {
 public:
  explicit TForm_Updating(QWidget* Parent = nullptr);

  QTabWidget* PageControl;
  QWidget* TabSheet_Info;
  QWidget* TabSheet_Action;
  QLabel* Label2;
  QLabel* Label_BetaInfo;
  QLabel* Label1;
  QPushButton* Button_CheckUpdate;
  QLabel* Label_CurVersion;
  QLabel* Label_VDiff;
  QLabel* Label_NewVersion;
  QLabel* Label3;
  QPushButton* Button_Download;
  QDialogButtonBox* Buttons;

  // The running program's version; tests replace it.
  std::function<bool(TFileVersionRec&)> OwnVersion = [](TFileVersionRec& V) { return GetFileVersionNumbers(V); };

  void InitDialog(const std::string& InfoAddress, bool Beta);
  void Button_CheckUpdate_Click();
  void Button_Download_Click();
  void Button_Help_Click();

  const std::string& DownloadAddress() const { return FDownloadAddress; }
  bool Checking() const { return FChecking; }
  // Not while a check waits for its answer: the check runs inside this dialog.
  void reject() override;

 private:
  std::string FInfoAddress;
  bool FBeta = false;
  bool FChecking = false;
  std::string FDownloadAddress;
};

// Shows the dialog modally for the information file at InfoAddress.
void ShowUpdateDialog(const std::string& InfoAddress, bool Beta, QWidget* Owner);
// The main window's command: the dialog for the address of the settings.
void CheckForUpdate(QWidget* Owner);

}  // namespace kelo
