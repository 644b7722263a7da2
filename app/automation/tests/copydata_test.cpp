/*
 * Checks the frame reader by itself, the choice of the socket folder, and the server against a
 * real sender. Reader tests feed hand-built frames directly. Server tests run a plain socket
 * client on a second thread while the main thread turns the Qt event loop, which the server needs
 * to notice connections and data. The fixture's Sender pointer lets a text handler look at the
 * sender in progress, so a test can prove that the reply comes before the import.
 */
#include "app/automation/copydata.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace kelo {
namespace {

// Count is written as given and need not match Bytes, so tests can build frames that are cut
// short, too long or claim too much. Numbers go out low byte first: 20 becomes 14 00 00 00.
std::vector<uint8_t> Frame(uint32_t Kind, uint32_t Count, const std::string& Bytes) {
  std::vector<uint8_t> f;
  for (uint32_t v : {Kind, Count})
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  f.insert(f.end(), Bytes.begin(), Bytes.end());
  return f;
}

const std::string Prefix16(16, 'x');

TEST(CopyDataFrameReader, AcceptsOnlyTextKindAboveSixteenBytesWithinCap) {
  struct TCase {
    uint32_t Kind, Count;
    std::string Bytes;
    TCopyDataFrameReader::TState Want;
    std::string Text;
  };
  using S = TCopyDataFrameReader::TState;
  // A count of 16 is refused and 17 is the smallest one taken, giving one character. In the second
  // row 24 bytes follow a count of 17, so the last 7 are dropped. The last row delivers 18 of 20
  // bytes and keeps waiting, with no text yet.
  const TCase cases[] = {
      {4, 20, Prefix16 + "1 2\n", S::Complete, "1 2\n"},
      {4, 17, Prefix16 + "a" + "ignored", S::Complete, "a"},
      {4, 16, Prefix16, S::Refused, ""},
      {4, 0, "", S::Refused, ""},
      {3, 20, Prefix16 + "abcd", S::Refused, ""},
      {4, 101, "", S::Refused, ""},  // above the cap of 100
      {4, 20, Prefix16 + "ab", S::NeedMore, ""},
  };
  for (const TCase& c : cases) {
    TCopyDataFrameReader r(100);
    const auto f = Frame(c.Kind, c.Count, c.Bytes);
    EXPECT_EQ(r.Feed(f.data(), f.size()), c.Want) << c.Kind << " " << c.Count;
    EXPECT_EQ(r.Text(), c.Text);
  }
}

TEST(CopyDataFrameReader, FrameArrivingByteByByte) {
  TCopyDataFrameReader r;
  const auto f = Frame(4, 21, Prefix16 + "hello");
  // Stops one byte short: 8 header bytes and 20 of the 21 data bytes must leave the reader
  // waiting, and the 29th byte completes the frame.
  for (size_t i = 0; i + 1 < f.size(); ++i)
    ASSERT_EQ(r.Feed(&f[i], 1), TCopyDataFrameReader::TState::NeedMore) << i;
  EXPECT_EQ(r.Feed(&f.back(), 1), TCopyDataFrameReader::TState::Complete);
  EXPECT_EQ(r.Text(), "hello");
}

TEST(CopyDataSocketPath, PrivateFolderUnderRuntimeDir) {
  QTemporaryDir tmp;
  const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", tmp.path().toLocal8Bit());
  // A folder others may enter is closed before use.
  ::mkdir((tmp.path() + "/kelo").toLocal8Bit().constData(), 0777);
  const std::string path = CopyDataSocketPath();
  qputenv("XDG_RUNTIME_DIR", old);
  EXPECT_EQ(path, (tmp.path() + "/kelo/copydata").toStdString());
  struct stat st {};
  ASSERT_EQ(::stat((tmp.path() + "/kelo").toLocal8Bit().constData(), &st), 0);
  // Whatever the umask left of 0777 above, only the owner's rights may remain.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A sender on its own thread, as an outside program: sends the frame, then reads
// the reply until the program closes the connection.
struct TSender {
  std::string Path;
  std::vector<uint8_t> Bytes;
  std::string Reply;
  // Atomic because Send polls it without taking the lock.
  std::atomic<bool> Done{false};
  std::mutex M;
  std::condition_variable Cv;
  // Written and read under M and announced through Cv, so a handler on the main thread can wait
  // for it.
  bool GotReply = false;

  void Run() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, Path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      size_t off = 0;
      while (off < Bytes.size()) {
        // send may take only part of the frame, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error result instead of a signal that would end the test program.
        const ssize_t n = ::send(fd, Bytes.data() + off, Bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += size_t(n);
      }
      // Reading goes on until the server closes, so a refused frame leaves Reply empty.
      char buf[64];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) Reply.append(buf, size_t(n));
    }
    ::close(fd);
    {
      std::lock_guard<std::mutex> lock(M);
      GotReply = true;
    }
    Cv.notify_all();
    Done = true;
  }
};

class CopyDataServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "copydata_test";
      static char* argv[] = {name, nullptr};
      // Stays alive for all tests of the process; Qt keeps using argc and argv, so they are
      // static.
      new QCoreApplication(argc, argv);
    }
    ASSERT_TRUE(Dir.isValid());
    Path = (Dir.path() + "/copydata").toStdString();
  }

  // Sends the frame and runs the event loop until the sender has its answer.
  std::string Send(TCopyDataServer& Server, std::vector<uint8_t> Bytes) {
    EXPECT_TRUE(Server.IsListening());
    TSender s;
    s.Path = Path;
    s.Bytes = std::move(Bytes);
    // Set before the thread starts, so a handler called from processEvents finds it.
    Sender = &s;
    std::thread t([&s] { s.Run(); });
    while (!s.Done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    t.join();
    // One more turn handles events still queued after the sender has finished, while Sender is
    // still set.
    QCoreApplication::processEvents();
    Sender = nullptr;
    return s.Reply;
  }

  QTemporaryDir Dir;
  std::string Path;
  TSender* Sender = nullptr;
};

// The length is needed: without it the string would end before the first zero byte and hold one
// byte instead of four.
const std::string ReplyOne("\x01\x00\x00\x00", 4);

TEST_F(CopyDataServer, TwentyBytesImportFourAfterTheReply) {
  std::vector<std::string> imported;
  bool repliedFirst = false;
  TCopyDataServer server([&](const std::string& Text) {
    imported.push_back(Text);
    // The sender must already be released: it sees the end of the connection without
    // any help from this handler.
    std::unique_lock<std::mutex> lock(Sender->M);
    // Waiting here blocks the main thread, so the event loop stands still. GotReply can become
    // true only if the answer and the close went out before the handler began; the 30 seconds keep
    // a failure from hanging.
    repliedFirst = Sender->Cv.wait_for(lock, std::chrono::seconds(30), [&] { return Sender->GotReply; });
  });
  ASSERT_TRUE(server.Listen(Path));
  EXPECT_EQ(Send(server, Frame(4, 20, Prefix16 + "1 2\n")), ReplyOne);
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(imported[0], "1 2\n");
  EXPECT_TRUE(repliedFirst);
}

TEST_F(CopyDataServer, RefusedFramesGetNoReplyAndNoImport) {
  int imports = 0;
  // The cap of 1000 lets a count of 1001 test the limit with a tiny frame.
  TCopyDataServer server([&](const std::string&) { ++imports; }, 1000);
  ASSERT_TRUE(server.Listen(Path));
  EXPECT_EQ(Send(server, Frame(4, 16, Prefix16)), "");
  EXPECT_EQ(Send(server, Frame(5, 20, Prefix16 + "abcd")), "");
  EXPECT_EQ(Send(server, Frame(4, 1001, Prefix16 + "abcd")), "");  // above the cap
  EXPECT_EQ(imports, 0);
  // The server still serves the next sender.
  EXPECT_EQ(Send(server, Frame(4, 17, Prefix16 + "z")), ReplyOne);
  EXPECT_EQ(imports, 1);
}

TEST_F(CopyDataServer, SecondInstanceDoesNotTakeTheSocketAndStaleOneIsReplaced) {
  // An empty handler is allowed, since the server checks it before calling; only listening matters
  // here.
  TCopyDataServer first(nullptr);
  ASSERT_TRUE(first.Listen(Path));
  TCopyDataServer second(nullptr);
  // The probe connects to the listening socket of the first server, which needs no turn of the
  // event loop, so Listen gives up.
  EXPECT_FALSE(second.Listen(Path));
  // A socket file left by an ended program.
  const std::string stale = (Dir.path() + "/stale").toStdString();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, stale.c_str(), sizeof(addr.sun_path) - 1);
  // Bound but never listening: after the close the file remains with nobody behind it, so the
  // probe fails and Listen replaces the file.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  TCopyDataServer third(nullptr);
  EXPECT_TRUE(third.Listen(stale));
}

}  // namespace
}  // namespace kelo
