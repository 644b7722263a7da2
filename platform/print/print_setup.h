#pragma once
// Printers as the program's print dialogs see them: the printer list (the
// system's printers and, always last, "PDF file", so printing works without a
// printer), the current printer of the run, the paper codes stored in
// settings and page set-ups (1 Letter, 8 A3, 9 A4, ...), and the PDF file a
// job into "PDF file" is written to.
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPrinter;
class QWidget;

namespace kelo::platform {

// The printer list's last entry: print into a PDF file (always there, also without printers).
inline constexpr const char* PdfPrinterItem = "PDF file";

// The system's printers and their default; tests install a list of their own
// (an empty source restores the system's).
struct TPrinterCatalog {
  std::function<QStringList()> Names;
  std::function<QString()> Default;
};
void SetPrinterCatalog(TPrinterCatalog Catalog);
// The system's printer names followed by PdfPrinterItem.
QStringList PrinterList();
// The default printer, or PdfPrinterItem without one.
QString DefaultPrinter();
bool IsPdfPrinter(const QString& Name);

// The printer the program prints on in this run (the default one until chosen).
QString CurrentPrinterName();
void SetCurrentPrinterName(const QString& Name);

// A printer for Name at Dpi (0: the printer's high resolution), the whole paper
// its page; "PDF file" gives a PDF printer into PdfFile.
std::unique_ptr<QPrinter> CreatePrinter(const QString& Name, const std::string& PdfFile = {}, int Dpi = 0);

// Paper codes of stored settings: 1 Letter, 3 Tabloid, 5 Legal, 7 Executive,
// 8 A3, 9 A4, 11 A5, 13 B5; other codes are A4 paper. PaperCodeOf answers 0 for
// a size without a code.
QPageSize PageSizeOfPaperCode(int32_t Code);
int32_t PaperCodeOf(const QPageSize& Size);
// Orientation codes: 1 portrait, 2 landscape.
inline QPageLayout::Orientation OrientationOfCode(int32_t Code) {
  return Code == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}
inline int32_t OrientationCodeOf(QPageLayout::Orientation O) { return O == QPageLayout::Landscape ? 2 : 1; }

// Label texts: "Letter 8.5 x 11 in ", "A3 (297 x 420 mm)", "A4 (210 x 297 mm)",
// empty for any other code; "Orientation: Portrait" (1), "Orientation: Landscape" (2).
std::string PaperSizeLabel(int32_t Code);
std::string OrientationLabel(int32_t Code);

// Asks for the PDF file a job goes to (FileName: the suggestion, then the
// choice); false when cancelled. Tests install their own; none installed runs a
// file dialog.
using TPdfFileChooser = std::function<bool(QWidget* Parent, std::string& FileName)>;
void SetPdfFileChooser(TPdfFileChooser Chooser);
bool ChoosePdfFile(QWidget* Parent, std::string& FileName);

}  // namespace kelo::platform
