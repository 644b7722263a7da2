#pragma once
// The context-sensitive editing and graph commands. Each command looks at the
// widget that has the keyboard focus (a curves or marker graph, a legend list,
// a line edit, a plain-text or rich-text edit) and decides from it whether it
// applies, whether it is enabled, and what it does: "Copy" copies the selected
// markers and annotations of a graph, the selected curves of a legend list, or
// the selected text of an edit. The commands keep no state of their own.
//
//   InstallGraphActions();                       // once: the focus router learns the kinds
//   auto acts = CreateGraphActions(window);      // QActions with captions and shortcuts
//   AttachGraphPopups(graph, list, acts);        // right-click menus of graph and list
#include <QAction>
#include <QMenu>
#include <cstdint>
#include <vector>

namespace kelo {

class TQGraph_Curves;
class TQGListbox;

enum class TGraphActionKind : int32_t {
  Range, NewAnnot, NewMarker, EditMarker, ProcWin, CopyAsPicture, SwapAxis, Export, Import, Scale, SaveFile,
  OpenFile, Undo, Delete, Paste, Copy, Cut, Duplicate, SelectAll, ShowHide, Deselect, Legends, Colors, Layout,
  Style, Properties, Parameter, Count
};

struct TGraphActionInfo {
  TGraphActionKind Kind;
  const char* Name;      // object name of the QAction ("QActionCopy")
  const char* Caption;
  const char* Shortcut;  // empty: none
};

// Sender tags of menu items: 1 acts at the pop-up point, 100 on markers only, 101 on annotations only.
inline constexpr int32_t GraphActionTagHere = 1;
inline constexpr int32_t GraphActionTagMarkers = 100;
inline constexpr int32_t GraphActionTagAnnotations = 101;

const std::vector<TGraphActionInfo>& GraphActionTable();
// The kind of an action by its object name (a menu item proxy "<name>_Item" counts too); Count when none.
TGraphActionKind GraphActionKindOf(const QAction* Action);

// Registers the focus-router resolver for graphs, legend lists and text edits (idempotent).
void InstallGraphActions();

// One QAction per command, parented to Parent, triggered through the focus router.
std::vector<QAction*> CreateGraphActions(QObject* Parent);
// Refreshes every action's enabled state from Focus (as on a focus change).
void UpdateGraphActions(const std::vector<QAction*>& Actions, QWidget* Focus);
// Refreshes Actions whenever the application's focus widget changes.
void FollowFocus(const std::vector<QAction*>& Actions, QObject* Context);

// Builds the right-click menus of the curves graph and of its legend list from
// Actions and attaches them (the list through SetPopupMenu). Either may be null.
// Items of the graph's "Marker" and "Annotations" submenus carry tags 100 and 101.
void AttachGraphPopups(TQGraph_Curves* Graph, TQGListbox* List, const std::vector<QAction*>& Actions);
QMenu* BuildCurvesGraphPopup(QWidget* Parent, const std::vector<QAction*>& Actions);
QMenu* BuildLegendListPopup(QWidget* Parent, const std::vector<QAction*>& Actions);

// Gives every direct item of Menu the tag (the "Marker" and "Annotations" submenus).
void TagMarkerMenuItems(QMenu* Menu);
void TagAnnotationMenuItems(QMenu* Menu);

}  // namespace kelo
