/*
 * Keeps the printer list source, the chosen printer and the PDF file chooser as state of the whole
 * process, and builds QPrinter objects and stored codes from them. A name passes from PrinterList
 * or CurrentPrinterName to CreatePrinter, which turns the PDF entry into a PDF writer. Installed
 * functions take precedence over Qt's printer queries and file dialog.
 */
#include "platform/print/print_setup.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/qt/modal_runner.h"

namespace kelo::platform {

namespace {

TPrinterCatalog& catalog() {
  static TPrinterCatalog c;
  return c;
}

QString& currentPrinter() {
  static QString name;
  return name;
}

TPdfFileChooser& pdfChooser() {
  static TPdfFileChooser c;
  return c;
}

}  // namespace

void SetPrinterCatalog(TPrinterCatalog Catalog) {
  catalog() = std::move(Catalog);
  // A name chosen from the previous list is forgotten, so the next query starts from the new
  // default.
  currentPrinter().clear();
}

QStringList PrinterList() {
  QStringList names = catalog().Names ? catalog().Names() : QPrinterInfo::availablePrinterNames();
  // A system printer with the same name is dropped first, so the PDF entry appears once and stays
  // last.
  names.removeAll(QString::fromUtf8(PdfPrinterItem));
  names.push_back(QString::fromUtf8(PdfPrinterItem));
  return names;
}

QString DefaultPrinter() {
  const QString d = catalog().Default ? catalog().Default() : QPrinterInfo::defaultPrinterName();
  return d.isEmpty() ? QString::fromUtf8(PdfPrinterItem) : d;
}

bool IsPdfPrinter(const QString& Name) { return Name == QString::fromUtf8(PdfPrinterItem); }

QString CurrentPrinterName() {
  // The list is asked again on each call, so a chosen printer that has since disappeared is
  // replaced by the default, and that replacement is stored.
  if (currentPrinter().isEmpty() || !PrinterList().contains(currentPrinter())) currentPrinter() = DefaultPrinter();
  return currentPrinter();
}

void SetCurrentPrinterName(const QString& Name) { currentPrinter() = Name; }

std::unique_ptr<QPrinter> CreatePrinter(const QString& Name, const std::string& PdfFile, int Dpi) {
  std::unique_ptr<QPrinter> p;
  // A given PdfFile wins over Name: even with a real printer's name the job goes into the file.
  if (IsPdfPrinter(Name) || !PdfFile.empty()) {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(QString::fromStdString(PdfFile));
  } else {
    p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(Name), QPrinter::HighResolution);
  }
  if (Dpi > 0) p->setResolution(Dpi);
  p->setFullPage(true);
  return p;
}

QPageSize PageSizeOfPaperCode(int32_t Code) {
  switch (Code) {
    case 1: return QPageSize(QPageSize::Letter);
    case 3: return QPageSize(QPageSize::Tabloid);
    case 5: return QPageSize(QPageSize::Legal);
    case 7: return QPageSize(QPageSize::Executive);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    case 13: return QPageSize(QPageSize::B5);
    // Code 9 is answered here together with unknown codes. A size without a code therefore becomes
    // 0 in PaperCodeOf and comes back as A4.
    default: return QPageSize(QPageSize::A4);
  }
}

int32_t PaperCodeOf(const QPageSize& Size) {
  switch (Size.id()) {
    case QPageSize::Letter: return 1;
    case QPageSize::Tabloid: return 3;
    case QPageSize::Legal: return 5;
    case QPageSize::Executive: return 7;
    case QPageSize::A3: return 8;
    case QPageSize::A4: return 9;
    case QPageSize::A5: return 11;
    case QPageSize::B5: return 13;
    default: return 0;
  }
}

std::string PaperSizeLabel(int32_t Code) {
  switch (Code) {
    case 1: return "Letter 8.5 x 11 in ";
    case 8: return "A3 (297 x 420 mm)";
    case 9: return "A4 (210 x 297 mm)";
    default: return {};
  }
}

std::string OrientationLabel(int32_t Code) {
  switch (Code) {
    case 1: return "Orientation: Portrait";
    case 2: return "Orientation: Landscape";
    default: return {};
  }
}

void SetPdfFileChooser(TPdfFileChooser Chooser) { pdfChooser() = std::move(Chooser); }

bool ChoosePdfFile(QWidget* Parent, std::string& FileName) {
  if (pdfChooser()) return pdfChooser()(Parent, FileName);
  QFileDialog d(Parent, QStringLiteral("Print into PDF file"), QString::fromStdString(FileName));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
  d.setDefaultSuffix(QStringLiteral("pdf"));
  // On cancel FileName keeps the suggestion it came with.
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  FileName = d.selectedFiles().front().toStdString();
  return true;
}

}  // namespace kelo::platform
