/*
 * Keeps live graph panels embedded in a rich text document: stores, reads, draws, inserts and
 * finds them. A new panel starts hidden and is handed to a document item that owns it; one placer
 * per editor later moves and shows it. The document lays text out from the item's extent, the
 * placer works from that layout, and a panel's resize marks its paragraph dirty, which closes the
 * loop. Reading gets its panels from the editor's ancestor widgets, so InstallGraphItemSupport has
 * to run before a document with graphs is loaded.
 */
#include "app/editor/graph_item.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "graph/canvas/graph_canvas.h"
#include "foundation/ui/richedit.h"
#include "graph/base/graph_messages.h"
#include "graph/style/graph_style_editor.h"

namespace kelo {

const char* const SGraphPanelIdentifier = "Tumlex GraphPanel 000 1.000";

namespace {

// Bounds the header's line count: with the five fixed lines, counts from 5 to 1005 are accepted.
constexpr int32_t kMaxExtraLines = 1000;
constexpr size_t kMaxLineLength = 64 * 1024;
constexpr int32_t kMaxPanelSide = 16384;
constexpr const char* kPlacerName = "kelo-graph-panel-placer";

bool sameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// A whole decimal integer, nothing else.
bool strictInt(std::string_view S, int64_t& V) {
  if (S.empty()) return false;
  const char* b = S.data();
  const char* e = b + S.size();
  // from_chars takes a leading minus but no plus sign or blanks, and reports overflow as an error.
  // The end check rejects "12x", although V already holds 12 by then.
  const auto r = std::from_chars(b, e, V);
  return r.ec == std::errc() && r.ptr == e;
}

// "Key=Value" with Key compared ignoring case.
bool keyValue(const std::string& Line, const char* Key, std::string& Value) {
  const size_t eq = Line.find('=');
  // The split is at the first '=', so the value may contain more of them. Value is left alone when
  // the key differs.
  if (eq == std::string::npos || !sameText(std::string_view(Line).substr(0, eq), Key)) return false;
  Value = Line.substr(eq + 1);
  return true;
}

// Reads the record line by line.
class RecordLines {
 public:
  // Holds a reference, so the record must outlive the reader.
  explicit RecordLines(const std::vector<uint8_t>& R) : R_(R) {}
  bool Next(std::string& Line) {
    const auto* b = R_.data() + Pos_;
    const size_t left = R_.size() - Pos_;
    // Written as i + 1 < left so that an exhausted record (left 0) cannot wrap below zero. The
    // length limit stops the search in binary data or an endless line.
    for (size_t i = 0; i + 1 < left && i <= kMaxLineLength; ++i)
      if (b[i] == '\r' && b[i + 1] == '\n') {
        Line.assign(reinterpret_cast<const char*>(b), i);
        Pos_ += i + 2;
        return true;
      }
    return false;
  }
  // Offset just past the last line read, which is where the binary part starts once all text lines
  // are consumed.
  size_t Pos() const { return Pos_; }

 private:
  const std::vector<uint8_t>& R_;
  size_t Pos_ = 0;
};

// The record is split at line ends, so a caption containing one would shift every later line; each
// such character becomes a blank.
std::string oneLine(std::string S) {
  for (char& c : S)
    if (c == '\r' || c == '\n') c = ' ';
  return S;
}

void appendLine(std::vector<uint8_t>& Out, const std::string& S) {
  Out.insert(Out.end(), S.begin(), S.end());
  Out.push_back('\r');
  Out.push_back('\n');
}

// ---------------------------------------------------------------- live panels over their items

class PanelPlacer : public QObject {
 public:
  // The editor is the QObject parent and so deletes the placer; the name set here is how placerOf
  // finds it again.
  explicit PanelPlacer(TQRichViewEdit& Editor) : QObject(&Editor), Editor_(&Editor) {
    setObjectName(kPlacerName);
    Timer_.setSingleShot(true);
    // A zero-length single shot merges a burst of change signals into one Place, run from the
    // event loop when the layout change that raised them has finished.
    Timer_.setInterval(0);
    connect(&Timer_, &QTimer::timeout, this, [this] { Place(); });
    // Scrolling places at once instead of scheduling, so the panels move together with the text.
    connect(Editor.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    connect(Editor.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    connect(Editor.document(), &QTextDocument::contentsChanged, this, [this] { Schedule(); });
    connect(Editor.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { Schedule(); });
    Editor.installEventFilter(this);
  }

  void Schedule() { Timer_.start(); }

  // Walks the items in the document, computes each panel's spot from the text layout and shows it,
  // then hides the watched panels it did not meet.
  void Place() {
    TQRichViewEdit* e = Editor_;
    if (!e) return;
    QTextDocument& doc = *e->document();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QPoint offset(e->horizontalScrollBar()->value(), e->verticalScrollBar()->value());
    std::vector<QPointer<TPanel_GraphBase>> now;
    for (const TControlItemRef& r : ControlItems(doc)) {
      auto* item = dynamic_cast<TRVItemInfo_Graph*>(r.Item.get());
      TPanel_GraphBase* p = item ? item->Panel() : nullptr;
      if (!p) continue;
      const QTextBlock b = doc.findBlock(r.Position);
      const QRectF br = layout->blockBoundingRect(b);
      const QTextLayout* tl = b.layout();
      const int rel = r.Position - b.position();
      const QTextLine line = tl ? tl->lineForTextPosition(rel) : QTextLine();
      // A block that is not laid out has no valid line, so there is no position to show the panel
      // at yet.
      if (!line.isValid()) {
        p->hide();
        continue;
      }
      const QSizeF ext = item->Extent();
      const double x = br.left() + line.cursorToX(rel) + item->Spacing;
      // The item stands on the baseline. With block top 0, line y 100, ascent 210 and a 200 high
      // panel (extent 210), the panel's top is 100 + 210 - 210 + 5 = 105.
      const double y = br.top() + line.y() + line.ascent() - ext.height() + item->Spacing;
      // Qt hides a widget when its parent changes; the show() further down brings it back.
      if (p->parentWidget() != e->viewport()) p->setParent(e->viewport());
      // The filter is installed once per panel and before show(), because Qt delivers a hidden
      // widget's pending resize event when it is shown.
      if (std::find(Watched_.begin(), Watched_.end(), p) == Watched_.end()) {
        p->installEventFilter(this);
        Watched_.push_back(p);
      }
      // The layout gives document coordinates; subtracting the scroll values turns them into
      // viewport coordinates.
      p->move(QPoint(int(std::lround(x)), int(std::lround(y))) - offset);
      // Back from the undo history: the graph is brought up to date first.
      if (p->isHidden() && Placed_.count(p)) p->UpdateView(1);
      // Recorded after the check above, so a panel's first showing does not trigger the extra
      // update.
      Placed_.insert(p);
      p->show();
      now.push_back(p);
    }
    // Panels of items no longer in the text (undo history, cut) are hidden.
    std::erase_if(Watched_, [](const QPointer<TPanel_GraphBase>& P) { return P.isNull(); });
    // An item can live on in the undo history with its panel still a child of the viewport, so the
    // panel has to be hidden explicitly.
    for (const QPointer<TPanel_GraphBase>& p : Watched_)
      if (std::find(now.begin(), now.end(), p) == now.end()) p->hide();
  }

 protected:
  // Observes resizes without consuming them: the editor's own moves the panels, while a panel's
  // changes its item's extent.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Resize) {
      if (Watched == Editor_) {
        Schedule();
      } else if (auto* p = dynamic_cast<TPanel_GraphBase*>(Watched); p && Editor_) {
        // The item takes the panel's new size: lay its paragraph out again.
        for (const TControlItemRef& r : ControlItems(*Editor_->document()))
          if (auto* g = dynamic_cast<TRVItemInfo_Graph*>(r.Item.get()); g && g->Panel() == p)
            Editor_->document()->markContentsDirty(r.Position, 1);
        // Marking dirty renews the layout; the scheduled Place then moves this panel and those
        // after it.
        Schedule();
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QPointer<TQRichViewEdit> Editor_;
  QTimer Timer_;
  // Panels that carry this object's event filter. The pointers turn null when an item deletes its
  // panel, and Place drops those.
  std::vector<QPointer<TPanel_GraphBase>> Watched_;
  // The addresses serve as keys and are not dereferenced, so entries of deleted panels may stay.
  std::set<const TPanel_GraphBase*> Placed_;  // panels shown at least once
};

PanelPlacer* placerOf(const TQRichViewEdit& Editor) {
  return dynamic_cast<PanelPlacer*>(Editor.findChild<QObject*>(kPlacerName, Qt::FindDirectChildrenOnly));
}

// Creates the placer on first use; later calls return the same one, so signals are not connected
// twice.
PanelPlacer& ensurePlacer(TQRichViewEdit& Editor) {
  PanelPlacer* p = placerOf(Editor);
  return p ? *p : *new PanelPlacer(Editor);
}

}  // namespace

// ====================================================================== the item

TRVItemInfo_Graph::TRVItemInfo_Graph(TPanel_GraphBase* Panel, TQRichViewEdit* Editor) : Panel_(Panel), Editor_(Editor) {
  if (Panel_ && Editor_) {
    // The callback holds a guarded pointer, so it answers null once the editor is gone. It
    // replaces the one set by the panel's ConnectGraph.
    QPointer<TQRichViewEdit> e = Editor_;
    Panel_->GetGraph()->OnGetEditor = [e](TQGraph_Base*, QObject*& Out) { Out = e.data(); };
  }
}

// The item owns the panel, but the viewport as its parent may have deleted it first; the guarded
// pointer is then null and the delete does nothing.
TRVItemInfo_Graph::~TRVItemInfo_Graph() { delete Panel_.data(); }

uint16_t TRVItemInfo_Graph::PrintFlags() const {
  if (Editor_)
    if (const auto* s = dynamic_cast<const TGraphStyle_Editor*>(&Editor_->EditorStyle()))
      return uint16_t(s->PrintSetup.Flags & (4 | 8 | 16 | 32));
  return 8;
}

std::string TRVItemInfo_Graph::Name() const { return Panel_ ? Panel_->Caption : std::string(); }

// A 300 by 300 panel with spacing 5 takes 310 by 310 in the text; without a panel the item takes
// no room.
QSizeF TRVItemInfo_Graph::Extent() const {
  if (!Panel_) return {0, 0};
  return QSizeF(Panel_->width() + 2 * Spacing, Panel_->height() + 2 * Spacing);
}

void TRVItemInfo_Graph::Draw(QPainter& P, const QRectF& R, bool Screen) {
  if (!Panel_) return;
  // On the editor the live panel covers the item.
  if (Screen && Panel_->isVisible()) return;
  TQGraph_Base* g = Panel_->GetGraph();
  const uint16_t flags = PrintFlags();
  QPicture pic;
  g->PaintToMetafile(pic, flags, 12);
  const TGraphSize sz = g->PictureSize(flags);
  const QRectF inner = R.adjusted(Spacing, Spacing, -Spacing, -Spacing);
  // Guards the divisions below and skips items too small to hold anything inside their spacing.
  if (sz.Width <= 0 || sz.Height <= 0 || inner.width() <= 0 || inner.height() <= 0) return;
  // The smaller ratio keeps the proportions. A 200 by 200 picture in a 400 by 200 area gets scale
  // 1 and is moved right by (400 - 200) / 2 = 100; vertically it stays at the top.
  const double scale = std::min(inner.width() / sz.Width, inner.height() / sz.Height);
  P.save();
  P.setClipRect(inner);
  P.translate(inner.left() + (inner.width() - sz.Width * scale) / 2, inner.top());
  P.scale(scale, scale);
  PlayPicture(P, pic);
  P.restore();
}

QImage TRVItemInfo_Graph::Picture(double Scale) {
  if (!Panel_) return {};
  return Panel_->RenderPicture(PrintFlags(), Scale);
}

bool TRVItemInfo_Graph::WriteRecord(std::vector<uint8_t>& Record) {
  if (!Panel_) return false;
  Record = GraphItemRecord(*Panel_);
  return true;
}

std::vector<uint8_t> GraphItemRecord(TPanel_GraphBase& Panel) {
  // The binary block is built first because its size goes into the text lines ahead of it.
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  // The last two members carry width and height, not the right and bottom edges; ReadGraphItem
  // relies on this.
  s.WriteRect(TRect{Panel.x(), Panel.y(), Panel.width(), Panel.height()});
  s.WriteColor(Panel.HostBackground());
  s.WriteInteger(Panel.PanelKind);
  Panel.SaveToStream(s);
  s.WriteBlockEnd();
  const int64_t n = s.GetSize();

  std::vector<uint8_t> out;
  char head[96];
  // Gives "-1001 5 0 0 2 0 0". The 5 counts the text lines, this one included, and must match what
  // the reader expects.
  std::snprintf(head, sizeof head, "%d %d %s %d %d %s %s", int(GraphItemStyleNo), 5, "0", 0, 2, "0", "0");
  appendLine(out, head);
  appendLine(out, oneLine(Panel.Caption));
  appendLine(out, SGraphPanelIdentifier);
  appendLine(out, "YDControlType=" + PanelTypeName(Panel.PanelKind));
  appendLine(out, "YDStreamSize=" + std::to_string(n));
  const int32_t n32 = int32_t(n);
  // Lowest byte first whatever the machine's byte order: 300 is stored as 2C 01 00 00. The reader
  // requires it to equal YDStreamSize.
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t((uint32_t(n32) >> (8 * i)) & 0xFF));
  out.insert(out.end(), s.GetMemory(), s.GetMemory() + n);
  return out;
}

// ====================================================================== reading

std::shared_ptr<TRVItemInfo_Graph> ReadGraphItem(const std::vector<uint8_t>& Record, const TGraphItemReadContext& Ctx) {
  // Failed checks of the text lines and sizes return nullptr, whereas errors inside the binary
  // block come out as exceptions.
  RecordLines lines(Record);
  std::string header, name, id, type, size;
  if (!lines.Next(header) || !lines.Next(name) || !lines.Next(id)) return nullptr;
  // The header's second field: the line count, extra property lines + 5.
  int64_t count = 5;
  {
    // In "-1001 5 0 0 2 0 0" the blanks are at 5 and 7, so the field is the one character at 6.
    // Without a second blank the rest of the line is taken.
    const size_t a = header.find(' ');
    const size_t b = a == std::string::npos ? a : header.find(' ', a + 1);
    if (a == std::string::npos || !strictInt(std::string_view(header).substr(a + 1, b - a - 1), count) || count < 5 ||
        count > 5 + kMaxExtraLines)
      return nullptr;
  }
  if (!sameText(id, SGraphPanelIdentifier)) return nullptr;
  if (!lines.Next(type)) return nullptr;
  std::string typeName;
  int32_t kind = -1;
  if (!keyValue(type, "YDControlType", typeName) || !PanelKindOfName(typeName, kind)) return nullptr;
  // Held by unique_ptr so that each early return and exception below deletes the panel.
  std::unique_ptr<TPanel_GraphBase> panel(Ctx.CreatePanel ? Ctx.CreatePanel(kind) : nullptr);
  if (!panel) return nullptr;
  std::string sizeText;
  int64_t streamSize = -1;
  if (!lines.Next(size) || !keyValue(size, "YDStreamSize", sizeText) || !strictInt(sizeText, streamSize) ||
      streamSize < 0 || streamSize > MaxGraphItemStreamSize)
    return nullptr;
  std::string extra;
  // Extra property lines are read and dropped: a count of 7 skips two. They must be consumed for
  // Pos() to reach the binary part.
  for (int64_t i = 5; i < count; ++i)
    if (!lines.Next(extra)) return nullptr;
  // The binary part: int32 n, then exactly n bytes, n as announced.
  const size_t at = lines.Pos();
  if (Record.size() - at < 4) return nullptr;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(Record[at + size_t(i)]) << (8 * i);
  // Both sizes must agree and the bytes must fill the record exactly, so truncated or padded
  // records are refused.
  if (int64_t(n) != streamSize || Record.size() - at - 4 != n) return nullptr;

  // Asked for after the layout checks, so a record refused by them does not call LoadApply.
  const bool apply = Ctx.LoadApply ? Ctx.LoadApply() : true;
  TQStreamer s = TQStreamer::CreateInMemory(Record.data() + at + 4, int64_t(n));
  TRect r{};
  TColor colour = clWhite;
  int32_t storedKind = -1;
  s.ReadBlockBegin(1);
  s.ReadRect(r);
  s.ReadColor(colour);
  s.ReadInteger(storedKind);
  // The kind is stored twice, as a name in the text and as a number here. A mismatch would feed
  // one panel type the other's block, so it throws.
  if (storedKind != panel->PanelKind) throw EYDSystem(343);
  panel->LoadFromStream(s, apply);
  s.ReadBlockEnd();

  if (Ctx.Editor) panel->setParent(Ctx.Editor->viewport());
  panel->hide();
  // Right and Bottom hold width and height here. Clamping keeps damaged bounds from producing an
  // unusable or huge widget.
  const int w = std::clamp(r.Right, 20, kMaxPanelSide), h = std::clamp(r.Bottom, 20, kMaxPanelSide);
  panel->setGeometry(std::clamp(r.Left, -kMaxPanelSide, kMaxPanelSide), std::clamp(r.Top, -kMaxPanelSide, kMaxPanelSide),
                     w, h);
  panel->SetHostBackground(colour);
  panel->UpdateView(1);
  // Ownership passes to the item, whose destructor deletes the panel.
  return std::make_shared<TRVItemInfo_Graph>(panel.release(), Ctx.Editor);
}

TPanel_GraphBase* RequestGraphPanel(TQRichViewEdit& Editor, int32_t Kind) {
  // Every QObject returns true for a user event it does not know, so the answer is the accept flag that only
  // HandleCreatePanelMessage sets.
  for (QWidget* w = Editor.parentWidget(); w != nullptr; w = w->parentWidget()) {
    TGraphMessageEvent e(wm_EditorCreatePanel, Kind, 0);
    // A new QEvent starts out accepted, so the flag must be cleared before sending.
    e.ignore();
    QCoreApplication::sendEvent(w, &e);
    // The first ancestor that accepts ends the search, even when its result is null.
    if (e.isAccepted()) return reinterpret_cast<TPanel_GraphBase*>(e.Result);
  }
  return nullptr;
}

bool HandleCreatePanelMessage(QEvent* Event, const std::function<TPanel_GraphBase*(int32_t Kind)>& Create) {
  // The type check is what makes the cast below valid.
  if (Event == nullptr || uint32_t(Event->type()) != wm_EditorCreatePanel) return false;
  auto* m = static_cast<TGraphMessageEvent*>(Event);
  // The pointer travels as an integer. It must be stored as TPanel_GraphBase*, the type
  // RequestGraphPanel casts back to.
  m->Result = reinterpret_cast<int64_t>(Create ? Create(int32_t(m->WParam)) : nullptr);
  m->accept();
  return true;
}

void InstallGraphItemSupport(TQRichViewEdit& Editor, std::function<bool()> LoadApply) {
  QPointer<TQRichViewEdit> e = &Editor;
  // The document keeps this reader and may call it late, so it checks the guarded editor pointer
  // on each call.
  SetControlItemReader(*Editor.document(), [e, LoadApply](const std::vector<uint8_t>& Record) -> TRichControlItemPtr {
    if (!e) return nullptr;
    TGraphItemReadContext ctx;
    ctx.Editor = e.data();
    ctx.CreatePanel = [e](int32_t Kind) { return e ? RequestGraphPanel(*e, Kind) : nullptr; };
    ctx.LoadApply = LoadApply;
    return ReadGraphItem(Record, ctx);
  });
  // Covers graph items that are already in the document.
  ensurePlacer(Editor).Schedule();
}

void PlaceGraphPanels(TQRichViewEdit& Editor) { ensurePlacer(Editor).Place(); }

// ====================================================================== inserting and finding

std::shared_ptr<TRVItemInfo_Graph> InsertGraph(TQRichViewEdit& Editor, TQGraph_Base& Graph, QMenu* GraphMenu,
                                               QMenu* ContourMenu, QMenu* LegendMenu, TPanelClickHandler Click) {
  // Checked before anything is created, so a read-only editor costs no panel.
  if (Editor.isReadOnly()) return nullptr;
  QMenu* menu = Graph.IsContour() ? ContourMenu : GraphMenu;
  const int32_t w = Graph.GetOutputWidth() + 1, h = Graph.GetOutputHeight() + 1;
  const auto* style = dynamic_cast<const TGraphStyle_Editor*>(&Editor.EditorStyle());
  const TColor background = FromQColor(Editor.palette().color(QPalette::Base));
  QPointer<TQRichViewEdit> e = &Editor;
  TPanel_GraphBase* panel = CreatePanelForGraph(
      Graph, style, background, LegendMenu, menu, [e]() -> QObject* { return e.data(); }, std::move(Click));
  panel->setParent(Editor.viewport());
  panel->hide();
  // From here the item owns the panel; the viewport set above is just its widget parent.
  auto item = std::make_shared<TRVItemInfo_Graph>(panel, &Editor);
  PanelPlacer& placer = ensurePlacer(Editor);
  QTextCursor c = Editor.textCursor();
  InsertControlItem(c, item);
  Editor.setTextCursor(c);
  panel->UpdateView(1);
  // The panel is still hidden, so its resize event waits until Place shows it; the placer's filter
  // then renews the item's layout at the new size.
  panel->SetSize(w, h);
  placer.Schedule();
  return item;
}

bool CollectGraphItems(const TQRichViewEdit& Editor, TPanelKindSet Kinds, bool SelectionOnly,
                       std::vector<TGraphItemRef>* List) {
  // This range stands for the whole document and is narrowed when the selection is asked for.
  int from = 0, to = -1;
  if (SelectionOnly) {
    const QTextCursor c = Editor.textCursor();
    if (!c.hasSelection()) return false;
    from = c.selectionStart();
    to = c.selectionEnd();
  }
  bool any = false;
  for (const TControlItemRef& r : ControlItems(*Editor.document(), from, to)) {
    auto item = std::dynamic_pointer_cast<TRVItemInfo_Graph>(r.Item);
    if (!item || !item->Panel()) continue;
    // The range test keeps the shift within 32 bits. Kind 1 tests bit value 2, and a Kinds of 0
    // skips the test.
    if (Kinds != 0 && (item->Panel()->PanelKind < 0 || item->Panel()->PanelKind > 31 ||
                       (Kinds & (1u << item->Panel()->PanelKind)) == 0))
      continue;
    any = true;
    if (List) List->push_back({r.Position, item, item->Panel()});
  }
  return any;
}

TPanel_GraphBase* SingleSelectedGraph(const TQRichViewEdit& Editor) {
  const QTextCursor c = Editor.textCursor();
  // An item occupies one text position, so a graph selected alone is a selection of length 1.
  if (!c.hasSelection() || c.selectionEnd() - c.selectionStart() != 1) return nullptr;
  std::vector<TGraphItemRef> list;
  if (!CollectGraphItems(Editor, 0, true, &list) || list.size() != 1) return nullptr;
  return list.front().Panel;
}

bool SelectGraphItemOfPanel(TQRichViewEdit& Editor, const TPanel_GraphBase* Panel) {
  if (Panel == nullptr) return false;
  std::vector<TGraphItemRef> list;
  CollectGraphItems(Editor, 0, false, &list);
  for (const TGraphItemRef& r : list)
    if (r.Panel == Panel) {
      QTextCursor c(Editor.document());
      c.setPosition(r.Position);
      // Anchor before and caret after the item give the one-position selection SingleSelectedGraph
      // looks for.
      c.setPosition(r.Position + 1, QTextCursor::KeepAnchor);
      Editor.setTextCursor(c);
      return true;
    }
  return false;
}

}  // namespace kelo
