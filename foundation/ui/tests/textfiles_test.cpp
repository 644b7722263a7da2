/*
 * Runs the text file helpers against real files in a temporary folder, with the file dialogs
 * answered by a hook instead of a person. Tests that go through a dialog call Choose first, which
 * sets OnModal, then call the load or save function and compare the memo's text or the raw bytes
 * on disk. Message boxes end up in UI.Messages, so a test can tell a reported error from a silent
 * success.
 */
#include "foundation/ui/textfiles.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/core/errors.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace fs = std::filesystem;

namespace kelo {
namespace {

class TextFilesTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The process id and the test's name keep parallel runs apart. Leftovers are removed before
    // the folder is made, as process ids come round again after an aborted run.
    dir = fs::temp_directory_path() / ("kelo_textfiles_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ControlsTest::TearDown();
  }
  // Binary mode keeps "\r\n" as written. The temporary stream closes at the end of the statement,
  // so the file is complete on return.
  void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The next file dialog picks Name in dir (or is cancelled for "").
  void Choose(const std::string& Name) {
    // Name is captured by value because the hook runs after Choose has returned, and it stays set
    // until the next Choose.
    OnModal = [this, Name](QDialog& d) {
      auto* fd = dynamic_cast<QFileDialog*>(&d);
      if (fd == nullptr || Name.empty()) return int(QDialog::Rejected);
      EXPECT_EQ(fd->nameFilters().join(";"), "Text files (*.txt)");
      fd->setDirectory(QString::fromStdString(dir.string()));
      fd->selectFile(QString::fromStdString(Name));
      return int(QDialog::Accepted);
    };
  }
  fs::path dir;
};

TEST_F(TextFilesTest, DroppedFilesAreTheExistingLocalFiles) {
  Write(dir / "a.txt", "a");
  Write(dir / "b c.dat", "b");
  fs::create_directory(dir / "folder");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "a.txt").string())),
                QUrl::fromLocalFile(QString::fromStdString((dir / "missing.txt").string())),
                QUrl::fromLocalFile(QString::fromStdString((dir / "folder").string())),
                QUrl(QStringLiteral("https://example.org/a.txt")),
                QUrl::fromLocalFile(QString::fromStdString((dir / "b c.dat").string()))});
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  std::vector<std::string> list{"kept"};
  EXPECT_TRUE(GetDroppedFiles(&drop, list));
  EXPECT_EQ(list, (std::vector<std::string>{"kept", (dir / "a.txt").string(), (dir / "b c.dat").string()}));

  std::vector<std::string> none;
  // The cast selects the QDropEvent overload; a bare nullptr would fit both pointer types and not
  // compile.
  EXPECT_FALSE(GetDroppedFiles(static_cast<const QDropEvent*>(nullptr), none));
  QMimeData text;
  text.setText("not files");
  EXPECT_FALSE(GetDroppedFiles(&text, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(TextFilesTest, MemoLinesThroughTheDialogs) {
  QPlainTextEdit memo;
  // Windows line ends and a Windows-1252 byte; the last line end opens no new line.
  Write(dir / "in.txt", "first\r\nzweite \xE4\r\nthird\r\n");
  Choose("in.txt");
  EXPECT_TRUE(LoadMemoFromTextFile(&memo));
  // The single byte E4 comes back as the two UTF-8 bytes C3 A4, and each "\r\n" as one "\n".
  EXPECT_EQ(memo.toPlainText().toStdString(), "first\nzweite \xC3\xA4\nthird");
  EXPECT_TRUE(UI.Messages.empty());

  memo.appendPlainText("fourth");
  Choose("out");  // the default extension is added
  EXPECT_TRUE(SaveMemoToTextFile(&memo));
  EXPECT_EQ(Read(dir / "out.txt"), "first\nzweite \xC3\xA4\nthird\nfourth\n");
  QPlainTextEdit again;
  LoadMemoFromFile(&again, (dir / "out.txt").string());
  // The round trip is exact because saving adds one final line end and loading takes one away.
  EXPECT_EQ(again.toPlainText(), memo.toPlainText());

  // Cancelled dialogs change nothing.
  Choose("");
  EXPECT_FALSE(LoadMemoFromTextFile(&again));
  EXPECT_FALSE(SaveMemoToTextFile(&again));
  EXPECT_EQ(again.toPlainText(), memo.toPlainText());
}

TEST_F(TextFilesTest, FailuresShowTheFileAndKeepWhatWasThere) {
  QPlainTextEdit memo;
  memo.setPlainText("kept");
  // A folder where a file was expected: the error box, the memo unchanged.
  fs::create_directory(dir / "folder.txt");
  EXPECT_THROW(LoadMemoFromFile(&memo, (dir / "folder.txt").string()), Exception);
  Choose("folder.txt");
  LoadMemoFromTextFile(&memo);
  ASSERT_EQ(UI.Messages.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so 0 means "begins with"; the
  // reason that follows is left open.
  EXPECT_EQ(UI.Messages[0].rfind("Unfortunately unable to open file : \n" + (dir / "folder.txt").string() + "\n", 0),
            0u)
      << UI.Messages[0];
  EXPECT_EQ(memo.toPlainText(), "kept");

  // A save into a folder that does not exist raises; an existing file is only
  // ever replaced whole.
  EXPECT_THROW(SaveMemoToFile(&memo, (dir / "no" / "such.txt").string()), Exception);
  Write(dir / "old.txt", "old contents\n");
  SaveMemoToFile(&memo, (dir / "old.txt").string());
  EXPECT_EQ(Read(dir / "old.txt"), "kept\n");
  // Only regular files directly in dir count, so folder.txt, a folder, is left out and old.txt
  // alone makes 1.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace kelo
