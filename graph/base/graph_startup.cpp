/*
 * Installs the services graphs share and keeps the table of cursors. InitGraphFramework fills the
 * table; the lookups below only read it. Names come from the constant list, so they are there
 * before start-up, while the cursors are not.
 */
#include "graph/base/graph_startup.h"

#include <array>
#include <map>

#include "graph/axes/qaxis.h"
#include "graph/base/graph_server.h"
#include "graph/richtext/rich_clipboard.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

uint32_t CF_YDLibCurves = 0;
uint32_t CF_YDLibGraphItems = 0;

namespace {

struct CursorEntry {
  int32_t Id;
  const char* Name;
  Qt::CursorShape Shape;
};

// In the order they are installed.
constexpr std::array<CursorEntry, 6> cursorTable{{
    {crGraphCreateMarker, "GRAPH_CREATEMARKER_CUR", Qt::CrossCursor},
    {crGraphMove, "Graph_Move_Cur", Qt::SizeAllCursor},
    {crGraphMoveLR, "Graph_MoveLR_Cur", Qt::SizeHorCursor},
    {crGraphMoveProcWin1, "Graph_MoveProcWin1_Cur", Qt::SplitHCursor},
    {crGraphMoveProcWin2, "Graph_MoveProcWin2_Cur", Qt::SizeHorCursor},
    {crGraphDragCurves, "Graph_DragCurves_Cur", Qt::DragMoveCursor},
}};

std::map<int32_t, QCursor>& cursors() {
  static std::map<int32_t, QCursor> table;
  return table;
}

}  // namespace

void InitGraphFramework() {
  // Called only to create the registry now if nothing has used it yet.
  GraphServer();
  InstallXAxisFactory();
  CF_YDLibCurves = platform::RegisterClipboardFormat("YDLib Curves");
  CF_YDLibGraphItems = platform::RegisterClipboardFormat("YDLib Graph Items");
  // Assigned by key, so a second call replaces the entries instead of adding more.
  for (const CursorEntry& e : cursorTable) cursors()[e.Id] = QCursor(e.Shape);
  InstallRichTextClipboard();
}

QCursor GraphCursor(int32_t Id) {
  // Before InitGraphFramework the table is empty and the arrow is returned for any Id.
  const auto it = cursors().find(Id);
  return it == cursors().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

const char* GraphCursorName(int32_t Id) {
  for (const CursorEntry& e : cursorTable)
    if (e.Id == Id) return e.Name;
  return "";
}

bool IsGraphCursorInstalled(int32_t Id) { return cursors().count(Id) != 0; }

}  // namespace kelo
