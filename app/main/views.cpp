/*
 * Keeps window layouts as tabs: a tab's data holds the bounds and minimized flag of its windows,
 * the active window and a maximized flag. The tab itself stores just the address of that data; a
 * store object under the tab bar owns it, and GetTabData checks an address against the store
 * before returning it. The capture and update functions copy window state into a view, and
 * ApplyView copies it back to the windows. A loaded view knows its windows by identifier, so
 * LinkViews has to follow LoadViews before the view can act on them. The last functions convert
 * view sets to text and keep the main window's placement within the screens.
 */
#include "app/main/views.h"

#include <QObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "app/main/treeview.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "app/docwin/calcbase.h"

namespace kelo {

namespace {
// Owns the tab data of one tab bar; the tabs refer to it by address.
class TTabDataStore : public QObject {
 public:
  // As a child of the tab bar the store is deleted with it. The name is what store() searches for,
  // so the two strings must stay equal.
  explicit TTabDataStore(QObject* Parent) : QObject(Parent) { setObjectName("TWekTabDataStore"); }
  // Keyed by the object's own address, so that an address from a tab can be looked up without
  // following it.
  std::map<TWekTabData*, std::unique_ptr<TWekTabData>> Items;
};

// Creates the store on first use, so callers need no setup step.
TTabDataStore* store(QTabBar* Tabs) {
  auto* s = Tabs->findChild<TTabDataStore*>("TWekTabDataStore", Qt::FindDirectChildrenOnly);
  return s ? s : new TTabDataStore(Tabs);
}

void freeData(QTabBar* Tabs, int Index) {
  TWekTabData* d = GetTabData(Tabs, Index);
  // The tab forgets the address before the object is erased, so it does not keep a pointer to
  // freed memory.
  Tabs->setTabData(Index, QVariant());
  if (d) store(Tabs)->Items.erase(d);
}

// The identifier stands in for the window pointer. readFormView must read the fields in this same
// order.
void writeFormView(TQStreamer& S, const TWekFormView& V) {
  S.WriteBlockBegin(1);
  S.WriteStamp(V.WindowId);
  S.WriteRect(V.Bounds);
  S.WriteBoolean(V.Minimized);
  S.WriteBlockEnd();
}

void readFormView(TQStreamer& S, TWekFormView& V) {
  S.ReadBlockBegin(1);
  S.ReadStamp(V.WindowId);
  S.ReadRect(V.Bounds);
  S.ReadBoolean(V.Minimized);
  S.ReadBlockEnd();
}

TWekFormView* findView(TWekTabData& T, TForm_Wek_Base* Window) {
  for (auto& v : T.FormViews)
    if (v->Window == Window) return v.get();
  // Callers take null as nothing to update.
  return nullptr;
}
}  // namespace

TWekTabData::TWekTabData(QTabBar* Tabs, int Index) : ViewId(NextUniqueId()) {
  // Puts the address into the tab, but GetTabData does not return it until newTab has added the
  // object to the store. Without a tab bar, or with a negative index, the object stays unattached,
  // as SaveViews needs it.
  if (Tabs && Index >= 0) Tabs->setTabData(Index, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
}

// The first tab takes over the windows as they are. A view added beside others starts with its
// windows minimized and is not maximized. Without a window list it stays empty.
void TWekTabData::Init(int32_t Cols, int32_t Second, const std::vector<TForm_Wek_Base*>* Windows, bool OtherTabs,
                       bool Maximized) {
  Columns = Cols;
  SecondValue = Second;
  ViewMaximized = Maximized && !OtherTabs;
  ViewEnum = 0;
  FormViews.clear();
  if (!Windows) return;
  for (TForm_Wek_Base* w : *Windows) {
    auto v = std::make_unique<TWekFormView>();
    v->Window = w;
    v->WindowId = w->WindowId();
    v->Bounds = w->GetStoredBounds();
    v->Minimized = OtherTabs || w->MinimizedFlag();
    FormViews.push_back(std::move(v));
  }
}

// The caption is passed in because it lives in the tab, not in the data; LoadFromStream returns it
// for the same reason.
void TWekTabData::SaveToStream(TQStreamer& S, const std::string& Caption) const {
  S.WriteBlockBegin(1);
  S.WriteStamp(ViewId);
  S.WriteInteger(Columns);
  S.WriteBoolean(ViewMaximized);
  S.WriteEnum(ViewEnum);
  S.WriteStamp(ActiveWindowId);
  S.WriteString(Caption);
  S.WriteInteger(static_cast<int32_t>(FormViews.size()));
  for (const auto& v : FormViews) writeFormView(S, *v);
  S.WriteBlockEnd();
}

std::string TWekTabData::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(1);
  S.ReadStamp(ViewId);
  S.ReadInteger(Columns);
  S.ReadBoolean(ViewMaximized);
  S.ReadEnum(ViewEnum);
  // Only the identifier comes from the stream; LinkViews finds the window for it.
  S.ReadStamp(ActiveWindowId);
  std::string caption;
  S.ReadString(caption, 0, 0, 1000);
  int32_t count = 0;
  S.ReadInteger(count);
  // A form view block takes at least 40 bytes, also in the layout without end positions.
  if (count < 0 || count > MaxFormViews) RaiseStreamReadError();
  // Checked before entries are created for a damaged count: 100 views ask for 4000 readable bytes.
  S.CheckReadable(static_cast<int64_t>(count) * 40);
  FormViews.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto v = std::make_unique<TWekFormView>();
    readFormView(S, *v);
    FormViews.push_back(std::move(v));
  }
  S.ReadBlockEnd();
  return caption;
}

TWekTabData* GetTabData(QTabBar* Tabs, int Index) {
  if (!Tabs || Index < 0 || Index >= Tabs->count()) return nullptr;
  const QVariant v = Tabs->tabData(Index);
  if (!v.isValid()) return nullptr;
  auto* d = reinterpret_cast<TWekTabData*>(v.value<quintptr>());
  // The address is only compared, not followed, until the store confirms it.
  return store(Tabs)->Items.count(d) ? d : nullptr;
}

TWekTabData* CurrentTabData(QTabBar* Tabs) { return Tabs ? GetTabData(Tabs, Tabs->currentIndex()) : nullptr; }

namespace {
TWekTabData* newTab(QTabBar* Tabs, const QString& Caption) {
  // The first tab of an empty bar becomes current at once. With signals on, handlers would run
  // before the tab has its data.
  const QSignalBlocker block(Tabs);
  const int index = Tabs->addTab(Caption);
  auto d = std::make_unique<TWekTabData>(Tabs, index);
  // Taken before the move, since the key and the owning pointer go into the same call.
  TWekTabData* p = d.get();
  store(Tabs)->Items.emplace(p, std::move(d));
  return p;
}
}  // namespace

TWekTabData* AddView(QTabBar* Tabs, int32_t Columns, int32_t SecondValue,
                     const std::vector<TForm_Wek_Base*>* Windows, bool Maximized) {
  // Counted before newTab, which would make the answer true for the first view too.
  const bool others = Tabs->count() > 0;
  TWekTabData* d = newTab(Tabs, QString("View %1").arg(Tabs->count() + 1));
  d->Init(Columns, SecondValue, Windows, others, Maximized);
  // Comes after Init, so handlers of the tab change find the view already filled.
  Tabs->setCurrentIndex(Tabs->count() - 1);
  return d;
}

// Does not look for an existing entry: a second call for the same window adds a second one.
void AddWindowToView(TWekTabData& T, TForm_Wek_Base* Window, bool Minimized) {
  auto v = std::make_unique<TWekFormView>();
  v->Window = Window;
  v->WindowId = Window->WindowId();
  v->Bounds = Window->GetStoredBounds();
  v->Minimized = Minimized;
  T.FormViews.push_back(std::move(v));
}

void AddWindowToAllViews(TForm_Wek_Base* Window, QTabBar* Tabs) {
  // Only the current view shows the new window; the others record it as minimized, so it does not
  // appear when they are applied.
  for (int i = 0; i < Tabs->count(); ++i)
    if (TWekTabData* d = GetTabData(Tabs, i)) AddWindowToView(*d, Window, i != Tabs->currentIndex());
}

// The node must still be linked, because its window pointer identifies the entry. Folders and
// orphans are ignored.
void RemoveWindowFromView(TWekTabData& T, const TWekNodeData& Node) {
  if (!IsWindowNodeData(Node)) return;
  TForm_Wek_Base* w = Node.Form;
  // Pointer and identifier are cleared together; otherwise SaveToStream would go on writing the
  // removed window as the active one.
  if (T.ActiveWindow == w) {
    T.ActiveWindow = nullptr;
    T.ActiveWindowId = 0;
  }
  for (auto it = T.FormViews.rbegin(); it != T.FormViews.rend(); ++it) {
    if ((*it)->Window == w) {
      // A reverse iterator's base lies one element further on. For the element at 3, it.base() is
      // at 4 and next(it).base() at 3, the one to erase. One entry goes, the last for this window.
      T.FormViews.erase(std::next(it).base());
      break;
    }
  }
}

void RemoveWindowFromAllViews(const TWekNodeData& Node, QTabBar* Tabs) {
  for (int i = 0; i < Tabs->count(); ++i)
    if (TWekTabData* d = GetTabData(Tabs, i)) RemoveWindowFromView(*d, Node);
}

void UpdateViewBounds(TWekTabData& T, TForm_Wek_Base* Window) {
  if (TWekFormView* v = findView(T, Window)) v->Bounds = Window->GetStoredBounds();
}

void UpdateViewMinimized(TWekTabData& T, TForm_Wek_Base* Window) {
  if (TWekFormView* v = findView(T, Window)) v->Minimized = Window->MinimizedFlag();
  // A minimized window does not stay the active one, even if the view has no entry for it.
  if (Window->MinimizedFlag() && T.ActiveWindow == Window) SetViewActiveWindow(T, nullptr);
}

void SetViewAllMinimized(TWekTabData& T, bool Flag) {
  for (auto& v : T.FormViews) {
    // Entries without a window keep their stored flag.
    if (!v->Window) continue;
    v->Window->SetMinimizedFlag(Flag);
    v->Minimized = Flag;
  }
  T.ViewMaximized = false;
}

// The pointer serves the running program, the identifier is what gets saved; setting them here
// keeps the two in step.
void SetViewActiveWindow(TWekTabData& T, TForm_Wek_Base* Window) {
  T.ActiveWindow = Window;
  T.ActiveWindowId = Window ? Window->WindowId() : 0;
}

// Entries not linked to a window are passed over and keep their stored state.
void ApplyView(TWekTabData& T) {
  for (auto& v : T.FormViews)
    if (v->Window) v->Window->SetBoundsAndMinimized(v->Bounds, v->Minimized);
}

void CaptureView(TWekTabData& T) {
  for (auto& v : T.FormViews) {
    if (!v->Window) continue;
    v->Bounds = v->Window->GetStoredBounds();
    v->Minimized = v->Window->MinimizedFlag();
  }
}

void SetCurrentViewBounds(QTabBar* Tabs, bool Maximized, TForm_Wek_Base* Window) {
  if (TWekTabData* d = CurrentTabData(Tabs)) {
    d->ViewMaximized = Maximized;
    UpdateViewBounds(*d, Window);
  }
}
void SetCurrentViewMinimized(QTabBar* Tabs, TForm_Wek_Base* Window) {
  if (TWekTabData* d = CurrentTabData(Tabs)) UpdateViewMinimized(*d, Window);
}
void SetCurrentViewMaximized(QTabBar* Tabs, bool Flag) {
  if (TWekTabData* d = CurrentTabData(Tabs)) d->ViewMaximized = Flag;
}
void SetCurrentViewActiveWindow(QTabBar* Tabs, TForm_Wek_Base* Window) {
  if (TWekTabData* d = CurrentTabData(Tabs)) SetViewActiveWindow(*d, Window);
}
void ApplyCurrentView(QTabBar* Tabs, TForm_Wek_Base*& ActiveWindow) {
  // Reset first, so the caller gets null when the current tab has no data.
  ActiveWindow = nullptr;
  TWekTabData* d = CurrentTabData(Tabs);
  if (!d) return;
  ApplyView(*d);
  ActiveWindow = d->ActiveWindow;
  if (ActiveWindow && d->ViewMaximized) {
    // Follows ApplyView, which sets the stored bounds; in the opposite order they would be applied
    // to a window already maximized.
    if (QWidget* f = ActiveWindow->Frame()) f->showMaximized();
  }
}
// Writes to the tab that is current at the call, so it has to run before the bar changes to
// another tab, or the state ends up in the wrong view.
void CaptureCurrentView(QTabBar* Tabs, bool Maximized) {
  if (TWekTabData* d = CurrentTabData(Tabs)) {
    CaptureView(*d);
    d->ViewMaximized = Maximized;
  }
}
bool IsCurrentViewMaximized(QTabBar* Tabs) {
  TWekTabData* d = CurrentTabData(Tabs);
  return d && d->ViewMaximized;
}
int32_t GetCurrentViewColumns(QTabBar* Tabs) {
  TWekTabData* d = CurrentTabData(Tabs);
  return d ? d->Columns : 0;
}
void SetCurrentViewColumns(QTabBar* Tabs, int32_t Columns) {
  if (TWekTabData* d = CurrentTabData(Tabs)) d->Columns = Columns;
}
std::string GetCurrentViewCaption(QTabBar* Tabs) {
  return Tabs && Tabs->currentIndex() >= 0 ? Tabs->tabText(Tabs->currentIndex()).toStdString() : std::string();
}
TForm_Wek_Base* GetCurrentViewActiveWindow(QTabBar* Tabs) {
  TWekTabData* d = CurrentTabData(Tabs);
  return d ? d->ActiveWindow.data() : nullptr;
}
void SetCurrentViewAllMinimized(QTabBar* Tabs, bool Flag) {
  if (TWekTabData* d = CurrentTabData(Tabs)) SetViewAllMinimized(*d, Flag);
}

void FreeCurrentViewData(QTabBar* Tabs) {
  if (Tabs->currentIndex() >= 0) freeData(Tabs, Tabs->currentIndex());
}
void FreeViewData(QTabBar* Tabs, int Index) {
  if (Index >= 0 && Index < Tabs->count()) freeData(Tabs, Index);
}
void FreeAllViewData(QTabBar* Tabs) {
  for (int i = 0; i < Tabs->count(); ++i) freeData(Tabs, i);
  // Also drops data that no tab refers to any longer.
  store(Tabs)->Items.clear();
}
void ClearViews(QTabBar* Tabs) {
  // Goes first because the data is found through the tabs that are removed next. Signals are
  // blocked for the removal, so handlers do not see a half-emptied bar.
  FreeAllViewData(Tabs);
  const QSignalBlocker block(Tabs);
  while (Tabs->count() > 0) Tabs->removeTab(Tabs->count() - 1);
}

void SaveViews(QTabBar* Tabs, TQStreamer& S) {
  S.WriteBlockBegin(ViewsBlockVersion);
  // An empty bar has current index -1, which is stored as 0.
  S.WriteInteger(std::max(0, Tabs->currentIndex()));
  S.WriteInteger(Tabs->count());
  for (int i = 0; i < Tabs->count(); ++i) {
    if (TWekTabData* d = GetTabData(Tabs, i)) {
      d->SaveToStream(S, Tabs->tabText(i).toStdString());
    } else {
      // A tab without data is written as an empty view, so the number of blocks matches the count
      // and later tabs keep their place.
      TWekTabData empty(nullptr, -1);
      empty.SaveToStream(S, Tabs->tabText(i).toStdString());
    }
  }
  S.WriteBlockEnd();
}

void LoadViews(TQStreamer& S, QTabBar* Tabs) {
  ClearViews(Tabs);
  int32_t active = 0;
  // The destructor selects the tab even after a read error, from those loaded so far. It refers to
  // active, so it sees the value read below: 9 with 3 tabs selects tab 2, and a negative value
  // selects tab 0.
  struct Select {
    QTabBar* T;
    int32_t& A;
    ~Select() {
      if (T->count() > 0) T->setCurrentIndex(std::clamp(A, 0, T->count() - 1));
    }
  } select{Tabs, active};
  S.ReadBlockBegin(ViewsBlockVersion);
  int32_t count = 0;
  S.ReadInteger(active);
  S.ReadInteger(count);
  if (count < 0 || count > MaxViewTabs) RaiseStreamReadError();
  S.CheckReadable(static_cast<int64_t>(count) * 40);
  for (int32_t i = 0; i < count; ++i) {
    TWekTabData* d = newTab(Tabs, QString());
    // The bar was emptied above and newTab appends, so the new tab has index i.
    Tabs->setTabText(i, QString::fromStdString(d->LoadFromStream(S)));
  }
  S.ReadBlockEnd();
}

void LinkViews(QTabBar* Tabs, const std::vector<TForm_Wek_Base*>& Windows) {
  for (int i = 0; i < Tabs->count(); ++i) {
    TWekTabData* d = GetTabData(Tabs, i);
    if (!d) continue;
    // A window takes the first unlinked view of its identifier: the views are grouped by
    // identifier once, not searched through per window (10^5 windows, as many views).
    struct TGroup {
      std::vector<TWekFormView*> Views;
      size_t Next = 0;
    };
    std::unordered_map<uint64_t, TGroup> open;
    // Entries that already have a window keep it, so just the open ones are grouped.
    for (auto& v : d->FormViews)
      if (!v->Window) open[v->WindowId].Views.push_back(v.get());
    std::unordered_set<TForm_Wek_Base*> marked;
    d->ActiveWindow = nullptr;
    for (TForm_Wek_Base* w : Windows) {
      // If several windows have this identifier, the last in the list becomes the active one.
      if (d->ActiveWindowId != 0 && w->WindowId() == d->ActiveWindowId) d->ActiveWindow = w;
      // A window listed twice takes one entry, leaving the next entry to another window with the
      // same identifier.
      if (!marked.insert(w).second) continue;
      const auto g = open.find(w->WindowId());
      if (g != open.end() && g->second.Next < g->second.Views.size()) g->second.Views[g->second.Next++]->Window = w;
    }
  }
}

// Reads a block of strings and drops them, which leaves the stream at whatever follows the block.
void SkipOldViewBlock(TQStreamer& S) {
  S.ReadBlockBegin(1);
  int32_t count = 0;
  S.ReadInteger(count);
  if (count < 0) RaiseStreamReadError();
  S.CheckReadable(static_cast<int64_t>(count) * 4);
  for (int32_t i = 0; i < count; ++i) S.SkipString();
  S.ReadBlockEnd();
}

// Writes the members 0 and 1 and leaves out others; both together give "0, 1". The trailing
// separator must go, because TextToViewSet answers a trailing comma with its default.
std::string ViewSetToText(const TViewSet& Set) {
  std::string out;
  for (int32_t m : {0, 1})
    if (Set.count(m)) out += std::to_string(m) + ", ";
  while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
  return out;
}

TViewSet TextToViewSet(const std::string& Text, const TViewSet& Default) {
  if (TrimText(Text).empty()) return Default;
  TViewSet out;
  size_t start = 0;
  // The end position is included so that "0," yields an empty last part, which is refused.
  while (start <= Text.size()) {
    size_t comma = Text.find(',', start);
    if (comma == std::string::npos) comma = Text.size();
    const std::string part = TrimText(std::string_view(Text).substr(start, comma - start));
    int32_t n = 0;
    const auto r = std::from_chars(part.data(), part.data() + part.size(), n);
    // One bad part discards the whole text: "0, x" gives the default, not the set with 0.
    if (part.empty() || r.ec != std::errc() || r.ptr != part.data() + part.size()) return Default;
    // A number out of range is dropped without refusing the rest: "0, 9" gives the set with 0, and
    // "9" alone an empty set rather than the default.
    if (n >= 0 && n <= 7) out.insert(n);
    start = comma + 1;
  }
  return out;
}

// ReadMainPlacement looks for the same key strings; a key changed on one side alone loses the
// stored value.
void WriteMainPlacement(TIniFile& Ini, const TRect& R, int32_t Splitter, bool Maximized) {
  Ini.WriteInteger("Program", "Main_Left", R.Left);
  Ini.WriteInteger("Program", "Main_Top", R.Top);
  Ini.WriteInteger("Program", "Main_Right", R.Right);
  Ini.WriteInteger("Program", "Main_Bottom", R.Bottom);
  Ini.WriteInteger("Program", "Main_Spitter", Splitter);
  Ini.WriteBool("Program", "Main_Maximized", Maximized);
}

// The caller's values serve as defaults for missing keys. They are overwritten only at the end, so
// they stay as they were if something throws.
void ReadMainPlacement(const TIniFile& Ini, const TRect& Desktop, TRect& R, int32_t& Splitter, bool& Maximized) {
  try {
    TRect r;
    r.Left = Ini.ReadInteger("Program", "Main_Left", R.Left);
    r.Top = Ini.ReadInteger("Program", "Main_Top", R.Top);
    r.Right = Ini.ReadInteger("Program", "Main_Right", R.Right);
    r.Bottom = Ini.ReadInteger("Program", "Main_Bottom", R.Bottom);
    int32_t splitter = Ini.ReadInteger("Program", "Main_Spitter", Splitter);
    const bool maximized = Ini.ReadBool("Program", "Main_Maximized", Maximized);
    // 64-bit sums: stored edges may be anything.
    int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    // Edges in the wrong order get a width of 400 here and a height of 300 below.
    if (right < left) right = left + 400;
    if (bottom < top) bottom = top + 300;
    // Leaves at least 30 units between the left edge and the desktop's right edge. The inner max
    // keeps the upper limit from falling below the lower one, which clamp requires.
    const int64_t newLeft = std::clamp<int64_t>(left, Desktop.Left, std::max<int64_t>(Desktop.Left, Desktop.Right - 30));
    const int64_t newTop = std::clamp<int64_t>(top, Desktop.Top, std::max<int64_t>(Desktop.Top, Desktop.Bottom - 30));
    // Moves the far edges by the same amount to keep the size: on a desktop from 0 to 1920, edges
    // 5000 and 5800 become 1890 and 2690.
    right += newLeft - left;
    bottom += newTop - top;
    const int64_t width = right - newLeft;
    // The splitter may take nine tenths of the width: at most 720 for a width of 800.
    const int64_t maxSplitter = std::llround(static_cast<double>(width) * 9.0 / 10.0);
    splitter = static_cast<int32_t>(std::clamp<int64_t>(splitter, 0, std::max<int64_t>(0, maxSplitter)));
    auto fit = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    R = TRect{fit(newLeft), fit(newTop), fit(right), fit(bottom)};
    Splitter = splitter;
    Maximized = maximized;
  } catch (...) {
  }
}

void KeepTitleBarOnScreen(TRect& R, int32_t TitleHeight, const std::vector<TRect>& Screens) {
  if (Screens.empty()) return;
  // R starts below the title bar, so the bar's top is found by subtracting its height.
  const int64_t left = R.Left, right = R.Right, barTop = int64_t(R.Top) - std::max(TitleHeight, 0);
  // 30 units of the bar must be visible, or its whole width if it is narrower, and at least 1.
  const int64_t need = std::min<int64_t>(30, std::max<int64_t>(right - left, 1));
  int64_t best = INT64_MAX;
  const TRect* nearest = nullptr;
  for (const TRect& s : Screens) {
    // The visible part must lie on a single screen; pieces on two screens are not added up.
    if (barTop >= s.Top && barTop < s.Bottom && std::min<int64_t>(right, s.Right) - std::max<int64_t>(left, s.Left) >= need)
      return;
    // Distance of the title bar's top-left corner from the screen.
    const int64_t dx = left < s.Left ? s.Left - left : left >= s.Right ? left - s.Right + 1 : 0;
    const int64_t dy = barTop < s.Top ? s.Top - barTop : barTop >= s.Bottom ? barTop - s.Bottom + 1 : 0;
    // The strict comparison lets the first screen win a tie. As the list is not empty, nearest is
    // set after the loop.
    if (dx + dy < best) {
      best = dx + dy;
      nearest = &s;
    }
  }
  const TRect& s = *nearest;
  const int64_t newLeft = std::clamp<int64_t>(left, s.Left, std::max<int64_t>(s.Left, s.Right - 30));
  const int64_t newBarTop = std::clamp<int64_t>(barTop, s.Top, std::max<int64_t>(s.Top, s.Bottom - 30));
  // The shift found for the bar moves the whole rectangle and keeps its size: with a bar 30 high,
  // a screen top of 0 and R.Top at 10, the bar moves from -20 to 0 and R.Top becomes 30.
  const int64_t dx = newLeft - left, dy = newBarTop - barTop;
  auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  R = TRect{fit(R.Left + dx), fit(R.Top + dy), fit(R.Right + dx), fit(R.Bottom + dy)};
}

}  // namespace kelo
