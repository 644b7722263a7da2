/*
 * Drives the print dialog as a user would and judges it largely by the PDF files it writes. The
 * page range rules and the places of header and footer are checked as tables without a window. The
 * other tests share a fixture with a temporary folder, a style with fixed texts and a recorder for
 * message boxes. They typically fill an editor, open the form on it, set its controls, name an
 * output file and call the print handler. The handler returns when printing is over, so files and
 * messages can be read straight after it.
 */
#include "app/editor/print_dialog.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/editor/format_dialogs.h"
#include "foundation/core/layout.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/richedit.h"
#include "graph/richtext/control_items.h"
#include "graph/style/graph_style_editor.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;

namespace {

// Answers message boxes as told and keeps what they said.
class RecordingUI : public platform::THeadlessUIServices {
 public:
  // Returned for any box, whatever buttons it offers, so a test sets it before the action that may
  // ask.
  int Answer = platform::mbOK;
  // Keeps the boxes in the order shown. An empty list proves that nothing was asked or reported;
  // it grows until a test clears it.
  std::vector<std::pair<platform::TMsgDlgType, std::string>> Shown;
  int MessageDlg(const std::string& Text, platform::TMsgDlgType Type, int, int) override {
    Shown.emplace_back(Type, Text);
    return Answer;
  }
};

// An inline item that notes how it was drawn.
class CountingItem : public TRichControlItem {
 public:
  // Counted apart by the Screen flag. The print preview counts as output as well, since its draws
  // arrive with Screen false.
  int ScreenDraws = 0, OutputDraws = 0;
  std::string Name() const override { return "counting"; }
  QSizeF Extent() const override { return {120, 80}; }
  void Draw(QPainter& P, const QRectF& R, bool Screen) override {
    (Screen ? ScreenDraws : OutputDraws)++;
    P.fillRect(R, Qt::darkBlue);
  }
  QImage Picture(double) override { return {}; }
  bool WriteRecord(std::vector<uint8_t>&) override { return false; }
};

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    // The layout unit is global, so the old one is kept for TearDown. With millimetres, a margin
    // typed into a dialog equals the number stored in the style.
    FUnit = EditorLayoutUnit();
    SetEditorLayoutUnit(lu_Millimeter);
    // FUI is a member of the fixture, so TearDown has to withdraw this pointer before the fixture
    // is destroyed.
    platform::SetUIServices(&FUI);
    ASSERT_TRUE(FDir.isValid());
    FStyle.Reset();
    FStyle.Name = "Report";
    TEditorPrintSetupRec& p = FStyle.PrintSetup;
    // Seven set bits turn on the title, company, address, date, page number and both lines, as the
    // PageMarks test shows for the same value.
    p.Options = 0x7F;
    p.PaperSize = 9;
    p.HeaderFont = {"DejaVu Sans", 10, 0, clBlack, clNone};
    p.FooterFont = p.HeaderFont;
    p.Text2 = "Acoustics Lab";
    p.Text3 = "1 Main Street";
    p.Text4 = "Hill Road";
  }
  void TearDown() override {
    platform::SetUIServices(nullptr);
    SetEditorLayoutUnit(FUnit);
  }
  // A document of Lines numbered paragraphs.
  static void fill(TQRichViewEdit& E, int Lines) {
    for (int i = 1; i <= Lines; ++i) E.AddParagraph("Paragraph number " + std::to_string(i), 0, 0);
  }
  std::string pdf(const char* Name) const { return FDir.filePath(Name).toStdString(); }
  // Counts page objects in the raw file. The [^s] keeps the /Pages node of the page tree out;
  // without it a file of one page would count as 2. A file that cannot be opened gives -1, which
  // no test expects.
  static int pdfPages(const std::string& File) {
    QFile f(QString::fromStdString(File));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 maps each byte to one character, so binary parts of the PDF cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(f.readAll());
    return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
  }
  // The text of one page (1-based), or "" without pdftotext.
  static QString pdfText(const std::string& File, int Page) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) return {};
    QProcess p;
    // With -layout, text printed on one line stays on one line, which footerPageNumber needs to
    // find date and number together. The final dash sends the result to standard output.
    p.start(tool, {"-layout", "-f", QString::number(Page), "-l", QString::number(Page),
                   QString::fromStdString(File), "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The page number on the footer's first line, after today's date (-1 when missing).
  static int footerPageNumber(const QString& Text) {
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The date is escaped because locales may write it with dots, which would match any character.
    // Multiline mode lets $ match at the end of the footer line instead of the end of the whole
    // text.
    const QRegularExpression line(QRegularExpression::escape(date) + "\\s+(\\d+)\\s*$",
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(Text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  static void render(QWidget& W, const char* Name) {
    // Saves a picture when the variable names a folder. The outcome of a test does not depend on
    // it.
    if (const char* dir = std::getenv("KELO_RENDER_DIR")) W.grab().toImage().save(QDir(dir).filePath(Name));
  }
  static bool havePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

  RecordingUI FUI;
  QTemporaryDir FDir;
  TGraphStyle_Editor FStyle;
  int32_t FUnit = lu_Millimeter;
};

}  // namespace

TEST(PrintRange, Rules) {
  // A zero limit is replaced before the limits are put in order: 4 to 0 becomes 4 to 6, while
  // swapping first would lead to 1 to 4. Kind 0 ignores From and To, here 7 and 9 of 6 pages, and
  // Kind 1 uses Current for both ends.
  const struct {
    const char* Name;
    int Kind, From, To, Current, Pages;
    int WantFrom, WantTo;
  } cases[] = {
      {"all", 0, 7, 9, 2, 6, 1, 6},
      {"current page", 1, 0, 0, 4, 6, 4, 4},
      {"range", 2, 2, 5, 1, 6, 2, 5},
      {"reversed range", 2, 5, 2, 1, 6, 2, 5},
      {"0..0 is everything", 2, 0, 0, 1, 6, 1, 6},
      {"0 as first page", 2, 0, 3, 1, 6, 1, 3},
      {"0 as last page", 2, 4, 0, 1, 6, 4, 6},
      {"beyond the end", 2, 5, 9, 1, 6, 5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPrintRange r = ResolvePrintRange(c.Kind, c.From, c.To, c.Current, c.Pages);
    EXPECT_EQ(r.From, c.WantFrom);
    EXPECT_EQ(r.To, c.WantTo);
  }
}

TEST(PageMarks, HeaderAndFooterPlaces) {
  TEditorPrintSetupRec s;
  s.Options = 0x7F;
  s.Text2 = "Lab";
  s.Text3 = "Street";
  s.Text4 = "   ";
  const QRect area(100, 200, 1000, 1500);  // L 100, T 200, R 1100, B 1700
  const int H = 20, H2 = 10;
  // A made-up measure, 10 per header character and 5 per footer character, keeps the expected
  // places independent of fonts.
  auto width = [](const QString& S, bool Header) { return int(S.size()) * (Header ? 10 : 5); };
  const auto items = PageMarkItems(s, "Title", "1/2/26", 7, area, H, H2, width);
  // Header texts stand at 200 - 2 * 20 - 5 = 155 and their line at 200 - 20 = 180. The footer line
  // is at 1700 + 10 = 1710, with its texts 5 below. Texts on the right end at 1100, so Lab, 3 * 10
  // wide, starts at 1070. Whole vectors are compared, so the order of the items counts too.
  const std::vector<TPageMarkItem> want = {
      {false, "Title", 100, 200 - 40 - 5, 0, true},
      {false, "Lab", 1100 - 30, 155, 0, true},
      {true, {}, 100, 180, 1100, true},
      {false, "1/2/26", 100, 1700 + 10 + 5, 0, false},
      {false, "Street", 100, 1715 + 10, 0, false},  // the blank second address line is left out
      {false, "7", 1100 - 5, 1715, 0, false},
      {true, {}, 100, 1710, 1100, false},
  };
  EXPECT_EQ(items, want);

  // An empty title and a company name of blanks print nothing; no items, nothing at all.
  s.Text2 = "  ";
  // Seven items less title and company leave five: the header line stays although both its texts
  // are gone.
  EXPECT_TRUE(PageMarkItems(s, "", "d", 1, area, H, H2, width).size() == 5);
  s.Options = 0;
  EXPECT_TRUE(PageMarkItems(s, "Title", "d", 1, area, H, H2, width).empty());
  // A text wider than the area starts at the left edge.
  s.Options = 32;
  // Six digits at 5 each are 30 wide in an area of 20. Right alignment would put the number at
  // -10, so it is held at 0.
  const auto wide = PageMarkItems(s, "", "d", 123456, QRect(0, 0, 20, 20), H, H2, width);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].X, 0);
}

TEST_F(PrintDialog, OpensWithinASmallScreen) {
  TQRichViewEdit editor;
  fill(editor, 20);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  const QRect work = f.screen()->availableGeometry();
  // Title bar and frame still need room around the dialog.
  EXPECT_LE(f.height(), work.height() - 40);
  EXPECT_LE(f.width(), work.width());
  EXPECT_TRUE(f.rect().contains(f.Button_Print->geometry()));
}

TEST_F(PrintDialog, PrintsRangesWithHeaderAndFooterIntoPdf) {
  TQRichViewEdit editor;
  fill(editor, 150);
  TForm_EditorPrint f(nullptr, "Measurement report", FStyle, &editor);
  f.show();
  const int pages = f.PageCount();
  // The range below needs pages 2 and 3. The real count depends on fonts, so it is read from the
  // form and not written into the test.
  ASSERT_GE(pages, 3);
  EXPECT_EQ(f.Label_Page->text(), QString("Page 1 of %1").arg(pages));
  render(f, "editor_print.png");

  // Navigation at the first page, with keys and buttons.
  EXPECT_FALSE(f.Button_NavFirst->isEnabled());
  EXPECT_FALSE(f.Button_NavPrev->isEnabled());
  EXPECT_TRUE(f.Button_NavNext->isEnabled());
  QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(&f, &pageUp);
  EXPECT_EQ(f.CurrentPage(), 1);
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QApplication::sendEvent(&f, &end);
  EXPECT_EQ(f.CurrentPage(), pages);
  EXPECT_FALSE(f.Button_NavNext->isEnabled());
  EXPECT_FALSE(f.Button_NavLast->isEnabled());
  // Leaves the preview on page pages - 1, which the current-page print at the end of this test
  // relies on.
  f.Button_NavPrev->click();
  EXPECT_EQ(f.CurrentPage(), pages - 1);
  EXPECT_EQ(f.Label_Page->text(), QString("Page %1 of %2").arg(pages - 1).arg(pages));

  // Range 3..2 prints pages 2 and 3.
  f.Radio_PrintRange->SetItemIndex(2);
  // The index was set in code, so the test calls the click handler itself; the range edits must be
  // enabled after it.
  f.Radio_PrintRange_Click();
  EXPECT_TRUE(f.NEd_From->isEnabled());
  f.NEd_From->setText("3");
  f.NEd_To->setText("2");
  f.SetOutputFileName(pdf("range.pdf"));
  f.Button_Print->click();
  EXPECT_TRUE(FUI.Shown.empty());
  EXPECT_EQ(pdfPages(pdf("range.pdf")), 2);
  EXPECT_FALSE(f.IsPrinting());
  EXPECT_FALSE(f.Button_PrintCancel->isVisible());
  if (havePdfToText()) {
    const QString first = pdfText(pdf("range.pdf"), 1);
    EXPECT_TRUE(first.contains("Measurement report")) << first.toStdString();
    EXPECT_TRUE(first.contains("Acoustics Lab"));
    EXPECT_TRUE(first.contains("1 Main Street"));
    EXPECT_TRUE(first.contains("Hill Road"));
    // The footer shows the page's number in the document, not in the output: the first printed
    // page says 2 and the second 3.
    EXPECT_EQ(footerPageNumber(first), 2) << first.toStdString();
    EXPECT_TRUE(first.contains("Paragraph number"));
    EXPECT_EQ(footerPageNumber(pdfText(pdf("range.pdf"), 2)), 3);
  }

  // 0..0 prints everything; two copies of it.
  f.NEd_From->setText("0");
  f.NEd_To->setText("0");
  f.NEd_NumCopies->setText("2");
  f.SetOutputFileName(pdf("all.pdf"));
  f.Button_Print_Click();
  const int printed = pdfPages(pdf("all.pdf"));
  EXPECT_TRUE(printed == 2 * pages || printed == pages) << printed;  // copies by the printer or by us

  // The current page.
  f.Radio_PrintRange->SetItemIndex(1);
  f.NEd_NumCopies->setText("1");
  f.SetOutputFileName(pdf("current.pdf"));
  f.Button_Print_Click();
  EXPECT_EQ(pdfPages(pdf("current.pdf")), 1);
  if (havePdfToText()) {
    // The two prints before this one must not have moved the preview, or another number would
    // stand here.
    EXPECT_EQ(footerPageNumber(pdfText(pdf("current.pdf"), 1)), pages - 1);
  }
}

// The list always ends in the PDF entry, taken when there is no printer; it asks for its file.
TEST_F(PrintDialog, ThePdfEntryPrintsIntoTheChosenFile) {
  TQRichViewEdit editor;
  fill(editor, 3);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  ASSERT_GE(f.Combo_Printers->count(), 1);
  const int last = f.Combo_Printers->count() - 1;
  EXPECT_EQ(f.Combo_Printers->itemText(last), QString(PdfPrinterItem));
  if (f.Combo_Printers->count() == 1) {
    EXPECT_EQ(f.Combo_Printers->currentIndex(), 0);
  }
  // Picks the PDF entry even where real printers are installed, so the test runs alike on any
  // machine.
  f.Combo_Printers->setCurrentIndex(last);

  std::vector<std::string> offered;
  std::string answer;  // empty: the user cancels
  // Name carries the suggestion in and the choice out; false means the user cancelled. The lambda
  // refers to local variables, so it is removed again at the end of the test.
  SetPdfFileChooser([&](QWidget*, std::string& Name) {
    offered.push_back(Name);
    if (answer.empty()) return false;
    Name = answer;
    return true;
  });
  f.Button_Print_Click();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], "Doc.pdf");
  EXPECT_TRUE(FUI.Shown.empty());
  EXPECT_FALSE(f.IsPrinting());

  answer = pdf("chosen.pdf");
  f.Button_Print_Click();
  EXPECT_TRUE(FUI.Shown.empty());
  EXPECT_EQ(pdfPages(answer), 1);
  // The next print suggests the file of the last.
  answer.clear();
  f.Button_Print_Click();
  // Three prints, three questions: the remembered name becomes the suggestion but does not replace
  // the question.
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[2], pdf("chosen.pdf"));
  SetPdfFileChooser(nullptr);
}

TEST_F(PrintDialog, ManyCopiesNeedConfirmationAndBadNumbersPrintNothing) {
  TQRichViewEdit editor;
  fill(editor, 3);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  ASSERT_EQ(f.PageCount(), 1);
  // The question starts at 21 copies. The row for 20 answers Cancel, so a question asked there by
  // mistake would also stop the print. Bad numbers are refused without a message box.
  const struct {
    const char* Name;
    const char* Copies;
    int Answer;
    bool Asked, Printed;
  } cases[] = {
      {"20 copies", "20", platform::mbCancel, false, true},
      {"21 copies declined", "21", platform::mbCancel, true, false},
      {"21 copies confirmed", "21", platform::mbOK, true, true},
      {"no number", "abc", platform::mbOK, false, false},
      {"no copies", "0", platform::mbOK, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FUI.Shown.clear();
    FUI.Answer = c.Answer;
    f.NEd_NumCopies->setText(c.Copies);
    // Each row gets its own file, since one left by an earlier row would make the exists check
    // true.
    const std::string file = pdf(("copies" + std::to_string(n++) + ".pdf").c_str());
    f.SetOutputFileName(file);
    f.Button_Print_Click();
    EXPECT_EQ(!FUI.Shown.empty(), c.Asked);
    if (c.Asked) {
      EXPECT_EQ(FUI.Shown[0].second, "Large number of copies.\nAre you sure?");
    }
    EXPECT_EQ(QFile::exists(QString::fromStdString(file)), c.Printed);
  }
  // An invalid range edit prints nothing either.
  FUI.Shown.clear();
  // A valid number of copies leaves the range edit as the reason why nothing is printed.
  f.NEd_NumCopies->setText("1");
  f.Radio_PrintRange->SetItemIndex(2);
  f.NEd_From->setText("x");
  f.SetOutputFileName(pdf("badrange.pdf"));
  f.Button_Print_Click();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf("badrange.pdf"))));
}

TEST_F(PrintDialog, CancelDuringPrintingIsQuietAndClosingIsRefused) {
  TQRichViewEdit editor;
  fill(editor, 150);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  // Each flag starts as the opposite of what is expected, so the test also fails if the timer
  // never fires.
  bool refused = false, wasPrinting = false, cancelShown = false, printEnabled = true;
  // Queued here, but run by the events that are processed during the print below, while
  // Button_Print_Click has not yet returned.
  QTimer::singleShot(0, &f, [&] {
    wasPrinting = f.IsPrinting();
    cancelShown = f.Button_PrintCancel->isVisible();
    printEnabled = f.Button_Print->isEnabled();
    // Closing is tried before cancelling. After a cancel the print might already be ending, and
    // the refusal would prove nothing.
    f.close();
    refused = f.isVisible();
    f.Button_PrintCancel->click();
  });
  f.SetOutputFileName(pdf("cancelled.pdf"));
  f.Button_Print_Click();
  EXPECT_TRUE(wasPrinting);
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(printEnabled);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(FUI.Shown.empty());  // no error box after the user's own cancel
  EXPECT_FALSE(f.IsPrinting());
  EXPECT_TRUE(f.Button_Print->isEnabled());
  EXPECT_TRUE(f.Label_Msg->text().isEmpty());
  // The same call succeeds once printing is over, so the refusal lasts no longer than the print.
  f.close();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(PrintDialog, PrinterErrorsAreReported) {
  TQRichViewEdit editor;
  fill(editor, 3);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  // The folder does not exist, so the file cannot be created. One error box is expected, and the
  // form has to leave its printing state.
  f.SetOutputFileName(FDir.filePath("missing/folder/x.pdf").toStdString());
  f.Button_Print_Click();
  ASSERT_EQ(FUI.Shown.size(), 1u);
  EXPECT_EQ(FUI.Shown[0].first, platform::TMsgDlgType::Error);
  EXPECT_FALSE(f.IsPrinting());

  // An empty document prints nothing.
  TQRichViewEdit empty;
  TForm_EditorPrint g(nullptr, "Doc", FStyle, &empty);
  g.show();
  g.SetOutputFileName(pdf("empty.pdf"));
  g.Button_Print_Click();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf("empty.pdf"))));
}

TEST_F(PrintDialog, PageSetupAppliesToTheDocumentAndTheWorkingStyle) {
  TQRichViewEdit editor;
  fill(editor, 150);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  const int before = f.PageCount();
  int applied = 0;
  f.OnApplyStyle = [&](const TGraphStyle_Editor& S) {
    ++applied;
    EXPECT_EQ(S.PrintSetup.TopMargin, 80);
  };
  f.Button_PageSetup->click();
  TForm_EditorLayout* layout = f.LayoutDialog();
  // The click returned with the dialog still open, so the test can fill in its fields directly and
  // use the same dialog again further down.
  ASSERT_TRUE(layout->ApplyMode());
  EXPECT_TRUE(layout->isVisible());
  EXPECT_TRUE(layout->windowFlags() & Qt::WindowStaysOnTopHint);
  layout->NEd_Top->setText("80");
  layout->NEd_Bottom->setText("80");
  EXPECT_TRUE(layout->DialogButtons_ClickOk());
  EXPECT_EQ(applied, 1);
  // Larger margins leave room for fewer lines, so the same text needs more pages, and the preview
  // is back at page 1.
  EXPECT_GT(f.PageCount(), before);
  EXPECT_EQ(f.Label_Page->text(), QString("Page 1 of %1").arg(f.PageCount()));

  TGraphStyle_Editor back("Kept");
  f.CopyStyleTo(back);
  // The settings are copied but the target keeps its own name, so updating a stored style does not
  // rename it.
  EXPECT_EQ(back.Name, "Kept");
  EXPECT_EQ(back.PrintSetup.TopMargin, 80);
  EXPECT_EQ(back.PrintSetup.Text2, "Acoustics Lab");

  // Without a handler the source editor's own style takes the change.
  f.OnApplyStyle = nullptr;
  layout->ParaFont.NEd_FontSize->setText("14");
  EXPECT_TRUE(layout->DialogButtons_ClickOk());
  // Both the editor's style and the text style used for display must change; the first alone would
  // leave the text at its old size.
  EXPECT_EQ(editor.EditorStyle().ParaParam().Font.Size, 14);
  EXPECT_EQ(editor.Style().TextStyles[0].Size, 14);
}

TEST_F(PrintDialog, InlineItemsPrintThemselves) {
  TQRichViewEdit editor;
  fill(editor, 2);
  // Qt lays out and draws an inline object through its registered handler, so this comes before
  // the item is inserted.
  InstallControlItemHandler(*editor.document());
  auto item = std::make_shared<CountingItem>();
  QTextCursor c(editor.document());
  c.movePosition(QTextCursor::End);
  InsertControlItem(c, item);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  // The preview may draw the item more than once, so its count serves as the base. Printing must
  // then add exactly one draw.
  const int previewed = item->OutputDraws;
  EXPECT_GE(previewed, 1);
  f.SetOutputFileName(pdf("item.pdf"));
  f.Button_Print_Click();
  EXPECT_EQ(pdfPages(pdf("item.pdf")), 1);
  EXPECT_EQ(item->OutputDraws, previewed + 1);
}

TEST_F(PrintDialog, PrinterSetupTakesPaperAndOrientation) {
  TQRichViewEdit editor;
  fill(editor, 150);
  TForm_EditorPrint f(nullptr, "Doc", FStyle, &editor);
  f.show();
  const int portraitPages = f.PageCount();
  int shown = 0;
  // Plays the user: the runner changes the dialog's printer and reports acceptance. A dialog of
  // another kind is rejected unchanged, and the paper checks below would then fail.
  SetModalRunner([&](QDialog& D) {
    ++shown;
    auto* setup = dynamic_cast<QPageSetupDialog*>(&D);
    if (!setup) return int(QDialog::Rejected);
    setup->printer()->setPageSize(QPageSize(QPageSize::Letter));
    setup->printer()->setPageOrientation(QPageLayout::Landscape);
    return int(QDialog::Accepted);
  });
  f.Button_PrinterSetup->click();
  // Removed straight after use, because it refers to the local counter and would catch later
  // dialogs too.
  SetModalRunner(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(f.WorkStyle().PrintSetup.PaperSize, 1);
  EXPECT_EQ(f.WorkStyle().PrintSetup.Orientation, 2);
  EXPECT_GT(f.PageCount(), portraitPages);  // landscape pages hold fewer lines
  f.SetOutputFileName(pdf("landscape.pdf"));
  f.Radio_PrintRange->SetItemIndex(1);
  f.Button_Print_Click();
  EXPECT_EQ(pdfPages(pdf("landscape.pdf")), 1);
  const QString info = QStandardPaths::findExecutable("pdfinfo");
  if (!info.isEmpty()) {
    QProcess p;
    p.start(info, {QString::fromStdString(pdf("landscape.pdf"))});
    p.waitForFinished(60000);
    // PDF sizes are in points, 72 to the inch, so landscape Letter of 11 by 8.5 inches is 792 by
    // 612.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QRegularExpression("Page size:\\s+792 x 612")));
  }
}
