/*
 * Plays a picture under a counter-scale of picture over device resolution, so a 96 dpi picture on
 * a 600 dpi device gets 0.16 times 6.25, or 1.
 */
#include "platform/metafile/picture_play.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPicture>

namespace kelo::platform {

void PlayPicture(QPainter& Painter, const QPicture& Picture) {
  const QPaintDevice* d = Painter.device();
  const int dx = d != nullptr ? d->logicalDpiX() : 0, dy = d != nullptr ? d->logicalDpiY() : 0;
  Painter.save();
  if (dx > 0 && dy > 0) Painter.scale(double(Picture.logicalDpiX()) / dx, double(Picture.logicalDpiY()) / dy);
  Painter.drawPicture(0, 0, Picture);
  Painter.restore();
}

}  // namespace kelo::platform
