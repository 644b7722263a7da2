#pragma once
// The document windows of the main window: the curves window of the kinds 0
// and 3 (curves_window/window), the contour window of kind 1
// (graph_contour/docwin) and the driver-parameter window of kind 2
// (curves_window/) come from their own modules, the editor from app/editor;
// the balloon kind gets a placeholder that keeps its window settings.
#include <cstdint>
#include <memory>

#include "app/docwin/wek_base.h"

namespace kelo {

// Window kinds without their own module yet: shows what the window is and
// writes back what it read.
class TForm_WekPlaceholder : public TForm_Wek_Base {
 public:
  TForm_WekPlaceholder(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind);
};

// Registers the makers of kinds 0 to 5 with the window factory.
void RegisterStandardWindowKinds();

}  // namespace kelo
