/*
 * Turns the raw bytes of an EMF or WMF into a TMetafileInfo, or throws EMetafileError at the first
 * check that fails. ReadMetafile picks the format from the first bytes and hands over to readEmf
 * or readWmf, which copy the header fields, then walk the records and note type, offset and size.
 * What the records hold after their heads is not looked at, so a player still has to check the
 * counts and offsets inside them.
 */
#include "platform/metafile/metafile_reader.h"

#include "platform/metafile/metafile_format.h"

namespace kelo::platform {

using namespace metafile;

namespace {

[[noreturn]] void fail(const std::string& Why) { throw EMetafileError("Damaged metafile: " + Why); }

TMetafileRect rectAt(const uint8_t* P) { return {LES32(P), LES32(P + 4), LES32(P + 8), LES32(P + 12)}; }

TMetafileInfo readEmf(std::span<const uint8_t> D) {
  TMetafileInfo info;
  info.Kind = TMetafileKind::Emf;
  const uint8_t* p = D.data();
  const uint32_t headSize = LE32(p + 4);
  // ReadMetafile has made sure that EmfHeaderMinSize bytes are there; this check adds that the
  // length the header gives for itself lies inside the data.
  if (headSize < EmfHeaderMinSize || headSize % 4 != 0 || headSize > D.size()) fail("header size");
  if (LE32(p + 40) != EmfSignature) fail("signature");
  info.Bounds = rectAt(p + 8);
  info.Frame = rectAt(p + 24);
  info.HeaderBytes = LE32(p + 48);
  info.HeaderRecords = LE32(p + 52);
  info.HandleCount = LE16(p + 56);
  const uint32_t descChars = LE32(p + 60), descOffset = LE32(p + 64);
  info.DevicePixelsX = LES32(p + 72);
  info.DevicePixelsY = LES32(p + 76);
  info.DeviceMillimetresX = LES32(p + 80);
  info.DeviceMillimetresY = LES32(p + 84);
  if (info.HeaderBytes < headSize || info.HeaderBytes > D.size()) fail("file size in the header");
  // Halving the room instead of doubling descChars keeps a huge count from wrapping: with a
  // 108-byte header and offset 100, at most 4 characters pass.
  if (descChars > 0) {
    // The description lies inside the header record.
    if (descOffset < EmfHeaderMinSize || descOffset > headSize || (headSize - descOffset) / 2 < descChars)
      fail("description");
    info.Description.reserve(descChars);
    for (uint32_t i = 0; i < descChars; ++i) info.Description.push_back(char16_t(LE16(p + descOffset + 2 * i)));
  }
  const size_t end = info.HeaderBytes;
  size_t at = 0;
  bool eof = false;
  while (at < end) {
    if (end - at < 8) fail("record head cut");
    const uint32_t type = LE32(p + at), size = LE32(p + at + 4);
    // The size is compared with what is left instead of being added to the offset first, so
    // nothing can overflow; the minimum of 8 makes the walk move on.
    if (size < 8 || size % 4 != 0 || size > end - at) fail("record size");
    if (type == 0) fail("record type");
    if ((type == EMR_HEADER) != (at == 0)) fail("header record");
    info.Records.push_back({type, at, size});
    at += size;
    if (type == EMR_EOF) {
      eof = true;
      break;
    }
  }
  if (!eof) fail("no end record");
  return info;
}

TMetafileInfo readWmf(std::span<const uint8_t> D) {
  TMetafileInfo info;
  info.Kind = TMetafileKind::Wmf;
  const uint8_t* p = D.data();
  size_t start = 0;
  if (D.size() >= 4 && LE32(p) == WmfPlaceableKey) {
    if (D.size() < WmfPlaceableSize) fail("placeable header cut");
    info.Placeable = true;
    info.PlaceableBox = {LES16(p + 6), LES16(p + 8), LES16(p + 10), LES16(p + 12)};
    info.UnitsPerInch = LE16(p + 14);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= LE16(p + 2 * i);
    // A wrong checksum is only noted; the file is still read.
    info.ChecksumOk = sum == LE16(p + 20);
    if (info.UnitsPerInch == 0) fail("units per inch");
    start = WmfPlaceableSize;
  }
  info.Start = start;
  if (D.size() - start < WmfHeaderSize) fail("header cut");
  const uint8_t* h = p + start;
  const uint16_t type = LE16(h), headWords = LE16(h + 2), version = LE16(h + 4);
  if ((type != 1 && type != 2) || headWords != 9) fail("header");
  if (version != 0x0100 && version != 0x0300) fail("version");
  const uint64_t words = uint64_t(LE16(h + 6)) | (uint64_t(LE16(h + 8)) << 16);
  info.HandleCount = LE16(h + 10);
  info.MaxRecordWords = LE32(h + 12);
  const size_t avail = D.size() - start;
  if (words * 2 < WmfHeaderSize || words * 2 > avail) fail("file size in the header");
  info.HeaderBytes = uint32_t(words * 2);
  const size_t end = start + size_t(words * 2);
  // The header goes in as a record of type 0, so that the first entry is the header in both
  // formats.
  info.Records.push_back({0, start, WmfHeaderSize});
  size_t at = start + WmfHeaderSize;
  bool eof = false;
  while (at < end) {
    if (end - at < 6) fail("record head cut");
    // Sizes count 16-bit words; the 64-bit product keeps a size of 0x80000000 words from turning
    // into 0 bytes.
    const uint64_t size = uint64_t(LE32(p + at)) * 2;
    const uint16_t function = LE16(p + at + 4);
    if (size < 6 || size > end - at) fail("record size");
    info.Records.push_back({function, at, size_t(size)});
    at += size_t(size);
    if (function == META_EOF) {
      eof = true;
      break;
    }
  }
  if (!eof) fail("no end record");
  return info;
}

bool isEmfHead(std::span<const uint8_t> D) {
  return D.size() >= EmfHeaderMinSize && LE32(D.data()) == EMR_HEADER && LE32(D.data() + 40) == EmfSignature;
}

}  // namespace

bool LooksLikeMetafile(std::span<const uint8_t> Data) {
  if (isEmfHead(Data)) return true;
  if (Data.size() >= 4 && LE32(Data.data()) == WmfPlaceableKey) return true;
  return Data.size() >= WmfHeaderSize && (LE16(Data.data()) == 1 || LE16(Data.data()) == 2) &&
         LE16(Data.data() + 2) == 9 && (LE16(Data.data() + 4) == 0x0100 || LE16(Data.data() + 4) == 0x0300);
}

TMetafileInfo ReadMetafile(std::span<const uint8_t> Data) {
  if (Data.size() > MaxMetafileSize) fail("too large");
  // The formats cannot be confused here: the first four bytes of an EMF read as 1, those of a
  // plain WMF of type 1 as 0x00090001, because its second word is 9.
  if (Data.size() >= 8 && LE32(Data.data()) == EMR_HEADER) {
    if (Data.size() < EmfHeaderMinSize) fail("header cut");
    return readEmf(Data);
  }
  if (!LooksLikeMetafile(Data)) throw EMetafileError("Not a metafile");
  return readWmf(Data);
}

}  // namespace kelo::platform
