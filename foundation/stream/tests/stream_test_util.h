#pragma once
// Hand-built stream bytes for the stream tests, and the bytes a streamer wrote.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/stream/streamer.h"

namespace kelo::testing {

struct Bytes {
  std::vector<uint8_t> b;
  template <class T>
  Bytes& put(T v) {
    uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, &v, sizeof(T));  // tests run on little-endian hosts
    b.insert(b.end(), tmp, tmp + sizeof(T));
    return *this;
  }
  Bytes& i32(int32_t v) { return put(v); }
  Bytes& i64(int64_t v) { return put(v); }
  Bytes& f64(double v) { return put(v); }
  Bytes& u8(uint8_t v) { return put(v); }
  Bytes& str(const std::string& s) {
    i32(static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  int64_t size() const { return static_cast<int64_t>(b.size()); }
  // Overwrites an int64 at offset (patching block ends).
  void patch64(size_t at, int64_t v) { std::memcpy(b.data() + at, &v, 8); }
};

template <class T>
T At(const std::vector<uint8_t>& b, size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof(T));
  return v;
}

// Everything an in-memory streamer holds.
inline std::vector<uint8_t> Contents(TQStreamer& s) {
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

// A memory streamer over Bytes whose runs of fields are never at hand at once:
// a block kept by reference behind them (never read) keeps every field read
// one by one through the checked path (ReadFieldRun's other way).
inline TQStreamer FieldByFieldStream(const std::vector<uint8_t>& Bytes) {
  static const std::vector<uint8_t> Behind(size_t{1} << 16, 0);
  TQStreamer S = TQStreamer::CreateInMemory();
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S.WriteByReference = true;
  S.WriteBufferRef(Behind.data(), static_cast<int64_t>(Behind.size()));
  S.Rewind();
  return S;
}

}  // namespace kelo::testing
