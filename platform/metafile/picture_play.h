#pragma once
// Playing a recorded vector picture (QPicture) at the painter's coordinates.
class QPainter;
class QPicture;

namespace kelo::platform {

// Plays Picture at the painter's current coordinates, one picture unit to one
// user unit: QPainter::drawPicture on its own scales by the target device's
// resolution over the picture's, which blows a picture up on a printer.
void PlayPicture(QPainter& Painter, const QPicture& Picture);

}  // namespace kelo::platform
