/*
 * Builds the update dialog and runs the check and the download from its buttons. CheckForUpdate
 * gets the configured address and hands it to ShowUpdateDialog, which fills the form through
 * InitDialog and then runs it modally. A check fetches and judges the information file, writes the
 * outcome to the labels and keeps the download address for the second button. FChecking is set for
 * the length of a check; it blocks a second check and the closing of the dialog, since events are
 * still delivered while the fetch waits.
 */
#include "app/update/update_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "app/names/names.h"
#include "foundation/core/global.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

constexpr int32_t UpdateHelpContext = 3060;
// Placeholder for both version labels; it stays visible for the own version when that cannot be
// read.
constexpr const char* SDesignVersion = "0.0.0 b0";

QLabel* wrappedLabel(const QString& Text, QWidget* Parent) {
  auto* l = new QLabel(Text, Parent);
  l->setWordWrap(true);
  return l;
}

// Balances the busy cursor and the check button, also when the check fails.
struct TCheckGuard {
  TCheckGuard(QPushButton* Button, bool& Checking) : button(Button), checking(Checking) {
    checking = true;
    BusyCursorOn();
    button->setEnabled(false);
  }
  // Also runs while an exception unwinds, before the catch block of the caller, so the error
  // message appears with the normal cursor and with FChecking already false.
  ~TCheckGuard() {
    button->setEnabled(true);
    BusyCursorOff();
    checking = false;
  }
  QPushButton* button;
  // Refers to the form's own flag, so the form must outlive the guard.
  bool& checking;
};

}  // namespace

TForm_Updating::TForm_Updating(QWidget* Parent) : TForm_HelpBase(Parent) {
  setObjectName("Form_Updating");
  SetHelpContext(UpdateHelpContext);
  auto* lay = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  lay->addWidget(PageControl, 1);

  TabSheet_Info = new QWidget(PageControl);
  auto* info = new QVBoxLayout(TabSheet_Info);
  Label2 = wrappedLabel(
      "With this dialog you can\n"
      "1) Check the topicality.\n"
      "2) Download the update.\n\n"
      "The check asks the web server for a small information file and compares the version it states "
      "with yours; the download opens the download page in your web browser.\n\n"
      "Please note: There are no data send out.",
      TabSheet_Info);
  Label_BetaInfo = wrappedLabel(
      "Please note, this is a check for BETA versions only.\n"
      "However, it is also possible retrieve the regular version from the download-page.",
      TabSheet_Info);
  // A label does not paint its own background by default; without this the yellow Window colour
  // would not show. The black text is set along with it to stay readable under a dark theme.
  Label_BetaInfo->setAutoFillBackground(true);
  QPalette yellow = Label_BetaInfo->palette();
  yellow.setColor(QPalette::Window, QColor(255, 255, 0));
  yellow.setColor(QPalette::WindowText, QColor(0, 0, 0));
  Label_BetaInfo->setPalette(yellow);
  Label_BetaInfo->setMargin(4);
  info->addWidget(Label2);
  info->addWidget(Label_BetaInfo);
  info->addStretch(1);
  PageControl->addTab(TabSheet_Info, "Info");

  TabSheet_Action = new QWidget(PageControl);
  auto* action = new QVBoxLayout(TabSheet_Action);
  auto* g1 = new QGroupBox("1) Check if new version is available", TabSheet_Action);
  auto* l1 = new QHBoxLayout(g1);
  Label1 = wrappedLabel("Asks the maker's web site for a small file that tells which version is the newest "
                        "and where it can be had.",
                        g1);
  Button_CheckUpdate = new QPushButton("Internet", g1);
  l1->addWidget(Label1, 1);
  l1->addWidget(Button_CheckUpdate, 0, Qt::AlignTop);
  action->addWidget(g1);

  auto* g2 = new QGroupBox("2) Version information", TabSheet_Action);
  auto* l2 = new QGridLayout(g2);
  Label_CurVersion = new QLabel(SDesignVersion, g2);
  Label_VDiff = new QLabel("Version difference info", g2);
  Label_NewVersion = new QLabel(SDesignVersion, g2);
  for (QLabel* l : {Label_CurVersion, Label_VDiff, Label_NewVersion}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = Label_VDiff->font();
  bold.setBold(true);
  Label_VDiff->setFont(bold);
  l2->addWidget(new QLabel("Your current version is", g2), 0, 0);
  l2->addWidget(Label_CurVersion, 0, 1);
  l2->addWidget(Label_VDiff, 1, 0, 1, 2);
  l2->addWidget(new QLabel("The new version is", g2), 2, 0);
  l2->addWidget(Label_NewVersion, 2, 1);
  l2->setColumnStretch(1, 1);
  action->addWidget(g2);

  auto* g3 = new QGroupBox("3) Download if necessary", TabSheet_Action);
  auto* l3 = new QHBoxLayout(g3);
  Label3 = wrappedLabel("This calls your default Internet-browser to open the download-page for the application.", g3);
  Button_Download = new QPushButton("Download...", g3);
  l3->addWidget(Label3, 1);
  l3->addWidget(Button_Download, 0, Qt::AlignTop);
  action->addWidget(g3);
  action->addStretch(1);
  PageControl->addTab(TabSheet_Action, "Action");

  Buttons = new QDialogButtonBox(this);
  Buttons->addButton("Close", QDialogButtonBox::RejectRole);
  Buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  lay->addWidget(Buttons);

  // reject is virtual, so this connection reaches the override below and the Close button obeys
  // its FChecking test.
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Buttons, &QDialogButtonBox::helpRequested, this, [this] { Button_Help_Click(); });
  connect(Button_CheckUpdate, &QPushButton::clicked, this, [this] { Button_CheckUpdate_Click(); });
  connect(Button_Download, &QPushButton::clicked, this, [this] { Button_Download_Click(); });

  // Form_Create
  FDownloadAddress.clear();
  // There is no address to open until a check has succeeded.
  Button_Download->setEnabled(false);
  resize(460, 380);
}

// Must run before the dialog is shown: it stores the address that the check uses and sets the Beta
// state that decides the notice and the label prefixes.
void TForm_Updating::InitDialog(const std::string& InfoAddress, bool Beta) {
  FInfoAddress = InfoAddress;
  FBeta = Beta;
  Label_BetaInfo->setVisible(Beta);
  TFileVersionRec own;
  // An empty std::function would throw when called, hence the first test. If no version is had,
  // the placeholder stays and the next step still appends the program name, giving "0.0.0 b0
  // (name)".
  if (OwnVersion && OwnVersion(own)) Label_CurVersion->setText(QString::fromStdString(FileVersionText(own, true)));
  const QString program = QString::fromStdString(ProgramIdentity().ProgramName);
  Label_CurVersion->setText(QString("%1 (%2)").arg(Label_CurVersion->text(), program));
  setWindowTitle("Updating " + program);
  PageControl->setCurrentIndex(0);
}

void TForm_Updating::Button_CheckUpdate_Click() {
  // The fetch runs a local event loop, so this method can be entered again before the first call
  // returns. The disabled button stops clicks; the flag also stops direct calls.
  if (FChecking) return;
  try {
    TFileVersionRec own;
    // Tested before the fetch: without an own version there is nothing to compare, so no request
    // goes out.
    if (!OwnVersion || !OwnVersion(own)) throw Exception(SUpdateNoVersionInfo);
    std::string text;
    {
      // The inner block ends the guard before Button_Download is enabled and, on failure, before
      // the message is shown.
      TCheckGuard guard(Button_CheckUpdate, FChecking);
      const std::string program = ProgramIdentity().ProgramName;
      FetchUrlText(program, UpdateInfoUrl(FInfoAddress), text);
      TFileVersionRec offered;
      std::string name;
      // Writes the address straight into the member, before the name test. When that test fails,
      // the catch block disables Button_Download, which keeps the foreign address from being
      // opened by a click.
      ParseUpdateInfo(text, offered, name, FDownloadAddress);
      // Stands ahead of the label changes, so a foreign file or a server's error page leaves the
      // earlier outcome on display.
      if (!UpdateNameMatches(program, name)) throw Exception(SUpdateNotOurs);
      const std::string message = UpdateCompareMessage(CompareVersions(own, offered));
      const std::string newVersion = FileVersionText(offered, true);
      Label_VDiff->setText(QString::fromStdString(FBeta ? "BETA - " + message : message));
      Label_NewVersion->setText(QString::fromStdString(FBeta ? newVersion + " (Beta)" : newVersion));
    }
    // Enabled after every successful check, also when the own version is equal or newer.
    Button_Download->setEnabled(true);
  } catch (const std::exception& E) {
    ShowErrorMessage(E.what());
    Button_Download->setEnabled(false);
  }
}

void TForm_Updating::Button_Download_Click() {
  // Only a web page: the address comes from outside and must not name a file or a program.
  const QUrl url(QString::fromStdString(TrimText(FDownloadAddress)), QUrl::StrictMode);
  // An empty address has no host and ends in the message. Plain http is accepted for any host
  // here, unlike in the fetch. OpenDocument is reached only when this test holds.
  const bool web = url.isValid() && !url.host().isEmpty() &&
                   (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
  if (!web || !OpenDocument(url.toString().toStdString())) ShowErrorMessage(SUpdateNoBrowser);
}

void TForm_Updating::Button_Help_Click() { ShowHelpFor(4, this); }

// Escape and the window's close button also arrive here, and do nothing until the running check
// has ended.
void TForm_Updating::reject() {
  if (!FChecking) TForm_HelpBase::reject();
}

void ShowUpdateDialog(const std::string& InfoAddress, bool Beta, QWidget* Owner) {
  // The unique_ptr destroys the dialog on return, although Owner is its parent; otherwise each
  // call would leave a hidden form with the owner.
  auto dialog = std::make_unique<TForm_Updating>(Owner);
  dialog->InitDialog(InfoAddress, Beta);
  RunModal(*dialog);
}

void CheckForUpdate(QWidget* Owner) {
  std::string address;
  // If the address stays empty the dialog still opens, and a check then ends with the message for
  // an address that is not allowed.
  GetUpdateInfoAddress(address);
  ShowUpdateDialog(address, false, Owner);
}

}  // namespace kelo
