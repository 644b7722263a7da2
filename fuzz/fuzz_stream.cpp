// Stream identification and a generic walk of nested version blocks with typed
// reads. The first bytes of the input choose the reads; the rest is the stream.
#include <cstdint>
#include <cstring>

#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

// Interprets each op byte as one stream read: the low four bits choose the read, and for some
// reads the high bits supply a version, length or limit. The count in open stops a block end
// without a matching begin and closes the blocks still open after the last op. A read that throws
// skips this closing and ends the walk in the caller's catch.
void walk(TQStreamer& s, const uint8_t* ops, size_t nOps) {
  int open = 0;
  for (size_t i = 0; i < nOps; ++i) {
    switch (ops[i] % 16) {
      case 0: { int32_t v; s.ReadInteger(v); break; }
      case 1: { double v; s.ReadDouble(v); break; }
      // Op 0x82 passes 64 as the last argument, op 0x02 passes 0.
      case 2: { std::string v; s.ReadString(v, 0, 0, ops[i] & 0x80 ? 64 : 0); break; }
      case 3: s.ReadBlockBegin(ops[i] / 16); ++open; break;
      case 4: if (open > 0) { s.ReadBlockEnd(); --open; } break;
      // The length is a multiple of 16 up to 15 * 16 = 240, so it fits the 256-byte buffer.
      case 5: { uint8_t buf[256]; s.ReadBuffer(buf, ops[i] / 16 * 16); break; }
      case 6: { uint64_t v; s.ReadStamp(v); break; }
      case 7: { TRect r; s.ReadRect(r); break; }
      case 8: { TComplex c; s.ReadComplex(c, 1, 3); break; }
      case 9: { bool b; s.ReadBoolean(b); break; }
      case 10: s.SkipString(); break;
      case 11: s.SkipReserved(ops[i] / 16); break;
      case 12: { T3Vector v; s.ReadVector3(v); break; }
      case 13: { double d; s.ReadDateTime(d, 2); break; }
      case 14: { int64_t v; s.ReadInt64(v); break; }
      case 15: { TFileIdInfo info; s.ReadVersionAndMatchIdentifier("Tumlex Graph 000 1.000", info); break; }
    }
  }
  while (open-- > 0) s.ReadBlockEnd();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t nOps = data[0] % 32;
  // Keeps the ops inside the input and the subtraction for bodySize from wrapping: a first byte of
  // 35 means 3 ops and needs at least 4 bytes.
  if (size < 1 + nOps) return 0;
  const uint8_t* ops = data + 1;
  const uint8_t* body = data + 1 + nOps;
  const size_t bodySize = size - 1 - nOps;

  try {
    TQStreamer s = TQStreamer::CreateInMemory(body, static_cast<int64_t>(bodySize));
    TFileIdInfo info;
    s.ReadVersionAndMatchIdentifier("Tumlex Graph 000 1.000", info);
  } catch (const Exception&) {
  }
  try {
    // A fresh stream starts the walk at the first body byte, whatever the identifier read consumed
    // or threw.
    TQStreamer s = TQStreamer::CreateInMemory(body, static_cast<int64_t>(bodySize));
    walk(s, ops, nOps);
  } catch (const Exception&) {
  }
  return 0;
}
