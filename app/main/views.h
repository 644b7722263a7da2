#pragma once
// View tabs: named arrangements of the document windows (rectangle and
// minimized flag of every window, the active window, maximized state, tile
// columns), their block in project files, the "ViewSet" text and the main
// window's placement in section "Program".
#include <QPointer>
#include <QTabBar>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/docwin/wek_base.h"

namespace kelo {

class TIniFile;
class TQStreamer;
struct TWekNodeData;

struct TWekFormView {
  QPointer<TForm_Wek_Base> Window;
  uint64_t WindowId = 0;
  TRect Bounds{};
  bool Minimized = false;
};

class TWekTabData {
 public:
  // Attaches itself to tab Index of Tabs; draws a new ViewId.
  TWekTabData(QTabBar* Tabs, int Index);
  void Init(int32_t Columns, int32_t SecondValue, const std::vector<TForm_Wek_Base*>* Windows, bool OtherTabs,
            bool Maximized);
  void SaveToStream(TQStreamer& S, const std::string& Caption) const;
  // Returns the stored caption.
  std::string LoadFromStream(TQStreamer& S);

  uint64_t ViewId = 0;
  int32_t Columns = 0;
  int32_t SecondValue = 0;
  bool ViewMaximized = false;
  int32_t ViewEnum = 0;
  uint64_t ActiveWindowId = 0;
  QPointer<TForm_Wek_Base> ActiveWindow;
  std::vector<std::unique_ptr<TWekFormView>> FormViews;
};

// The data of a tab (null when it has none); the tab bar owns it.
TWekTabData* GetTabData(QTabBar* Tabs, int Index);
TWekTabData* CurrentTabData(QTabBar* Tabs);

TWekTabData* AddView(QTabBar* Tabs, int32_t Columns, int32_t SecondValue,
                     const std::vector<TForm_Wek_Base*>* Windows, bool Maximized);
void AddWindowToView(TWekTabData& T, TForm_Wek_Base* Window, bool Minimized);
void AddWindowToAllViews(TForm_Wek_Base* Window, QTabBar* Tabs);
void RemoveWindowFromView(TWekTabData& T, const TWekNodeData& Node);
void RemoveWindowFromAllViews(const TWekNodeData& Node, QTabBar* Tabs);
void UpdateViewBounds(TWekTabData& T, TForm_Wek_Base* Window);
void UpdateViewMinimized(TWekTabData& T, TForm_Wek_Base* Window);
void SetViewAllMinimized(TWekTabData& T, bool Flag);
void SetViewActiveWindow(TWekTabData& T, TForm_Wek_Base* Window);
void ApplyView(TWekTabData& T);
void CaptureView(TWekTabData& T);

// On the current tab; nothing without a selected tab.
void SetCurrentViewBounds(QTabBar* Tabs, bool Maximized, TForm_Wek_Base* Window);
void SetCurrentViewMinimized(QTabBar* Tabs, TForm_Wek_Base* Window);
void SetCurrentViewMaximized(QTabBar* Tabs, bool Flag);
void SetCurrentViewActiveWindow(QTabBar* Tabs, TForm_Wek_Base* Window);
void ApplyCurrentView(QTabBar* Tabs, TForm_Wek_Base*& ActiveWindow);
void CaptureCurrentView(QTabBar* Tabs, bool Maximized);
bool IsCurrentViewMaximized(QTabBar* Tabs);
int32_t GetCurrentViewColumns(QTabBar* Tabs);
void SetCurrentViewColumns(QTabBar* Tabs, int32_t Columns);
std::string GetCurrentViewCaption(QTabBar* Tabs);
TForm_Wek_Base* GetCurrentViewActiveWindow(QTabBar* Tabs);
void SetCurrentViewAllMinimized(QTabBar* Tabs, bool Flag);

void FreeCurrentViewData(QTabBar* Tabs);
void FreeViewData(QTabBar* Tabs, int Index);
void FreeAllViewData(QTabBar* Tabs);
void ClearViews(QTabBar* Tabs);

constexpr int32_t ViewsBlockVersion = 1;
// Most tabs and form views per tab a project may hold.
constexpr int32_t MaxViewTabs = 1000;
constexpr int32_t MaxFormViews = 100000;
void SaveViews(QTabBar* Tabs, TQStreamer& S);
// Replaces all tabs; the active index is clamped and selected also when reading fails.
void LoadViews(TQStreamer& S, QTabBar* Tabs);
void LinkViews(QTabBar* Tabs, const std::vector<TForm_Wek_Base*>& Windows);
// Skips a version-1 block of an int32 count and that many strings.
void SkipOldViewBlock(TQStreamer& S);

// "ViewSet": members 0 and 1 as "0, 1"; reading takes 0..7, a non-number gives the default.
using TViewSet = std::set<int32_t>;
std::string ViewSetToText(const TViewSet& Set);
TViewSet TextToViewSet(const std::string& Text, const TViewSet& Default);

// Main-window placement in section "Program". Reading corrects the rectangle
// against Desktop (all monitors) and keeps the caller's values on any error.
void WriteMainPlacement(TIniFile& Ini, const TRect& R, int32_t Splitter, bool Maximized);
void ReadMainPlacement(const TIniFile& Ini, const TRect& Desktop, TRect& R, int32_t& Splitter, bool& Maximized);
// R is the window's inner rectangle with a title bar TitleHeight high above it.
// The desktop of all monitors may have parts no screen shows, and the rule above
// may put the title bar above the desktop: when no screen shows the top of the
// title bar over 30 px of its width (or all of a narrower window), R moves, at
// its size, onto the screen nearest to it, by the same rule. Screens: the usable
// rectangles of the monitors.
void KeepTitleBarOnScreen(TRect& R, int32_t TitleHeight, const std::vector<TRect>& Screens);

}  // namespace kelo
