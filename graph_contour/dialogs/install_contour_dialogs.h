#pragma once
// Hooks the contour graph's dialogs ("Contour range", "Contour Layout", "Edit
// Legends", "Contour Data Properties", "Curve Parameters" and "Scaling Data"
// for contours) into every contour graph.

namespace kelo {

void InstallContourGraphDialogs();

}  // namespace kelo
