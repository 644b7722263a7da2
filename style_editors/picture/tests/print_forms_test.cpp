#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "foundation/files/inifile.h"
#include "foundation/files/settings.h"
#include "foundation/math/numeric.h"
#include "foundation/ui/dialogs.h"
#include "style_editors/picture/print_forms.h"
#include "platform/print/print_setup.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;
using namespace kelo::platform;

namespace {

// Message boxes are recorded instead of shown.
struct Messages : IUIServices {
  std::vector<std::string> Texts;
  // Registers a raw pointer to this object. Declared ahead of a dialog, it outlives that dialog,
  // because locals are destroyed in reverse order.
  Messages() { SetUIServices(this); }
  ~Messages() override { SetUIServices(nullptr); }
  int MessageDlg(const std::string& Text, TMsgDlgType, int, int Default) override {
    Texts.push_back(Text);
    // Answers as if the user had taken the default button, so no test waits for input.
    return Default;
  }
  bool IsKeyDown(TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    // Every test starts without stored printer settings and without system printers.
    OpenUserIniFile()->EraseSection("Printer Settings");
    SetPrinterCatalog({[] { return QStringList(); }, [] { return QString(); }});
    // The lambda reads Pdf when it is called, not when it is installed, so a test may change the
    // path between two prints. An empty path plays the cancelled choice.
    SetPdfFileChooser([this](QWidget*, std::string& File) {
      File = Pdf;
      return !Pdf.empty();
    });
  }
  void TearDown() override {
    SetPrinterCatalog({});
    // The chooser holds this fixture's address and must not outlive it.
    SetPdfFileChooser(nullptr);
    // Test bodies install runners that capture their locals by reference; one left in place would
    // carry dangling references into the next test.
    SetModalRunner(nullptr);
  }
  std::string Pdf;
  QTemporaryDir Dir;
};

// A picture of 100 x 50 mm at 96 dpi: a black box with a one-pixel white border.
TPrintPicture boxPicture() {
  TPrintPicture p;
  // 378 / 96 * 25.4 = 100.01 mm wide and 189 / 96 * 25.4 = 50.01 mm high.
  p.Size = QSize(378, 189);
  QPainter painter(&p.Picture);
  painter.fillRect(QRect(0, 0, 378, 189), Qt::black);
  // Painting has to be finished before the picture is handed out.
  painter.end();
  return p;
}

// The page rendered at Dpi and the box of its dark pixels.
QRect darkBox(const std::string& Pdf, int Dpi, QSize* Page = nullptr) {
  const QString tool = QStandardPaths::findExecutable("pdftoppm");
  // Without the tool Page stays untouched, which lets a caller tell this case from a page with
  // nothing dark on it.
  if (tool.isEmpty()) return {};
  QTemporaryDir out;
  QProcess p;
  p.start(tool, {"-r", QString::number(Dpi), "-png", "-singlefile", QString::fromStdString(Pdf), out.filePath("page")});
  p.waitForFinished(60000);
  const QImage img(out.filePath("page.png"));
  if (Page) *Page = img.size();
  // The start values lie outside the image, so the first dark pixel replaces all four, and r still
  // at -1 means there was none. Both corners are inclusive: columns 550 to 1549 give a width of
  // 1000.
  int l = img.width(), t = img.height(), r = -1, b = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

}  // namespace

TEST(PrintSetup, LabelsAndPaperCodes) {
  const std::pair<int32_t, const char*> papers[] = {
      {1, "Letter 8.5 x 11 in "}, {8, "A3 (297 x 420 mm)"}, {9, "A4 (210 x 297 mm)"}, {5, ""}, {0, ""}};
  for (auto [code, text] : papers) EXPECT_EQ(PaperSizeLabel(code), text) << code;
  EXPECT_EQ(OrientationLabel(1), "Orientation: Portrait");
  EXPECT_EQ(OrientationLabel(2), "Orientation: Landscape");
  EXPECT_EQ(OrientationLabel(3), "");
  // Code 5 survives the round trip although its label above is empty: a missing label does not
  // mean an unknown paper.
  for (int32_t code : {1, 3, 5, 7, 8, 9, 11, 13}) EXPECT_EQ(PaperCodeOf(PageSizeOfPaperCode(code)), code);
  // An unknown code falls back to A4.
  EXPECT_EQ(PageSizeOfPaperCode(4711).id(), QPageSize::A4);
}

// The picture keeps its physical size, centred, a quarter of the free height down;
// a picture wider than the page starts left of it.
TEST(PrintSetup, PictureKeepsItsSizeOnThePage) {
  const QSize a4at600(4961, 7016);
  // 378 * 600 / 96 = 2362.5 becomes 2363 and 189 * 600 / 96 = 1181.25 becomes 1181. Then X = (4961
  // - 2363) / 2 = 1299 and Y = (7016 - 1181) / 4 = 1458.75, rounded to 1459.
  EXPECT_EQ(PlacePicture(QSize(378, 189), a4at600, {96, 96}, {600, 600}), (TPicturePlacement{1299, 1459, 2363, 1181}));
  const TPicturePlacement wide = PlacePicture(QSize(2000, 100), a4at600, {96, 96}, {600, 600});
  EXPECT_EQ(wide.Width, 12500);
  EXPECT_LT(wide.X, 0);
  // The free width is -7539, an odd number, so the expected value goes through MulDiv to get the
  // same rounding of the half.
  EXPECT_EQ(wide.X, MulDiv(4961 - 12500, 1, 2));
}

TEST_F(PrintTest, WithoutStoredPrinterTheDefaultGetsA4Portrait) {
  // The default printer stands second, so a dialog that merely took the first entry would fail.
  SetPrinterCatalog({[] { return QStringList{"Office", "Lab"}; }, [] { return QString("Lab"); }});
  TForm_PrintBase d(nullptr, "");
  EXPECT_EQ(d.Combo_Printer_Name->currentText().toStdString(), "Lab");
  EXPECT_EQ(d.Combo_Printer_Name->itemText(d.Combo_Printer_Name->count() - 1).toStdString(), PdfPrinterItem);
  EXPECT_EQ(d.Label_Printer_PageSize->text().toStdString(), "A4 (210 x 297 mm)");
  EXPECT_EQ(d.Label_Printer_Orientation->text().toStdString(), "Orientation: Portrait");
  EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(d.Printer().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(PrintTest, StoredValuesSelectThePrinterAndItsPaper) {
  SetPrinterCatalog({[] { return QStringList{"Office", "Lab"}; }, [] { return QString("Lab"); }});
  {
    const auto ini = OpenUserIniFile();
    // Differs in case from the catalogue's "Office" and is not the default printer, so the match
    // must ignore case and win over the default.
    ini->WriteString("Printer Settings", "PrinterName", "OFFICE");
    ini->WriteInteger("Printer Settings", "PageSize", 5);
    ini->WriteInteger("Printer Settings", "Orientation", 2);
  }
  TForm_PrintBase d(nullptr, "");
  EXPECT_EQ(d.Combo_Printer_Name->currentText().toStdString(), "Office");
  EXPECT_EQ(d.Label_Printer_PageSize->text().toStdString(), "");  // code 5 has no label ...
  EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::Legal);  // ... but reaches the printer
  EXPECT_EQ(d.Label_Printer_Orientation->text().toStdString(), "Orientation: Landscape");

  // A value beyond 16 bits is the printer's error; the dialog stays usable.
  OpenUserIniFile()->WriteInteger("Printer Settings", "PageSize", 70000);
  Messages m;
  // The message must come from building the dialog alone; nothing is clicked before the check.
  TForm_PrintBase e(nullptr, "");
  EXPECT_EQ(m.Texts, std::vector<std::string>{"Error - Printer could be off line"});
}

TEST_F(PrintTest, ConfirmedSetupShowsAndStoresLandscapeA3) {
  TForm_PrintBase d(nullptr, "");
  int shown = 0;
  SetModalRunner([&](QDialog& Dialog) {
    ++shown;
    auto* setup = dynamic_cast<QPageSetupDialog*>(&Dialog);
    // EXPECT does not leave the lambda, hence the separate null test before the pointer is used.
    EXPECT_NE(setup, nullptr);
    if (setup) {
      setup->printer()->setPageSize(QPageSize(QPageSize::A3));
      setup->printer()->setPageOrientation(QPageLayout::Landscape);
    }
    return int(QDialog::Accepted);
  });
  d.Button_SetupClick();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(d.Label_Printer_Orientation->text().toStdString(), "Orientation: Landscape");
  EXPECT_EQ(d.Label_Printer_PageSize->text().toStdString(), "A3 (297 x 420 mm)");
  const auto ini = OpenUserIniFile();
  // The fallback 0 differs from the expected codes, so a key that was not written fails the check.
  EXPECT_EQ(ini->ReadInteger("Printer Settings", "PageSize", 0), 8);
  EXPECT_EQ(ini->ReadInteger("Printer Settings", "Orientation", 0), 2);
  EXPECT_EQ(ini->ReadString("Printer Settings", "PrinterName", ""), PdfPrinterItem);

  // A cancelled set-up changes nothing.
  SetModalRunner([](QDialog& Dialog) {
    // The printer is altered before the rejection, so the check below proves that the dialog takes
    // nothing over from it.
    if (auto* setup = dynamic_cast<QPageSetupDialog*>(&Dialog)) setup->printer()->setPageSize(QPageSize(QPageSize::A5));
    return int(QDialog::Rejected);
  });
  d.Button_SetupClick();
  EXPECT_EQ(d.PaperCode(), 8);
}

// Printing into a PDF file: the 100 x 50 mm picture is 100 x 50 mm on A4,
// centred, its top a quarter of the free height down.
TEST_F(PrintTest, PicturePrintsAtItsSizeIntoAPdf) {
  Pdf = Dir.filePath("picture.pdf").toStdString();
  int runs = 0;
  SetModalRunner([&](QDialog& Dialog) {
    ++runs;
    // The reference cast throws for any other dialog, which fails the test instead of printing
    // from the wrong one.
    auto& d = dynamic_cast<TForm_PicturePrint&>(Dialog);
    EXPECT_EQ(d.windowTitle().toStdString(), "Printing Picture");
    d.Button_Print_Click();
    return d.result();
  });
  PrintMetafile(nullptr, boxPicture());
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(Pdf)));
  QSize page;
  const QRect box = darkBox(Pdf, 254, &page);  // 10 pixels a millimetre
  if (page.isEmpty()) GTEST_SKIP() << "pdftoppm missing";
  EXPECT_NEAR(page.width(), 2100, 2);
  EXPECT_NEAR(box.width(), 1000, 3);
  EXPECT_NEAR(box.height(), 500, 3);
  // With a 2100 x 2970 page and a 1000 x 500 box, left is 1100 / 2 = 550 and top is 2470 / 4 =
  // 617.5. The tolerance of 3 pixels is 0.3 mm.
  EXPECT_NEAR(box.left(), (page.width() - box.width()) / 2.0, 3);
  EXPECT_NEAR(box.top(), (page.height() - box.height()) / 4.0, 3);
}

TEST_F(PrintTest, FailingPrintShowsItsErrorAndStays) {
  // The folders do not exist, so the PDF cannot be created.
  Pdf = Dir.filePath("missing/folder/picture.pdf").toStdString();
  Messages m;
  TForm_PicturePrint d(nullptr, "");
  d.Picture = boxPicture();
  d.Button_Print_Click();
  // ASSERT, because the next line indexes the first message.
  ASSERT_EQ(m.Texts.size(), 1u);
  EXPECT_NE(m.Texts[0].find("The printer could not be started."), std::string::npos);
  // Still 0, as the failed print has not accepted the dialog; the user can choose again and retry.
  EXPECT_EQ(d.result(), 0);
  EXPECT_TRUE(d.Button_Print->isEnabled());
  EXPECT_FALSE(d.PrintAbort().isVisible());

  // A cancelled PDF choice prints nothing and says nothing.
  Pdf.clear();
  d.Button_Print_Click();
  EXPECT_EQ(m.Texts.size(), 1u);
}

TEST_F(PrintTest, AbortBeforeDrawingDrawsNothing) {
  Pdf = Dir.filePath("aborted.pdf").toStdString();
  Messages m;
  TForm_PicturePrint d(nullptr, "");
  d.Picture = boxPicture();
  // Fires once the event loop runs, so the click arrives only if printing handles events before it
  // draws. With d as context the timer dies with the dialog.
  QTimer::singleShot(0, &d, [&] { d.PrintAbort().Button_Esc->click(); });
  d.Button_Print_Click();
  EXPECT_TRUE(d.IsAborted());
  EXPECT_TRUE(m.Texts.empty());
  // An abort closes the dialog like a finished print and is not reported as an error.
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  // A file may or may not be left behind; if there is one, its page must hold no dark pixel.
  if (QFile::exists(QString::fromStdString(Pdf))) {
    EXPECT_TRUE(darkBox(Pdf, 30).isEmpty());
  }
}
