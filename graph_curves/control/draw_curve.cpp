#include "graph_curves/control/draw_curve.h"

#include <sched.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "curvedata/model/axis_mapping.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/ui/canvas.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/pen_runs.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

constexpr int32_t DimGrey = 230;
constexpr TColor HandleColour = 0x00FFFF;  // yellow

// A few threads kept for the drawing's jobs (mapping traces, building pen
// masks): started once, they keep their buffers warm from one rebuild to the
// next. Run(Count, Threads, Job) runs Job(k) for every k < Count on up to
// Threads threads, this one among them, and tells which jobs ran to their
// end: a job that throws is left undone for the caller. A call while another
// runs (from another thread, or from inside a job) runs its jobs on its own.
class TDrawThreads {
 public:
  static TDrawThreads& Get() {
    static auto* threads = new TDrawThreads;  // lives as long as the process: its threads wait to the end
    return *threads;
  }
  std::vector<char> Run(size_t Count, size_t Threads, const std::function<void(size_t)>& Job) {
    std::vector<char> done(Count, 0);
    std::unique_lock<std::mutex> running(runLock_, std::try_to_lock);
    const size_t helpers = running ? startHelpers(Threads > 0 ? Threads - 1 : 0) : 0;
    if (helpers > 0) {
      const std::lock_guard<std::mutex> lock(lock_);
      job_ = &Job, done_ = &done, count_ = Count, next_ = 0;
      wanted_ = helpers, joined_ = 0;
      ++round_;
    }
    if (helpers == 0) {
      std::atomic<size_t> next{0};
      work(Job, done, Count, next);
      return done;
    }
    wake_.notify_all();
    work(Job, done, Count, next_);
    {
      std::unique_lock<std::mutex> lock(lock_);
      wanted_ = 0;  // a helper waking from now on finds the round over
      idle_.wait(lock, [this] { return active_ == 0; });
      job_ = nullptr, done_ = nullptr;
    }
    return done;
  }

 private:
  static void work(const std::function<void(size_t)>& Job, std::vector<char>& Done, size_t Count,
                   std::atomic<size_t>& Next) {
    for (size_t k; (k = Next.fetch_add(1)) < Count;) {
      try {
        Job(k);
        Done[k] = 1;
      } catch (...) {
        // left to the caller
      }
    }
  }
  // Helpers up to N (as many as could be started).
  size_t startHelpers(size_t N) {
    while (helpers_.size() < N) {
      try {
        helpers_.emplace_back([this] { serve(); });
      } catch (...) {
        break;
      }
    }
    return std::min(N, helpers_.size());
  }
  void serve() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return round_ != seen; });
      seen = round_;
      if (joined_ >= wanted_) continue;
      ++joined_, ++active_;
      const std::function<void(size_t)>& job = *job_;
      std::vector<char>& done = *done_;
      const size_t count = count_;
      lock.unlock();
      work(job, done, count, next_);
      lock.lock();
      if (--active_ == 0) idle_.notify_all();
    }
  }
  std::mutex runLock_;  // one run at a time
  std::mutex lock_;
  std::condition_variable wake_, idle_;
  std::vector<std::thread> helpers_;
  uint64_t round_ = 0;
  size_t wanted_ = 0, joined_ = 0, active_ = 0, count_ = 0;
  const std::function<void(size_t)>* job_ = nullptr;
  std::vector<char>* done_ = nullptr;
  std::atomic<size_t> next_{0};
};

template <class F>
std::vector<char> onThreads(size_t Count, size_t Threads, F&& Job) {
  return TDrawThreads::Get().Run(Count, Threads, std::function<void(size_t)>(std::forward<F>(Job)));
}

// Threads for jobs of Count items: one per core this process may run on, at
// most 8, and none for fewer than MinPerThread items each.
size_t threadsFor(size_t Count, size_t MinPerThread) {
  static const size_t cores = [] {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
      n = std::min(n, static_cast<unsigned>(CPU_COUNT(&set)));
    return size_t(n);
  }();
  return std::min<size_t>({Count / MinPerThread, cores, 8});
}

bool inside(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

// Inside a rectangle whose right and bottom edges lie outside.
bool insideExclusive(const TRect& R, const TPoint& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

TRect shrunk(const TRect& R, int32_t D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

bool isDualDisplay(int32_t DisplayType) { return DisplayType >= bt_Complex && DisplayType <= bt_LeveldB_Phase; }

// Qt scan-converts a wide stroke with round joins as one outline; a long trace
// (50 selected curves of a few thousand points each) took seconds per repaint.
// Short pieces that share their end points cover exactly the same pixels with a
// solid pen (round joins and round caps are the same discs) and cost a fraction.
// A dashed pen keeps one stroke so its dashes run on across the pieces.
constexpr size_t StrokePiece = 32;

void strokeTrace(GraphCanvas& Canvas, const TPointVector& Points) {
  if (Canvas.Pen.Width <= 1 || Canvas.Pen.Style != psSolid || Points.size() <= StrokePiece + 1) {
    Canvas.Polyline(Points);
    return;
  }
  for (size_t i = 0; i + 1 < Points.size(); i += StrokePiece)
    Canvas.Polyline(std::span<const TPoint>(Points.data() + i, std::min(StrokePiece + 1, Points.size() - i)));
}

// Solid traces on an image: the pixels the pen covers, kept per trace. A
// repaint of many selected curves (a selection dragged over them) stroked every
// trace anew; with a solid opaque pen and no antialiasing the stroke only
// replaces the covered pixels, so setting them again from the kept runs paints
// the same picture. At one device pixel per pixel only wide pens are kept (thin
// lines go straight into the image); at other ratios every solid pen is. The
// pixels come from PenColumnRuns: a round pen, as wide as the pen (a thin one
// one pixel wide), in device pixels.
struct TStrokeMask {
  TPointVector Points;
  int32_t Width = 0;
  QPoint Shift;          // the painter's shift, in pixels of the canvas
  bool Clipped = false;  // and its clip rectangle (before the shift)
  QRect Clip;
  qreal Ratio = 1.0;     // device pixels per pixel
  QSize Device;
  std::vector<TPenRun> Runs;  // device columns
};

// Where a trace may be painted from its mask: an unclipped (or rectangle
// clipped) RGB32 image, an integral shift, opaque source-over without
// antialiasing (whatever the canvas' pen).
bool maskDevice(GraphCanvas& Canvas, TStrokeMask& M) {
  QPainter* p = Canvas.Painter();
  QImage* img = Canvas.Image();
  if (p == nullptr || img == nullptr) return false;
  if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied) return false;
  const qreal ratio = img->devicePixelRatio();
  if (!(ratio > 0.0) || ratio > 16.0) return false;
  if (p->opacity() != 1.0 || p->compositionMode() != QPainter::CompositionMode_SourceOver ||
      p->testRenderHint(QPainter::Antialiasing))
    return false;
  const QTransform t = p->transform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
      std::abs(t.dx()) > 1e6 || std::abs(t.dy()) > 1e6)
    return false;
  M.Shift = QPoint(int(t.dx()), int(t.dy()));
  M.Ratio = ratio;
  M.Device = img->size();
  M.Clipped = p->hasClipping();
  M.Clip = QRect();
  if (M.Clipped) {
    const QRegion r = p->clipRegion();
    if (r.rectCount() > 1) return false;
    M.Clip = r.boundingRect();
  }
  return true;
}

// The same with the canvas' pen: solid, and wider than one pixel at ratio 1.
bool maskTarget(GraphCanvas& Canvas, TStrokeMask& M) {
  if (Canvas.Pen.Style != psSolid || !maskDevice(Canvas, M)) return false;
  return !(M.Ratio == 1.0 && Canvas.Pen.Width <= 1);
}

// The covered device pixels of the trace within the image (and the clip).
void buildMask(TStrokeMask& M) {
  M.Runs.clear();
  if (M.Clipped && M.Clip.isEmpty()) return;
  QRect bounds(QPoint(0, 0), M.Device);
  if (M.Clipped) {
    // The device pixels whose centres the clip rectangle holds, as a painter fills it.
    const QRect c = M.Clip.translated(M.Shift);
    bounds &= QRectF(c.x() * M.Ratio, c.y() * M.Ratio, c.width() * M.Ratio, c.height() * M.Ratio).toAlignedRect();
  }
  if (bounds.isEmpty()) return;
  const double radius = 0.5 * std::max(M.Width, 1) * M.Ratio;
  PenColumnRuns(M.Points, TPoint{M.Shift.x(), M.Shift.y()}, M.Ratio, radius, bounds.left(), bounds.top(),
                bounds.right(), bounds.bottom(), M.Runs);
}

// The kept masks, per trace and pen width: a trace selected and unselected keeps both.
using TMaskStore = std::unordered_map<uint64_t, TStrokeMask>;
TMaskStore& maskStore() {
  thread_local TMaskStore masks;
  return masks;
}

uint64_t maskKey(const void* Trace, int32_t Width) {
  return uint64_t(reinterpret_cast<uintptr_t>(Trace)) * 64 + uint64_t(Width & 63);
}

// The kept mask of the trace for the canvas' pen, or null when it has to be built.
const TStrokeMask* keptMask(const TStrokeMask& Target, uint64_t Key, const TPointVector& Points) {
  const auto it = maskStore().find(Key);
  if (it == maskStore().end()) return nullptr;
  const TStrokeMask& m = it->second;
  return m.Width == Target.Width && m.Shift == Target.Shift && m.Clipped == Target.Clipped && m.Clip == Target.Clip &&
                 m.Ratio == Target.Ratio && m.Device == Target.Device && m.Points == Points
             ? &m
             : nullptr;
}

constexpr size_t kKeptMasks = 256;

const TStrokeMask& keepMask(uint64_t Key, TStrokeMask&& Mask) {
  TMaskStore& masks = maskStore();
  if (masks.size() >= kKeptMasks && masks.find(Key) == masks.end()) masks.clear();  // traces of graphs rebuilt or gone
  return masks[Key] = std::move(Mask);
}

// Room for Count new masks: past the bound, the masks of traces rebuilt or gone
// go, and those of Live (still to be painted) stay. Clearing the store while
// the new masks were kept one by one dropped some of them again, and the
// painting built those anew on one thread.
void makeRoomForMasks(size_t Count, const std::vector<uint64_t>& Live) {
  TMaskStore& masks = maskStore();
  if (masks.size() + Count <= kKeptMasks) return;
  TMaskStore kept;
  for (const uint64_t key : Live)
    if (const auto it = masks.find(key); it != masks.end()) kept.emplace(key, std::move(it->second));
  masks.swap(kept);
}

// False: the trace is to be stroked by Qt.
bool strokeFromMask(GraphCanvas& Canvas, const void* Trace, const TPointVector& Points) {
  TStrokeMask target;
  if (Points.size() <= StrokePiece + 1 || !maskTarget(Canvas, target)) return false;
  target.Width = Canvas.Pen.Width;
  const uint64_t key = maskKey(Trace, Canvas.Pen.Width);
  const TStrokeMask* m = keptMask(target, key, Points);
  if (m == nullptr) {
    target.Points = Points;
    buildMask(target);
    m = &keepMask(key, std::move(target));
  }
  // constBits: the canvas' painter holds the image; no detach behind its back.
  QImage& img = *Canvas.Image();
  uchar* bits = const_cast<uchar*>(img.constBits());
  const qsizetype stride = img.bytesPerLine();
  const QRgb value = ToQColor(Canvas.Pen.Color).rgba() | 0xFF000000u;
  for (const TPenRun& run : m->Runs) {
    uchar* at = bits + qsizetype(run.Y0) * stride + qsizetype(run.X) * qsizetype(sizeof(QRgb));
    for (int32_t y = run.Y0; y <= run.Y1; ++y, at += stride) *reinterpret_cast<QRgb*>(at) = value;
  }
  return true;
}

}  // namespace

// ====================================================================== TDrawCurve

TDrawCurve::TDrawCurve(TQGraph_Curves& Graph, const TPoint& AOrigin, bool AMainPart, bool AWithHandles,
                       TCurveDataGraph& Curve)
    : Origin(AOrigin), MainPart(AMainPart), WithHandles(AWithHandles), Graph_(Graph), Curve_(&Curve) {}

bool TDrawCurve::UpdateThinPen() {
  const int32_t limit = CurveDefaults().CurveSelDrawLimit;
  ThinPen = Graph_.Layout().Curves.DimUnselected || (limit > 0 && size_t(limit) < Points.size());
  return ThinPen;
}

bool TDrawCurve::IsSelected() const { return Graph_.IsCurveSelected(Curve_); }

bool TDrawCurve::HasEditHandles() const { return Curve_->CanChange() && !Handles.empty(); }

int32_t TDrawCurve::SetupPen(GraphCanvas& Canvas, int32_t Mode, bool Printing, const TCurveColour& Entry) {
  const TStyleCurveRec& style = Graph_.Layout().Curves;
  int32_t penStyle = Curve_->Pen.SolidLine ? psSolid : (MainPart ? style.PenStyleMain : style.PenStylePhase);
  int32_t width = ThinPen && !Printing ? 0 : style.LineWidth;
  TColor colour = ColorToRGB(Entry.Colour);
  if (Mode == hm_Dimmed && MainPart) colour = BlendColorToGray(colour, DimGrey, 0.5);
  if (Mode == hm_Emphasised && MainPart && !ThinPen) width = style.LineWidth + 2;
  if (!MainPart && width > 1) colour = BlendColorToGray(colour, DimGrey, 0.3);
  Canvas.Pen = TCanvasPen{colour, width, penStyle};
  SymbolFillColour = Graph_.GetAreaPaint(1).Colour;
  SpacerSize = Graph_.GetSpacerSize();
  SymbolsShown = Entry.Symbol != 0 && style.ShowSymbols;
  SymbolDensity = style.SymbolDensity;
  return width;
}

int32_t TDrawCurve::Outline() const {
  int32_t outline = Graph_.Layout().Curves.Outline;
  if (Curve_->Count == 1) outline = co_Bars;
  if (outline == co_Bars && Graph_.IsPolar()) outline = co_Spikes;
  if (outline == co_Editing && !HasEditHandles()) outline = co_Curve;
  return outline;
}

void TDrawCurve::Draw(GraphCanvas& Canvas, int32_t Mode, bool Printing) {
  Canvas.BkMode = bk_Transparent;
  if (Curve_->Count < 1 || Points.empty()) return;
  const int32_t outline = Outline();
  const TCurveColour entry = Graph_.GetCurveColor(Curve_->Pen.Number);
  switch (outline) {
    case co_Spikes: {
      const int32_t width = SetupPen(Canvas, Mode, Printing, entry);
      const TRect plot = Graph_.Areas().Plot;
      const int32_t base = Graph_.Layout().Curves.BarsFromBottom ? plot.Bottom : Origin.Y;
      for (const TPoint& p : Points) {
        if (Graph_.IsPolar())
          Canvas.MoveTo(Origin.X, Origin.Y);
        else
          Canvas.MoveTo(p.X, base);
        Canvas.LineTo(p.X, p.Y);
      }
      if (SymbolsShown) drawSymbols(Canvas, width, entry.Symbol);
      break;
    }
    case co_Bars:
      SetupPen(Canvas, hm_Normal, Printing, entry);
      drawBars(Canvas, Mode, Canvas.Pen.Color);
      break;
    default: {
      const int32_t width = SetupPen(Canvas, Mode, Printing, entry);
      if (Points.size() > 1 && !strokeFromMask(Canvas, this, Points)) strokeTrace(Canvas, Points);
      // The polyline leaves out its last point; a one-pixel pen adds it.
      if (width <= 1) Canvas.PolylineInclusive(std::span<const TPoint>(&Points.back(), 1), Canvas.Pen.Color);
      if (outline == co_Editing)
        drawHandles(Canvas, width);
      else if (SymbolsShown)
        drawSymbols(Canvas, width, entry.Symbol);
      break;
    }
  }
}

void TDrawCurve::drawSymbols(GraphCanvas& Canvas, int32_t PenWidth, int32_t Symbol) const {
  const int32_t s = std::max(3, PenWidth + 2);
  Canvas.Brush = TCanvasBrush{SymbolFillColour, bsSolid};
  Canvas.Pen.Width = 1;
  Canvas.Pen.Style = psSolid;
  const int32_t n = int32_t(Points.size());
  auto at = [&](int32_t I) { DrawPointSymbol(Canvas, Symbol, Points[size_t(I)], s); };
  switch (SymbolDensity) {
    case 3:
      at(0);
      at((n - 1) / 2);
      at(n - 1);
      return;
    case 4: at(0); return;
    case 5: at((n - 1) / 2); return;
    case 6: at(n - 1); return;
    default: break;
  }
  const int64_t factor = SymbolDensity == 1 ? 10 : SymbolDensity == 2 ? 50 : 2;
  const int64_t d = factor * s * factor * s;
  TPoint last{-100, -100};
  for (const TPoint& p : Points) {
    const int64_t dx = int64_t(last.X) - p.X, dy = int64_t(last.Y) - p.Y;
    if (dx * dx + dy * dy > d) {
      DrawPointSymbol(Canvas, Symbol, p, s);
      last = p;
    }
  }
}

void TDrawCurve::drawBars(GraphCanvas& Canvas, int32_t Mode, TColor Colour) const {
  const TStyleCurveRec& style = Graph_.Layout().Curves;
  const TRect plot = Graph_.Areas().Plot;
  const bool strong = Mode != hm_Normal;
  const bool filled = style.BarType == 0;
  if (filled) {
    Canvas.Pen.Width = 1;
    Canvas.Pen.Style = strong ? psSolid : psClear;
    Canvas.Brush = TCanvasBrush{strong ? Colour : BlendColorToGray(Colour, DimGrey, 0.5), bsSolid};
  } else {
    Canvas.Brush.Style = bsClear;
    Canvas.Pen.Style = psSolid;
    Canvas.Pen.Width = 1;
  }
  const int32_t base = style.BarsFromBottom ? plot.Bottom : Origin.Y;
  const int32_t n = int32_t(Points.size());
  auto bar = [&](int32_t I, int32_t LeftGap, int32_t RightGap) {
    const int32_t c = Points[size_t(I)].X;
    const int32_t top = Points[size_t(I)].Y, bottom = base;
    const int32_t left = std::clamp(c - LeftGap / 2 + 1, plot.Left, plot.Right);
    const int32_t right = std::clamp(c + RightGap / 2 - 1, plot.Left, plot.Right);
    if (right - left <= 1) {
      const int32_t style0 = Canvas.Pen.Style;
      Canvas.Pen.Style = psSolid;
      Canvas.MoveTo(c, bottom);
      Canvas.LineTo(c, top);
      Canvas.Pen.Style = style0;
      return;
    }
    if (filled) {
      const TRect r{left, std::min(top, bottom), right, std::max(top, bottom)};
      if (strong)
        Canvas.Rectangle(r);
      else
        Canvas.FillRect(r);
      return;
    }
    int32_t d = strong ? 1 : 0;
    if (top > bottom) d = -d;  // a bar hanging below its base
    Canvas.MoveTo(left, bottom);
    Canvas.LineTo(left, top - d);
    Canvas.MoveTo(left, top);
    Canvas.LineTo(right, top);
    Canvas.LineTo(right, bottom);
  };
  if (n == 1) {
    // A lone point: a bar of the spacer size on each side.
    bar(0, 2 * SpacerSize + 2, 2 * SpacerSize + 2);
  } else {
    const int32_t first = Points[1].X - Points[0].X;
    const int32_t last = Points[size_t(n - 1)].X - Points[size_t(n - 2)].X;
    bar(0, first, first);
    bar(n - 1, last, last);
    for (int32_t i = 1; i + 1 < n; ++i)
      bar(i, Points[size_t(i)].X - Points[size_t(i - 1)].X, Points[size_t(i + 1)].X - Points[size_t(i)].X);
  }
  Canvas.Pen.Style = psSolid;
  Canvas.Brush.Style = bsSolid;
}

void TDrawCurve::drawHandles(GraphCanvas& Canvas, int32_t PenWidth) const {
  if (!HasEditHandles()) return;
  const TRect area = shrunk(Graph_.Areas().Plot, 2);
  const int32_t size = std::max(3, PenWidth + 2);
  Canvas.Brush = TCanvasBrush{HandleColour, bsSolid};
  Canvas.Pen.Width = 1;
  Canvas.Pen.Style = psSolid;
  if (area.Right < area.Left || area.Bottom < area.Top) return;
  // A long curve puts many samples on one pixel. Of the handles of one pixel only
  // the last one is drawn, in its place in the order: the earlier ones lie under it.
  const size_t w = size_t(area.Right - area.Left + 1);
  std::vector<bool> seen(w * size_t(area.Bottom - area.Top + 1));
  std::vector<bool> last(Handles.size());
  for (size_t i = Handles.size(); i-- > 0;) {
    const TPoint& h = Handles[i];
    if (!inside(area, h)) continue;
    const size_t k = size_t(h.Y - area.Top) * w + size_t(h.X - area.Left);
    if (seen[k]) continue;
    seen[k] = true;
    last[i] = true;
  }
  for (size_t i = 0; i < Handles.size(); ++i)
    if (last[i]) DrawPointSymbol(Canvas, 1, Handles[i], size);
}

bool TDrawCurve::HitTestHandles(const TPoint& P, TCurveHandleHit& Hit) const {
  if (Hit.Curve != nullptr || !HasEditHandles() || ThinPen) return false;
  const TRect area = shrunk(Graph_.Areas().Plot, 2);
  if (!inside(area, P)) return false;
  const int32_t n = int32_t(Handles.size());
  for (int32_t i = 0; i < n; ++i) {
    const TPoint& h = Handles[size_t(i)];
    if (inside(area, h) && insideExclusive(PointHandleRect(h), P)) {
      Hit.Curve = Curve_;
      Hit.Kind = 1;
      Hit.First = i;
      Hit.Second = MainPart ? 1 : 2;
      Hit.Handles = {Handles[size_t(std::max(0, i - 1))], h, Handles[size_t(std::min(n - 1, i + 1))]};
      return true;
    }
  }
  for (int32_t i = 1; i < n; ++i) {
    const TPoint& a = Handles[size_t(i - 1)];
    const TPoint& b = Handles[size_t(i)];
    // Two handles in one pixel column have no line between them to touch.
    if (a.X == b.X) continue;
    const TRect span{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    if (!inside(span, P)) continue;
    const double m = double(int64_t(b.Y) - a.Y) / double(int64_t(b.X) - a.X);
    const double c = (double(b.X) * a.Y - double(b.Y) * a.X) / double(int64_t(b.X) - a.X);
    const TPoint on{P.X, int32_t(std::nearbyint(P.X * m + c))};
    if (inside(area, on) && insideExclusive(PointHandleRect(on), P)) {
      Hit.Curve = Curve_;
      Hit.Kind = 2;
      Hit.First = i - 1;
      Hit.Second = i;
      return true;
    }
  }
  return false;
}

// ====================================================================== TDrawCurveList

void TDrawCurveList::RemoveCurve(const TCurveDataGraph* Curve) {
  std::erase_if(Items_, [Curve](const std::unique_ptr<TDrawCurve>& d) { return &d->Curve() == Curve; });
  ++Generation_;
}

TDrawCurve& TDrawCurveList::AddDrawCurve(const TPoint& Origin, bool MainPart, bool WithHandles,
                                         TCurveDataGraph& Curve) {
  ++Generation_;
  Items_.push_back(std::make_unique<TDrawCurve>(Graph_, Origin, MainPart, WithHandles, Curve));
  return *Items_.back();
}

void TDrawCurveList::AddCurvesCartesian(const TCurveDataListGraph& List, const TCartesianMapping& M,
                                        int32_t DisplayType, int32_t Outline) {
  const TPoint origin = MapOrigin(M.MapRect, M.XRange, M.ZRange, M.XLig, M.ZLig, M.XScale, M.ZScale);
  // The traces are mapped after all are made, each by one of a few threads
  // where there are many points: a mapping reads its curve alone and writes
  // its own trace (fifty curves of 64k points took 10-25 ms on one thread).
  struct TJob {
    TDrawCurve* D;
    TCartesianMapping M;
    int32_t Part;
    bool Interpolate;
  };
  std::vector<TJob> jobs;
  int64_t points = 0;
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    // A lone point still shows (as a bar); an empty or hidden curve does not.
    if (c == nullptr || c->IsHidden() || c->Count < 1 || c->Abscissa.Data == nullptr) continue;
    const bool interpolate = c->IsPolarComplex() &&
                             (DisplayType == bt_Real || DisplayType == bt_Imag || DisplayType == bt_Complex);
    const bool withHandles = Outline == co_Editing && c->CanChange() && !interpolate;
    const bool dual = c->IsComplex() && isDualDisplay(DisplayType);
    for (int32_t part = 1; part <= (dual ? 2 : 1); ++part) {
      TCartesianMapping m = M;
      if (part == 2) m.ZRange = SecondPartRange(DisplayType, M.ZRange);
      const bool handles = withHandles && (part == 1 || DisplayType == bt_Complex);
      TDrawCurve& d = AddDrawCurve(origin, part == 1, handles, *c);
      jobs.push_back({&d, m, part, interpolate});
      points += c->Count;
    }
  }
  auto map = [&](const TJob& J) {
    TDrawCurve& d = *J.D;
    const TCurveDataGraph& c = d.Curve();
    d.Points.clear();
    // Thinning keeps a few points per column: the buffer grows with them, not with the samples.
    d.Points.reserve(size_t(std::min(c.Count, 4096)) * 2);
    if (Outline != co_Curve)
      MapCurvePlain(J.M, DisplayType, J.Part, c, d.Points);
    else if (J.Interpolate)
      MapCurvePhaseInterpolated(J.M, DisplayType, J.Part, c, d.Points);
    else
      MapCurveDecimated(J.M, DisplayType, J.Part, c, d.Points);
  };
  constexpr int64_t kThreadedFrom = 200000;  // points of all curves; below, threads cost more than they save
  const size_t threads = points >= kThreadedFrom ? threadsFor(jobs.size(), 2) : 1;
  std::vector<char> done(jobs.size(), 0);
  if (threads > 1) done = onThreads(jobs.size(), threads, [&](size_t k) { map(jobs[k]); });
  for (size_t k = 0; k < jobs.size(); ++k) {
    const TJob& J = jobs[k];
    if (!done[k]) map(J);
    J.D->UpdateThinPen();
    if (J.D->WithHandles) MapCurveHandles(J.M, DisplayType, J.Part, J.D->Curve(), J.D->Handles);
  }
}

void TDrawCurveList::AddCurvesPolar(const TCurveDataListGraph& List, const TPolarGeometry& G, const TRange& ZRange,
                                    double ZLig, int32_t ZScale, int32_t DisplayType, const TRect& Plot) {
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    if (c == nullptr || c->IsHidden() || c->Count < 1 || c->Abscissa.Data == nullptr) continue;
    const bool dual = c->IsComplex() && isDualDisplay(DisplayType);
    for (int32_t part = 1; part <= (dual ? 2 : 1); ++part) {
      const TRange range = part == 2 ? SecondPartRange(DisplayType, ZRange) : ZRange;
      TDrawCurve& d = AddDrawCurve(TPoint{G.CX, G.CY}, part == 1, false, *c);
      // Long curves put many samples into one pixel; a repeated point adds nothing
      // to the trace (or to a spike), but every repaint stroked it.
      MapCurvePolarDistinct(Plot, G, range, ZLig, ZScale, DisplayType, part, *c, d.Points);
      d.Points.shrink_to_fit();
      d.UpdateThinPen();
    }
  }
}

void TDrawCurveList::Draw(GraphCanvas& Canvas, bool Plain, bool HighlightSelection, bool Printing) {
  if (Plain || !HighlightSelection) {
    std::vector<int32_t> modes(Items_.size(), hm_Normal);
    buildMasks(Canvas, modes, Printing);
    for (auto& d : Items_) d->Draw(Canvas, hm_Normal, Printing);
    return;
  }
  std::vector<bool> selected(Items_.size());
  for (size_t i = 0; i < Items_.size(); ++i) selected[i] = Items_[i]->IsSelected();
  const bool dim = Graph_.Layout().Curves.DimUnselected || CurveDefaults().CurveDrawType == 1;
  std::vector<int32_t> modes(Items_.size());
  for (size_t i = 0; i < Items_.size(); ++i)
    modes[i] = selected[i] ? (dim ? hm_Normal : hm_Emphasised) : (dim ? hm_Dimmed : hm_Normal);
  buildMasks(Canvas, modes, Printing);
  for (size_t i = 0; i < Items_.size(); ++i)
    if (!selected[i]) Items_[i]->Draw(Canvas, modes[i], Printing);
  for (size_t i = 0; i < Items_.size(); ++i)
    if (selected[i]) Items_[i]->Draw(Canvas, modes[i], Printing);
}

void TDrawCurveList::buildMasks(GraphCanvas& Canvas, const std::vector<int32_t>& Modes, bool Printing) {
  // The masks the traces will be painted from and that are not kept yet
  // (after a rebuild: all of them), each built by one of a few threads: a
  // mask is arithmetic on the trace's points alone.
  TStrokeMask target;
  if (!maskDevice(Canvas, target)) return;  // each trace's pen is its own (below)
  std::vector<std::pair<uint64_t, TStrokeMask>> jobs;
  std::vector<uint64_t> live;  // kept masks still to be painted
  GraphCanvas pen;  // no device: only the pen SetupPen chooses
  for (size_t i = 0; i < Items_.size(); ++i) {
    TDrawCurve& d = *Items_[i];
    if (d.Curve().Count < 1 || d.Points.size() <= StrokePiece + 1) continue;
    const int32_t outline = d.Outline();
    if (outline != co_Curve && outline != co_Editing) continue;
    d.SetupPen(pen, Modes[i], Printing, Graph_.GetCurveColor(d.Curve().Pen.Number));
    if (pen.Pen.Style != psSolid || (target.Ratio == 1.0 && pen.Pen.Width <= 1)) continue;
    TStrokeMask m = target;
    m.Width = pen.Pen.Width;
    const uint64_t key = maskKey(&d, m.Width);
    if (keptMask(m, key, d.Points) != nullptr) {
      live.push_back(key);
      continue;
    }
    m.Points = d.Points;
    jobs.emplace_back(key, std::move(m));
  }
  const size_t threads = threadsFor(jobs.size(), 4);
  if (threads < 2) return;  // built as they are painted
  // (one that fails is left to the painting, which builds it on this thread)
  const std::vector<char> built = onThreads(jobs.size(), threads, [&](size_t k) { buildMask(jobs[k].second); });
  makeRoomForMasks(jobs.size(), live);
  for (size_t k = 0; k < jobs.size(); ++k)
    if (built[k]) keepMask(jobs[k].first, std::move(jobs[k].second));
}

void TDrawCurveList::AppendDrawKey(std::vector<int64_t>& Key, bool Plain, bool HighlightSelection) {
  const TStyleCurveRec& style = Graph_.Layout().Curves;
  const bool highlight = !Plain && HighlightSelection;
  const bool dim = style.DimUnselected || CurveDefaults().CurveDrawType == 1;
  Key.insert(Key.end(), {Generation_, highlight ? 1 : 0, dim ? 1 : 0, style.BarType, style.BarsFromBottom ? 1 : 0});
  GraphCanvas pen;  // no device: only the pen SetupPen chooses
  for (auto& d : Items_) {
    const bool selected = highlight && d->IsSelected();
    const int32_t mode = !highlight ? hm_Normal : selected ? (dim ? hm_Normal : hm_Emphasised)
                                                          : (dim ? hm_Dimmed : hm_Normal);
    const TCurveColour entry = Graph_.GetCurveColor(d->Curve().Pen.Number);
    d->SetupPen(pen, mode, false, entry);
    Key.insert(Key.end(), {mode, entry.Symbol, int64_t(pen.Pen.Color), pen.Pen.Width, pen.Pen.Style,
                           int64_t(d->SymbolFillColour), d->SpacerSize, d->SymbolsShown ? 1 : 0, d->SymbolDensity});
  }
}

void TDrawCurveList::BringSelectedToFront() {
  for (size_t i = 0; i < Items_.size(); ++i) {
    if (!Items_[i]->IsSelected()) continue;
    ++Generation_;
    auto d = std::move(Items_[i]);
    Items_.erase(Items_.begin() + ptrdiff_t(i));
    Items_.push_back(std::move(d));
    return;
  }
}

bool TDrawCurveList::HitTest(const TPoint& P, TCurveHandleHit& Hit) const {
  for (const auto& d : Items_)
    if (d->HitTestHandles(P, Hit)) return true;
  return false;
}

}  // namespace kelo
