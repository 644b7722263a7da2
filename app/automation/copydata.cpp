/*
 * Receives text from outside programs over a per-user local socket and hands it to a callback.
 * Each connection gets its own frame reader, fed with whatever bytes arrive until the frame is
 * complete or refused. A complete frame is answered and its connection closed before the callback
 * runs; a refused one is cut off without an answer. CopyDataSocketPath supplies a path for Listen,
 * and its empty result makes Listen return false.
 */
#include "app/automation/copydata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kelo {

namespace {

// Put together byte by byte, so the machine's own byte order does not matter: 14 00 00 00 gives
// 20.
uint32_t ReadLe32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

void Reply(QLocalSocket* Socket, uint32_t Value) {
  const char bytes[4] = {char(Value & 0xFF), char((Value >> 8) & 0xFF), char((Value >> 16) & 0xFF),
                         char((Value >> 24) & 0xFF)};
  Socket->write(bytes, 4);
  // Pushed out at once, because the text handler runs next on this thread and would hold back
  // buffered bytes until it returned.
  Socket->flush();
}

}  // namespace

// Loops because one chunk may hold the end of the header and the start of the data. Once the state
// is Refused or Complete it stays so, and further bytes are dropped.
TCopyDataFrameReader::TState TCopyDataFrameReader::Feed(const uint8_t* Data, size_t Size) {
  while (FState == TState::NeedMore && Size > 0) {
    if (FHeaderHave < CopyDataFrameHeader) {
      const size_t n = std::min(Size, CopyDataFrameHeader - FHeaderHave);
      std::copy(Data, Data + n, FHeader + FHeaderHave);
      FHeaderHave += n;
      Data += n;
      Size -= n;
      if (FHeaderHave < CopyDataFrameHeader) break;
      const uint32_t kind = ReadLe32(FHeader);
      FCount = ReadLe32(FHeader + 4);
      // Checked before anything is stored: a sender cannot make us hold more than the cap.
      if (kind != CopyDataTextKind || FCount <= CopyDataPrefixBytes || FCount > FMaxBytes) {
        FState = TState::Refused;
        break;
      }
      // The count is only the sender's claim, so at most 1 MiB is reserved ahead; a larger frame
      // gets more memory as its bytes really arrive.
      FData.reserve(std::min<uint32_t>(FCount, 1u << 20));
      continue;
    }
    const size_t n = std::min<size_t>(Size, FCount - FData.size());
    FData.insert(FData.end(), Data, Data + n);
    Data += n;
    Size -= n;
    if (FData.size() == FCount) FState = TState::Complete;
  }
  return FState;
}

std::string TCopyDataFrameReader::Text() const {
  if (FState != TState::Complete) return {};
  // Complete implies a count above 16, so at least one byte follows the prefix.
  return std::string(FData.begin() + CopyDataPrefixBytes, FData.end());
}

std::string CopyDataSocketPath() {
  QString base = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) return {};
  const QString dir = base + "/kelo";
  const QByteArray dirBytes = QFile::encodeName(dir);
  ::mkdir(dirBytes.constData(), 0700);
  // Another user's folder, or one others can enter, is never used for our socket.
  struct stat st {};
  // This also catches a failed mkdir. lstat looks at the entry itself, so a symbolic link does not
  // pass as a folder.
  if (::lstat(dirBytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return {};
  if ((st.st_mode & 0077) != 0 && ::chmod(dirBytes.constData(), 0700) != 0) return {};
  return (dir + "/copydata").toStdString();
}

TCopyDataServer::TCopyDataServer(TTextHandler TextHandler, uint32_t MaxBytes, QObject* Parent)
    : QObject(Parent), FTextHandler(std::move(TextHandler)), FMaxBytes(MaxBytes),
      FServer(new QLocalServer(this)) {
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer, &QLocalServer::newConnection, this, [this] { acceptConnection(); });
}

TCopyDataServer::~TCopyDataServer() = default;

bool TCopyDataServer::Listen(const std::string& SocketPath) {
  if (SocketPath.empty()) return false;
  const QString name = QString::fromStdString(SocketPath);
  // An instance that answers keeps the socket; a file nobody answers on is left
  // over from a program that ended. (Listening would replace either.)
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500)) return false;
  QLocalServer::removeServer(name);
  return FServer->listen(name);
}

bool TCopyDataServer::IsListening() const { return FServer->isListening(); }

void TCopyDataServer::acceptConnection() {
  // One signal may stand for several waiting connections, so all of them are taken.
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    auto reader = std::make_shared<TCopyDataFrameReader>(FMaxBytes);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
      // More bytes can arrive after the frame is settled. Without this check Feed would report
      // Complete again and the text would be handled twice.
      if (reader->State() != TCopyDataFrameReader::TState::NeedMore) return;
      const QByteArray bytes = socket->readAll();
      const auto state =
          reader->Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
      if (state == TCopyDataFrameReader::TState::NeedMore) return;
      if (state == TCopyDataFrameReader::TState::Refused) {
        socket->abort();
        return;
      }
      std::string text;
      try {
        text = reader->Text();
      } catch (...) {
        // A 0 tells the sender that the frame arrived but its text could not be built, for example
        // for lack of memory.
        Reply(socket, 0);
        socket->disconnectFromServer();
        return;
      }
      Reply(socket, 1);
      socket->disconnectFromServer();
      if (FTextHandler) FTextHandler(text);
    });
  }
}

}  // namespace kelo
