#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/offscreen_app.h"
#include "platform/qt/qt_clipboard.h"
#include "transfer/engine/qt_import_services.h"

namespace kelo {
namespace {

TEST(QtImportClipboard, ReadsFilesStreamAndText) {
  OffscreenApp();
  auto clip = CreateQtImportClipboard();
  auto* mime = new QMimeData;
  mime->setUrls({QUrl::fromLocalFile("/data/b.txt"), QUrl("https://example.org/x"), QUrl::fromLocalFile("/data/a.txt")});
  mime->setText("1 2\n");
  const QByteArray bytes("\x19\0\0\0KELO", 8);
  mime->setData(platform::ClipboardFormatMime(platform::RegisterClipboardFormat(StreamClipboardFormatName)), bytes);
  QApplication::clipboard()->setMimeData(mime);
  EXPECT_TRUE(clip->HasFileList());
  EXPECT_EQ(clip->FileList(), (TStringVector{"/data/b.txt", "/data/a.txt"}));
  ASSERT_TRUE(clip->HasStreamData());
  EXPECT_EQ(clip->StreamData(), TWekBytes(bytes.begin(), bytes.end()));
  EXPECT_TRUE(clip->HasText());

  auto* plain = new QMimeData;
  plain->setText("3 4\n");
  QApplication::clipboard()->setMimeData(plain);
  EXPECT_FALSE(clip->HasFileList());
  EXPECT_FALSE(clip->HasStreamData());
  EXPECT_EQ(clip->Text(), "3 4\n");
}

}  // namespace
}  // namespace kelo
