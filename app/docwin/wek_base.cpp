/*
 * Runs a document window of the main window: its stored settings, title, placement, snapping,
 * calculation dialogs, worker thread and closing. FSettings is the shared record; loading fills
 * it, movements of the frame write into it and saving puts it out. The frame is the surrounding
 * MDI sub-window or, without one, the window itself, and an event filter on it delivers geometry,
 * state and mouse changes. FCreateMode controls this feedback: frame events change the settings
 * only at cm_Ready, so AfterLoad has to follow LoadFromStream. The main window learns of changes
 * through messages, and closing waits until a running thread has ended.
 */
#include "app/docwin/wek_base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_set>

#include "app/docwin/calcbase.h"
#include "app/docwin/snapping.h"
#include "app/names/names.h"
#include "app/prefs/genprefs.h"
#include "foundation/core/global.h"
#include "graph/base/qgraph_base.h"
#include "platform/main_window_sink.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Guards g_kindAnnouncer, which is set and read through the two functions that take this lock.
std::mutex g_hookMutex;
std::function<void(int32_t)> g_kindAnnouncer;

// Requests to the main window; dropped while there is none.
void postToMainWindow(uint32_t Msg, int64_t WParam, int64_t LParam) {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->PostMessage(Msg, WParam, LParam);
}
void sendToMainWindow(uint32_t Msg, int64_t WParam, int64_t LParam) {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->SendMessage(Msg, WParam, LParam);
}

void announceKind(int32_t Kind) {
  // The function is copied under the lock and called after it is released. An announcer that sets
  // a new announcer would otherwise block on the same mutex.
  std::function<void(int32_t)> f;
  {
    std::lock_guard<std::mutex> l(g_hookMutex);
    f = g_kindAnnouncer;
  }
  if (f) f(Kind);
}

// The graph's registration number in the graph registry; -1 without a graph.
int32_t graphKey(TQGraph_Base* Graph) { return Graph ? Graph->Id : -1; }

std::string trim(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && std::isspace(static_cast<unsigned char>(S[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(S[e - 1]))) --e;
  // A text of blanks leaves b equal to e and gives an empty string.
  return S.substr(b, e - b);
}

std::string lowerCase(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// QRect::right() is left + width - 1, so these edges are inclusive. A width of 100 at 0 gives a
// right edge of 99, and toQRect turns that back into a width of 100.
TRect toRect(const QRect& R) { return TRect{R.left(), R.top(), R.right(), R.bottom()}; }
QRect toQRect(const TRect& R) { return QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom)); }
// The snapping routines work with exclusive far edges.
TRect toOpenRect(const QRect& R) { return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }
// Counterpart of toOpenRect: the far edges are exclusive, so the width is the plain difference.
// Mixing the two pairs of conversions would change the size by one pixel.
QRect fromOpenRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// "Edit caption": one edit field with the title.
class TForm_EditCaption : public TForm_HelpBase {
 public:
  explicit TForm_EditCaption(QWidget* Parent) : TForm_HelpBase(Parent) {
    setWindowTitle("Edit caption");
    auto* lay = new QVBoxLayout(this);
    Ed_Caption = new QLineEdit(this);
    Ed_Caption->setObjectName("Ed_Caption");
    Ed_Caption->setMinimumWidth(260);
    lay->addWidget(Ed_Caption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  // Belongs to the dialog as its child. EditTitle reads the text after the dialog has closed,
  // while the dialog object still exists.
  QLineEdit* Ed_Caption;
};

}  // namespace

// An empty function is allowed and switches the announcement off, since announceKind tests it
// before the call.
void SetWindowKindAnnouncer(std::function<void(int32_t)> Announcer) {
  std::lock_guard<std::mutex> l(g_hookMutex);
  g_kindAnnouncer = std::move(Announcer);
}

// ---------------------------------------------------------------- construction

TForm_Wek_Base::TForm_Wek_Base(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind)
    : TForm_LinkBase(nullptr, Qt::Widget), FCreateMode(CreateMode) {
  // Graphs created with the window's components take the default style of its kind.
  announceKind(WindowKind);
  // The base gets no parent, so the main window's font is not inherited and has to be copied.
  if (MainWindow) setFont(MainWindow->font());
  InitWindowSettings(FSettings, WindowKind);
  // The window filters its own events for the time when it is its own frame. Inside a sub-window
  // eventFilter passes these events on, because the frame is then another widget.
  installEventFilter(this);
}

TForm_Wek_Base::~TForm_Wek_Base() {
  // The thread is stopped first because its termination handler refers to this window. No
  // exception may leave a destructor, so errors end here.
  try {
    StopProcThread();
  } catch (...) {
  }
  // Dialogs that still exist lose their handlers, so they cannot call into a window that is gone.
  for (auto& d : FCalcDialogs)
    if (d) d->SetHandlers(nullptr, nullptr);
  if (FExtraDialog) FExtraDialog->SetHandlers(nullptr, nullptr);
}

QMdiSubWindow* TForm_Wek_Base::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

// Gives the widget whose geometry and state count as those of the window. Its answer changes when
// the window is put into a sub-window or taken out of one, so callers ask again each time.
QWidget* TForm_Wek_Base::Frame() const {
  if (QMdiSubWindow* s = SubWindow()) return s;
  return const_cast<TForm_Wek_Base*>(this);
}

// Moves the event filter to the current frame. The filter the constructor set on the window itself
// is left out on both sides, so it is neither removed nor installed twice.
void TForm_Wek_Base::watchFrame() {
  QWidget* f = Frame();
  if (FWatchedFrame == f) return;
  if (FWatchedFrame && FWatchedFrame != this) FWatchedFrame->removeEventFilter(this);
  FWatchedFrame = f;
  if (f != this) f->installEventFilter(this);
}

void TForm_Wek_Base::showEvent(QShowEvent* E) {
  watchFrame();
  TForm_LinkBase::showEvent(E);
}

void TForm_Wek_Base::changeEvent(QEvent* E) {
  // A new parent can mean a new frame; without this the filter would stay on the old one until the
  // next show.
  if (E->type() == QEvent::ParentChange) watchFrame();
  TForm_LinkBase::changeEvent(E);
}

// ---------------------------------------------------------------- stream

void TForm_Wek_Base::SaveToStream(TQStreamer& S) {
  // The identifier in force is the one of the link base; the settings hold a copy that is
  // refreshed just before writing.
  FSettings.WindowId = LinkId();
  WriteWindowBlock(S, FSettings);
}

bool TForm_Wek_Base::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  // Reads into a copy, so an exception from damaged data leaves the settings of the window as they
  // were.
  TWekWindowSettings w = FSettings;
  // Without ApplyIds the reader leaves the identifier alone, so the copy has to start with the
  // current one.
  w.WindowId = LinkId();
  const bool minimized = ReadWindowBlock(S, w, ApplyIds);
  FSettings = std::move(w);
  if (ApplyIds) SetLinkId(FSettings.WindowId);
  return minimized;
}

void TForm_Wek_Base::AfterLoad(bool) {
  const TRect& b = FSettings.StoredBounds;
  // Bounds that are empty or one pixel wide or high are not applied, and the frame keeps its
  // place.
  if (b.Right > b.Left && b.Bottom > b.Top) Frame()->setGeometry(toQRect(b));
  ApplyWindowState();
  setWindowTitle(QString::fromStdString(FSettings.Title));
  if (FCreateMode != cm_Loading && OnTitleChanged) OnTitleChanged(this, FSettings.Title);
  // Must come last. Setting the geometry and state above raises move and resize events, and with
  // cm_Ready already set these would overwrite the stored bounds and post messages.
  FCreateMode = cm_Ready;
}

// Walks up from the topmost widget at the point to the first graph. If that graph belongs to
// another window the result is null, even when a graph of this window lies underneath.
TQGraph_Base* TForm_Wek_Base::GraphAtPoint(TPoint ScreenPoint) {
  // The widget on top at the point tells: a window covered there by another gets nothing.
  for (QWidget* w = QApplication::widgetAt(QPoint(ScreenPoint.X, ScreenPoint.Y)); w && w != this;
       w = w->parentWidget())
    if (auto* g = dynamic_cast<TQGraph_Base*>(w)) return isAncestorOf(g) && g->isVisible() ? g : nullptr;
  return nullptr;
}

// ---------------------------------------------------------------- title

void TForm_Wek_Base::SetDocTitle(const std::string& Text) {
  FSettings.Title = trim(Text);
  setWindowTitle(QString::fromStdString(FSettings.Title));
  if (OnTitleChanged && FCreateMode != cm_Loading) OnTitleChanged(this, FSettings.Title);
  ForEachCalcDialog([this](TForm_CalcBase* d) { d->UpdateCaption(FSettings.Title); });
}

void TForm_Wek_Base::SetNumberedTitle(int32_t N) {
  SetDocTitle(WindowKindName(WindowKind()) + " - " + std::to_string(N));
}

// Gives N only if the title is, apart from upper and lower case, what SetNumberedTitle(N) would
// produce; otherwise -1.
int32_t TForm_Wek_Base::GetTitleNumber() const {
  const std::string& t = FSettings.Title;
  size_t b = t.size();
  while (b > 0 && std::isdigit(static_cast<unsigned char>(t[b - 1]))) --b;
  const size_t digits = t.size() - b;
  // At most nine digits are accepted. The largest such number, 999999999, still fits into int32_t,
  // so stoi cannot overflow.
  if (digits == 0 || digits > 9) return -1;
  const int32_t n = std::stoi(t.substr(b));
  // Building the title again from the number also refuses leading zeros: an ending of 07 gives n =
  // 7, and the rebuilt title ends in 7.
  if (lowerCase(t) != lowerCase(WindowKindName(WindowKind()) + " - " + std::to_string(n))) return -1;
  return n;
}

void TForm_Wek_Base::TitleFromFormFile() {
  const std::string& f = FSettings.FormFileName;
  if (f.empty()) return;
  // Both kinds of slash separate folders, whatever the platform, so /home/u/forms/one.kelf leaves
  // one.kelf and in the end the title "one".
  std::string name = f.substr(f.find_last_of("/\\") == std::string::npos ? 0 : f.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  // Only the last extension is cut: a.b.kelf becomes a.b. A name that starts with its single dot
  // stays whole, as the title would otherwise be empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  SetDocTitle(name);
}

// Cancelling leaves the title untouched. The main window is told here and not in SetDocTitle, so
// titles set by the program do not raise this message.
void TForm_Wek_Base::EditTitle(QWidget* Near) {
  TForm_EditCaption f(MainForm() ? MainForm() : this);
  PlaceFormNextToControl(Near ? Near : Frame(), &f, 0);
  f.Ed_Caption->setText(QString::fromStdString(FSettings.Title));
  if (RunModal(f) != QDialog::Accepted) return;
  SetDocTitle(f.Ed_Caption->text().toStdString());
  sendToMainWindow(CM_WekWindowChanged, 0, 0);
}

void TForm_Wek_Base::HandleSetTitle(TQGraph_Base*, const std::string& Text) {
  // A graph cannot clear the title this way; SetDocTitle itself would accept an empty text.
  if (!Text.empty()) SetDocTitle(Text);
}

void TForm_Wek_Base::HandleGetTitle(TQGraph_Base*, std::string& Text) const { Text = FSettings.Title; }

// ---------------------------------------------------------------- placement and state

void TForm_Wek_Base::SetStoredBounds(const TRect& R) {
  FSettings.StoredBounds = R;
  if (OnBoundsChanged) OnBoundsChanged(this, R);
}

bool TForm_Wek_Base::IsMaximized() const { return Frame()->isMaximized(); }

// Brings the frame in line with FSettings.Minimized. Tree mode hides the frame where the normal
// mode minimizes it, and a frame that is minimized and should be needs nothing in normal mode.
void TForm_Wek_Base::ApplyWindowState() {
  QWidget* f = Frame();
  // A maximized frame is just brought back to normal size; the minimized flag is not looked at in
  // this call.
  if (f->isMaximized()) {
    f->showNormal();
    return;
  }
  if (FTreeMode) {
    // Restored before it is hidden, so that a later show brings up a window of normal size.
    if (f->isMinimized()) f->showNormal();
    if (FSettings.Minimized) f->hide();
    else f->show();
    return;
  }
  if (!f->isMinimized()) {
    if (FSettings.Minimized) f->showMinimized();
    else f->showNormal();
    f->show();
  } else if (!FSettings.Minimized) {
    f->showNormal();
  }
}

void TForm_Wek_Base::SetMinimizedFlag(bool Flag) {
  FSettings.Minimized = Flag;
  ApplyWindowState();
}

void TForm_Wek_Base::ToggleMinimized() {
  // On a maximized window the toggle means going back to normal size, so the flag is cleared
  // instead of flipped.
  if (IsMaximized()) FSettings.Minimized = false;
  else FSettings.Minimized = !FSettings.Minimized;
  ApplyWindowState();
}

void TForm_Wek_Base::ResetStoredPosition() {
  FSettings.Minimized = false;
  TRect& r = FSettings.StoredBounds;
  // Moves the rectangle to the origin and keeps its size: 10, 20, 109, 69 becomes 0, 0, 99, 49.
  // Only the record changes; the frame stays where it is and OnBoundsChanged is not called.
  r = TRect{0, 0, r.Right - r.Left, r.Bottom - r.Top};
}

void TForm_Wek_Base::SetBoundsAndMinimized(const TRect& R, bool Flag) {
  SetStoredBounds(R);
  // The bounds are stored in any case, but the frame takes them only if they span more than one
  // pixel each way and the window is not maximized.
  if (R.Right > R.Left && R.Bottom > R.Top && !IsMaximized()) Frame()->setGeometry(toQRect(R));
  FSettings.Minimized = Flag;
  ApplyWindowState();
}

void TForm_Wek_Base::OffsetWindow(int32_t Dx, int32_t Dy) {
  if (IsMaximized()) return;
  // The shift starts from the stored bounds, which still hold the normal place while the frame is
  // minimized.
  const TRect& b = FSettings.StoredBounds;
  // The new rectangle is complete before setGeometry runs. The move event it raises can rewrite
  // the stored bounds that b refers to.
  Frame()->setGeometry(toQRect(TRect{b.Left + Dx, b.Top + Dy, b.Right + Dx, b.Bottom + Dy}));
  Frame()->update();
}

// Tests the content of the window; the title bar and borders of a sub-window do not count.
bool TForm_Wek_Base::ContainsScreenPoint(TPoint P) const {
  return rect().contains(mapFromGlobal(QPoint(P.X, P.Y)));
}

void TForm_Wek_Base::storeNormalBounds() {
  QWidget* f = Frame();
  // The geometry of a minimized or maximized frame is not stored, so the record keeps the place to
  // return to.
  if (f->isMinimized() || f->isMaximized()) return;
  SetStoredBounds(toRect(f->geometry()));
}

void TForm_Wek_Base::frameMoved() {
  if (FCreateMode != cm_Ready) return;
  storeNormalBounds();
  postToMainWindow(CM_WekWindowChanged, 0, 0);
}

void TForm_Wek_Base::frameResized() {
  if (FCreateMode != cm_Ready) return;
  storeNormalBounds();
  if (!platform::MainWindowSink()) return;
  // Maximized wins over minimized: 2, 1 and 0 stand for maximized, minimized and normal. The
  // window itself travels as a number in the last argument.
  const int64_t state = IsMaximized() ? 2 : FSettings.Minimized ? 1 : 0;
  postToMainWindow(CM_WekWindowState, state, reinterpret_cast<int64_t>(this));
  postToMainWindow(CM_WekWindowChanged, 0, 0);
}

// Activation can arrive through the same event as minimizing and maximizing. The last two states
// are therefore remembered, and the main window is told only when one of them has really changed.
void TForm_Wek_Base::frameStateChanged() {
  QWidget* f = Frame();
  const bool minimized = f->isMinimized(), maximized = f->isMaximized();
  const bool changed = minimized != FWasMinimized || maximized != FWasMaximized;
  if (minimized != FWasMinimized && FCreateMode == cm_Ready) {
    FSettings.Minimized = minimized;
    // In tree mode a minimized window is hidden; the tree shows it again.
    if (minimized && FTreeMode) QTimer::singleShot(0, this, [this] { ApplyWindowState(); });
  }
  FWasMinimized = minimized;
  FWasMaximized = maximized;
  // An activated window takes the keyboard focus, unless it or one of its children has it already;
  // taking it then would pull the user out of an edit field.
  if ((f->windowState() & Qt::WindowActive) && !minimized && !FSettings.Minimized && !hasFocus() &&
      !isAncestorOf(QApplication::focusWidget()))
    setFocus();
  if (changed) frameResized();
}

// ---------------------------------------------------------------- snapping

TPoint TForm_Wek_Base::toClient(const QPoint& Global) const {
  // Converts to the coordinates of the frame's parent, the same ones the frame's geometry uses, so
  // that both can be subtracted.
  QWidget* f = Frame();
  const QPoint p = f->parentWidget() ? f->parentWidget()->mapFromGlobal(Global) : Global;
  return TPoint{p.x(), p.y()};
}

void TForm_Wek_Base::startSnapping(QWidget* F, const QPoint& LocalPos, const QPoint& GlobalPos) {
  // Cleared before the checks, so each early return leaves snapping off for this press.
  FSnapping = false;
  QMdiSubWindow* sub = SubWindow();
  if (!sub || F != sub || !GeneralPrefs().SnapToGrid || FCreateMode != cm_Ready) return;
  if (sub->isMinimized() || sub->isMaximized() || FSettings.Minimized) return;
  if (geometry().contains(LocalPos)) return;  // a press inside the window's content
  FSnapping = true;
  FSnapEdge = -1;  // decided by what the sub-window does with the first moves
  FSnapSides = 0;
  // Stays fixed during the whole drag; snapFrame compares each proposal with it to find the edges
  // that moved.
  FPressGeometry = sub->geometry();
  const TPoint c = toClient(GlobalPos);
  const QRect& g = FPressGeometry;
  // Keeps the distance of the pointer from two opposite corners. For a frame at 100, 50 of size
  // 200 x 100 pressed at 110, 55 these are 10, 5 and -190, -95; the far corner is exclusive, as in
  // toOpenRect.
  FGrabTopLeft = TPoint{c.X - g.left(), c.Y - g.top()};
  FGrabBottomRight = TPoint{c.X - (g.left() + g.width()), c.Y - (g.top() + g.height())};
}

void TForm_Wek_Base::snapFrame(QWidget* F, const QPoint& GlobalPos) {
  // The sub-window decides between moving and sizing by the spot pressed; its
  // proposal shows which edges the user drags.
  const QRect g = F->geometry(), p = FPressGeometry;
  // Nothing has moved yet, so it stays open whether this is a move or a sizing.
  if (g == p) return;
  if (g.size() == p.size()) {
    // An unchanged size means a move, but only while nothing is decided. A sizing drag that passes
    // through its first size again keeps its edge.
    if (FSnapEdge < 0) FSnapEdge = 0;
  } else {
    // Every edge the drag has changed so far stays snapped.
    if (g.left() != p.left()) FSnapSides |= 1;
    else if (g.right() != p.right()) FSnapSides |= 2;
    if (g.top() != p.top()) FSnapSides |= 4;
    else if (g.bottom() != p.bottom()) FSnapSides |= 8;
    // Left wins over right and top over bottom if both were recorded during the drag. The bits 1
    // and 8 together, for example, give the bottom left corner.
    const bool l = FSnapSides & 1, r = !l && (FSnapSides & 2), t = FSnapSides & 4, b = !t && (FSnapSides & 8);
    if (t) FSnapEdge = l ? se_TopLeft : r ? se_TopRight : se_Top;
    else if (b) FSnapEdge = l ? se_BottomLeft : r ? se_BottomRight : se_Bottom;
    else FSnapEdge = l ? se_Left : se_Right;
  }
  const TPoint c = toClient(GlobalPos);
  const TRect proposed = toOpenRect(g);
  const TRect r = FSnapEdge == 0 ? SnapMovingRect(proposed, c, FGrabTopLeft)
                                 : SnapSizingRect(proposed, FSnapEdge, c, FGrabTopLeft, FGrabBottomRight);
  // A rectangle without width or height is dropped, and the frame keeps the sub-window's own
  // proposal.
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
  const QRect q = fromOpenRect(r);
  if (q != g) F->setGeometry(q);
}

bool TForm_Wek_Base::eventFilter(QObject* Watched, QEvent* E) {
  QWidget* f = Frame();
  // Events of other watched objects, among them this window while it sits in a sub-window, go
  // straight to the base.
  if (Watched != f) return TForm_LinkBase::eventFilter(Watched, E);
  switch (E->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(E);
      // The press is only recorded; the sub-window still gets it and starts its own drag.
      if (m->button() == Qt::LeftButton) startSnapping(f, m->position().toPoint(), m->globalPosition().toPoint());
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(E);
      // FAdjusting keeps mouse moves that arrive during the steps below from starting a second
      // adjustment.
      if (!FSnapping || FAdjusting || !(m->buttons() & Qt::LeftButton)) break;
      // The sub-window moves or sizes itself first; its proposal is then snapped.
      FAdjusting = true;
      // Calling event directly goes past the event filters, so this does not lead back here. The
      // cast is needed because event is public in QObject but protected in the widget classes.
      static_cast<QObject*>(f)->event(E);
      snapFrame(f, m->globalPosition().toPoint());
      FAdjusting = false;
      // The sub-window has already handled this move. Passing it on would apply it a second time
      // and undo the snapping.
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton) FSnapping = false;
      break;
    case QEvent::Move: frameMoved(); break;
    case QEvent::Resize: frameResized(); break;
    case QEvent::WindowStateChange: frameStateChanged(); break;
    default: break;
  }
  return TForm_LinkBase::eventFilter(Watched, E);
}

// Goes past the key handling of the form bases, so a dialog's reactions to keys such as Escape do
// not apply to a document window.
void TForm_Wek_Base::keyPressEvent(QKeyEvent* E) { QWidget::keyPressEvent(E); }

void TForm_Wek_Base::keyReleaseEvent(QKeyEvent* E) {
  // Only F6 without modifiers asks for the next window; with Shift, Control or Alt the key goes to
  // the base.
  if (E->key() == Qt::Key_F6 &&
      !(E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    postToMainWindow(CM_WekNextWindow, 0, 0);
    E->accept();
    return;
  }
  TForm_LinkBase::keyReleaseEvent(E);
}

// ---------------------------------------------------------------- calculation dialogs

TForm_CalcBase* TForm_Wek_Base::CalcDialog(int32_t Kind) const {
  if (Kind < 0 || Kind >= ProcessingKindCount) return nullptr;
  return FCalcDialogs[Kind];
}

void TForm_Wek_Base::SetCalcDialog(int32_t Kind, TForm_CalcBase* Dialog) {
  if (Kind >= 0 && Kind < ProcessingKindCount) FCalcDialogs[Kind] = Dialog;
}

// Empties every place that holds the dialog, so later rounds of ForEachCalcDialog no longer reach
// it.
void TForm_Wek_Base::UnregisterCalcDialog(TForm_CalcBase* Dialog) {
  for (auto& d : FCalcDialogs)
    if (d == Dialog) d = nullptr;
  if (FExtraDialog == Dialog) FExtraDialog = nullptr;
}

void TForm_Wek_Base::ForEachCalcDialog(const std::function<void(TForm_CalcBase*)>& F) const {
  for (const auto& d : FCalcDialogs)
    if (d) F(d);
  // The extra dialog has no kind and no slot in the array, but gets the same notifications.
  if (FExtraDialog) F(FExtraDialog);
}

void TForm_Wek_Base::NotifyCalcDialogs() {
  ForEachCalcDialog([](TForm_CalcBase* d) { d->DataChanged(); });
}

// True tells the caller to process in this window. No question is asked if GetActiveProcPage finds
// a page for the original data.
bool TForm_Wek_Base::ConfirmProcessingHere(int32_t Kind) {
  if (GetActiveProcPage(1u << pk_Original)) return true;
  switch (AskSubProcessing(this)) {
    case 1: {
      // The answer 1 hands the work to the main window, so the caller gets false. Without a graph
      // the key is -1 and nothing is posted, but the result is the same.
      const int32_t key = graphKey(GetGraphControl());
      if (key >= 0) postToMainWindow(CM_WekSubProcessing, Kind, key);
      return false;
    }
    case 2: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- settings copy

void TForm_Wek_Base::CopySettings(TForm_Wek_Base* Source) {
  // Takes over calculation settings; identifier, title, placement and form file stay the window's
  // own.
  if (Source) {
    const TWekWindowSettings& s = Source->FSettings;
    FSettings.ProcParams = s.ProcParams;
    FSettings.CombineParams = s.CombineParams;
    FSettings.NormParams = s.NormParams;
    FSettings.TrendParams = s.TrendParams;
    FSettings.DecayParams = s.DecayParams;
    FSettings.FormulaNToN = s.FormulaNToN;
    FSettings.FormulaNTo1 = s.FormulaNTo1;
    FSettings.FormulaXAxis = s.FormulaXAxis;
    FSettings.FormulaYAxis = s.FormulaYAxis;
  }
  // Polar windows do not take over the Fourier settings of other kinds.
  if (WindowKind() == wk_Polar && (!Source || Source->WindowKind() != wk_Polar)) {
    // A null Source copies nothing, yet a polar window still gets these two groups reset.
    InitFourierParams(FSettings.ProcParams.Fourier);
    InitSamSmoParams(FSettings.ProcParams.SamSmo);
  }
}

// ---------------------------------------------------------------- processing thread

void TForm_Wek_Base::StartProcThread(std::unique_ptr<TMyThread> Thread) {
  if (!Thread) return;
  // The window has one thread at a time, so an older one is stopped before the new one takes its
  // place. A null argument returned above and left the running thread alone.
  StopProcThread();
  // Set before Start, since a short thread could end before a handler set later was in place.
  Thread->OnTerminate = [this](TMyThread& Sender) { ThreadTerminated(Sender); };
  FProcThread.reset(Thread.release());
  FProcThread->Start();
}

// Asks the thread to end but keeps the object; ThreadTerminated frees it later. StopProcThread
// instead returns when the thread is gone.
void TForm_Wek_Base::TerminateThread() {
  try {
    if (FProcThread) FProcThread->Terminate();
  } catch (...) {
  }
}

void TForm_Wek_Base::StopProcThread() {
  if (!FProcThread) return;
  try {
    // Finished threads call no termination handler any more.
    FProcThread->Finish();
    FProcThread.reset();  // terminates and waits, serving the thread's main-thread calls
  } catch (...) {
    FProcThread.release();
  }
}

void TForm_Wek_Base::ThreadTerminated(TMyThread& Sender) {
  // A thread that is no longer the current one must not free its successor.
  if (FProcThread.get() == &Sender) {
    // Runs inside the thread's termination call, which allows freeing it.
    FProcThread.reset();
  }
  // The calculation is over, whether it finished or was broken off, so the dialogs offer Apply
  // again.
  ForEachCalcDialog([](TForm_CalcBase* d) { d->ShowApplyButton(); });
  // Closing can destroy this window, and the call still runs inside the thread's termination. The
  // timer puts it off until control is back in the event loop.
  if (FClosePending) QTimer::singleShot(0, this, [this] { closeAfterThread(); });
}

// ---------------------------------------------------------------- closing

bool TForm_Wek_Base::ConfirmClose() {
  const QPoint p = QCursor::pos();
  return ConfirmCloseWindow(p, windowTitle().toStdString());
}

void TForm_Wek_Base::CloseByProgram() {
  // Makes closeEvent skip the question to the user; a running thread is still waited for.
  FCreateMode = cm_ClosingByProgram;
  Frame()->close();
}

void TForm_Wek_Base::closeAfterThread() {
  FCreateMode = cm_ClosingByProgram;
  Frame()->close();
}

// Closing can take two passes. With a running thread the first pass is refused after the thread
// has been asked to end, and closeAfterThread starts the second, which is accepted.
void TForm_Wek_Base::closeEvent(QCloseEvent* E) {
  if (FClosePending && IsThreadRunning()) {
    E->ignore();  // already accepted; the window goes when its thread has ended
    return;
  }
  if (FCreateMode == cm_ClosingByProgram || FClosePending || ConfirmClose()) {
    // The message goes out once, even if the close event comes again after the thread has ended.
    if (!FCloseAnnounced) {
      FCloseAnnounced = true;
      postToMainWindow(CM_WekWindowClosed, IsMaximized() ? 1 : 0, reinterpret_cast<int64_t>(this));
    }
    if (IsThreadRunning()) {
      SetStatusText(SClosingWaitForThread, true);
      // Set before the thread is asked to end, because ThreadTerminated looks at it and would
      // otherwise leave the window open.
      FClosePending = true;
      TerminateThread();
      E->ignore();
      return;
    }
    // Set only when the closing is final, so a refused close cannot delete the window.
    setAttribute(Qt::WA_DeleteOnClose);
    E->accept();
    TForm_LinkBase::closeEvent(E);  // the link notification
  } else {
    E->ignore();  // the window stays as it is (the dialog base would hide it)
  }
}

// ---------------------------------------------------------------- lists of windows

void TForm_Wek_Base::MakeWindowIdsUnique(const std::vector<TForm_Wek_Base*>& Windows) {
  // A window whose identifier an earlier one has gets a new one (a set of the identifiers seen,
  // not a comparison with every earlier window: 10^5 windows).
  for (TForm_Wek_Base* w : Windows) w->FDuplicateMark = false;
  // The first holder of an identifier keeps it: with 7, 9, 7 the third window is marked.
  std::unordered_set<uint64_t> seen;
  seen.reserve(Windows.size());
  for (TForm_Wek_Base* w : Windows)
    if (!seen.insert(w->WindowId()).second) w->FDuplicateMark = true;
  // New identifiers are given after the scan, so the set compares just those the windows came
  // with.
  for (TForm_Wek_Base* w : Windows)
    if (w->FDuplicateMark) w->SetLinkId(NextUniqueId());
}

void TForm_Wek_Base::CountWindowsByKind(const std::vector<TForm_Wek_Base*>& Windows, int32_t& Others,
                                        int32_t& Balloons) {
  Others = Balloons = 0;
  // The conditional yields the counter itself, so the increment reaches the caller's variable.
  // Editor windows count among the others.
  for (TForm_Wek_Base* w : Windows) (w->WindowKind() == wk_Balloon ? Balloons : Others)++;
}

namespace {
// Gives null for a null pointer and for other widgets, which is why the queries below answer false
// for both.
TForm_Wek_Base* asWindow(QWidget* Form) { return dynamic_cast<TForm_Wek_Base*>(Form); }
}  // namespace

bool IsGraphWindow(QWidget* Form) {
  TForm_Wek_Base* w = asWindow(Form);
  // Relies on the order of the kind constants: each kind numbered between these two counts as a
  // graph window.
  return w && w->WindowKind() >= wk_Cartesian && w->WindowKind() <= wk_Balloon;
}
// The first test also ensures that the cast behind it does not give null.
bool IsIdleGraphWindow(QWidget* Form) { return IsGraphWindow(Form) && !asWindow(Form)->IsThreadRunning(); }
bool IsEditorWindow(QWidget* Form) {
  TForm_Wek_Base* w = asWindow(Form);
  return w && w->WindowKind() == wk_Editor;
}
bool IsBalloonWindow(QWidget* Form) {
  TForm_Wek_Base* w = asWindow(Form);
  return w && w->WindowKind() == wk_Balloon;
}
bool IsCurvesOrContourWindow(QWidget* Form) {
  TForm_Wek_Base* w = asWindow(Form);
  return w && (w->WindowKind() == wk_Cartesian || w->WindowKind() == wk_Contour);
}

}  // namespace kelo
