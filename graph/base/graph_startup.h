#pragma once
// What every graph relies on, set up once before the main window exists: the
// graph registry, the x axis of new graphs, the clipboard formats of copied
// curves and graph items, the graph cursors and the clipboard forms of rich text.
#include <QCursor>
#include <cstdint>

namespace kelo {

// Cursor numbers of the graph cursors.
enum : int32_t {
  crGraphMove = 1000,
  crGraphMoveLR = 1001,
  crGraphMoveProcWin1 = 1002,
  crGraphMoveProcWin2 = 1003,
  crGraphDragCurves = 1004,
  crGraphCreateMarker = 1005
};

// Clipboard format numbers of "YDLib Curves" and "YDLib Graph Items" (0 before start-up).
extern uint32_t CF_YDLibCurves;
extern uint32_t CF_YDLibGraphItems;

// Idempotent.
void InitGraphFramework();

// The cursor installed under Id (an arrow for an unknown one), and its resource name.
QCursor GraphCursor(int32_t Id);
const char* GraphCursorName(int32_t Id);
bool IsGraphCursorInstalled(int32_t Id);

}  // namespace kelo
