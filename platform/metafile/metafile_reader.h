#pragma once
// A bounded reader of Windows metafiles (EMF, and WMF with or without the
// placeable header). It checks the header and walks the records, each one's
// size against what remains, and hands back where every record lies; it reads
// nothing outside the data and allocates no more than the record list. Input
// is untrusted: anything malformed raises EMetafileError. Plain C++.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelo::platform {

class EMetafileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TMetafileKind { Emf, Wmf };

struct TMetafileRecord {
  uint32_t Type = 0;   // EMF record type, or the WMF function number
  size_t Offset = 0;   // of the record's first byte in the data
  size_t Size = 0;     // in bytes, the record head included
};

// Inclusive rectangle.
struct TMetafileRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TMetafileRect&, const TMetafileRect&) = default;
};

struct TMetafileInfo {
  TMetafileKind Kind = TMetafileKind::Emf;
  // EMF: the bounds of the drawing in device units and its frame in 0.01 mm;
  // the reference device in pixels and millimetres; the header's own counts.
  TMetafileRect Bounds;
  TMetafileRect Frame;
  int32_t DevicePixelsX = 0, DevicePixelsY = 0, DeviceMillimetresX = 0, DeviceMillimetresY = 0;
  uint32_t HeaderBytes = 0;     // EMF nBytes, WMF Size in bytes
  uint32_t HeaderRecords = 0;   // EMF nRecords
  uint32_t HandleCount = 0;     // EMF nHandles, WMF NumberOfObjects
  uint32_t MaxRecordWords = 0;  // WMF MaxRecord
  std::u16string Description;   // EMF: creator, NUL, title, NUL NUL
  // WMF behind the placeable header: its bounding box (Right and Bottom as
  // stored, exclusive), units per inch and whether its checksum is right.
  bool Placeable = false;
  TMetafileRect PlaceableBox;
  int32_t UnitsPerInch = 0;
  bool ChecksumOk = false;
  // Every record in file order, the header record and the end record included.
  std::vector<TMetafileRecord> Records;
  // Where the metafile proper starts (after a placeable header).
  size_t Start = 0;
};

// Largest metafile the program takes (the icon data of styles, clipboard data, files).
constexpr size_t MaxMetafileSize = size_t(256) << 20;

// Throws EMetafileError with the reason when Data is no well-formed metafile.
TMetafileInfo ReadMetafile(std::span<const uint8_t> Data);
// Whether Data starts like a metafile (EMF header or WMF header, placeable or not).
bool LooksLikeMetafile(std::span<const uint8_t> Data);

// Little-endian reads for the players; the caller checks the bounds.
inline uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
inline uint32_t LE32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline int16_t LES16(const uint8_t* P) { return int16_t(LE16(P)); }
inline int32_t LES32(const uint8_t* P) { return int32_t(LE32(P)); }

}  // namespace kelo::platform
