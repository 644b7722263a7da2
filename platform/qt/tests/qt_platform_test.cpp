/*
 * Exercises the installed Qt platform through its public functions: Escape state, message answers,
 * calls from a worker to the main thread, clipboard sessions and the paste guard. The fixture
 * installs the platform before each test and removes it afterwards, while the application object,
 * the Escape flags, the clipboard and the registered formats live on from test to test. Key
 * presses are synthetic events that pass through the application's event filters, so no window has
 * to be shown.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dispatcher.h"
#include "platform/qt/paste_guard.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo::platform;

namespace {

class QtPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, since the event filters are only installed on an existing application.
    kelo::testing::TestApp();
    InstallQtPlatform();
    // The latch is process-wide and may hold a press from an earlier test. This does not reset the
    // held flag, so a test that presses Escape also has to send the release.
    UIServices().ClearEscape();
  }
  void TearDown() override {
    // The hook is static and would otherwise outlast the services object and answer in later
    // tests.
    TQtUIServices::SetAnswerHook(nullptr);
    UninstallQtPlatform();
  }
};

void sendKey(QWidget& w, QEvent::Type type, int key) {
  QKeyEvent e(type, key, Qt::NoModifier);
  // sendEvent delivers before it returns, so the key state can be checked on the next line.
  QApplication::sendEvent(&w, &e);
}

TEST_F(QtPlatformTest, EscapeIsLatchedUntilQueried) {
  QWidget w;
  EXPECT_FALSE(UIServices().IsEscapePressed());
  sendKey(w, QEvent::KeyPress, Qt::Key_Escape);
  // IsKeyDown reads the held flag and leaves the latch alone, so the press is still there to be
  // reported after the release.
  EXPECT_TRUE(UIServices().IsKeyDown(TKey::Escape));
  sendKey(w, QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_FALSE(UIServices().IsKeyDown(TKey::Escape));
  // Released already, but pressed since the last query: reported once.
  EXPECT_TRUE(UIServices().IsEscapePressed());
  EXPECT_FALSE(UIServices().IsEscapePressed());
  // Other keys do not count; ClearEscape forgets a press.
  sendKey(w, QEvent::KeyPress, Qt::Key_A);
  // This also shows that the latch was used up by the earlier query.
  EXPECT_FALSE(UIServices().IsEscapePressed());
  sendKey(w, QEvent::KeyPress, Qt::Key_Escape);
  sendKey(w, QEvent::KeyRelease, Qt::Key_Escape);
  UIServices().ClearEscape();
  EXPECT_FALSE(UIServices().IsEscapePressed());
}

TEST_F(QtPlatformTest, WorkerThreadSeesEscapeHeld) {
  QWidget w;
  sendKey(w, QEvent::KeyPress, Qt::Key_Escape);
  std::atomic<bool> seen{false};
  // The press was delivered before the thread started, and join makes the result visible to the
  // check below.
  std::thread t([&] { seen = UIServices().IsEscapePressed(); });
  t.join();
  EXPECT_TRUE(seen);
  sendKey(w, QEvent::KeyRelease, Qt::Key_Escape);
  UIServices().ClearEscape();
}

TEST_F(QtPlatformTest, MessageDlgGoesThroughTheAnswerHook) {
  // Static, because the hook is a plain function pointer and its lambda cannot capture locals.
  static std::string lastText;
  static int lastButtons = 0;
  TQtUIServices::SetAnswerHook([](const std::string& text, TMsgDlgType, int buttons, int) {
    lastText = text;
    lastButtons = buttons;
    return int(mbNo);
  });
  // The default is mbYes but the hook answers mbNo, so the result cannot come from the fallback to
  // the default button.
  EXPECT_EQ(UIServices().MessageDlg("Delete?", TMsgDlgType::Confirmation, mbYes | mbNo, mbYes), mbNo);
  EXPECT_EQ(lastText, "Delete?");
  EXPECT_EQ(lastButtons, mbYes | mbNo);
}

TEST_F(QtPlatformTest, WorkerSynchronizeRunsOnTheMainThreadThroughTheEventLoop) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Synchronize([&] { ranOnMain = IsMainThread(); });
    // Set after Synchronize has returned, so done means that the call was carried out.
    done = true;
  });
  // Only the Qt event loop runs here; the dispatcher must have woken it. The
  // worker may start late on a busy machine, so wait by the clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Noted before the loop below, which serves the queue by hand and would hide that the event loop
  // had failed to.
  const bool servedByEventLoop = done;
  // Never leave the worker blocked in Synchronize.
  while (!done) {
    ProcessPendingCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(servedByEventLoop);
  EXPECT_TRUE(ranOnMain);
}

TEST_F(QtPlatformTest, ClipboardFormatsCarryTheirNameAndExactBytes) {
  // Capitals and underscores in one name check both changes made for the MIME type.
  const uint32_t f = RegisterClipboardFormat("KELO_Clipboard_Data_Stream");
  EXPECT_GE(f, FirstRegisteredFormat);
  EXPECT_EQ(RegisterClipboardFormat("KELO_Clipboard_Data_Stream"), f);
  EXPECT_NE(RegisterClipboardFormat("Other"), f);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(ClipboardFormatMime(f), "application/x-kelo-clipboard-data-stream");
  EXPECT_EQ(ClipboardFormatName(f), "KELO_Clipboard_Data_Stream");

  // Zero bytes at the start, inside and at the end show that the stored size counts and nothing is
  // cut at a terminator.
  const std::vector<uint8_t> bytes{0, 1, 2, 0, 255, 0};
  EXPECT_FALSE(SetClipboardBytes(f, bytes.data(), bytes.size())) << "needs an open clipboard";
  ASSERT_TRUE(OpenClipboard());
  // The refused second open leaves the first session running, as the calls below rely on it.
  EXPECT_FALSE(OpenClipboard());
  EmptyClipboard();
  EXPECT_TRUE(SetClipboardBytes(f, bytes.data(), bytes.size()));
  EXPECT_TRUE(SetClipboardText("text beside"));
  CloseClipboard();

  std::vector<uint8_t> back;
  ASSERT_TRUE(GetClipboardBytes(f, back));
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(GetClipboardText(), "text beside");
  // back still holds the bytes read above, so the next check proves that a failed read empties it.
  EXPECT_FALSE(GetClipboardBytes(RegisterClipboardFormat("Other"), back));
  EXPECT_TRUE(back.empty());

  // Without EmptyClipboard the other formats stay.
  ASSERT_TRUE(OpenClipboard());
  // The first setter copies the current formats into the session and then replaces the text, so
  // closing publishes the old bytes with the new text.
  SetClipboardText("new text");
  CloseClipboard();
  EXPECT_TRUE(GetClipboardBytes(f, back));
  EXPECT_EQ(GetClipboardText(), "new text");
}

// Pasting data that offers no format at all (as an empty clipboard of the window system does)
// into Qt's text controls ends the program inside Qt: the paste keys find nothing to paste.
TEST_F(QtPlatformTest, PasteKeysFindNothingInDataOfNoFormat) {
  QTextEdit rich;
  QPlainTextEdit plain;
  rich.setPlainText("rich");
  plain.setPlainText("plain");
  auto pasteKeys = [](QWidget& W) {
    for (QKeyEvent* e : {new QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier),
                         new QKeyEvent(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier)}) {
      // sendEvent does not take ownership, so each event is deleted here.
      QApplication::sendEvent(&W, e);
      delete e;
    }
  };
  // The clipboard takes ownership of the QMimeData, which offers no format because nothing was set
  // in it.
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  EXPECT_FALSE(ClipboardOffersData());
  pasteKeys(rich);
  pasteKeys(plain);
  EXPECT_EQ(rich.toPlainText().toStdString(), "rich");
  EXPECT_EQ(plain.toPlainText().toStdString(), "plain");

  // Data of a format is pasted as before.
  auto* text = new QMimeData;
  text->setText(" and more");
  QGuiApplication::clipboard()->setMimeData(text);
  EXPECT_TRUE(ClipboardOffersData());
  // setPlainText leaves the cursor at the start; without the move the pasted text would come
  // before the old one.
  rich.moveCursor(QTextCursor::End);
  plain.moveCursor(QTextCursor::End);
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(&rich, &paste);
  QApplication::sendEvent(&plain, &paste);
  EXPECT_EQ(rich.toPlainText().toStdString(), "rich and more");
  EXPECT_EQ(plain.toPlainText().toStdString(), "plain and more");
  // Leaves no text behind for later tests, as the clipboard is shared by the whole process.
  QGuiApplication::clipboard()->clear();
}

}  // namespace
