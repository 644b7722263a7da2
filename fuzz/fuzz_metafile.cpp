// Windows metafiles from outside (user icons of styles, pasted pictures): the
// bounded reader, then the player drawing the records into a small image.
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <span>

#include "platform/metafile/metafile_player.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;
using namespace kelo::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  OffscreenApp();
  const std::span<const uint8_t> bytes(data, size);
  TMetafileInfo info;
  try {
    info = ReadMetafile(bytes);
  } catch (const EMetafileError&) {
    return 0;
  }
  // The records lie inside the data, in order, each at least a record head.
  size_t last = 0;
  for (const TMetafileRecord& r : info.Records) {
    if (r.Offset < last || r.Offset > size || r.Size > size - r.Offset || r.Size < 6) __builtin_trap();
    last = r.Offset + r.Size;
  }
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PlayMetafile(bytes, info, painter, QRectF(0, 0, 64, 48));
  painter.end();
  (void)MetafileToPicture(bytes);
  return 0;
}
