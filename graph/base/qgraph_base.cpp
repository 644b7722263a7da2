/*
 * Implements the widget behind the graph kinds: layout style, x axis, computed areas, draw lists
 * and two images. Rebuild runs the pipeline in a fixed order, from fonts and areas over data,
 * ticks and legends to Bitmap_. Painting composes Traces_ from that bitmap and the curves, blits
 * it and draws the overlays on top; BitmapSerial_ tells when the composed image is stale. A resize
 * posts a message to the widget, so that a burst of them ends in one rebuild. The style and axis
 * setters change stored values without calling Rebuild.
 */
#include "graph/base/qgraph_base.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Frame images in large pages (see frameImage); not under the address
// sanitizer, which checks the heap's blocks.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define KELO_LARGE_FRAMES 1
#include <sys/mman.h>
#else
// With 0 the page pool below is not compiled and frameImage hands out ordinary images.
#define KELO_LARGE_FRAMES 0
#endif

#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "graph/colour/hsl_color.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/editorstyle.h"
#include "graph/base/graph_messages.h"
#include "graph/base/graph_server.h"
#include "graph/style/style_manager.h"
#include "platform/main_window_sink.h"

namespace kelo {

namespace {

// Created on first use, so a factory may be installed during static initialisation. Until then it
// is empty and a new graph gets no x axis, which is why XAxis_ is tested before use.
TXAxisFactory& xAxisFactory() {
  static TXAxisFactory factory;
  return factory;
}

// Packs red into the lowest byte and blue into the third, the reverse of QRgb: red 255, green 255,
// blue 0 gives 0x0000FFFF.
TColor toTColor(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

TCircleRec circleOf(const TPolarCircleRec& c) { return TCircleRec{c.CenterX, c.CenterY, c.Radius, c.SpanMode}; }

// Falls back to 96 without a GUI application or a screen, and never gives less than 1.
int32_t screenPpi() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return std::max(1, static_cast<int32_t>(std::lround(s->logicalDotsPerInch())));
  return 96;
}

}  // namespace

// A full copy of the layout style: the settings, and the style's identity once
// the graph holds the style class.
void CopyLayoutStyle(TGraphLayoutStyle& Dst, const TGraphLayoutStyle& Src) { CopyFrom(Dst, Src, false); }

// A copy to read into, so that a damaged block leaves the graph's style as it was.
std::unique_ptr<TGraphLayoutStyle> layoutCopy(const TGraphLayoutStyle& Src) {
  auto copy = std::make_unique<TGraphLayoutStyle>();
  CopyLayoutStyle(*copy, Src);
  return copy;
}

void SetXAxisFactory(TXAxisFactory Factory) { xAxisFactory() = std::move(Factory); }

// ====================================================================== life

TQGraph_Base::TQGraph_Base(QWidget* Parent) : QWidget(Parent) {
  // Registered first: Id is set from here on, before the x axis factory is handed the graph.
  GraphServer().Register(this);
  // Assigned directly, because SetGraphKind would mark the new graph modified and tell the main
  // window.
  Kind_ = gk_Cartesian;
  resize(250, 120);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the bitmap covers everything
  Ppi_ = screenPpi();
  Stamp = NextUniqueId();
  PlainColour = clWhite;
  // New graphs start from the style the window's slot names (or the first layout style).
  if (TStyleManager* Styles = GlobalStyleManager()) Layout_ = Styles->CreateLayoutForNewControl();
  // Reached without a style manager or when it delivers nothing. After this Layout_ is never null,
  // and the methods below rely on that without testing it.
  if (!Layout_) {
    Layout_ = std::make_unique<TGraphLayoutStyle>();
    Layout_->Reset();
  }
  for (auto& list : GridLists_) list = std::make_unique<TDrawGridList>(*this);
  LegendList_ = std::make_unique<TDrawAxisLegendList>(*this);
  // Last, so that the factory gets a graph that already has its style and its draw lists.
  if (xAxisFactory()) XAxis_ = xAxisFactory()(*this);
}

TQGraph_Base::~TQGraph_Base() {
  // Owned parts go first; the registry forgets the graph whatever happened.
  try {
    // An exception leaving a destructor would end the program, so whatever these steps throw is
    // swallowed. The axis goes while the layout style still exists.
    XAxis_.reset();
    ClearUserIcons();
    Layout_.reset();
  } catch (...) {
  }
  GraphServer().Unregister(this);
}

// ====================================================================== kind, modified, events

void TQGraph_Base::SetGraphKind(int32_t Kind) {
  Kind_ = Kind;
  SetModified();
}

// Only the first change is reported: once Modified_ is set, further calls return at once until it
// is cleared. While Loading_ is set, nothing is recorded or sent.
void TQGraph_Base::SetModified() {
  if (Modified_ || Loading_) return;
  if (platform::IMainWindowSink* sink = platform::MainWindowSink())
    sink->SendMessage(platform::wm_MainModified, 2, 0);
  Modified_ = true;
}

void TQGraph_Base::DoRangeChanged(int32_t Code) {
  if (OnRangeChanged) OnRangeChanged(this, Code);
}
void TQGraph_Base::DoRangeToSiblings(int32_t Code) {
  if (OnRangeToSiblings) OnRangeToSiblings(this, Code);
}
void TQGraph_Base::DoLegendsToSiblings(int32_t Code) {
  if (OnLegendsToSiblings) OnLegendsToSiblings(this, Code);
}
void TQGraph_Base::DoScalingToSiblings(const TScalingToSiblingsRec& Record) {
  if (OnScalingToSiblings) OnScalingToSiblings(this, Record);
}

void TQGraph_Base::SetGraphCaption(const std::string& Text) {
  if (OnSetCaption) OnSetCaption(this, Text);
}

void TQGraph_Base::GetGraphCaption(std::string& Text) const {
  Text.clear();
  // The handler takes a graph it may change, hence the cast. Text was cleared above, so without a
  // handler the caller gets no leftover of its own.
  if (OnGetCaption) OnGetCaption(const_cast<TQGraph_Base*>(this), Text);
}

QObject* TQGraph_Base::GetHostEditor() {
  QObject* editor = nullptr;
  if (OnGetEditor) OnGetEditor(this, editor);
  return editor;
}

QObject* TQGraph_Base::GetBalloonHost() {
  QObject* host = nullptr;
  if (OnGetBalloonHost) OnGetBalloonHost(this, host);
  return host;
}

void TQGraph_Base::SetDialogOpen(bool Flag) {
  DialogOpen_ = Flag;
  update();
}

void TQGraph_Base::SetResizeHook(bool Option, int32_t Mode, TResizeHook Callback, void* Data, int32_t Sides) {
  ResizeOption_ = Option;
  ResizeMode_ = Mode;
  ResizeSides_ = Sides;
  ResizeCallback_ = std::move(Callback);
  ResizeData_ = Data;
}

// ====================================================================== layout style readers

namespace {
// The limits the readers below test an index against before they reach into the arrays of the
// style.
constexpr size_t kAreas = 6, kGridLines = 9, kLayoutColours = 5;
}

// A transparent area still gets a real colour, namely the one that shows through it, while
// PaintType stays 1 for callers that must tell the two apart. An index out of range gives the
// default paint, opaque white.
TAreaPaint TQGraph_Base::GetAreaPaint(int32_t Area) const {
  const auto& areas = Layout_->General.Areas;
  if (Area < 0 || static_cast<size_t>(Area) >= kAreas) return TAreaPaint{};
  const TStyleAreaColorRec& e = areas[static_cast<size_t>(Area)];
  TAreaPaint p{e.PaintType, ColorOfEntry(e)};
  if (p.PaintType == 1) {
    // These three areas lie on the background, so an opaque background shows through them: with
    // area 0 opaque blue, a transparent area 1 reports blue. Otherwise the plain colour set by the
    // host comes first, and the window colour of the palette last.
    if ((Area == 1 || Area == 3 || Area == 4) && areas[0].PaintType == 0)
      p.Colour = ColorOfEntry(areas[0]);
    else if (UsePlainColour != 0)
      p.Colour = PlainColour;
    else
      p.Colour = toTColor(palette().color(QPalette::Window));
  }
  return p;
}

namespace {

// The paint type of a grid line entry: a hidden level hides its finer levels.
int32_t gridPaintType(const std::array<TStyleGridLineRec, 9>& Lines, int32_t Line) {
  int32_t type = Lines[static_cast<size_t>(Line)].PaintType;
  while (type != 2 && (Line == 1 || Line == 2 || Line == 5 || Line == 6)) {
    Line = Line == 1 ? 0 : Line == 2 ? 1 : Line == 5 ? 4 : 5;
    if (Lines[static_cast<size_t>(Line)].PaintType == 2) type = 2;
  }
  return type;
}

}  // namespace

TGridLineStyle TQGraph_Base::GetGridLineStyle(int32_t Line) const {
  if (Line < 0 || static_cast<size_t>(Line) >= kGridLines) return TGridLineStyle{};
  const auto& lines = Layout_->General.GridLines;
  const TStyleGridLineRec& e = lines[static_cast<size_t>(Line)];
  return TGridLineStyle{e.LineStyle, gridPaintType(lines, Line), ColorOfEntry(e)};
}

// A contour graph has its levels 0 to 2 at the entries 4 to 6, other kinds at 0 to 2.
// PrepareDrawLists uses the same offset, so the two must change together.
bool TQGraph_Base::IsGridLevelVisible(int32_t Level) const {
  if (Level < 0 || Level > 2) return false;
  // Asked for every tick: the colour is not needed.
  return gridPaintType(Layout_->General.GridLines, IsContour() ? 4 + Level : Level) != 2;
}

TColor TQGraph_Base::GetLayoutColour(int32_t Item) const {
  if (Item < 0 || static_cast<size_t>(Item) >= kLayoutColours) return clBlack;
  return ColorOfEntry(Layout_->General.LayoutColors[static_cast<size_t>(Item)]);
}

// C1, C2 and C3 come from the items 2, 4 and 3, so the order is not that of the style.
void TQGraph_Base::GetProcWinColours(TAreaPaint& Paint, TColor& C1, TColor& C2, TColor& C3) const {
  Paint = GetAreaPaint(3);
  C1 = GetLayoutColour(2);
  C2 = GetLayoutColour(4);
  C3 = GetLayoutColour(3);
}

TCurveColour TQGraph_Base::GetCurveColor(int32_t N) const {
  const TStyleCurveColorRec& e = Layout_->CurveColorOf(N);
  return TCurveColour{e.Symbol, ColorOfEntry(e)};
}

void TQGraph_Base::GetFontName(std::string& Name) const {
  Name = Layout_->Fonts.FontName;
  if (Name.empty()) Name = "Verdana";
}

int32_t TQGraph_Base::GetGridStyle() const {
  const auto& g = Layout_->General.GridStyle;
  // The balloon graph sits at index 4 and entry 3 is never returned here; an unknown kind is read
  // as entry 0. TGraphLayoutView::GridStyleOf uses the same mapping and has to stay in step.
  return g[Kind_ == gk_Balloon ? 4 : (Kind_ >= 0 && Kind_ < 3 ? static_cast<size_t>(Kind_) : 0)];
}

// The rectangle carries four separate widths, not corners. They are converted at Ppi_, so they
// change with SetPpi, and a left or right width of 0 lets LayoutGraphAreas choose one itself.
void TQGraph_Base::GetLegendMargins(TRect& Rect) const {
  const TStyleSpacingRec& sp = Layout_->Spacing;
  Rect = TRect{LayoutUnitToPixelsAt(sp.Unit, sp.LeftSpace, Ppi_), LayoutUnitToPixelsAt(sp.Unit, sp.TopSpace, Ppi_),
               LayoutUnitToPixelsAt(sp.Unit, sp.RightSpace, Ppi_),
               LayoutUnitToPixelsAt(sp.Unit, sp.BottomSpace, Ppi_)};
}

int32_t TQGraph_Base::GetLevelLegendWidth() const {
  const TStyleSpacingRec& sp = Layout_->Spacing;
  return LayoutUnitToPixelsAt(sp.Unit, sp.LevelLegendWidth, Ppi_);
}

// ---------------------------------------------------------------- legend formats

void TQGraph_Base::SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Rec) {
  Layout_->SetLegendFormat(Kind_, Axis, Rec);
  SetModified();
}

// StripMark takes off the trailing line break that protects a text against SetAutoAxisLegendText.
// A record meant to be written back has to be read without stripping, or the protection is lost;
// the setters below therefore read from Layout_ directly.
void TQGraph_Base::GetLegendFormat(int32_t Axis, bool StripMark, TGraphLegendFormatRec& Rec) const {
  Layout_->GetLegendFormat(Kind_, Axis, Rec);
  if (StripMark) Rec.LegendText = RemoveTrailingLineBreak(Rec.LegendText);
}

// A legend text that ends in a line break is fixed: it stays, the call returns false and the graph
// is not marked modified. Any other text, an empty one included, is replaced.
bool TQGraph_Base::SetAutoAxisLegendText(int32_t Axis, const std::string& Text) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  if (EndsWithLineBreak(f.LegendText)) return false;
  f.LegendText = Text;
  SetLegendFormat(Axis, f);
  return true;
}

// Replaces the text even when it carries the trailing line break, so a fixed text stays fixed only
// if Text brings the break along. Reading the record first keeps decimals, unit and the other
// fields.
void TQGraph_Base::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  f.LegendText = Text;
  SetLegendFormat(Axis, f);
}

void TQGraph_Base::SetAxisLegendTextAndUnit(int32_t Axis, const std::string& Text, int32_t UnitType) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  f.LegendText = Text;
  f.UnitType = UnitType;
  SetLegendFormat(Axis, f);
}

void TQGraph_Base::GetAxisLegendText(int32_t Axis, std::string& Text) const {
  TGraphLegendFormatRec f;
  GetLegendFormat(Axis, true, f);
  Text = f.LegendText;
}

void TQGraph_Base::SetAxisUnit(int32_t Axis, const TAxisUnitRec& Unit) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  f.Decimals = Unit.Decimals;
  f.UnitType = Unit.UnitType;
  SetLegendFormat(Axis, f);
}

// The unit type returned has passed through GetBodeTypeUnitType and may differ from the stored
// one, so it should not be written back blindly with SetAxisUnit.
TAxisUnitRec TQGraph_Base::GetAxisUnit(int32_t Axis, int32_t BodeType) const {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  return TAxisUnitRec{f.Decimals, GetBodeTypeUnitType(BodeType, f.UnitType)};
}

void TQGraph_Base::SetAxisUnitType(int32_t Axis, int32_t UnitType) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  f.UnitType = UnitType;
  SetLegendFormat(Axis, f);
}

void TQGraph_Base::SetAxisShowAlways(int32_t Axis, bool Flag) {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  f.ShowAlways = Flag;
  SetLegendFormat(Axis, f);
}

bool TQGraph_Base::GetAxisShowAlways(int32_t Axis) const {
  TGraphLegendFormatRec f;
  Layout_->GetLegendFormat(Kind_, Axis, f);
  return f.ShowAlways;
}

// There are just two flags: the axes up to ai_Y share the abscissa flag and those after it the
// ordinate flag. Setting one axis therefore sets its whole group.
void TQGraph_Base::SetLogDensityDynamic(int32_t Axis, bool Flag) {
  (Axis <= ai_Y ? Layout_->General.LogDensityAbscissa : Layout_->General.LogDensityOrdinates) = Flag;
  SetModified();
}

bool TQGraph_Base::GetLogDensityDynamic(int32_t Axis) const {
  return Axis <= ai_Y ? Layout_->General.LogDensityAbscissa : Layout_->General.LogDensityOrdinates;
}

// The layout reserves room for numbers when there is data or when the axis is set to show them
// always, even on an empty graph.
bool TQGraph_Base::HasLeftNumberLegends() const { return HasLeftData(true) || GetAxisShowAlways(ai_Left); }
bool TQGraph_Base::HasRightNumberLegends() const { return HasRightData(true) || GetAxisShowAlways(ai_Right); }

// Font sizes and areas keep their old values until the next CalcFonts and layout, so a rebuild has
// to follow.
void TQGraph_Base::SetPpi(int32_t Ppi) { Ppi_ = std::max(1, Ppi); }

// ====================================================================== geometry

int32_t TQGraph_Base::GetSpacerSize() const {
  const TStyleSpacingRec& sp = Layout_->Spacing;
  // A spacer of 0 or less, or one so small that it converts to 0 pixels, falls back to the default
  // of 10 points, which is 13 pixels at 96 pixels per inch.
  const int32_t s = sp.Spacer > 0.0 ? LayoutUnitToPixelsAt(sp.Unit, sp.Spacer, Ppi_) : 0;
  return s > 0 ? s : DefaultSpacerPixels(Ppi_);
}

// Height divided by width: a full circle needs 1, a half circle only half its width in height.
// Cartesian and contour graphs follow the style, and 0 means that the plot takes the room it gets.
double TQGraph_Base::GetAspectRatio() const {
  if (IsPolar()) return GetAngleSpanMode() == 0 ? 1.0 : 0.5;
  if (IsBalloon()) return 1.0;
  const TStyleGraphLayoutRec& g = Layout_->General;
  return g.Sizing == 1 ? g.AspectRatio : 0.0;
}

// Has to agree with GetAspectRatio: true exactly where that gives a usable ratio. FitSizes relies
// on it to skip the fit.
bool TQGraph_Base::HasFixedAspect() const {
  if (IsPolar() || IsBalloon()) return true;
  const TStyleGraphLayoutRec& g = Layout_->General;
  return g.Sizing == 1 && g.AspectRatio > 0.0;
}

// The stored ratio stays, so a return to sizing 1 finds it again.
void TQGraph_Base::SetSizingToWindow() { Layout_->General.Sizing = 0; }

void TQGraph_Base::SetLayoutSizing(int32_t Sizing, double AspectRatio) {
  Layout_->General.Sizing = Sizing;
  Layout_->General.AspectRatio = AspectRatio;
}

// The areas are in widget coordinates, so the screen point is mapped first. The answer refers to
// the last layout, not to a resize still waiting for its rebuild.
int32_t TQGraph_Base::GetDropArea(const QPoint& ScreenPoint) const {
  const QPoint p = mapFromGlobal(ScreenPoint);
  return PointZone(TPoint{p.x(), p.y()}, Kind_, Areas_.Plot, Areas_.LevelLegend);
}

// Returns the size of the numbers font and, on the way, sets FontScale_, FontSizes_ and
// FontHeights_. The layout reads those heights, so this has to run before LayoutForKind with the
// size the layout is meant for.
int32_t TQGraph_Base::CalcFonts(const TGraphSize& OutputSize) {
  const TStyleGraphFontRec& v = Layout_->Fonts;
  GraphCanvas canvas;
  canvas.SetPpi(Ppi_);
  GetFontName(canvas.Font.Name);
  canvas.Font.Size = v.FontSize;
  const int32_t result = v.DynGraph ? AutoFontSize(canvas, OutputSize) : v.FontSize;
  // All groups grow by the same factor. A base of 8 points fitted to 12 gives 1.5, so a header 2
  // points larger becomes 10 * 1.5 = 15. A base of 0 or less keeps the factor at 1.
  FontScale_ = v.FontSize > 0 ? double(result) / v.FontSize : 1.0;
  for (int32_t g = 0; g < 5; ++g) {
    // The sizes of a damaged file may overflow 32 bits together: summed wide here, then clamped
    // as any size, for GetFontSizeOfGroup raises on that, and this runs while painting.
    const int64_t size =
        g == fg_Numbers ? v.FontSize : int64_t(v.FontSize) + v.Groups[static_cast<size_t>(g)].SizeDiff;
    const double scaled = std::nearbyint(double(size) * FontScale_);
    FontSizes_[static_cast<size_t>(g)] = static_cast<int32_t>(std::clamp(scaled, 2.0, 32767.0));
    canvas.Font.Size = FontSizes_[static_cast<size_t>(g)];
    FontHeights_[static_cast<size_t>(g)] = std::abs(canvas.FontPixelHeight());
  }
  return result;
}

// Gathers what the layout arithmetic needs from the style and the graph, so that LayoutGraphAreas
// itself knows neither. The font heights are those of the last CalcFonts. Only Areas is written,
// which lets FitSizes lay out into a record of its own.
void TQGraph_Base::LayoutForKind(int32_t Mode, const TRect& Rect, TGraphAreasRec& Areas,
                                 const TGraphSize& RequestedPlotSize) {
  const TStyleGraphLayoutRec& v = Layout_->General;
  TRect margins;
  GetLegendMargins(margins);
  TGraphLayoutMetrics m;
  m.Kind = Kind_;
  m.Units = GetSpacingUnits();
  m.FontHeights = FontHeights_;
  m.CaptionShown = IsCaptionShown();
  m.VerticalLegends = v.LegendOrientation == 1;
  m.LeftSpace = margins.Left;
  m.RightSpace = margins.Right;
  const int32_t grid = GetGridStyle();
  // AddYTick writes number labels for the same two styles only, so the band reserved here and the
  // labels drawn belong together.
  m.GridOutside = grid == 0 || grid == 1;
  for (int32_t a = 0; a < 5; ++a) m.Decimals[static_cast<size_t>(a)] = GetAxisDecimals(a);
  m.HasLeftNumberLegends = HasLeftNumberLegends();
  m.HasRightNumberLegends = HasRightNumberLegends();
  m.RightOrdinateDetached = v.RightOrdinateMode != 0;
  m.HasLevelLegend = HasLegendListbox(false);
  m.LevelLegendWidth = GetLevelLegendWidth();
  m.AspectRatio = GetAspectRatio();
  LayoutGraphAreas(m, Mode, Rect, RequestedPlotSize, Areas);
}

// Fonts follow the size of the graph while the bands, and with an aspect ratio the outer size too,
// follow the fonts. So the fonts are first taken for the whole output rectangle and then checked
// against the fitted one.
void TQGraph_Base::CalcPlotRect() {
  const TRect out = GetOutputRect();
  const TGraphSize size{out.Right - out.Left + 1, out.Bottom - out.Top + 1};
  const int32_t first = CalcFonts(size);
  const bool dyn = Layout_->Fonts.DynGraph;
  // If the whole output gives 12 points and the fitted outer area only 9, the second pass lays out
  // anew with 9. The count is bounded, so two sizes that keep calling for each other cannot loop.
  for (int pass = 0; pass < 2; ++pass) {
    LayoutForKind(0, out, Areas_, TGraphSize{0, 0});
    if (!dyn) break;
    const TRect& o = Areas_.Outer;
    if (CalcFonts(TGraphSize{o.Right - o.Left + 1, o.Bottom - o.Top + 1}) == first) break;
  }
  // Kept for the draw events and the legend places, which use it without a new layout.
  PlotCentre_ = PlotCentreOf(Areas_);
}

// OuterSize is both the wish and the result. The trial layouts go to a local record, so Areas_
// stays as it is, but CalcFonts overwrites the font fields; they fit the window again only after
// the next CalcPlotRect.
void TQGraph_Base::FitSizes(int32_t Mode, const TGraphSize& PlotSize, TGraphSize& OuterSize) {
  const bool dyn = Layout_->Fonts.DynGraph;
  const TRect out = GetOutputRect();
  TGraphAreasRec local{};
  auto passes = [&](const TGraphSize& requested) {
    int32_t fonts = CalcFonts(OuterSize);
    for (int pass = 0; pass < 2; ++pass) {
      // Sizes are differences of edges here, without the + 1 of CalcPlotRect. The result below is
      // taken the same way, so a size that needs no fit comes back unchanged.
      const TRect r{out.Left, out.Top, out.Left + OuterSize.Width, out.Top + OuterSize.Height};
      LayoutForKind(Mode, r, local, requested);
      OuterSize = TGraphSize{local.Outer.Right - local.Outer.Left, local.Outer.Bottom - local.Outer.Top};
      if (!dyn) break;
      const int32_t next = CalcFonts(OuterSize);
      if (next == fonts) break;
      fonts = next;
    }
  };
  if (int64_t(PlotSize.Width) + PlotSize.Height > 0) {
    const TGraphSize p = AdjustSizeToAspect(PlotSize, Mode, GetAspectRatio());
    // A first guess for choosing the fonts, a tenth larger than the plot and at least 33 on each
    // side: a plot 200 wide starts from 220. The passes then replace it by the size the bands
    // really need.
    OuterSize = TGraphSize{static_cast<int32_t>(std::nearbyint(std::max(30, p.Width) * 1.1)),
                           static_cast<int32_t>(std::nearbyint(std::max(30, p.Height) * 1.1))};
    passes(p);
    return;
  }
  // With neither side given there is nothing to derive from, so a small square stands in.
  if (OuterSize.Width <= 0 && OuterSize.Height <= 0) OuterSize = TGraphSize{30, 30};
  if (!HasFixedAspect()) return;
  // A missing side is derived from the given one; fitting both ways would shrink the given side whenever the
  // layout keeps a minimum plot height.
  if (Mode == 0 && OuterSize.Height <= 0) Mode = 2;
  else if (Mode == 0 && OuterSize.Width <= 0) Mode = 1;
  passes(TGraphSize{0, 0});
}

void TQGraph_Base::XLegendPlace(int32_t TextWidth, TLegendPlace& Legend, TLegendPlace& Hint) const {
  const TGraphAreasRec& a = Areas_;
  const int32_t h2 = FontHeights_[2];
  // With vertical legends the x legend and the hint each get a row across the plot. The hint's row
  // starts at Header.Bottom, which LayoutGraphAreas puts one marker font height above
  // Legends.Bottom in that case.
  if (GetAxisLegendOrientation() == 1) {
    Hint = TLegendPlace{a.Plot.Left, a.Header.Bottom, 6, a.Plot.Right - a.Plot.Left};
    Legend = TLegendPlace{a.Plot.Left, a.Legends.Bottom, 6, a.Plot.Right - a.Plot.Left};
  } else if (IsCartesian() || IsContour()) {
    // The legend takes its text width plus three font heights at the right, and the hint gets what
    // is left of it. With the plot ending at 500, a text of 80 and h2 of 12, f is 116 and the hint
    // is placed at 384.
    const int32_t f = TextWidth + 3 * h2;
    Legend = TLegendPlace{a.Plot.Right, a.Legends.Bottom, 2, f};
    Hint = TLegendPlace{a.Plot.Right - f, a.Legends.Bottom, 2, a.Plot.Right - a.Outer.Left - f};
  } else {
    // Polar and balloon graphs split the row at the plot centre: the legend goes right of it and
    // the hint left, one font height apart.
    Legend = TLegendPlace{PlotCentre_.X, a.Legends.Bottom, 0, a.Outer.Right - PlotCentre_.X};
    Hint = TLegendPlace{PlotCentre_.X - h2, a.Legends.Bottom, 2, PlotCentre_.X - a.Outer.Left - h2};
  }
}

TLegendPlace TQGraph_Base::HeaderPlace() const {
  const TGraphAreasRec& a = Areas_;
  // The header band is one header font height plus one spacer high. Starting one font height above
  // its lower edge puts the text at the bottom and leaves the spacer free above it.
  const int32_t y = a.Header.Top - FontHeights_[1];
  if (Layout_->General.HeaderAlignment == 1) return TLegendPlace{a.Plot.Left, y, 6, GetPlotWidth()};
  if (IsPolar() || IsBalloon()) {
    const int32_t q = GetSpacerSize() / 4;
    return TLegendPlace{a.Outer.Left + q, y, 0, a.Outer.Right - a.Outer.Left - q};
  }
  return TLegendPlace{a.Plot.Left, y, 0, GetPlotWidth()};
}

// ====================================================================== x axis

void TQGraph_Base::SetXScaleType(int32_t Type) {
  // A graph may have no axis object. The setters then change nothing but still mark the graph
  // modified, and the getters answer with neutral values such as a linear scale and the range 0 to
  // 0.
  if (XAxis_) XAxis_->SetScaleType(Type);
  SetModified();
}
int32_t TQGraph_Base::GetXScaleType() const { return XAxis_ ? XAxis_->GetScaleType() : st_Linear; }

void TQGraph_Base::SetXRange(const TRange& Range) {
  if (XAxis_) XAxis_->SetRange(Range);
  SetModified();
}
void TQGraph_Base::UndoXRange() {
  if (XAxis_) XAxis_->UndoRange();
  SetModified();
}
TRange TQGraph_Base::GetXRange() const { return XAxis_ ? XAxis_->GetRange() : TRange{0.0, 0.0}; }
void TQGraph_Base::SetXLigCenter(double Value) {
  if (XAxis_) XAxis_->SetLigCenter(Value);
  SetModified();
}
double TQGraph_Base::GetXLigCenter() const { return XAxis_ ? XAxis_->GetLigCenter() : 0.0; }
void TQGraph_Base::SetXStep(const TAxisStepRec& Rec) {
  if (XAxis_) XAxis_->SetStep(Rec);
  SetModified();
}
void TQGraph_Base::GetXStep(TAxisStepRec& Rec) const { Rec = XAxis_ ? XAxis_->GetStep() : TAxisStepRec{}; }

void TQGraph_Base::SetAngleSpanMode(int32_t Mode) {
  // A mode outside full to lower half is ignored, and the graph is not marked modified for it.
  if (Mode < asm_Full || Mode > asm_LowerHalf || !XAxis_) return;
  XAxis_->SetPolarKind(Mode);
  SetModified();
}

void TQGraph_Base::SetShiftRange(int32_t Axis, bool Flag) {
  // Only the x axis can have a shifted range here; GetShiftRange answers false for the other axes
  // accordingly.
  if (Axis != ai_X) return;
  if (XAxis_) XAxis_->SetShiftRange(Flag);
  SetModified();
}

bool TQGraph_Base::GetShiftRange(int32_t Axis) const { return Axis == ai_X && XAxis_ && XAxis_->GetShiftRange(); }

// Fills the part that is alike for each axis; the caller adds scale, range, step and unit of its
// own axis. Plot, labels, number height and polar circle are those of the last layout, so the
// record holds for drawing only after CalcPlotRect.
void TQGraph_Base::FillAxisRangeRec(int32_t Axis, TAxisRangeRec& Rec) const {
  InitAxisRangeRec(Rec);
  Rec.AxisIndex = Axis;
  const TGraphAreasRec& a = Areas_;
  Rec.PlotRect = a.Plot;
  Rec.LabelsRect = a.Labels;
  CalcAxisHalfRect(Layout_->General.RightOrdinateMode, a.Plot, a.Labels, Rec.HalfRect, GetSpacerSize());
  Rec.SpacerSize = GetSpacerSize();
  Rec.NumberHeight23 = MulDiv(FontHeights_[0], 2, 3);
  Rec.PolarCircle = GetPolarCircle();
  Rec.GraphKind = Kind_;
  Rec.XScaleType = GetXScaleType();
  Rec.XRange = GetXRange();
  Rec.LevelSpan = Layout_->RangeLevels.FixedDB;
  Rec.FixedDecades = Layout_->RangeLevels.FixedDecades;
  Rec.LogDensityDynamic = GetLogDensityDynamic(Axis);
  Rec.ShiftRange = GetShiftRange(Axis);
}

void TQGraph_Base::GetXRangeRec(TAxisRangeRec& Rec) const {
  FillAxisRangeRec(ai_X, Rec);
  Rec.ScaleType = GetXScaleType();
  Rec.LigCenter = GetXLigCenter();
  GetXStep(Rec.Step);
  const TAxisUnitRec unit = GetAxisUnit(ai_X, 0);
  Rec.Decimals = unit.Decimals;
  Rec.UnitType = unit.UnitType;
  Rec.UnitUsesPrefixes = UnitTypeUsesPrefixes(unit.UnitType);
  Rec.Range = GetXRange();
  Rec.GridError = XAxis_ && XAxis_->GetGridError();
  // Rounding comes last, when scale type, step, unit and range are all in the record. The rounded
  // range stays in Rec; the axis keeps its own.
  AutoRoundAxisRange(Rec);
}

void TQGraph_Base::CheckXRange(int32_t Flags) {
  TAxisRangeRec rec;
  GetXRangeRec(rec);
  // Bit 0 of Flags forces an automatic range. Without it, as in Rebuild, a valid range is left
  // alone and only an unusable one is replaced.
  if ((Flags & 1) != 0 || !IsAxisRangeValid(rec)) ApplyAutoXRange(0);
}

// ====================================================================== ticks

namespace {
std::string trimRight(std::string t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  return t;
}
}  // namespace

// Adds the grid line and the number of one x tick separately: hiding a grid level takes away the
// line but not the label, and TextOnly does the same for a single tick.
void TQGraph_Base::AddXTick(const TAxisRangeRec& Rec, int32_t X, bool Labelled, int32_t Level, double Value,
                            bool TextOnly) {
  const int32_t grid = GetGridStyle();
  // The last value of the record asks for ticks only: grid styles 1 and 3 draw no full lines, and
  // the finest level 2 never does.
  if (!TextOnly && IsGridLevelVisible(Level))
    AddGridLine(TGridTickLine{Level, {X, Areas_.Plot.Bottom}, {X, Areas_.Plot.Top}, Value,
                              grid == 1 || grid == 3 || Level == 2});
  if (!Labelled) return;
  const std::string text =
      Rec.ScaleType == st_Date ? FormatDateTickLabel(Level, Value) : trimRight(FormatAxisTickLabel(Rec, Value));
  AddTickLabel(TTickLabel{Rec.AxisIndex, Level, {X, Areas_.Labels.Bottom},
                          Layout_->General.XLegendsCentered ? 6 : 0, text});
}

void TQGraph_Base::AddYTick(const TAxisRangeRec& Rec, int32_t Y, bool Labelled, int32_t Level, double Value) {
  const int32_t grid = GetGridStyle();
  if (IsGridLevelVisible(Level))
    AddGridLine(TGridTickLine{Level, {Areas_.Plot.Left, Y}, {Areas_.Plot.Right, Y}, Value,
                              grid == 1 || grid == 3 || Level == 2});
  // Other grid styles leave no label band beside the plot, so their ticks get lines but no numbers
  // here.
  if (!Labelled || !(grid == 0 || grid == 1)) return;
  const std::string text = Rec.ScaleType == st_Date ? FormatDateTickLabel(Level, Value) : FormatAxisTickLabel(Rec, Value);
  // The text starts two thirds of a number's height above the tick, which brings its middle near
  // the line: 8 pixels for a height of 12.
  AddTickLabel(TTickLabel{Rec.AxisIndex, Level, {Areas_.Labels.Left, Y - MulDiv(FontHeights_[0], 2, 3)}, 2, text});
}

// ====================================================================== user icons

void TQGraph_Base::LoadUserIcons() {
  // Cleared first, so that an icon taken out of the style disappears from the graph as well.
  // Without an icon assigned in slot 0 both pictures stay empty.
  ClearUserIcons();
  if (IsUserIconAssigned(Layout_->UserIcons, 0)) Layout_->LoadUserIconPictures(UserIcon1_, UserIcon2_);
}

void TQGraph_Base::ClearUserIcons() {
  UserIcon1_.Raster = QImage();
  UserIcon1_.Metafile = QPicture();
  UserIcon2_.Raster = QImage();
  UserIcon2_.Metafile = QPicture();
}

void TQGraph_Base::DrawUserIcons(GraphCanvas& Canvas, bool Ignored) {
  (void)Ignored;
  if (!HasUserIcons()) return;
  const TGraphUserIconsRec& icons = Layout_->UserIcons;
  if (!icons.ShowIcon) return;
  const int32_t corner = icons.Corner;
  // Splits the corner number into two directions, 0 for left or top and 2 for right or bottom.
  // Corner 1 (top right) gives h 2 and vert 0, corner 3 (bottom left) h 0 and vert 2.
  const int32_t h = (corner == 1 || corner == 2) ? 2 : 0;
  const int32_t vert = (corner == 2 || corner == 3) ? 2 : 0;
  const int32_t s = GetSpacerSize();
  // The first icon is the main picture; the second stands in where it suits the plot size better.
  const bool first = UserIcon1_.HasGraphic();
  // If only the second icon has a picture, it moves up to the main place and this empty one fills
  // the second.
  const TUserIconPicture empty;
  DrawUserIcon(Canvas, h, vert, s, s, first ? UserIcon1_ : UserIcon2_, first ? UserIcon2_ : empty, icons,
               Areas_.Plot);
}

// ====================================================================== dragging

Qt::DropAction TQGraph_Base::StartGraphDrag(Qt::DropActions Actions) {
  // Not deleted here: Qt disposes of the drag object itself once the drag is over.
  auto* drag = new QDrag(this);
  DragObject_ = new TGraphDragObj(this);
  drag->setMimeData(DragObject_);
  // Returns only when the drag has ended, while events go on being handled. DragObject_ names the
  // running drag during that time; the mime data belongs to the drag, so the pointer has to be
  // dropped right after.
  const Qt::DropAction result = drag->exec(Actions);
  DragObject_ = nullptr;
  return result;
}

// ====================================================================== main window requests

void TQGraph_Base::RequestImport(bool AtPoint, const QPoint& ScreenPoint) {
  // ScreenPoint is read only when AtPoint is set; otherwise 6 is sent in place of the zone under
  // the point. The graph is named by Id, which the receiver can look up again even if the graph
  // has gone by then.
  if (platform::IMainWindowSink* sink = platform::MainWindowSink())
    sink->PostMessage(platform::wm_GraphImportHere, AtPoint ? GetDropArea(ScreenPoint) : 6, Id);
}

namespace {

// A function static, so that a graph kind can register its maker during static initialisation
// whatever the order of the files.
std::map<int32_t, TGraphKindMaker>& kindMakers() {
  static std::map<int32_t, TGraphKindMaker> m;
  return m;
}

TCopyAsPictureHandler& copyAsPictureHandler() {
  static TCopyAsPictureHandler h;
  return h;
}

}  // namespace

void RegisterGraphKindMaker(int32_t Kind, TGraphKindMaker Maker) { kindMakers()[Kind] = std::move(Maker); }

TQGraph_Base* CreateGraphOfKind(int32_t Kind, QWidget* Parent) {
  const auto it = kindMakers().find(Kind);
  // Null for a kind nobody registered and for one registered with an empty maker, so callers have
  // to test the result.
  return it != kindMakers().end() && it->second ? it->second(Parent) : nullptr;
}

void SetCopyAsPictureHandler(TCopyAsPictureHandler Handler) { copyAsPictureHandler() = std::move(Handler); }
bool CanCopyAsPicture() { return static_cast<bool>(copyAsPictureHandler()); }

void TQGraph_Base::CopyAsPicture() {
  if (copyAsPictureHandler()) copyAsPictureHandler()(*this);
}

void TQGraph_Base::RequestExport() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink())
    sink->PostMessage(platform::wm_GraphExport, 0, Id);
}

void TQGraph_Base::PasteIntoGraph(bool AtPoint, const QPoint& ScreenPoint) {
  // The graph tries its own clipboard forms first; the main window is asked only when none of them
  // was taken.
  if (PasteFromClipboard()) return;
  if (platform::IMainWindowSink* sink = platform::MainWindowSink())
    sink->PostMessage(platform::wm_GraphPasteHere, AtPoint ? GetDropArea(ScreenPoint) : 6, Id);
}

// ====================================================================== streams

void TQGraph_Base::SaveToStream(TQStreamer& Streamer) {
  // The order of the writes is the format and has to match LoadFromStream. Sizing and aspect ratio
  // are written here and are part of the layout style too; the loader uses these copies only for
  // blocks up to version 2.
  const TStyleGraphLayoutRec& v = Layout_->General;
  Streamer.WriteBlockBegin(GraphBlockVersion);
  Streamer.WriteStamp(Stamp);
  Streamer.WriteEnum(v.Sizing);
  Streamer.WriteDouble(v.AspectRatio);
  Streamer.WriteString(Info);
  // Nothing marks a missing axis in the block, so a graph can read it only if it has an axis
  // exactly where the writer had one.
  if (XAxis_) XAxis_->SaveToStream(Streamer, 0);
  Layout_->SaveToStream(Streamer);
  Streamer.WriteEnum(Kind_);
  Streamer.WriteBlockEnd();
}

// KeepStamp false reads the stamp but drops it, so that a graph filled from another's record keeps
// a stamp of its own and FindByStamp still tells the two apart.
void TQGraph_Base::LoadFromStream(TQStreamer& Streamer, bool KeepStamp) {
  const int32_t version = Streamer.ReadBlockBegin(GraphBlockVersion);
  uint64_t stamp = Stamp;
  Streamer.ReadStamp(stamp);
  int32_t sizing = 0;
  // Version 1 has four reserved bytes in this place. They must be skipped or all later reads would
  // be off; the sizing then stays 0.
  if (version >= 2)
    Streamer.ReadEnum(sizing);
  else
    Streamer.SkipReserved(4);
  double aspect = 0.0;
  Streamer.ReadDouble(aspect);
  std::string info;
  Streamer.ReadString(info);
  if (XAxis_) XAxis_->LoadFromStream(Streamer);
  std::unique_ptr<TGraphLayoutStyle> layout;
  // Older blocks contain no layout style. The pointer stays null and the graph keeps the style it
  // has, apart from the sizing set at the end.
  if (version >= 3) {
    layout = layoutCopy(*Layout_);
    layout->LoadFromStream(Streamer);
  }
  int32_t kind = Kind_;
  Streamer.ReadEnum(kind, 4);
  Streamer.ReadBlockEnd();
  // Checked before the assignments below, since Kind_ decides which settings are read and how the
  // graph is laid out.
  if (kind < gk_Cartesian || kind > gk_Balloon) RaiseStreamReadError();
  // Everything was read: now it counts.
  if (KeepStamp) Stamp = stamp;
  Info = std::move(info);
  Kind_ = kind;
  // This frees the previous style object, so references into Layout_ taken before the load are no
  // longer valid.
  if (layout) Layout_ = std::move(layout);
  // Blocks without a layout style carry the sizing themselves.
  if (version <= 2) SetLayoutSizing(sizing, aspect);
}

// Like SaveToStream but without stamp, sizing and kind of its own: the block is meant for a graph
// that already exists and keeps its identity and kind.
void TQGraph_Base::SaveSettingsToStream(TQStreamer& Streamer) {
  TGlobalLockGuard lock;
  Streamer.WriteBlockBegin(GraphSettingsBlockVersion);
  Streamer.WriteString(Info);
  if (XAxis_) XAxis_->SaveToStream(Streamer, 0);
  Layout_->SaveToStream(Streamer);
  Streamer.WriteBlockEnd();
}

void TQGraph_Base::LoadSettingsFromStream(TQStreamer& Streamer) {
  TGlobalLockGuard lock;
  Streamer.ReadBlockBegin(GraphSettingsBlockVersion);
  std::string info;
  Streamer.ReadString(info);
  if (XAxis_) XAxis_->LoadFromStream(Streamer);
  std::unique_ptr<TGraphLayoutStyle> layout = layoutCopy(*Layout_);
  layout->LoadFromStream(Streamer);
  Streamer.ReadBlockEnd();
  // A graph that fills its pane takes over everything but the sizing. With a loaded aspect ratio
  // it would no longer cover the pane.
  if (FillsPane) {
    layout->General.Sizing = Layout_->General.Sizing;
    layout->General.AspectRatio = Layout_->General.AspectRatio;
  }
  Info = std::move(info);
  Layout_ = std::move(layout);
}

// Takes over the look of Source, that is style, info text and x axis, but neither its kind nor its
// stamp.
void TQGraph_Base::AssignGraph(TQGraph_Base& Source) {
  TGlobalLockGuard lock;
  const int32_t ownKind = Kind_;
  // Its destructor runs on each way out, exceptions included, and sets the graph's own kind again;
  // SetGraphKind marks the graph modified at the same time. It may run while another exception
  // unwinds, so it must not throw.
  struct Restore {
    TQGraph_Base* self;
    int32_t kind;
    ~Restore() {
      try {
        self->SetGraphKind(kind);
      } catch (...) {
      }
    }
  } restore{this, ownKind};
  CopyLayoutStyle(*Layout_, *Source.Layout_);
  // Legend formats are kept per graph kind. After a copy between kinds this graph would otherwise
  // read the source's settings for the wrong kind.
  Layout_->TransferKindSettings(Source.Kind_, ownKind);
  Info = Source.Info;
  if (XAxis_ && Source.XAxis_) {
    // The axis is copied through a stream in memory, so whatever it saves is carried over without
    // a copy function of its own. The rewind is needed because writing leaves the position at the
    // end.
    TQStreamer s = TQStreamer::CreateInMemory();
    Source.XAxis_->SaveToStream(s, 1);
    s.Rewind();
    XAxis_->LoadFromStream(s);
  }
}

// Copies the whole record, kind included, as if it had been read from a file, but leaves this
// graph its own stamp. ResetView at the end makes the loaded state count as unmodified.
void TQGraph_Base::AssignFromRecord(TQGraph_Base& Source) {
  Clear();
  TQStreamer s = TQStreamer::CreateInMemory();
  Source.SaveToStream(s);
  s.Rewind();
  LoadFromStream(s, false);
  ResetView();
}

void TQGraph_Base::ResetView() {
  LoadUserIcons();
  if (XAxis_) XAxis_->Reset();
  // Last, since the steps before it belong to loading and should not leave the graph marked as
  // changed.
  ClearModified();
}

void TQGraph_Base::UpdateAxes() {
  if (XAxis_) XAxis_->Update(Kind_);
}

void TQGraph_Base::Clear() {
  ClearDrawLists();
  ClearUserIcons();
  ClearModified();
}

// Calls ClearModified too, so this is not a mere step of a redraw. A rebuild goes through
// PrepareDrawLists, which leaves the modified state alone.
void TQGraph_Base::ClearDrawLists() {
  for (auto& list : GridLists_) list->Clear();
  LegendList_->Clear();
  ClearModified();
}

void TQGraph_Base::PrepareDrawLists() {
  for (size_t i = 0; i < GridLists_.size(); ++i) {
    // A contour graph reads the line styles 4 to 6 for its three levels; the lists after them keep
    // their own index in each kind.
    GridLists_[i]->SetGridKind(IsContour() && i < 3 ? static_cast<int32_t>(4 + i) : static_cast<int32_t>(i));
    GridLists_[i]->Prepare();
  }
  LegendList_->Clear();
}

void TQGraph_Base::AddGridLine(const TGridTickLine& Line) {
  // Levels outside 0 to 2 are dropped without an error, since only these three have a list for
  // ticks.
  if (Line.Level < 0 || Line.Level > 2) return;
  GridList(Line.Level).AddLineWithValue(Line.From.X, Line.From.Y, Line.To.X, Line.To.Y, Line.TicksOnly, false,
                                        Line.Value);
}

void TQGraph_Base::AddTickLabel(const TTickLabel& Label) {
  LegendList_->AddText(Label.At.X, Label.At.Y, Label.Text, Label.Level, Label.Axis, Label.Anchor, false);
}

void TQGraph_Base::AddAxisLegend(int32_t LegendKind, const TLegendPlace& Place, const std::string& Text) {
  LegendList_->AddAxisLegend(Place.X, Place.Y, LegendKind, Text, Place.Anchor, Place.Width, false, false);
}

void TQGraph_Base::DrawDrawLists(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  // Counts down so that the coarse levels are drawn last and lie over the fine ones. The texts
  // come after all lines.
  for (size_t i = GridLists_.size(); i-- > 0;) GridLists_[i]->Draw(Canvas, Bitmap);
  LegendList_->Draw(Canvas);
}

void TQGraph_Base::GetGraphInfo(TGraphInfoRec& Rec) {
  Rec = TGraphInfoRec{};
  Rec.Kind = Kind_;
  Rec.XScaleType = GetXScaleType();
  Rec.XRange = GetXRange();
  Rec.XUnitType = GetAxisUnitType(ai_X, 0);
  Rec.XLigCenter = GetXLigCenter();
  Rec.PlotRect = Areas_.Plot;
  Rec.HasLegendList = HasLegendListbox(false);
  Rec.PolarMode = GetAngleSpanMode();
  TAxisRangeRec r;
  GetYRangeRec(r);
  Rec.YScaleType = r.ScaleType;
  Rec.YRange = r.Range;
  Rec.YUnitType = GetAxisUnitType(ai_Y, 0);
  // Emptied before it is used again, so that nothing of the y axis can pass for the value axis if
  // GetValueRangeRec fills only some of the fields.
  r = TAxisRangeRec{};
  GetValueRangeRec(r);
  Rec.ZScaleType = r.ScaleType;
  Rec.ZRange = r.Range;
  Rec.ZBodeType = r.BodeType;
  Rec.ZUnitType = GetAxisUnitType(ai_Value, 0);
}

bool TQGraph_Base::GetLegendRect(TRect& Rect) {
  Rect = Areas_.Plot;
  return HasLegendListbox(false);
}

bool TQGraph_Base::GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value) {
  (void)DisplayType, (void)Flag;
  // The base has no marker to read. Both outputs are still set, so a caller that ignores the
  // result does not go on with undefined numbers.
  Position = Value = InvalidNumberValue;
  return false;
}

// ====================================================================== rebuild and rendering

namespace {

#if KELO_LARGE_FRAMES
// A block of 2 MiB pages holding a frame image. Freed frames go to a small
// pool for the next ones, as freed memory stays with the heap: a window
// resized step by step would otherwise fault every page in anew at each step.
struct TLargePages {
  // Base and Length describe the whole mapping and are what munmap needs. Data is the first 2 MiB
  // boundary inside it and is where the pixels start.
  void* Base;
  size_t Length;
  uchar* Data;
  size_t Used;  // from Data, a multiple of 2 MiB
};

constexpr size_t LargePage = size_t(2) << 20;
constexpr size_t PoolBlocks = 4;
constexpr size_t PoolBytes = size_t(128) << 20;  // kept at most

// Both live to the end: images held by statics may go after the statics here.
std::mutex& poolLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::vector<TLargePages*>& pool() {
  static auto* blocks = new std::vector<TLargePages*>;
  return *blocks;
}

void releaseLargePages(void* Info) {
  // Runs when the last copy of an image lets go of its pixels, on whichever thread that happens;
  // hence the lock around the pool.
  auto* block = static_cast<TLargePages*>(Info);
  {
    const std::lock_guard<std::mutex> guard(poolLock());
    std::vector<TLargePages*>& blocks = pool();
    // The block coming in counts as well. With 100 MiB in the pool a block of 32 MiB would make
    // 132, above the limit of 128, so it goes back to the system.
    size_t kept = block->Used;
    for (const TLargePages* b : blocks) kept += b->Used;
    if (blocks.size() < PoolBlocks && kept <= PoolBytes) {
      blocks.push_back(block);
      return;
    }
  }
  munmap(block->Base, block->Length);
  delete block;
}

TLargePages* largePages(size_t Bytes) {
  // Rounded up to whole pages of 2 MiB: an image of 5 MiB takes a block of 6.
  const size_t used = (Bytes + LargePage - 1) / LargePage * LargePage;
  {
    // The smallest kept block that holds the image.
    const std::lock_guard<std::mutex> guard(poolLock());
    std::vector<TLargePages*>& blocks = pool();
    auto best = blocks.end();
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
      if ((*it)->Used >= used && (best == blocks.end() || (*it)->Used < (*best)->Used)) best = it;
    if (best != blocks.end()) {
      TLargePages* block = *best;
      // Out of the pool, the block belongs to the new image alone until releaseLargePages gets it
      // back. It still holds the pixels of its last use.
      blocks.erase(best);
      return block;
    }
  }
  const size_t length = used + LargePage;  // room to start on a 2 MiB boundary
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  // Rounds the address up to the next 2 MiB boundary. At most LargePage - 1 bytes are skipped, so
  // the used part always fits into the extra page mapped above.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + LargePage - 1) / LargePage * LargePage;
  auto* block = new TLargePages{base, length, reinterpret_cast<uchar*>(start), used};
  madvise(block->Data, used, MADV_HUGEPAGE);  // a hint: without large pages the image works the same
  return block;
}
#endif

// An RGB32 image for a whole frame of the window. A large one takes its memory
// in 2 MiB pages where the system gives them: a redraw fills the image, draws
// lines down it and blits it, touching every 4 KiB page of it, and the address
// translations missed for those took about a tenth of the redraw.
QImage frameImage(const QSize& Size) {
#if KELO_LARGE_FRAMES
  const qsizetype stride = qsizetype(Size.width()) * qsizetype(sizeof(QRgb));
  const size_t bytes = size_t(stride) * size_t(std::max(0, Size.height()));
  // An image below 2 MiB would waste most of a page: 800 x 600 needs 1,920,000 bytes and stays
  // ordinary, 1024 x 768 needs 3,145,728 and gets a block of 4 MiB. If no block can be mapped, the
  // ordinary image serves here too.
  if (Size.width() > 0 && bytes >= LargePage) {
    if (TLargePages* block = largePages(bytes))
      return QImage(block->Data, Size.width(), Size.height(), stride, QImage::Format_RGB32, releaseLargePages, block);
  }
#endif
  // The pixels are not cleared on either way, so the caller has to paint the whole image.
  return QImage(Size, QImage::Format_RGB32);
}

}  // namespace

// Reads the format without the trailing line break, which is only a mark and would otherwise be
// drawn with the text.
std::string TQGraph_Base::XAxisLegendText() const {
  TGraphLegendFormatRec f;
  GetLegendFormat(ai_X, true, f);
  return BuildXAxisLegendText(XAxis_ && XAxis_->GetGridError(), GetXScaleType() == st_Date,
                              Layout_->General.UnitBrackets, f);
}

// Fills the draw lists for the areas just computed. The lists are emptied first, and only then may
// the axis add its ticks and this method the legends; the other way round the entries would be
// lost.
void TQGraph_Base::PrepareLayout() {
  PrepareDrawLists();
  if (XAxis_) XAxis_->BuildGrid();
  const std::string text = XAxisLegendText();
  GraphCanvas canvas;
  canvas.SetPpi(Ppi_);
  GetFontName(canvas.Font.Name);
  // The axis legend font has to be set before measuring, because the text width decides how legend
  // and hint share the row.
  canvas.Font.Size = FontSizes_[2];
  TLegendPlace legend, hint;
  XLegendPlace(canvas.TextWidth(text), legend, hint);
  SetHintPlace(hint.X, hint.Y, hint.Anchor, hint.Width);
  AddAxisLegend(alk_XAxis, legend, text);
  if (IsCaptionShown()) {
    std::string caption;
    GetGraphCaption(caption);
    AddAxisLegend(alk_Header, HeaderPlace(), caption);
  }
}

// The order counts. The x range is checked before anything depends on it, CalcPlotRect sets the
// fonts and areas by which ticks and legends are placed, and only then can RenderToBitmap draw the
// filled lists.
void TQGraph_Base::Rebuild() {
  // The bitmap is painted over whole (background first): one of the right size is kept.
  const QSize size(std::max(1, width()), std::max(1, height()));
  if (Bitmap_.size() != size || Bitmap_.format() != QImage::Format_RGB32) {
    Bitmap_ = QImage();  // its memory can serve the new one
    Bitmap_ = frameImage(size);
  }
  if (!HasUserIcons()) LoadUserIcons();
  CheckXRange(0);
  BeforePaint();
  CalcPlotRect();
  PrepareData();
  PrepareLayout();
  UpdateMarkers();
  RenderToBitmap();
  // RenderToBitmap has counted already. One more does no harm, since TracesImage only asks whether
  // the number differs from the one it composed.
  ++BitmapSerial_;
  ++RebuildCount_;
}

void TQGraph_Base::RebuildBuffer() {
  Rebuild();
  update();
}

void TQGraph_Base::RenderAndInvalidate() {
  // Draws the existing lists and areas again without a new layout. Enough for a change of colour,
  // not for one that moves ticks or bands.
  RenderToBitmap();
  update();
}

void TQGraph_Base::Changed() {
  // With the pictures gone, Rebuild loads them from the style again; otherwise a changed icon
  // would not show. OnChange comes last, when the graph is complete for whoever listens.
  ClearUserIcons();
  RebuildBuffer();
  if (OnChange) OnChange(this);
}

void TQGraph_Base::Refresh(int32_t Flags) {
  (void)Flags;
  if (OnRefresh) OnRefresh(this);
}

void TQGraph_Base::RenderToBitmap() {
  if (Bitmap_.isNull()) return;
  ++BitmapSerial_;
  // While BitmapLent_ is set, the last rendering sits in Traces_ and Bitmap_ has only old pixels.
  // After a change of size the two images no longer match, and the rendering goes into the new
  // Bitmap_ without a swap.
  if (BitmapLent_ && Traces_.size() == Bitmap_.size() && Traces_.format() == Bitmap_.format() &&
      Traces_.devicePixelRatio() == Bitmap_.devicePixelRatio()) {
    // The traces image is composed anew from this rendering anyway: painted
    // into its pixels (the ones the window read last), a redraw keeps one
    // whole image fewer in the caches.
    Traces_.swap(Bitmap_);
    // Traces_ now holds outdated pixels, so no key may match it until it is composed again.
    TracesKey_.clear();
  }
  // Cleared before painting: with the flag still set, drawing code that asks for Bitmap() would
  // start a second painting inside this one.
  BitmapLent_ = false;
  paintBitmap();
}

// Code that needs the pixels has to come through here rather than use Bitmap_, which may be lent
// out. The repaint does not raise BitmapSerial_, because it repeats the same rendering and the
// composed traces stay valid.
const QImage& TQGraph_Base::Bitmap() {
  if (BitmapLent_) {
    BitmapLent_ = false;
    paintBitmap();
  }
  return Bitmap_;
}

// Paints the layers from back to front: background, data, grid lines and texts, handles, the
// drawings of event handlers. The frame comes last, so that nothing covers it.
void TQGraph_Base::paintBitmap() {
  GraphCanvas canvas(Bitmap_);
  canvas.SetPpi(Ppi_);
  TBitmap32 bitmap(canvas);
  canvas.Pen.Style = psSolid;
  const TAreaPaint back = GetAreaPaint(0);
  canvas.Brush = TCanvasBrush{back.Colour, bsSolid};
  // An opaque background is filled too: the image starts undefined. Where
  // DrawData paints the data area opaque, the background is left out there
  // (a pass over most of the image less at every rebuild).
  const TRect data = OpaqueDataArea();
  // FillRect leaves out the right and bottom edge, so one more than the image size covers the same
  // pixels as the inclusive fill in the other branch.
  const int32_t w = Bitmap_.width() + 1, h = Bitmap_.height() + 1;
  // Only a data area that lies strictly inside the image leaves four real strips around it. For an
  // image of 400 x 300 and data from (50, 20) to (350, 250) they are the rows 0 to 19, the rows
  // from 251 on, and between them the columns 0 to 49 and from 351 on.
  if (data.Left > 0 && data.Top > 0 && data.Left < data.Right && data.Top < data.Bottom && data.Right < w - 1 &&
      data.Bottom < h - 1) {
    for (const TRect& r : {TRect{0, 0, w, data.Top}, TRect{0, data.Bottom + 1, w, h}, TRect{0, data.Top, data.Left, data.Bottom + 1},
                           TRect{data.Right + 1, data.Top, w, data.Bottom + 1}})
      canvas.FillRect(r);
  } else {
    FillRectInclusive(canvas, TRect{0, 0, Bitmap_.width(), Bitmap_.height()});
  }
  DrawData(canvas, &bitmap);
  DrawDrawLists(canvas, &bitmap);
  DrawHandleZones(canvas);
  FireDrawEvents(canvas, &bitmap);
  DrawFrame(canvas, &bitmap);
}

// Bitmap is null when the graph is drawn into a metafile, so a handler of OnDraw32 has to expect
// that.
void TQGraph_Base::FireDrawEvents(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  if (OnDraw) OnDraw(this, Canvas, PlotCentre_, Areas_);
  if (OnDraw32) OnDraw32(this, Canvas, PlotCentre_, Areas_, Bitmap);
}

void TQGraph_Base::DrawFrame(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  const TStyleGraphLayoutRec& v = Layout_->General;
  const TColor colour = GetLayoutColour(0);
  // A width of 0 or less in the style still draws one pixel. Balloon graphs match neither branch
  // below and get no frame here.
  Canvas.Pen = TCanvasPen{colour, std::max(1, v.FrameWidth), psSolid};
  if (IsCartesian() || IsContour()) {
    ::kelo::DrawFrame(Canvas, Areas_.Plot, v.FrameType, colour);
  } else if (IsPolar()) {
    if (Bitmap) Bitmap->PenColor = colour;
    DrawPolarFrameOn(Canvas, Bitmap, circleOf(GetPolarCircle()), colour, v.FrameType);
  }
}

// Draws the same layers as the window but strokes the curves each time, without the kept traces
// image.
void TQGraph_Base::PaintAll(GraphCanvas& Canvas, bool Skip1, bool Skip2) {
  PaintUnderlay(Canvas);
  PaintOverlays(Canvas, Skip1, Skip2);
}

void TQGraph_Base::PaintUnderlay(GraphCanvas& Canvas) {
  Canvas.Draw(0, 0, Bitmap());
  DrawGripStrips(Canvas);
  DrawCurves(Canvas);
}

void TQGraph_Base::PaintOverlays(GraphCanvas& Canvas, bool Skip1, bool Skip2) {
  DrawMarkerOverlay(Canvas, Skip1);
  DrawUserIcons(Canvas);
  DrawAnnotationOverlay(Canvas, Skip2);
  PaintFocusRect(Canvas, false);
}

namespace {

#if defined(__x86_64__)
// Rows Count pixels long of a ratio of 2: each pixel of From twice into To and
// To2 (the two device rows), eight device pixels a store.
__attribute__((target("avx2"))) int doubleRowAvx2(const QRgb* From, int Count, QRgb* To, QRgb* To2) {
  // Each source pixel goes to two neighbouring places: a b c d becomes a a b b c c d d.
  const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  int x = 0;
  // Stops at the last full group of four and returns how many pixels are done. Of 10 pixels it
  // does 8, and the caller copies the other 2.
  for (; x + 4 <= Count; x += 4) {
    const __m256i p = _mm256_permutevar8x32_epi32(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From + x))), twice);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(To + 2 * x), p);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(To2 + 2 * x), p);
  }
  return x;
}
// Tested once at run time. Only the function above is compiled for AVX2, and calling it on a
// processor without it would stop the program.
const bool kDoubleRowAvx2 = __builtin_cpu_supports("avx2") != 0;
#endif

// A painter at an integral ratio draws an image (unsmoothed) as one block of
// Ratio x Ratio device pixels per pixel; this copies the blocks without the
// painter's scaling per pixel. False: not an integral ratio.
bool blockCopy(const QImage& Source, QImage& Target, qreal Ratio) {
  // The cast cuts off the fraction, so 1.5 becomes 1 and fails the comparison. The size test below
  // matters as well, since the rows are written without any further check.
  const int n = int(Ratio);
  if (n != Ratio || n < 2 || Source.format() != QImage::Format_RGB32 || Target.format() != QImage::Format_RGB32 ||
      Target.width() < Source.width() * n || Target.height() < Source.height() * n)
    return false;
  uchar* bits = Target.bits();
  const qsizetype stride = Target.bytesPerLine();
  const size_t rowBytes = size_t(Source.width()) * size_t(n) * sizeof(QRgb);
  for (int y = 0; y < Source.height(); ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(Source.constScanLine(y));
    // Source row y starts at device row y * n: with a ratio of 3, row 5 fills the device rows 15
    // to 17.
    QRgb* to = reinterpret_cast<QRgb*>(bits + qsizetype(y) * n * stride);
#if defined(__x86_64__)
    if (n == 2 && kDoubleRowAvx2) {
      QRgb* to2 = reinterpret_cast<QRgb*>(bits + (qsizetype(y) * n + 1) * stride);
      for (int x = doubleRowAvx2(from, Source.width(), to, to2); x < Source.width(); ++x)
        to[2 * x] = to[2 * x + 1] = to2[2 * x] = to2[2 * x + 1] = from[x];
      continue;
    }
#endif
    for (int x = 0; x < Source.width(); ++x) std::fill_n(to + qsizetype(x) * n, n, from[x]);
    // The first device row of the block is finished, so the others are plain copies of it.
    for (int k = 1; k < n; ++k) std::memcpy(bits + (qsizetype(y) * n + k) * stride, to, rowBytes);
  }
  return true;
}

}  // namespace

// Returns the bitmap with grip strips and curves on it, in device pixels. The image is composed
// again only when its key changes, so most paints merely blit it.
const QImage& TQGraph_Base::TracesImage(qreal Ratio) {
  if (Bitmap_.isNull()) Rebuild();
  // Negated so that NaN ends up as 1 too.
  if (!(Ratio > 0.0)) Ratio = 1.0;
  const QSize size = Bitmap_.size();
  // Device pixels rounded as a widget's grab rounds them.
  const QSize device = Ratio == 1.0 ? size : size * Ratio;
  // The traces only change with the bitmap or what they are drawn from: a
  // cursor or rubber band moving over 50 long curves does not stroke them again.
  // Bitmap_ changes only by rendering, which counts.
  std::vector<int64_t> key{BitmapSerial_, size.width(), size.height(), Ppi_, std::bit_cast<int64_t>(double(Ratio))};
  // Whatever the curves are drawn from has to be part of the key. A value left out means that its
  // change keeps showing the old traces.
  AppendTraceKey(key);
  if (Traces_.size() != device || Traces_.devicePixelRatio() != Ratio) {
    // The old pixels go first: the new image can take their memory (a window
    // dragged larger step by step would take fresh pages every time).
    Traces_ = QImage();
    Traces_ = frameImage(device);
    Traces_.setDevicePixelRatio(Ratio);
    // A fractional ratio may leave the last device row or column uncovered by the bitmap.
    if (Ratio != 1.0) Traces_.fill(Qt::black);
    // The new image has no picture yet, so an old key must not match it.
    TracesKey_.clear();
  }
  if (key == TracesKey_) return Traces_;
  bool scaled = false;
  // The first number of the key is the bitmap's serial at the last composing. If it is unchanged,
  // only the curves or the resolution differ; the bitmap is then copied and stays ready for the
  // next change.
  if (Ratio == 1.0 && !BitmapLent_ && (TracesKey_.empty() || TracesKey_[0] != BitmapSerial_) &&
      Traces_.format() == Bitmap_.format()) {
    // A bitmap rendered since: its pixels become the traces image's and the
    // bitmap is painted again only when asked for. Copying the whole image
    // took as long as the rest of a redraw of a simple graph.
    Traces_.swap(Bitmap_);
    BitmapLent_ = true;
  } else if (Ratio == 1.0) {
    // Bitmap() paints a lent bitmap again before it is read. Copying in one piece works because
    // both images have the same size and 32-bit rows without padding.
    std::memcpy(Traces_.bits(), Bitmap().constBits(), size_t(Bitmap_.sizeInBytes()));
  } else {
    scaled = !blockCopy(Bitmap(), Traces_, Ratio);
  }
  {
    GraphCanvas canvas(Traces_);
    canvas.SetPpi(Ppi_);
    // Asked for only when a drawing step reads pixels back. After the swap above that costs a new
    // painting of the bitmap, which most redraws are spared this way.
    canvas.SetPixelSource([this] { return &Bitmap(); });
    // Bitmap_ can be used directly here, since the call of Bitmap() above has already brought it
    // up to date.
    if (scaled) canvas.Draw(0, 0, Bitmap_);  // as the window's painter scales it
    DrawGripStrips(canvas);
    DrawCurves(canvas);
  }
  // Stored only after the drawing: if that throws, the key does not match this state and the next
  // call composes the image again.
  TracesKey_ = std::move(key);
  return Traces_;
}

void TQGraph_Base::PaintFocusRect(GraphCanvas& Canvas, bool Force) {
  if (!Force && !Focused_) return;
  const TRect& o = Areas_.Outer;
  Canvas.Pen.Color = toTColor(palette().color(QPalette::WindowText));
  // One pixel inside the outer area, so that the rectangle is not cut off at the window's edge.
  Canvas.DrawFocusRect(TRect{o.Left + 1, o.Top + 1, o.Right - 1, o.Bottom - 1});
}

// Draws the graph for a picture outside the window. It paints no background of its own:
// PaintToBitmap32 fills the image with white before, a metafile starts empty. Handles and focus
// rectangle are left out.
void TQGraph_Base::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  (void)Mode, (void)Flags;
  Canvas.Brush = TCanvasBrush{clWhite, bsSolid};
  Canvas.Pen.Style = psSolid;
  DrawData(Canvas, Bitmap);
  DrawDrawLists(Canvas, Bitmap);
  FireDrawEvents(Canvas, Bitmap);
  DrawFrame(Canvas, Bitmap);
  DrawUserIcons(Canvas);
}

TGraphSize TQGraph_Base::PictureSize(uint16_t Flags) {
  const TRect o = PictureRect();
  int32_t w = o.Right - o.Left + 1, h = o.Bottom - o.Top + 1;
  TRect legend{};
  if (GetLegendBelowRect(Flags, legend)) h += std::max(0, legend.Bottom - legend.Top);
  // At least 1 x 1, since an image without width or height would be null.
  return TGraphSize{std::max(1, w + PictureOffset.X), std::max(1, h + PictureOffset.Y)};
}

void TQGraph_Base::PaintToMetafile(QPaintDevice& Device, uint16_t Flags, uint8_t Mode) {
  GraphCanvas canvas(Device);
  canvas.SetPpi(Ppi_);
  // Graph coordinates begin at the picture rectangle, not at 0. PaintToBitmap32 sets the same
  // origin, so both pictures show the same part.
  canvas.SetWindowOrigin(PictureOffset.X + PictureRect().Left, PictureOffset.Y + PictureRect().Top);
  DrawGraph(canvas, nullptr, Mode, Flags);
  DrawLegendBelow(canvas, Flags);
}

void TQGraph_Base::PaintToBitmap32(QImage& Bitmap, uint16_t Flags, uint8_t Mode) {
  const TGraphSize size = PictureSize(Flags);
  Bitmap = QImage(size.Width, size.Height, QImage::Format_ARGB32);
  // The image is null when its memory could not be had. PaintToBitmap sees that and leaves the
  // caller's image as it was.
  if (Bitmap.isNull()) return;
  Bitmap.fill(Qt::white);
  GraphCanvas canvas(Bitmap);
  canvas.SetPpi(Ppi_);
  canvas.SetWindowOrigin(PictureOffset.X + PictureRect().Left, PictureOffset.Y + PictureRect().Top);
  TBitmap32 b32(canvas);
  DrawGraph(canvas, &b32, Mode, Flags);
  DrawLegendBelow(canvas, Flags);
}

void TQGraph_Base::PaintToBitmap(QImage& Bitmap, int32_t PixelFormat, uint16_t Flags, uint8_t Mode) {
  QImage temp;
  PaintToBitmap32(temp, Flags, Mode);
  if (temp.isNull()) return;
  const TAreaPaint back = GetAreaPaint(0);
  QImage::Format format = QImage::Format_RGB32;
  // The numbers name a colour depth. 2 and 3 both start as an indexed format, but 2 is reduced to
  // sixteen colours further down. Values above 7 become black and white, the remaining ones 32
  // bits.
  switch (PixelFormat) {
    case 1: format = QImage::Format_Mono; break;
    case 2:
    case 3: format = QImage::Format_Indexed8; break;
    case 4: format = QImage::Format_RGB555; break;
    case 5: format = QImage::Format_RGB16; break;
    case 6: format = QImage::Format_RGB888; break;
    default: format = PixelFormat > 7 ? QImage::Format_Mono : QImage::Format_RGB32; break;
  }
  // Only 32-bit pictures are treated so; the smaller formats have no room for transparency and
  // stay opaque.
  if (back.PaintType == 1 && format == QImage::Format_RGB32) {
    // A transparent background stays see-through in the picture.
    Bitmap = GraphCanvas::WithTransparentColour(temp, back.Colour);
    return;
  }
  if (format == QImage::Format_Mono) {
    // Lines stay lines: every colour becomes black or white, without dither dots.
    Bitmap = temp.convertToFormat(format, Qt::MonoOnly | Qt::ThresholdDither | Qt::AvoidDither);
    return;
  }
  if (PixelFormat == 2) {
    // "4 bit": the sixteen colours of the classic palette.
    static const QList<QRgb> sixteen = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0), qRgb(0, 0, 128),   qRgb(128, 0, 128),
        qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    Bitmap = temp.convertToFormat(QImage::Format_Indexed8, sixteen, Qt::ThresholdDither | Qt::AvoidDither);
    return;
  }
  Bitmap = temp.convertToFormat(format);
}

// ====================================================================== events

void TQGraph_Base::paintEvent(QPaintEvent* Event) {
  if (Bitmap_.isNull()) Rebuild();  // painted before the first rebuild ran
  QPainter painter(this);
  const qreal ratio = devicePixelRatioF();
  // Only the exposed part is painted, cut to the widget. A ratio that is not positive is replaced
  // by 1, since it is divided by later.
  PaintWindow(painter, Event->rect() & rect(), ratio > 0.0 ? ratio : 1.0);
}

void TQGraph_Base::PaintWindow(QPainter& Painter, const QRect& Rect, qreal Ratio) {
  if (Bitmap_.size() != size()) {
    // A resize waits for its rebuild (the last of a burst of resizes
    // rebuilds): the window shows the picture it has at its place and the
    // background beyond it. Stroking every trace anew for each step of a drag
    // took seconds with many long curves.
    const QRect kept = QRect(QPoint(0, 0), Bitmap_.size()) & Rect;
    if (!kept.isEmpty()) paintComposed(Painter, kept, Ratio);
    const TAreaPaint back = GetAreaPaint(0);
    const QColor fill = back.PaintType == 1 ? palette().color(QPalette::Window) : ToQColor(back.Colour);
    // The window grown from 300 to 400 pixels in width shows the old picture in the columns 0 to
    // 299 and this fill in the rest. With nothing kept, the whole rectangle is filled.
    for (const QRect& r : QRegion(Rect) - kept) Painter.fillRect(r, fill);
    return;
  }
  paintComposed(Painter, Rect, Ratio);
}

void TQGraph_Base::paintComposed(QPainter& Painter, const QRect& Rect, qreal Ratio) {
  // The kept traces image is blitted and the overlays drawn over it in their
  // current state; the window shows the result at once, without flicker.
  const QImage& traces = TracesImage(Ratio);
  const QRect& r = Rect;
  if (Ratio == 1.0) {
    Painter.drawImage(r.topLeft(), traces, r);
  } else {
    // The whole device pixels under the rectangle, one to one: drawn in
    // device coordinates, the painter copies them (at its ratio's scale it
    // would resample every pixel).
    const QRect d = QRectF(r.x() * Ratio, r.y() * Ratio, r.width() * Ratio, r.height() * Ratio).toAlignedRect() &
                    traces.rect();
    Painter.save();
    // Cancels the painter's own scale, so that one unit is one device pixel. It is combined with
    // the existing transform, and the restore below brings back window coordinates for the
    // overlays.
    Painter.setWorldTransform(QTransform::fromScale(1.0 / Ratio, 1.0 / Ratio), true);
    // d was rounded outwards: at a ratio of 1.5, x 1 and width 3 cover 1.5 to 6 and take the
    // device columns 1 to 5. This leaves no gap at the edge of the exposed part.
    Painter.drawImage(QRectF(d), traces, QRectF(d));
    Painter.restore();
  }
  // The overlays go straight to the window and never into Traces_, so a moving marker leaves the
  // kept image valid.
  GraphCanvas canvas(Painter);
  canvas.SetPpi(Ppi_);
  canvas.SetPixelSource([this] { return &Bitmap(); });
  PaintOverlays(canvas, false, false);
}

void TQGraph_Base::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // While loading, GraphMessage ignores rebuild messages, so the work has to be done at once.
  if (Loading_) {
    Rebuild();
    update();
    return;
  }
  // Counts the messages under way; each one takes its share off again when it arrives. The event
  // itself belongs to the queue from here on.
  ++PendingRebuilds_;
  QCoreApplication::postEvent(this, new TGraphMessageEvent(wm_GraphRebuild, 0, 0));
}

bool TQGraph_Base::event(QEvent* Event) {
  const auto type = static_cast<uint32_t>(Event->type());
  // Any event in this range is taken for a TGraphMessageEvent without a test, so nothing else may
  // be sent to a graph with such a number.
  if (type >= 0x8800 && type <= 0x88FF) {
    GraphMessage(static_cast<TGraphMessageEvent&>(*Event));
    return true;
  }
  if (Event->type() == QEvent::UngrabMouse) {
    // The mouse went to another window in the middle of a press.
    const bool handled = QWidget::event(Event);
    // This event carries no modifier keys, so the state of Ctrl is asked from the application.
    EndMouseCapture((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    return handled;
  }
  return QWidget::event(Event);
}

// The namespace is needed: without it the name would find this method and not the free function.
void TQGraph_Base::ShowStyleManager() { kelo::ShowStyleManager(true, gst_Layout, Layout_->Name); }

void TQGraph_Base::GraphMessage(TGraphMessageEvent& Message) {
  switch (Message.Msg) {
    case wm_GraphRebuild:
      Message.Result = 1;
      // Three resizes in a row post three messages. The first two bring the count to 2 and 1 and
      // return; the third brings it to 0 and rebuilds.
      if (PendingRebuilds_ > 0) --PendingRebuilds_;
      // Only the last of a burst of resizes rebuilds.
      if (PendingRebuilds_ > 0 || Loading_) return;
      Rebuilding_ = true;
      try {
        Rebuild();
      } catch (...) {
        // The flag must not stay set when the rebuild fails, so it is cleared before the exception
        // goes on.
        Rebuilding_ = false;
        throw;
      }
      Rebuilding_ = false;
      // The traces are composed here, not in the repaint that follows: that
      // one only blits (50 long curves take tens of milliseconds to stroke).
      // At the ratio of the last paint; a window not painted yet is left to
      // its first paint.
      if (!Traces_.isNull()) TracesImage(Traces_.devicePixelRatio());
      update();
      return;
    case wm_GraphDialog:
      Message.Result = 1;
      if (Message.LParam == 0)
        ShowRangeDialog(static_cast<int32_t>(Message.WParam));
      else if (Message.LParam == 1)
        ShowLayoutDialog(static_cast<int32_t>(Message.WParam));
      else if (Message.LParam == 2)
        ShowStyleManager();
      return;
    case wm_GraphLegendsDialog:
      ShowLegendsDialog(static_cast<int32_t>(Message.WParam));
      return;
    // Other numbers do nothing here, yet event() reports them as handled and they do not reach
    // QWidget.
    default:
      return;
  }
}

void TQGraph_Base::keyPressEvent(QKeyEvent* Event) {
  QWidget::keyPressEvent(Event);
  const int key = Event->key();
  // Shift and Ctrl pressed alone keep the cursor shown; any other key brings back the default one.
  if (key != Qt::Key_Shift && key != Qt::Key_Control) unsetCursor();
  // Return or Enter opens the range dialog unless Ctrl is held or the keyboard is switched off for
  // this graph.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(Event->modifiers() & Qt::ControlModifier) &&
      !KeyboardOff_)
    ShowRangeDialog(6);
}

void TQGraph_Base::mousePressEvent(QMouseEvent* Event) {
  QWidget::mousePressEvent(Event);
  setFocus(Qt::MouseFocusReason);
}

void TQGraph_Base::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  EndMouseCapture((Event->modifiers() & Qt::ControlModifier) != 0);
}

void TQGraph_Base::EndMouseCapture(bool CtrlDown) {
  (void)CtrlDown;
  // Reached from the mouse release and from the ungrab event, so the grab may be gone already.
  // Only a grab held by this widget is released, never that of another one.
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

void TQGraph_Base::focusInEvent(QFocusEvent* Event) {
  Focused_ = true;
  update();
  QWidget::focusInEvent(Event);
}

void TQGraph_Base::focusOutEvent(QFocusEvent* Event) {
  QWidget* now = QApplication::focusWidget();
  // The graph still counts as focused while its own legend has the focus, so the focus rectangle
  // stays. The test for null matters: with no focus widget and no legend, two null pointers would
  // compare equal.
  Focused_ = now != nullptr && now == GetLegend();
  update();
  QWidget::focusOutEvent(Event);
}

}  // namespace kelo
