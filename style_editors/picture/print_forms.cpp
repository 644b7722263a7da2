/*
 * Runs the print dialogs and places a picture on the printer's page. FormCreate restores the
 * stored printer and paper; after that PaperCode_ and Orientation_ hold the paper choice, which is
 * applied again to each newly selected printer. Button_Print_Click drives a job: it opens a
 * painter on Printer_, calls the virtual Print and reports failures. The picture dialog's Print
 * passes the work to DrawPicture, which gets size and position from PlacePicture. The progress
 * window shares just its abort flag with the job.
 */
#include "style_editors/picture/print_forms.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <stdexcept>

#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/math/numeric.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "platform/metafile/picture_play.h"
#include "platform/print/print_setup.h"

namespace kelo {

using namespace kelo::platform;

namespace {

constexpr const char* SSection = "Printer Settings";
constexpr const char* SOffLine = "Error - Printer could be off line";

QString qs(const std::string& S) { return QString::fromStdString(S); }

// Accepts -32768 to 32767; FormCreate handles a stored code outside this range like a printer that
// failed.
bool fits16(int32_t V) { return V >= std::numeric_limits<int16_t>::min() && V <= std::numeric_limits<int16_t>::max(); }

}  // namespace

// ====================================================================== "Printing..."

TForm_PrintAbort::TForm_PrintAbort(QWidget* Parent) : TForm_HelpBase(Parent, Qt::Tool) {
  setObjectName("Form_PrintAbort");
  setWindowTitle("Printing...");
  setModal(false);
  auto* lay = new QVBoxLayout(this);
  StatusPane = new QLabel(this);
  StatusPane->setMinimumWidth(220);
  lay->addWidget(StatusPane);
  Button_Esc = new QPushButton("&Cancel", this);
  lay->addWidget(Button_Esc, 0, Qt::AlignCenter);
  connect(Button_Esc, &QPushButton::clicked, this, [this] { Button_AbortClick(); });
}

void TForm_PrintAbort::SetStatus(const std::string& Text) { StatusPane->setText(qs(Text)); }

void TForm_PrintAbort::Button_AbortClick() {
  // Cancelling stops nothing by itself: it raises a flag that the printing code has to ask for
  // through IsAborted.
  Aborted_ = true;
  hide();
}

// ====================================================================== "Print Control"

TForm_PrintBase::TForm_PrintBase(QWidget* Owner, const std::string& Title) : TForm_HelpBase(Owner), Title_(Title) {
  setObjectName("Form_PrintBase");
  setWindowTitle("Print Control");
  SetHelpContext(1281);
  auto* lay = new QVBoxLayout(this);
  Group_Printer = new QGroupBox("Printer", this);
  auto* g = new QVBoxLayout(Group_Printer);
  Combo_Printer_Name = new QComboBox(Group_Printer);
  Combo_Printer_Name->setObjectName("Combo_Printer_Name");
  Combo_Printer_Name->setMinimumWidth(260);
  g->addWidget(Combo_Printer_Name);
  Label_Printer_PageSize = new QLabel(Group_Printer);
  Label_Printer_Orientation = new QLabel(Group_Printer);
  g->addWidget(Label_Printer_PageSize);
  g->addWidget(Label_Printer_Orientation);
  lay->addWidget(Group_Printer);
  auto* buttons = new QHBoxLayout;
  Button_Setup = new QPushButton("&Setup...", this);
  Button_Print = new QPushButton("&Print", this);
  Button_Esc = new QPushButton("Cancel", this);
  Button_Help = new QPushButton("&Help", this);
  Button_Print->setDefault(true);
  for (QPushButton* b : {Button_Setup, Button_Print, Button_Esc, Button_Help}) buttons->addWidget(b);
  lay->addLayout(buttons);
  connect(Button_Setup, &QPushButton::clicked, this, [this] { Button_SetupClick(); });
  connect(Button_Print, &QPushButton::clicked, this, [this] { Button_Print_Click(); });
  connect(Button_Esc, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button_Help, &QPushButton::clicked, this, [this] { Button_HelpClick(); });
  connect(Combo_Printer_Name, &QComboBox::currentIndexChanged, this, [this] { Combo_Printer_Change(); });
  PrintAbort_ = new TForm_PrintAbort(this);
  FormCreate();
}

TForm_PrintBase::~TForm_PrintBase() = default;

void TForm_PrintBase::FormCreate() {
  std::string name;
  int32_t size = 9, orientation = 1;
  try {
    const auto ini = OpenUserIniFile();
    name = ini->ReadString(SSection, "PrinterName", "");
    size = ini->ReadInteger(SSection, "PageSize", 9);
    orientation = ini->ReadInteger(SSection, "Orientation", 1);
  } catch (...) {
    // Drops whatever was read before the failure, so a stored name is not combined with default
    // paper values.
    name.clear();
    size = 9, orientation = 1;
  }
  // The combo's change signal is already connected, so without this flag filling the list would
  // run Combo_Printer_Change and switch the current printer.
  Filling_ = true;
  const QStringList printers = PrinterList();
  Combo_Printer_Name->clear();
  Combo_Printer_Name->addItems(printers);
  // The first printer of that name, in any case; else the current one stays.
  QString chosen = CurrentPrinterName();
  for (const QString& p : printers)
    if (!name.empty() && p.compare(qs(name), Qt::CaseInsensitive) == 0) {
      chosen = p;
      break;
    }
  PaperCode_ = size;
  Orientation_ = orientation;
  try {
    if (!fits16(size) || !fits16(orientation)) throw std::range_error("paper");
    selectPrinter(chosen);
  } catch (...) {
    // Printer_ is still null when the range check threw before selectPrinter ran. Later methods
    // dereference it, so one is created here without the stored paper; a printer that merely
    // refused the page size is kept.
    if (!Printer_) Printer_ = CreatePrinter(chosen);
    ShowErrorMessage(SOffLine);
  }
  // A printer missing from the list gives index -1, which leaves the combo without a selected
  // entry.
  Combo_Printer_Name->setCurrentIndex(int(printers.indexOf(chosen)));
  showLabels();
  Filling_ = false;
}

void TForm_PrintBase::selectPrinter(const QString& Name) {
  SetCurrentPrinterName(Name);
  // The whole QPrinter is replaced, which also discards a PDF format and file name set for an
  // earlier job. The new object knows nothing of the chosen paper, so applyPaper has to follow.
  Printer_ = CreatePrinter(Name);
  applyPaper();
}

void TForm_PrintBase::applyPaper() {
  if (!Printer_) return;
  // A refused page size becomes an exception, which the callers turn into the printer error
  // message.
  if (!Printer_->setPageSize(PageSizeOfPaperCode(PaperCode_))) throw std::runtime_error("page size");
  Printer_->setPageOrientation(OrientationOfCode(Orientation_));
}

void TForm_PrintBase::showLabels() {
  Label_Printer_PageSize->setText(qs(PaperSizeLabel(PaperCode_)));
  Label_Printer_Orientation->setText(qs(OrientationLabel(Orientation_)));
}

void TForm_PrintBase::Combo_Printer_Change() {
  if (Filling_) return;
  const QString name = Combo_Printer_Name->currentText();
  if (name.isEmpty()) return;
  try {
    selectPrinter(name);
  } catch (...) {
    ShowErrorMessage(SOffLine);
  }
}

void TForm_PrintBase::Button_SetupClick() {
  QPageSetupDialog d(Printer_.get(), this);
  if (RunModal(d) != QDialog::Accepted) return;
  // The set-up dialog works directly on Printer_, so the confirmed paper is read back from its
  // layout.
  const QPageLayout layout = Printer_->pageLayout();
  const int32_t code = PaperCodeOf(layout.pageSize());
  // A code of 0 is not taken over; the previous code stays for the label and the settings.
  PaperCode_ = code != 0 ? code : PaperCode_;
  Orientation_ = OrientationCodeOf(layout.orientation());
  showLabels();
  try {
    const auto ini = OpenUserIniFile();
    ini->WriteString(SSection, "PrinterName", Combo_Printer_Name->currentText().toStdString());
    ini->WriteInteger(SSection, "PageSize", PaperCode_);
    // If the settings can't be written, the choice still holds for this dialog.
    ini->WriteInteger(SSection, "Orientation", Orientation_);
  } catch (...) {
  }
}

void TForm_PrintBase::Button_HelpClick() { ShowHelp(4); }

void TForm_PrintBase::setControlsEnabled(bool On) {
  for (QWidget* w : std::initializer_list<QWidget*>{Group_Printer, Button_Setup, Button_Print, Button_Esc, Button_Help})
    w->setEnabled(On);
}

bool TForm_PrintBase::IsAborted() const { return PrintAbort_->IsAborted(); }

void TForm_PrintBase::Print(QPainter&, QPrinter&) {}

void TForm_PrintBase::Button_Print_Click() {
  const bool pdf = IsPdfPrinter(Combo_Printer_Name->currentText());
  if (pdf) {
    // The PDF entry asks for its file first; a cancelled choice prints nothing.
    std::string file = LastPdf_;
    // Proposes the last PDF file of this dialog, else one named after the title in the documents
    // folder; an empty title gives "picture.pdf".
    if (file.empty()) file = GetMyDocumentsPath() + (Title_.empty() ? std::string("picture") : Title_) + ".pdf";
    if (!ChoosePdfFile(this, file) || file.empty()) return;
    LastPdf_ = file;
    Printer_->setOutputFormat(QPrinter::PdfFormat);
    Printer_->setOutputFileName(qs(file));
  }
  // The dialog's controls rest while the job runs; the progress window (a
  // child) stays usable for its Cancel button.
  setControlsEnabled(false);
  // The flag survives from an earlier cancelled job and would stop this one at once if it were not
  // cleared.
  PrintAbort_->Reset();
  PrintAbort_->SetStatus("Printing...");
  PrintAbort_->show();
  PrintAbort_->repaint();
  QCoreApplication::processEvents();
  std::string error;
  QPainter painter;
  try {
    Printer_->setDocName(qs(Title_.empty() ? ProgramIdentity().ProgramName : Title_));
    if (!painter.begin(Printer_.get())) throw std::runtime_error("The printer could not be started.");
    // The job runs on the user interface's thread, so a click on Cancel arrives only when events
    // are processed. The flag is tested right after this, before anything is drawn; a Print
    // override that should stop later has to check IsAborted itself.
    QCoreApplication::processEvents();
    if (PrintAbort_->IsAborted()) {
      Printer_->abort();
      painter.end();
    } else {
      Print(painter, *Printer_);
      if (!painter.end()) throw std::runtime_error("The printer could not finish the document.");
    }
  } catch (const std::exception& E) {
    error = E.what();
  } catch (...) {
    error = "Unknown error";
  }
  // The painter is still active when Print threw. The job is aborted first, because ending the
  // painter normally would finish the document and send out a partial page.
  if (painter.isActive()) {
    Printer_->abort();
    painter.end();
  }
  setControlsEnabled(true);
  PrintAbort_->hide();
  // A failed job is reported; the dialog stays for another try.
  if (!error.empty()) {
    ShowErrorMessage("Printing failed:\n" + error);
    return;
  }
  // A cancelled job gets here too, since cancelling sets no error.
  accept();
}

// ====================================================================== the picture

TPicturePlacement PlacePicture(QSize Picture, QSize Page, QPoint ScreenDpi, QPoint PrinterDpi) {
  TPicturePlacement p;
  // Avoids dividing by zero; the all-zero placement makes DrawPicture draw nothing.
  if (ScreenDpi.x() <= 0 || ScreenDpi.y() <= 0) return p;
  p.Width = MulDiv(Picture.width(), PrinterDpi.x(), ScreenDpi.x());
  p.Height = MulDiv(Picture.height(), PrinterDpi.y(), ScreenDpi.y());
  // For example, 480 x 288 pixels at 96 dpi become 3000 x 1800 at 600 dpi; on a page of 4800 x
  // 6600 that gives X = 900 and Y = 1200. A width of 6000 would give X = -600, overhanging both
  // sides equally.
  p.X = MulDiv(Page.width() - p.Width, 1, 2);
  p.Y = MulDiv(Page.height() - p.Height, 1, 4);
  return p;
}

void TPrintingPicture::DrawPicture(QPainter& Painter, QPaintDevice& Page, const TPrintPicture& Picture) {
  if (Picture.IsEmpty()) return;
  const TPicturePlacement at = PlacePicture(Picture.Size, QSize(Page.width(), Page.height()), Picture.Dpi,
                                            QPoint(Page.logicalDpiX(), Page.logicalDpiY()));
  if (at.Width <= 0 || at.Height <= 0) return;
  Painter.save();
  // Moving comes before scaling so that the offset counts in page pixels. In the 480 to 3000 case
  // the scale is then 6.25.
  Painter.translate(at.X, at.Y);
  Painter.scale(double(at.Width) / Picture.Size.width(), double(at.Height) / Picture.Size.height());
  PlayPicture(Painter, Picture.Picture);
  Painter.restore();
}

TForm_PicturePrint::TForm_PicturePrint(QWidget* Owner, const std::string& Title) : TForm_PrintBase(Owner, Title) {
  setObjectName("Form_PicturePrint");
  setWindowTitle("Printing Picture");
}

void TForm_PicturePrint::Print(QPainter& Painter, QPrinter& Printer) {
  TPrintingPicture page("", Title());
  page.DrawPicture(Painter, Printer, Picture);
}

void PrintMetafile(QWidget* Owner, const TPrintPicture& Picture) {
  // With no title, the print job is named after the program.
  TForm_PicturePrint d(Owner, "");
  d.Picture = Picture;
  RunModal(d);
}

}  // namespace kelo
