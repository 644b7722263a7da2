#pragma once
// Draws a metafile (read by ReadMetafile) with a QPainter: the records this
// program writes and the common ones of other programs' EMF and WMF files
// (pens, brushes, fonts, lines, polygons, rectangles, ellipses, text, device-
// independent bitmaps, clipping, saved states, window and viewport mapping).
// Other records are skipped. Every count, index and size is checked against
// its record first; a record that does not fit is skipped.
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <span>

#include "platform/metafile/metafile_reader.h"

class QPainter;

namespace kelo::platform {

// The size of the picture in pixels at Dpi (EMF: its frame; WMF: the
// placeable box, else the window extent it sets). Empty when unknown.
QSizeF MetafilePixelSize(std::span<const uint8_t> Data, const TMetafileInfo& Info, int Dpi = 96);

// Draws the picture into Target (its extent fills Target). The painter's
// state is kept.
void PlayMetafile(std::span<const uint8_t> Data, const TMetafileInfo& Info, QPainter& Painter, const QRectF& Target);

// The metafile as a vector picture of its pixel size at 96 pixels per inch;
// a null picture when the data is no metafile or has no size.
QPicture MetafileToPicture(std::span<const uint8_t> Data);

}  // namespace kelo::platform
