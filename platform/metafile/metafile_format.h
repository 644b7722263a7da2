#pragma once
// Record numbers and constants of the two Windows metafile formats as far as
// this program writes and plays them: the enhanced metafile (EMF, 32-bit
// records) and the Windows metafile (WMF, 16-bit records, optionally behind the
// placeable header). Plain C++: the reader and its fuzz target need no Qt.
#include <cstdint>

namespace kelo::platform::metafile {

// ---------------------------------------------------------------- EMF records
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_COMMENT = 70,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
  EMR_ALPHABLEND = 114,
};

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t EmfVersion = 0x00010000;
// The header without (88) and with both extensions (108 bytes).
constexpr uint32_t EmfHeaderMinSize = 88;
constexpr uint32_t EmfHeaderSize = 108;

// Stock objects are selected by these handles.
constexpr uint32_t StockObjectFlag = 0x80000000;
enum : uint32_t { WHITE_BRUSH = 0, BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8 };

// ---------------------------------------------------------------- WMF records
enum : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_REALIZEPALETTE = 0x0035,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTTEXTOUT = 0x0A32,
  META_STRETCHDIB = 0x0F43,
  // Records that take a slot of the object table without being played.
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEREGION = 0x06FF,
};

constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t WmfPlaceableSize = 22;
constexpr uint32_t WmfHeaderSize = 18;  // nine 16-bit words

// ---------------------------------------------------------------- GDI values
enum : int32_t { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
enum : int32_t { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };
enum : int32_t { ALTERNATE = 1, WINDING = 2 };
enum : uint32_t { TA_BASELINE = 24, TA_CENTER = 6, TA_RIGHT = 2, TA_BOTTOM = 8, TA_UPDATECP = 1 };
enum : int32_t { RGN_AND = 1, RGN_COPY = 5 };
// Pen styles: the low nibble is the dash style.
enum : uint32_t {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6,
  PS_USERSTYLE = 7,
  PS_STYLE_MASK = 0x0F,
  PS_ENDCAP_ROUND = 0x000,
  PS_ENDCAP_SQUARE = 0x100,
  PS_ENDCAP_FLAT = 0x200,
  PS_JOIN_ROUND = 0x0000,
  PS_JOIN_BEVEL = 0x1000,
  PS_JOIN_MITER = 0x2000,
  PS_GEOMETRIC = 0x10000,
};
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1 };
enum : uint32_t { DIB_RGB_COLORS = 0, BI_RGB = 0, SRCCOPY = 0x00CC0020 };

}  // namespace kelo::platform::metafile
