#pragma once
// For tests of reads that must not wait on a fifo for a writer, run on the calling thread (as
// Qt's dialogs must): from a thread of its own, after Grace, the fifo is opened for writing again
// and again, which lets a waiting read go; Stop() tells whether a read had to be let go.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kelo::test {

class TFifoLetGo {
 public:
  explicit TFifoLetGo(std::string Fifo, std::chrono::milliseconds Grace = std::chrono::seconds(5))
      : FFifo(std::move(Fifo)), FThread([this, Grace] {
          const auto until = std::chrono::steady_clock::now() + Grace;
          while (!FDone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          while (!FDone) {
            FWaited = true;
            const int w = ::open(FFifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~TFifoLetGo() { Stop(); }
  TFifoLetGo(const TFifoLetGo&) = delete;
  TFifoLetGo& operator=(const TFifoLetGo&) = delete;
  // Whether a read waited on the fifo (and was let go).
  bool Stop() {
    FDone = true;
    if (FThread.joinable()) FThread.join();
    return FWaited;
  }

 private:
  std::string FFifo;
  std::atomic<bool> FDone{false}, FWaited{false};
  std::thread FThread;
};

}  // namespace kelo::test
