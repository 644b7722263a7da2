#pragma once
// The document windows of the main window: the curves window of the kinds 0
// and 3 (curves_window/window), the contour window of kind 1
// (graph_contour/docwin), the driver-parameter window of kind 2
// (curves_window/) and the balloon window of kind 4 (graph_balloon/docwin) come
// from their own modules, the editor from app/editor.

namespace kelo {

// Registers the makers of kinds 0 to 5 with the window factory.
void RegisterStandardWindowKinds();

}  // namespace kelo
