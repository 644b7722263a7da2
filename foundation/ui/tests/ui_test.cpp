/*
 * Exercises the user interface layer on a running Qt application: message boxes, main window
 * messages, forms, drawing, clipboard, component lists and key state. UiTest starts the foundation
 * once per suite and installs a hook that records each message box in g_dialogs and replies with
 * g_answer, so no box waits for a person. Drawing tests paint into small images and count pixels.
 * The hooks and the clipboard are shared by the whole process, so the fixture resets the hooks
 * after each test, and clipboard tests write what they later read.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/core/startup.h"
#include "foundation/core/utils.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/bytestream.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/clipboard.h"
#include "foundation/ui/componentlist.h"
#include "foundation/ui/forms.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/sysinfo.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/tests/qt_test_app.h"

namespace fs = std::filesystem;
using namespace kelo;
using platform::TMsgDlgType;

namespace {

struct Dialog {
  std::string text;
  TMsgDlgType type;
  int buttons;
};
std::vector<Dialog> g_dialogs;
int g_answer = platform::mbOK;

// Stands in for the message box: the call is recorded and g_answer returned at once. Both globals
// are reset in SetUp, so a test that needs another button sets g_answer itself.
int answer(const std::string& text, TMsgDlgType type, int buttons, int) {
  g_dialogs.push_back({text, type, buttons});
  return g_answer;
}

// Qt and the foundation started once for the whole program, as the program does.
class UiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kelo::testing::TestApp();
    // Passing nullptr only asks for the locale. It must be read after the application exists and
    // before the foundation starts, since it is the state between the two that the locale test
    // checks. The string member takes a copy, as a later setlocale may overwrite the returned
    // buffer.
    localeBeforeStart = std::setlocale(LC_NUMERIC, nullptr);
    StartQtFoundation();
  }
  void SetUp() override {
    g_dialogs.clear();
    g_answer = platform::mbOK;
    platform::TQtUIServices::SetAnswerHook(answer);
  }
  // Tests install lambdas that capture their locals by reference; left in place, these would be
  // called after the locals are gone.
  void TearDown() override {
    platform::TQtUIServices::SetAnswerHook(nullptr);
    SetUrlOpener(nullptr);
    SetHelpFolder("");
    SetMainFormHandler(nullptr);
  }
  static inline std::string localeBeforeStart;
};

TEST_F(UiTest, NumbersKeepTheDotUnderAGermanLocale) {
  if (!kelo::testing::GermanLocaleAvailable()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // Qt took the German locale from the environment; the start-up set numbers back.
  EXPECT_NE(localeBeforeStart.find("de_DE"), std::string::npos) << localeBeforeStart;
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char buf[32];
  // snprintf and strtod follow LC_NUMERIC: under a German setting this would give "1234,50", and
  // "2.5" would be read as 2.
  std::snprintf(buf, sizeof buf, "%.2f", 1234.5);
  EXPECT_STREQ(buf, "1234.50");
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  EXPECT_TRUE(ConfirmOkCancelFmt("Scale by %.1f?", 0.5));
  ASSERT_EQ(g_dialogs.size(), 1u);
  EXPECT_EQ(g_dialogs[0].text, "Scale by 0.5?");
  // Settings files write and read numbers with ".".
  const std::string path = fs::temp_directory_path() / ("kelo_ui_num_" + std::to_string(getpid()) + ".ini");
  TIniFile ini(path);
  ini.WriteFloat("S", "X", 0.25);
  EXPECT_EQ(ini.ReadString("S", "X", ""), "0.25");
  EXPECT_EQ(ini.ReadFloat("S", "X", 0), 0.25);
  fs::remove(path);
}

TEST_F(UiTest, StartUpRanOnceWithScreenResolution) {
  EXPECT_TRUE(FoundationStarted());
  EXPECT_TRUE(StartupUnitActive("UserInterface"));
  EXPECT_EQ(GetScreenPixelsPerInch(), 96);
  // The seed serves as a witness: a second start that ran the units again could draw a new one, so
  // an unchanged value shows the call did nothing.
  const uint64_t seed = StartupIdSeed();
  StartQtFoundation();
  EXPECT_EQ(StartupIdSeed(), seed);
  EXPECT_GT(NextUniqueId(), seed);
}

TEST_F(UiTest, MessageBoxesAskWithTheirKindAndButtons) {
  // answerGiven is what the hook replies, expected what the wrapper makes of it. The two-button
  // questions turn the reply into 1 or 0, while AskYesNoCancel hands the button code through. The
  // plain messages have no result, so their lambdas return 0 themselves.
  struct Case {
    std::function<int()> call;
    int answerGiven;
    int expected;
    TMsgDlgType type;
    int buttons;
  } cases[] = {
      {[] { return int(ConfirmOkCancel("a")); }, platform::mbOK, 1, TMsgDlgType::Confirmation,
       platform::mbOK | platform::mbCancel},
      {[] { return int(ConfirmOkCancel("a")); }, platform::mbCancel, 0, TMsgDlgType::Confirmation,
       platform::mbOK | platform::mbCancel},
      {[] { return int(ConfirmYesNo("b")); }, platform::mbYes, 1, TMsgDlgType::Confirmation,
       platform::mbYes | platform::mbNo},
      {[] { return int(ConfirmYesNo("b")); }, platform::mbNo, 0, TMsgDlgType::Confirmation,
       platform::mbYes | platform::mbNo},
      {[] { return AskYesNoCancel("c"); }, platform::mbCancel, platform::mbCancel, TMsgDlgType::Confirmation,
       platform::mbYes | platform::mbNo | platform::mbCancel},
      {[] { ShowInfoMessage("d"); return 0; }, platform::mbOK, 0, TMsgDlgType::Information, platform::mbOK},
      {[] { ShowErrorMessage("e"); return 0; }, platform::mbOK, 0, TMsgDlgType::Error, platform::mbOK},
  };
  for (const Case& c : cases) {
    g_dialogs.clear();
    g_answer = c.answerGiven;
    EXPECT_EQ(c.call(), c.expected);
    ASSERT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(g_dialogs[0].type, c.type);
    EXPECT_EQ(g_dialogs[0].buttons, c.buttons);
  }
  g_dialogs.clear();
  ShowNotImplemented();
  ShowErrorMessageFmt("File %s: %d errors", "x.kdf", 3);
  ASSERT_EQ(g_dialogs.size(), 2u);
  EXPECT_EQ(g_dialogs[0].text, "Sorry, not yet implemented");
  EXPECT_EQ(g_dialogs[1].text, "File x.kdf: 3 errors");
}

TEST_F(UiTest, MainWindowNotifications) {
  EXPECT_FALSE(MainFormReady());
  EXPECT_EQ(SendToMainForm(0), 0);
  // Must be dropped, not kept for a handler set later: a kept message would arrive ahead of the
  // one posted below and fail the check of seen[1].
  PostToMainForm(CM_MainFormNotify, 1, 2);  // nothing to post to
  std::vector<std::array<intptr_t, 3>> seen;
  SetMainFormHandler([&](uint32_t msg, intptr_t w, intptr_t l) {
    seen.push_back({intptr_t(msg), w, l});
    return intptr_t(7);
  });
  EXPECT_TRUE(MainFormReady());
  // Sending is synchronous: the handler has run and its 7 is the result before the next line. The
  // argument -1 arrives as the second value, with 0 as the third.
  EXPECT_EQ(SendToMainForm(-1), 7);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::array<intptr_t, 3>{38913, -1, 0}));
  PostToMainForm(36867, 5, 6);
  EXPECT_EQ(seen.size(), 1u) << "posted messages arrive later";
  // The number of rounds is bounded, so a lost message fails the size check below instead of
  // hanging the test.
  for (int i = 0; i < 50 && seen.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (std::array<intptr_t, 3>{36867, 5, 6}));
}

TEST_F(UiTest, OpenDocumentNeverBuildsACommandLine) {
  std::vector<QUrl> opened;
  SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  // Blanks alone open nothing and never reach the opener, which is why three addresses are
  // recorded for four calls.
  EXPECT_FALSE(OpenDocument("   "));
  EXPECT_TRUE(OpenDocument("  https://example.org/a?b=c  "));
  EXPECT_TRUE(OpenDocument("/tmp/some file.pdf"));
  // Text without a scheme is taken whole as a file name and handed over as a QUrl. Only its end is
  // compared below, which leaves room for a folder in front.
  EXPECT_TRUE(OpenDocument("x.pdf; rm -rf ~"));
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].toString(), "https://example.org/a?b=c");
  EXPECT_EQ(opened[1].toLocalFile(), "/tmp/some file.pdf");
  EXPECT_TRUE(opened[2].isLocalFile()) << "shell text stays a (strange) file name";
  EXPECT_TRUE(opened[2].toLocalFile().endsWith("x.pdf; rm -rf ~"));
  // The opener's own refusal becomes the result of OpenDocument.
  SetUrlOpener([](const QUrl&) { return false; });
  EXPECT_FALSE(OpenDocument("/tmp/x"));
}

struct LinkProbe : TLinkObject {
  std::vector<TForm_LinkBase*> closed;
  void LinkedFormClosed(TForm_LinkBase* f) override { closed.push_back(f); }
};

TEST_F(UiTest, LinkFormsNumberThemselvesAndTellTheirLinkOnClose) {
  TForm_LinkBase a;
  TForm_LinkBase b;
  // Numbers are compared with each other, not with constants, because the count is shared by all
  // forms and other tests may have made some.
  EXPECT_EQ(b.WindowNumber(), a.WindowNumber() + 1);
  EXPECT_EQ(TForm_LinkBase::LastWindowNumber(), b.WindowNumber());
  EXPECT_GT(b.LinkId(), a.LinkId());
  const uint64_t oldId = a.LinkId();
  // Assigning ids again also draws a new window number, so a, made first, now comes right after b.
  a.AssignLinkIds();
  EXPECT_NE(a.LinkId(), oldId);
  EXPECT_EQ(a.WindowNumber(), b.WindowNumber() + 1);

  LinkProbe probe;
  a.SetLink(&probe);
  a.show();
  a.close();  // hidden only: no notification
  EXPECT_TRUE(probe.closed.empty());

  // This form lives on the heap because WA_DeleteOnClose makes Qt delete it; a form on the stack,
  // like a, must not have that attribute.
  auto* c = new TForm_LinkBase;
  c->setAttribute(Qt::WA_DeleteOnClose);
  c->SetLink(&probe);
  c->show();
  c->close();
  ASSERT_EQ(probe.closed.size(), 1u);
  EXPECT_EQ(probe.closed[0], c);
  // Closing only queues the deletion, and no event loop runs here to carry it out. Doing it now
  // frees the form while probe still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A dialog that had the keyboard hands it back to its owner's window when it
// closes; one closing while another window has the keyboard leaves that be.
TEST_F(UiTest, ClosedDialogGivesTheKeyboardBackToItsOwner) {
  // Asks for the keyboard and reports whether it was really given, so that the checks after
  // closing rest on a known start. The widget must have been shown before, as it has no
  // windowHandle until then.
  auto activate = [](QWidget& w) {
    w.windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    return QGuiApplication::focusWindow() == w.windowHandle();
  };
  QWidget owner, other;
  owner.show();
  other.show();
  auto* dialog = new TForm_HelpBase(&owner);
  // A modal dialog would block its owner and the other window, and the second half needs to
  // activate other while the dialog is open.
  dialog->setModal(false);
  dialog->show();
  ASSERT_TRUE(activate(*dialog));
  dialog->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::focusWindow(), owner.windowHandle());

  // Closing only hid the dialog, so the same one can be shown again; it is deleted at the end,
  // before its owner leaves scope.
  dialog->show();
  ASSERT_TRUE(activate(other));
  dialog->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
  delete dialog;
}

TEST_F(UiTest, FormPlacementAndRectangles) {
  QWidget mainWindow;
  mainWindow.setGeometry(100, 100, 400, 300);
  SetMainFormHandler([](uint32_t, intptr_t, intptr_t) { return intptr_t(0); }, &mainWindow);
  QWidget form;
  form.resize(50, 40);
  // Kept inside the main window unless allowed outside.
  PlaceFormAtPoint({0, 0}, &form, false);
  // The point (0, 0) lies left of and above the main window at (100, 100), so the form is moved to
  // the corner of the window's frame.
  EXPECT_EQ(form.pos(), mainWindow.frameGeometry().topLeft());
  PlaceFormAtPoint({10, 20}, &form, true);
  EXPECT_EQ(form.pos(), QPoint(10, 20));
  // At the screen's corner a form stays on the screen at the size it will show
  // in: its layout's need, not a smaller start size.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Both ways a start size can mislead are tried: none set, and 100 x 80, less than the 300 x 200
  // the layout needs. Placed by the 100 x 80 alone, the dialog would stick out at least 200 pixels
  // on the right once shown.
  for (const bool sized : {false, true}) {
    QDialog d;
    auto* l = new QVBoxLayout(&d);
    auto* big = new QWidget(&d);
    big->setMinimumSize(300, 200);
    l->addWidget(big);
    if (sized) d.resize(100, 80);
    PlaceFormAtPoint({work.right(), work.bottom()}, &d, true);
    d.show();
    EXPECT_TRUE(work.contains(QRect(d.pos(), d.size()))) << sized;
  }
  TRect r{1, 1, 1, 1};
  // r starts with other values so that the check shows a null form clears it, not that it was left
  // alone.
  GetNormalBounds(nullptr, r);
  EXPECT_EQ(r, TRect{});
  QWidget parent;
  QWidget child(&parent);
  child.move(10, 20);
  const TPoint pts[2] = {{1, 2}, {30, 40}};
  ClientPointsToParentRect(pts, &child, r);
  // The child sits at (10, 20) in its parent, so (1, 2) becomes (11, 22) and (30, 40) becomes (40,
  // 60).
  EXPECT_EQ(r, (TRect{11, 22, 40, 60}));
  // A widget without a parent has nothing to convert to, and the result is the empty rectangle.
  ClientPointsToParentRect(pts, &parent, r);
  EXPECT_EQ(r, TRect{});
}

QImage whiteImage() {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

int countColor(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
  return n;
}

TEST_F(UiTest, CanvasShapesCoverInclusiveRectangles) {
  QImage img = whiteImage();
  {
    // The inner block ends the painter before the image is read or replaced, as an image must not
    // be changed while a painter is active on it.
    QPainter p(&img);
    p.setPen(Qt::red);
    FillShape(p, RGBColor(0, 0, 255), {5, 5, 9, 7}, 0);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red)) << "pen restored";
  }
  // Both corners belong to the shape: x from 5 to 9 gives 5 columns and y from 5 to 7 gives 3
  // rows, 15 pixels.
  EXPECT_EQ(countColor(img, qRgb(0, 0, 255)), 5 * 3);
  EXPECT_EQ(img.pixel(9, 7), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(10, 7), qRgb(255, 255, 255));

  img = whiteImage();
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    DrawOutlineShape(p, {5, 5, 9, 7}, 0);
  }
  EXPECT_EQ(countColor(img, qRgb(0, 0, 0)), 5 * 3 - 3 * 1);  // the border of a 5 x 3 block
  EXPECT_EQ(img.pixel(9, 7), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(7, 6), qRgb(255, 255, 255));
}

TEST_F(UiTest, InvertFocusAndHandles) {
  QImage img = whiteImage();
  {
    QPainter p(&img);
    // Once sorted, the corners span 3 to 12 inclusive, 10 pixels each way, so 100 white pixels
    // turn black.
    InvertRectArea(p, {12, 12, 3, 3});  // corners in any order
    InvertRectArea(p, {20, 20, 20, 20});  // a point: nothing
    DrawFocusFrame(p, {30, 30, 30, 35}, clBlack);  // empty: nothing
  }
  EXPECT_EQ(countColor(img, qRgb(0, 0, 0)), 10 * 10);
  {
    QPainter p(&img);
    // Inverting the same area again restores it, here with the corners in the other order; a
    // difference of one row or column would leave black pixels.
    InvertRectArea(p, {3, 3, 12, 12});
  }
  EXPECT_EQ(countColor(img, qRgb(0, 0, 0)), 0);

  img = whiteImage();
  {
    QPainter p(&img);
    DrawEightHandles(p, {10, 10, 30, 30}, 2, RGBColor(255, 0, 0));
  }
  // Eight 3 x 3 squares (half size 1).
  EXPECT_EQ(countColor(img, qRgb(255, 0, 0)), 8 * 9);
  EXPECT_EQ(img.pixel(20, 10), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
}

TEST_F(UiTest, TextStaysInsideItsRectangle) {
  QImage img(200, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setFont(QFont("DejaVu Sans", 10));
    p.setPen(Qt::black);
    DrawTextEllipsis(p, {10, 5, 49, 30}, "A rather long text that does not fit");
    TRect r{0, 0, 0, 0};
    CalcTextRect(p, "Hello", r);
    EXPECT_GT(r.Right, 10);
    EXPECT_GT(r.Bottom, 5);
  }
  // The start values lie outside the image, so the first coloured pixel replaces both. If nothing
  // was drawn, maxX stays -1 and the last check fails.
  int minX = 1000, maxX = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_GE(minX, 10);
  EXPECT_LE(maxX, 49);
  EXPECT_GT(maxX, 30) << "text was drawn";
}

TEST_F(UiTest, ClipboardStreamsCarryExactBytes) {
  const uint32_t f = platform::RegisterClipboardFormat(KeloClipboardFormatName);
  TMemoryStream out;
  // The zero bytes and 0xFF would be cut short or altered if the stream were passed on as text.
  const std::vector<uint8_t> bytes{'K', 0, 'E', 0, 'L', 'O', 0xFF};
  out.Write(bytes.data(), int64_t(bytes.size()));
  // Emptying and both writes happen within one open and close, so the bytes and the text are
  // offered side by side in their own formats.
  ASSERT_TRUE(platform::OpenClipboard());
  platform::EmptyClipboard();
  StreamToClipboard(f, out);
  TextToClipboard("curves");
  platform::CloseClipboard();

  TMemoryStream in;
  ASSERT_TRUE(ClipboardToStream(f, in));
  EXPECT_EQ(in.ToVector(), bytes);
  // The stream is handed back rewound, ready to be read from the start.
  EXPECT_EQ(in.GetPosition(), 0);
  EXPECT_EQ(platform::GetClipboardText(), "curves");

  // Empty stream and empty text change nothing.
  ASSERT_TRUE(platform::OpenClipboard());
  TMemoryStream empty;
  StreamToClipboard(f, empty);
  TextToClipboard("");
  platform::CloseClipboard();
  TMemoryStream again;
  ASSERT_TRUE(ClipboardToStream(f, again));
  EXPECT_EQ(again.ToVector(), bytes);
  EXPECT_FALSE(ClipboardToStream(platform::RegisterClipboardFormat("Absent"), again));
}

TEST_F(UiTest, ComponentListsTravelOverTheClipboard) {
  // Registered at start-up, so that streams naming the class can be read.
  ASSERT_TRUE(platform::IsComponentClassRegistered("TYDComponentList"));
  const uint32_t f = platform::RegisterClipboardFormat("KELO_Test_Components");
  auto* list = new TYDComponentList;
  list->SetName("Items");
  // Names that differ only in case, and an empty one, are all accepted under one owner. Inner is
  // then added below the second, so that nesting is streamed too.
  for (const char* name : {"First", "first", ""}) (new TYDComponentList(list))->SetName(name);  // never refused
  (new TYDComponentList(list->Component(1)))->SetName("Inner");
  ASSERT_TRUE(platform::OpenClipboard());
  // This text is put there only so that its absence after CopyToClipboard shows the clearing.
  platform::SetClipboardText("replaced");
  platform::CloseClipboard();
  ASSERT_TRUE(list->CopyToClipboard(f));
  EXPECT_EQ(platform::GetClipboardText(), "") << "the clipboard is cleared first";

  const std::unique_ptr<platform::TComponent> back = ComponentFromClipboard(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ClassName(), "TYDComponentList");
  EXPECT_EQ(back->Name(), "Items");
  ASSERT_EQ(back->ComponentCount(), 3);
  EXPECT_EQ(back->Component(0)->Name(), "First");
  EXPECT_EQ(back->Component(1)->Name(), "first");
  ASSERT_EQ(back->Component(1)->ComponentCount(), 1);
  EXPECT_EQ(back->Component(1)->Component(0)->Name(), "Inner");
  EXPECT_EQ(ComponentFromClipboard(platform::RegisterClipboardFormat("Absent")), nullptr);

  // Extracting hands the first component over with an empty name.
  std::unique_ptr<platform::TComponent> first(list->ExtractComponent());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "");
  EXPECT_EQ(first->Owner(), nullptr);
  EXPECT_EQ(list->ComponentCount(), 2);
  // Freeing only the list leaves its components alive and unowned.
  platform::TComponent* a = list->Component(0);
  platform::TComponent* b = list->Component(1);
  list->FreeOnlyList();
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(a->ComponentCount(), 1);
  delete a;
  delete b;
  TYDComponentList empty;
  EXPECT_EQ(empty.ExtractComponent(), nullptr);
}

TEST_F(UiTest, SystemTexts) {
  EXPECT_TRUE(std::regex_match(GetMemoryStatusText(), std::regex("[0-9]+ / [0-9]+ MBytes")))
      << GetMemoryStatusText();
  EXPECT_FALSE(GetWindowsVersionText().empty());
  const std::string info = GetSystemInfoText();
  EXPECT_EQ(info.rfind("Kelo ", 0), 0u) << info;
  EXPECT_NE(info.find("Memory: "), std::string::npos);
}

TEST_F(UiTest, KeysAndBusyCursor) {
  EXPECT_FALSE(IsCtrlShiftDown());
  // Would wait if Escape were held; with no key down it returns at once.
  WaitEscapeReleased();
  EXPECT_FALSE(IsEscapePressed());
  BusyCursorOn();
  BusyCursorOn();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  BusyCursorOff();
  BusyCursorOff();
  // Qt stacks override cursors, so a leftover entry would keep the wait cursor showing. After two
  // calls on and three off, none may remain.
  BusyCursorOff();  // one too many is harmless
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ProbePrinters();
  TPoint ppi;
  GetScreenPixelsPerInchXY(ppi);
  EXPECT_EQ(ppi, (TPoint{96, 96}));
  QImage img(10, 10, QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);  // 96 dpi
  img.setDotsPerMeterY(7559);  // 192 dpi
  GetDCPixelsPerInch(&img, ppi);
  // Dots per metre times 0.0254 gives 96.01 and 191.998, so the result has to be rounded; cutting
  // off the fraction would give 191 for the second.
  EXPECT_EQ(ppi, (TPoint{96, 192}));
}

}  // namespace

TEST(ChromeColours, AccentsAndTintsStayReadableOnDarkPalettes) {
  const QColor white(255, 255, 255), dark(35, 35, 35);
  const QColor accents[] = {QColor(0xa0, 0, 0), QColor(0, 0, 128), QColor(0, 128, 0), QColor(Qt::gray), QColor(Qt::red)};
  for (const QColor& a : accents) {
    EXPECT_EQ(ReadableOn(a, white), a);  // light desktops keep the colours
    // Navy, for example, has an HSL lightness of only 64 and would vanish on the dark ground. It
    // must rise to at least 175 while the hue, by which the accent is recognised, stays.
    const QColor on = ReadableOn(a, dark);
    EXPECT_GE(on.lightness(), 175) << a.name().toStdString();
    EXPECT_EQ(on.hslHue(), a.hslHue()) << a.name().toStdString();
  }
  for (const QColor& tint : {QColor(255, 255, 160), QColor(228, 228, 224)}) {
    EXPECT_EQ(ShadeOn(tint, white), tint);
    // Under white text: dark, yet set off from the Base.
    const QColor shade = ShadeOn(tint, dark);
    EXPECT_LT(shade.lightness(), 128);
    EXPECT_GT(shade.lightness(), dark.lightness());
  }
}
