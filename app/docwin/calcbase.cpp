/*
 * Carries the common behaviour of the modeless calculation dialogs and two modal questions.
 * BindDialogButtons routes OK through ClickOk, ValidateInput and the start handler, while Cancel,
 * Escape and the window frame end in closeEvent, which tells the closed handler. SetHandlers has
 * to run before the first click or close for the owner to hear of either. The modal dialogs are
 * made on the stack by AbortRunningWork and AskSubProcessing, which act on or return the answer.
 */
#include "app/docwin/calcbase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/docwin/wek_base.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

// ---------------------------------------------------------------- TForm_CalcBase

TForm_CalcBase::TForm_CalcBase(TForm_Wek_Base* Window, TCalcTarget* Target)
    : TForm_HelpBase(Window, Qt::Dialog), FWindow(Window), FTarget(Target) {
  // Without a target the three flags stay false, which is what lets GetTargetGraphKind skip a null
  // check. The kind is read once here and does not follow later changes.
  if (Target) {
    FIsCurvePanel = Target->TargetKind() == TCalcTarget::tkCurvePanel;
    FIsContourForm = Target->TargetKind() == TCalcTarget::tkContourForm;
    FIsBalloonForm = Target->TargetKind() == TCalcTarget::tkBalloonForm;
  }
  setModal(false);
}

// Call it once per button box: every call adds new connections, so after a second one a single OK
// click would run ClickOk twice. Buttons the box does not have are skipped.
void TForm_CalcBase::BindDialogButtons(QDialogButtonBox* Buttons) {
  FButtons = Buttons;
  if (!Buttons) return;
  if (QPushButton* ok = Buttons->button(QDialogButtonBox::Ok)) {
    ok->setText("&Apply");
    connect(ok, &QPushButton::clicked, this, [this] { ClickOk(); });
  }
  if (QPushButton* cancel = Buttons->button(QDialogButtonBox::Cancel))
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  if (QPushButton* help = Buttons->button(QDialogButtonBox::Help))
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
}

QPushButton* TForm_CalcBase::OkButton() const {
  return FButtons ? FButtons->button(QDialogButtonBox::Ok) : nullptr;
}

void TForm_CalcBase::SetHandlers(TDialogEvent Closed, TDialogEvent Start) {
  FClosed = std::move(Closed);
  FStart = std::move(Start);
}

// With title "Smooth" and Text "Data1" the caption is "Smooth  [Data1]". SetTitle does not refresh
// it, so the title has to be set first.
void TForm_CalcBase::UpdateCaption(const std::string& Text) {
  setWindowTitle(QString::fromStdString(FTitle + "  [" + Text + "]"));
}

// Only the label changes. A click still goes through ClickOk, so ValidateInput or the start
// handler must tell a stop from a start.
void TForm_CalcBase::ShowStopButton() {
  if (QPushButton* ok = OkButton()) ok->setText("&Stop");
}

void TForm_CalcBase::ShowApplyButton() {
  if (QPushButton* ok = OkButton()) ok->setText("&Apply");
}

bool TForm_CalcBase::HasComplexData() const { return FTarget && FTarget->HasComplexData(); }

int32_t TForm_CalcBase::GetTargetGraphKind() const {
  if (FIsCurvePanel) return FTarget->GraphKind();
  if (FIsContourForm || FIsBalloonForm) return 2;
  return 0;
}

void TForm_CalcBase::ClickOk() {
  // The base ValidateInput returns false, so a dialog that does not override it never reaches the
  // start handler.
  if (!ValidateInput()) return;
  if (FStart) FStart(this);
}

void TForm_CalcBase::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  if (!FRaised) {
    FRaised = true;
    // The layout's minimum height does not count the lines that word-wrapped texts take at this width.
    if (QLayout* l = layout(); l && l->hasHeightForWidth()) {
      // Grows but never shrinks: at width 300, a needed height of 340 turns a height of 310 into
      // 340, while 400 stays.
      const int needed = l->totalHeightForWidth(width());
      if (needed > height()) resize(width(), needed);
    }
    raise();
  }
}

void TForm_CalcBase::closeEvent(QCloseEvent* E) {
  // The window forgets the dialog first; the dialog is freed in any case.
  if (FClosed) {
    // Moved out before the call, so a close triggered from inside the handler finds FClosed empty
    // and the handler runs once. The explicit null is needed because a moved-from std::function
    // has no guaranteed state.
    TDialogEvent closed = std::move(FClosed);
    FClosed = nullptr;
    closed(this);
  }
  // Bypasses QDialog::closeEvent, which calls reject() on a visible dialog; here reject() calls
  // close(), leading straight back into closing.
  QWidget::closeEvent(E);
  E->accept();
  // Qt checks this attribute after the handler returns and then deletes the dialog, so these
  // dialogs must live on the heap and pointers to them end with closing.
  setAttribute(Qt::WA_DeleteOnClose);
}

// ---------------------------------------------------------------- Abort

TForm_Abort::TForm_Abort(QWidget* Parent) : TForm_HelpBase(Parent) {
  setWindowTitle("Abort");
  auto* lay = new QVBoxLayout(this);
  auto* label = new QLabel(
      "Multiple jobs are currently under way, please select, which particular thread you want to stop:", this);
  label->setWordWrap(true);
  lay->addWidget(label);
  FImport = new QCheckBox("All &import threads", this);
  FImport->setObjectName("Check_Import");
  FProcessing = new QCheckBox("&Processing thread of active window", this);
  FProcessing->setObjectName("Check_Processing");
  lay->addWidget(FImport);
  lay->addWidget(FProcessing);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  setMinimumWidth(360);
}

bool TForm_Abort::AbortImportChecked() const { return FImport->isChecked(); }
bool TForm_Abort::AbortProcessingChecked() const { return FProcessing->isChecked(); }

void AbortRunningWork(bool ImportRunning, const std::function<void()>& StopImports, TForm_Wek_Base* Active) {
  const bool processing = Active && Active->IsThreadRunning();
  if (ImportRunning && processing) {
    TForm_Abort f(MainForm());
    if (RunModal(f) != QDialog::Accepted) return;
    // The boxes are independent and start unticked: OK with neither stops nothing, with both the
    // imports stop first. An empty StopImports would throw if called, hence the test.
    if (f.AbortImportChecked() && StopImports) StopImports();
    if (f.AbortProcessingChecked()) Active->TerminateThread();
  } else if (ImportRunning) {
    if (StopImports) StopImports();
  } else if (processing) {
    Active->TerminateThread();
  }
}

// ---------------------------------------------------------------- Sub - Processing

TForm_SubProcessing::TForm_SubProcessing(QWidget* Parent) : TForm_HelpBase(Parent) {
  setWindowTitle("Sub - Processing");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Do you want to...", this));
  auto* row1 = new QHBoxLayout;
  FSub = new QPushButton("&Sub - Processing", this);
  FSub->setObjectName("Button_SubProcessing");
  row1->addWidget(FSub);
  auto* l1 = new QLabel("Automatically duplicate this graph and issue selected Processing.", this);
  l1->setWordWrap(true);
  row1->addWidget(l1, 1);
  lay->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  FCurrent = new QPushButton("&Processing on current", this);
  FCurrent->setObjectName("Button_Current");
  row2->addWidget(FCurrent);
  auto* l2 = new QLabel("Issue the selected Processing on the \"Original\" graph of the current form.", this);
  l2->setWordWrap(true);
  row2->addWidget(l2, 1);
  lay->addLayout(row2);
  // There is no OK button: the dialog accepts itself only through Button_Click, so an accepted
  // dialog holds choice 1 or 2.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  connect(FSub, &QPushButton::clicked, this, [this] { Button_Click(1); });
  connect(FCurrent, &QPushButton::clicked, this, [this] { Button_Click(2); });
  const int w = std::max(FSub->sizeHint().width(), FCurrent->sizeHint().width());
  FSub->setMinimumWidth(w);
  FCurrent->setMinimumWidth(w);
  setMinimumWidth(460);
}

void TForm_SubProcessing::Button_Click(int32_t Choice) {
  FChoice = Choice;
  accept();
}

int32_t AskSubProcessing(TForm_Wek_Base* Window) {
  TForm_SubProcessing f(MainForm());
  if (Window) {
    const QPoint p = Window->mapToGlobal(QPoint(30, 30));
    PlaceFormAtPoint(TPoint{p.x(), p.y()}, &f, true);
  }
  if (RunModal(f) != QDialog::Accepted) return 0;
  return f.Choice();
}

}  // namespace kelo
