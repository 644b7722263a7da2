#pragma once
// Text handed over by outside programs through a local socket: a frame is the data
// kind and the byte count (uint32, little-endian) followed by the bytes. Only kind 4
// with more than 16 bytes (16 the program does not look at, then the text) is taken.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace kelo {

constexpr uint32_t CopyDataTextKind = 4;
constexpr uint32_t CopyDataPrefixBytes = 16;
constexpr uint32_t CopyDataFrameHeader = 8;
// Larger blocks are refused before any byte of them is stored.
constexpr uint32_t CopyDataMaxBytes = 64u << 20;

// Collects one frame from bytes as they arrive.
class TCopyDataFrameReader {
 public:
  enum class TState { NeedMore, Refused, Complete };
  explicit TCopyDataFrameReader(uint32_t MaxBytes = CopyDataMaxBytes) : FMaxBytes(MaxBytes) {}
  // Takes bytes; bytes beyond a complete frame are ignored.
  TState Feed(const uint8_t* Data, size_t Size);
  TState State() const { return FState; }
  // The text of a complete frame: the bytes after the first 16.
  std::string Text() const;

 private:
  uint32_t FMaxBytes;
  TState FState = TState::NeedMore;
  uint8_t FHeader[CopyDataFrameHeader] = {};
  size_t FHeaderHave = 0;
  uint32_t FCount = 0;
  std::vector<uint8_t> FData;
};

// The per-user socket name: a 0700 folder "kelo" under $XDG_RUNTIME_DIR (Qt's
// runtime folder when unset). Empty when no private folder can be had.
std::string CopyDataSocketPath();

// Listens on the socket; each accepted frame is answered with 1 (uint32) and the
// connection closed before TextHandler runs, so the sender never waits for the import.
class TCopyDataServer : public QObject {
 public:
  using TTextHandler = std::function<void(const std::string&)>;
  explicit TCopyDataServer(TTextHandler TextHandler, uint32_t MaxBytes = CopyDataMaxBytes,
                           QObject* Parent = nullptr);
  ~TCopyDataServer() override;
  // False when another running instance already listens there or the socket cannot be made.
  bool Listen(const std::string& SocketPath);
  bool IsListening() const;

 private:
  void acceptConnection();
  TTextHandler FTextHandler;
  uint32_t FMaxBytes;
  QLocalServer* FServer;
};

}  // namespace kelo
