#pragma once
// Printing a document of the document editor: a page preview, printer choice
// and set-up, page set-up through the layout dialog in apply mode, page range
// and copies, and a header and footer on every page from the editor style.
//
// TEditorPageEngine lays the document out in pages and paints them; the
// dialog TForm_EditorPrint drives it for the preview and the printer.
#include <QDialog>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/forms.h"
#include "platform/print/print_setup.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QTextDocument;
class QToolButton;
class QWidget;
class QGroupBox;

namespace kelo {

struct TEditorPrintSetupRec;
class TForm_EditorLayout;
class TGraphStyle_Editor;
class TQRichViewEdit;
class TChoiceGroup;
class TYDNEdit;

// ---------------------------------------------------------------- header and footer

// One thing a page's header or footer draws: a text with its top-left corner
// at (X, Y), or a line from (X, Y) to (X2, Y).
struct TPageMarkItem {
  bool Line = false;
  QString Text;
  int X = 0, Y = 0, X2 = 0;
  bool Header = true;  // drawn in the header font, else the footer font
  friend bool operator==(const TPageMarkItem&, const TPageMarkItem&) = default;
};

// What the header and footer of page PageNo draw around the print area Area.
// H and H2 are the text heights of the header and footer fonts; TextWidth
// measures a text in the header (Header true) or footer font.
std::vector<TPageMarkItem> PageMarkItems(const TEditorPrintSetupRec& Setup, const QString& DocTitle,
                                         const QString& Date, int PageNo, const QRect& Area, int H, int H2,
                                         const std::function<int(const QString&, bool Header)>& TextWidth);

// Paints the header and footer of page PageNo (today's date in the system's
// short format) with a solid black pen of width 1.
void PaintPageMarks(QPainter& P, const TEditorPrintSetupRec& Setup, const QString& DocTitle, int PageNo,
                    const QRect& Area);

// ---------------------------------------------------------------- pages

// Range and copies as the dialog reads them: Kind 0 all, 1 the current page,
// 2 From..To (0 as first page means 1, 0 as last page the page count; a
// reversed range is swapped). The result keeps to 1..PageCount.
struct TPrintRange {
  int From = 1;
  int To = 1;
};
TPrintRange ResolvePrintRange(int Kind, int From, int To, int CurrentPage, int PageCount);

// The document laid out in pages of a paint device (a printer or the
// preview's): the print area is the paper less the margins (millimetres);
// the document keeps its screen layout and is scaled to the device.
class TEditorPageEngine {
 public:
  TEditorPageEngine();
  ~TEditorPageEngine();
  TEditorPageEngine(const TEditorPageEngine&) = delete;
  TEditorPageEngine& operator=(const TEditorPageEngine&) = delete;

  // Margins in whole millimetres: left, right, top, bottom.
  void SetMargins(int Left, int Right, int Top, int Bottom);
  // A copy of Doc (pictures and inline objects keep drawing through Doc's
  // handlers) laid out for the print area of Printer; answers the page count.
  int Format(const QTextDocument& Doc, QPrinter& Printer);
  int PageCount() const { return FPageCount; }
  // The print area in device pixels of a printer set up like Printer (full page).
  QRect PrintArea(QPrinter& Printer) const;
  // Paints page PageNo (1-based) into the print area; Marks then adds the header and footer.
  using TMarksPainter = std::function<void(QPainter& P, int PageNo, const QRect& Area)>;
  void PaintPage(QPainter& P, QPrinter& Printer, int PageNo, const TMarksPainter& Marks) const;

 private:
  std::unique_ptr<QTextDocument> FDoc;
  int FMargins[4] = {25, 25, 25, 25};
  int FPageCount = 0;
  double FScreenHeight = 0;  // page height in the document's (screen) units
};

// ---------------------------------------------------------------- the dialog

// The printer list ends with "PDF file"; its file is asked for by the shared chooser.
using platform::PdfPrinterItem;
using platform::SetPdfFileChooser;
using platform::TPdfFileChooser;

class TForm_EditorPrint : public TForm_HelpBase {
 public:
  // Style is copied into the working style; Source is printed (not owned).
  TForm_EditorPrint(QWidget* Owner, const std::string& DocTitle, const TGraphStyle_Editor& Style,
                    TQRichViewEdit* Source);
  ~TForm_EditorPrint() override;

  const TGraphStyle_Editor& WorkStyle() const { return *FWorkStyle; }
  TGraphStyle_Editor& WorkStyle() { return *FWorkStyle; }
  void CopyStyleTo(TGraphStyle_Editor& Style) const;
  TForm_EditorLayout* LayoutDialog() const { return FLayoutDialog; }

  // Prints into this PDF file instead of the chosen printer (an empty name
  // returns to the printer).
  void SetOutputFileName(const std::string& FileName);
  // What an Apply of the layout dialog does with the document's editor style
  // (default: WorkStyle copied into the source editor's style, which is applied).
  std::function<void(const TGraphStyle_Editor& Style)> OnApplyStyle;

  // ---- operations of the controls
  void SelectStylePrinter();
  void SetPrintMargins();
  void Reformat();
  void Combo_Printers_Change();
  void Button_PrinterSetup_Click();
  void Button_PageSetup_Click();
  void ApplyLayout(TForm_EditorLayout* Sender);
  void Radio_Zoom_Click();
  void Radio_PrintRange_Click();
  // 0 first, 1 previous, 2 next, 3 last.
  void Navigate(int Which);
  void Button_Print_Click();
  void Button_PrintCancel_Click();
  // Reads range and copies; false when a value is invalid or the user declined many copies.
  bool GetRangeAndCopies(int& From, int& To, int& Copies);

  int PageCount() const { return FEngine.PageCount(); }
  int CurrentPage() const;
  bool IsPrinting() const { return FPrinting; }
  QString PageLabelText() const;

  // ---- controls
  QDialogButtonBox* DialogButtons = nullptr;
  QLabel* Label_Msg = nullptr;
  QComboBox* Combo_Printers = nullptr;
  QPushButton* Button_PrinterSetup = nullptr;
  QLabel* Label_Page = nullptr;
  QToolButton* Button_NavFirst = nullptr;
  QToolButton* Button_NavPrev = nullptr;
  QToolButton* Button_NavNext = nullptr;
  QToolButton* Button_NavLast = nullptr;
  TChoiceGroup* Radio_PrintRange = nullptr;
  TYDNEdit* NEd_From = nullptr;
  TYDNEdit* NEd_To = nullptr;
  TYDNEdit* NEd_NumCopies = nullptr;
  QPushButton* Button_Print = nullptr;
  QPushButton* Button_PrintCancel = nullptr;
  QPushButton* Button_PageSetup = nullptr;
  TChoiceGroup* Radio_Zoom = nullptr;
  QWidget* Panel_Preview = nullptr;
  QPrintPreviewWidget* Preview = nullptr;

 protected:
  void showEvent(QShowEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void reject() override;

 private:
  void DoShow();
  void UpdatePageControls();
  void SetPrintingState(bool On);
  void ApplyPaperToPrinters();
  void PaintPreview(QPrinter* Printer);
  void Message(const QString& Text);
  // The printer a job goes to: the chosen one, or a PDF printer into PdfFile.
  std::unique_ptr<QPrinter> CreateJobPrinter(const std::string& PdfFile) const;
  // The PDF entry of the printer list is chosen.
  bool PdfChosen() const;
  void PrintPages(QPrinter& Printer, int From, int To, int Copies);

  bool FFilling = false;
  bool FCancelledByUser = false;
  bool FPrinting = false;
  bool FAbort = false;
  bool FShownOnce = false;
  TQRichViewEdit* FSource;
  std::unique_ptr<TGraphStyle_Editor> FWorkStyle;
  QString FDocTitle;
  TForm_EditorLayout* FLayoutDialog = nullptr;
  std::unique_ptr<QPrinter> FPreviewPrinter;
  TEditorPageEngine FEngine;
  std::string FOutputFileName;
  std::string FLastPdfFile;
  QString FCurrentPrinter;
};

}  // namespace kelo
