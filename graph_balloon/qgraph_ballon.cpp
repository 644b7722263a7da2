/*
 * Joins balloon data, a value axis and an OpenGL view into one graph. The points and triangles in
 * Data_ become the view's mesh, while the range of the value axis Z_ gives the levels from which
 * updateLevels makes the colour bands and the level legend. Changes that affect the bands set
 * BandsDirty_, and the next PrepareData rebuilds them. Refresh brings a change to the screen: it
 * checks the range, rebuilds the mesh if its flag asks for that, and repaints graph and view.
 * DrawGraph instead renders the scene off screen and copies it into the canvas.
 */
#include "graph_balloon/qgraph_ballon.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph/axes/record_streams.h"
#include "graph/base/graph_messages.h"
#include "graph/colour/hsl_color.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph_balloon/core/balloon_list.h"

namespace kelo {

namespace {

// The value axis takes linear scales only. Callers replace a type refused here with st_Linear,
// whether it comes from a setter, the style or a stored graph.
bool IsBallonScaleType(int32_t Type) {
  return Type == st_Linear || Type == st_LinearBinary || Type == st_LinearZero;
}

TContourLevelsRec LegendLevels(const TBallonLevelsRec& L) {
  TContourLevelsRec r;
  r.Kind = 0;
  r.Levels.assign(L.Levels.begin(), L.Levels.end());
  r.Colors.assign(L.Colors.begin(), L.Colors.end());
  return r;
}

}  // namespace

// One set of dialog hooks shared by all balloon graphs and created on first use. A hook may be
// empty; the Show methods then return without doing anything.
TBallonGraphDialogs& BallonGraphDialogs() {
  static TBallonGraphDialogs dialogs;
  return dialogs;
}

TQGraph_Ballon::TQGraph_Ballon(QWidget* Parent) : TQGraph_Marker(Parent) {
  SetGraphKind(gk_Balloon);
  if (Layout().Contours.SelectedMap) GL_.SetColorMap(*Layout().Contours.SelectedMap);
  UpdateAxes();
  // Comes last so that the set-up steps above don't leave a new graph marked as modified.
  ClearModified();
}

TQGraph_Ballon::~TQGraph_Ballon() = default;

void TQGraph_Ballon::showEvent(QShowEvent* Event) {
  TQGraph_Marker::showEvent(Event);
  // The view joins once the control lies in a window (where OpenGL may work).
  if (!GL_.HasView()) {
    GL_.AttachTo(this);
    // A freshly attached view has no position yet, so it gets the plot area at once rather than at
    // the next layout.
    GL_.SetBounds(Areas().Plot);
  }
}

// ====================================================================== settings

void TQGraph_Ballon::SetViewFlags(uint8_t Flags) {
  // Bits other than the three known flags are dropped, so they reach neither the view nor the
  // stream.
  ViewFlags_ = Flags & (bvf_Contour | bvf_Mesh | bvf_Points);
  GL_.SetViewFlags(ViewFlags_);
  SetModified();
}

uint8_t* TQGraph_Ballon::SetUserBlob(const std::string& Name, int32_t Size) {
  return AllocCurveUserParam(Name, Size, UserBlob_);
}

// ====================================================================== data

void TQGraph_Ballon::AttachList(const TCurveDataListBallon& List) {
  Data_.RelinkCurves(List);
  Legend_.Clear();
  BandsDirty_ = true;
  if (Layout().Contours.SelectedMap) GL_.SetColorMap(*Layout().Contours.SelectedMap);
  updateGLSettings();
}

bool TQGraph_Ballon::SetData(const TCurveDataListBallon& List) {
  const bool ok = Data_.Build(List, Layout().BalloonMergeAngle);
  // If the build fails the view keeps the mesh it had; the bands are marked for a rebuild in both
  // cases.
  if (ok) GL_.BuildFromData(Data_);
  BandsDirty_ = true;
  SetModified();
  return ok;
}

// Takes over a balloon that was built elsewhere by swapping, so Built leaves with the former
// points, triangles and notes. Other parts of Data_, such as its titles, stay. The view's mesh is
// not touched: a Refresh with rf_BallonRebuildMesh has to follow.
bool TQGraph_Ballon::TakeData(TBallonData& Built) {
  {
    // The lock covers the three swaps only, so other holders of the global lock see either the old
    // balloon or the new one, and SetModified runs outside it.
    TGlobalLockGuard lock;
    std::swap(Data_.Points, Built.Points);
    std::swap(Data_.Triangles, Built.Triangles);
    std::swap(Data_.Notes, Built.Notes);
  }
  BandsDirty_ = true;
  SetModified();
  return !Data_.Points.Empty();
}

// Brings new values to the existing balloon. Only the bands are marked for a rebuild; the view's
// mesh stays as it is.
void TQGraph_Ballon::UpdateValues(const TCurveDataListBase& List, bool TakeInfo, double Abscissa) {
  TGlobalLockGuard lock;
  Data_.UpdateValues(List, TakeInfo, Abscissa);
  BandsDirty_ = true;
  SetModified();
}

void TQGraph_Ballon::BuildCircle(double Radius) { GL_.BuildCircle(Radius); }

void TQGraph_Ballon::ShowScanLine(double Azimuth) {
  GL_.Axis.BuildScanLine(Azimuth);
  update();
}

// ====================================================================== value axis

void TQGraph_Ballon::SetDisplayType(int32_t Type) {
  Z_.SetBodeType(Type);
  SetModified();
}

void TQGraph_Ballon::SetScaleType(int32_t Type) {
  Z_.SetAxisType(IsBallonScaleType(Type) ? Type : st_Linear);
  SetModified();
}

void TQGraph_Ballon::SetStepRec(const TAxisStepRec& Step) {
  Z_.SetStep(Step);
  SetModified();
}

void TQGraph_Ballon::SetValueRange(const TRange& Range) {
  // The graph counts as modified only if the axis reports that it took the range.
  if (Z_.SetCurrentRange(Range)) SetModified();
}

void TQGraph_Ballon::UndoValueRange() {
  // The undo applies to the range of the display type now shown.
  Z_.UndoRangeOf(Z_.GetBodeType());
  SetModified();
}

void TQGraph_Ballon::ApplyAutoRange(int32_t Mode) {
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  autoValueRange(Mode, rec);
  SetModified();
}

// Derives range and step from the data: the display range is widened if it has no extent, rounded
// as the mode asks, combined with the current range and checked. Range and step are stored only at
// the end, so each early return leaves both as they were.
void TQGraph_Ballon::autoValueRange(int32_t Mode, const TAxisRangeRec& Rec) {
  if (!Data_.HasPoints()) return;
  TRange data{};
  // The data range depends on the display type, so the display part of the body type is passed
  // along.
  if (!Data_.GetDisplayRange(BodeTypePart(Rec.BodeType, 1), data)) return;
  if (!std::isfinite(data.Min) || !std::isfinite(data.Max)) return;
  // If all values are equal, say 80 and 80, the range has no extent to divide into steps and is
  // widened first.
  if (!(data.Max > data.Min)) ExpandDegenerateRange(data);
  const int32_t scale = Z_.GetAxisType();
  // The two fixed modes need a span to keep. A span of 0 means there is none, and the full range
  // is used instead.
  if (Mode == rm_FullFixedLevel && Rec.LevelSpan == 0.0) Mode = rm_Full;
  if (Mode == rm_FullFixedDecades && Rec.FixedDecades == 0.0) Mode = rm_Full;
  TAxisRangeRec r = Rec;
  // Rounding works on a copy of the record, with the axis' own scale type and the data range in
  // place of the current range.
  r.ScaleType = scale;
  r.Range = data;
  TAxisStepRec step = Z_.GetStep();
  const int32_t kind = GetAxisStepKind(scale, step);
  double linStep = step.LinStep;
  TRange out{};
  // These three modes shape the range in their own way; all others start from plain linear
  // rounding.
  if (Mode == rm_FullSymmetric || Mode == rm_FullZeroBased || Mode == rm_FullFixedLevel)
    ApplyFullRangeMode(Mode, r, out, linStep);
  else
    RoundLinearRange(r, out, linStep);
  const TRange current = GetReadout();
  // The mode may refer to the range shown so far, which is usable only if it is valid for the
  // scale.
  if (IsRangeValidForScale(current, scale)) ApplyRangeMode(Mode, scale, current, out);
  if (!IsRangeValidForScale(out, scale)) return;
  SetValueRange(out);
  // The step found while rounding is stored with its range, so that ticks and range ends fit
  // together.
  SetAxisStep(scale, kind, step, linStep, step.Ratio);
  SetStepRec(step);
}

// ====================================================================== records

void TQGraph_Ballon::GetValueRangeRec(TAxisRangeRec& Rec) {
  // The legend is handed over only while it is shown; otherwise the record is filled without one.
  FillLevelRangeRec(*this, Z_, gk_Balloon, GetReadout(), ZShiftRange_, GL_.LevelsError(),
                    ShowLevelLegend ? &Legend_ : nullptr, Rec);
}

void TQGraph_Ballon::GetGraphInfo(TGraphInfoRec& Rec) {
  TQGraph_Marker::GetGraphInfo(Rec);
  Rec.ZScaleType = Z_.GetAxisType();
  Rec.ZRange = GetReadout();
  Rec.ZBodeType = Z_.GetBodeType();
  Rec.ZUnitType = GetAxisUnitType(ai_Value, 0);
  Rec.HasLegendList = ShowLevelLegend;
}

bool TQGraph_Ballon::HasData() const { return Data_.HasPoints(); }

// ====================================================================== axes, clearing, assignment

void TQGraph_Ballon::UpdateAxes() {
  TQGraph_Marker::UpdateAxes();
  TAxisScalingRec s;
  InitAxisScalingRec(s);
  Layout().GetAxisScaling(gk_Balloon, ai_Value, s);
  // A style may ask for a scale that the balloon can't show; it becomes linear before the axis
  // takes it.
  if (!IsBallonScaleType(s.AxisType)) s.AxisType = st_Linear;
  Z_.ApplyStyleScaling(s, TAxisIsoRec{});
  GL_.ResetView();
  // ResetView has just set the view to contour only. The flags are read back so that the graph's
  // own copy agrees with the view.
  ViewFlags_ = GL_.Settings.ViewFlags;
  // The default balloon of a new graph; a balloon with data keeps its directions.
  if (!Data_.HasPoints()) Data_.MakeIcosahedron();
  GL_.BuildFromData(Data_);
}

void TQGraph_Ballon::Clear() {
  // A disabled widget takes no mouse or key input, so no drag or pick starts while the contents
  // are being emptied.
  setEnabled(false);
  TQGraph_Marker::Clear();
  GL_.ClearContours();
  Legend_.Clear();
  Data_.Clear();
  setEnabled(true);
}

// Empties the same view, legend and data as Clear; only the base class call differs.
void TQGraph_Ballon::ClearDrawLists() {
  setEnabled(false);
  TQGraph_Marker::ClearDrawLists();
  GL_.ClearContours();
  Legend_.Clear();
  Data_.Clear();
  setEnabled(true);
}

void TQGraph_Ballon::AssignGraph(TQGraph_Base& Source) {
  TGlobalLockGuard lock;
  TQGraph_Marker::AssignGraph(Source);
  auto* other = dynamic_cast<TQGraph_Ballon*>(&Source);
  // A graph of another kind passes on only what the base class copies.
  if (other == nullptr) return;
  // Display type, scale types, steps, ranges and the first history; not the
  // second history, the data, the view flags or the rotation.
  const TRangeHistoryTable logHistories = Z_.Data.LogHistories;
  Z_.Data = other->Z_.Data;
  // The line above copied the whole axis record, so this graph's own second history is put back.
  Z_.Data.LogHistories = logHistories;
  ReservedValue = other->ReservedValue;
  ZShiftRange_ = other->ZShiftRange_;
  SetModified();
}

void TQGraph_Ballon::AssignPictureCopy(TQGraph_Base& Source) {
  AssignFromRecord(Source);
  // AssignGraph leaves the legend switch alone, so a picture copy takes it here, before the
  // Refresh that lays out the legend.
  if (auto* other = dynamic_cast<TQGraph_Ballon*>(&Source)) ShowLevelLegend = other->ShowLevelLegend;
  Refresh(rf_BallonRebuildMesh);
}

void TQGraph_Ballon::SetShiftRange(int32_t Axis, bool Flag) {
  if (Axis != ai_Value) {
    TQGraph_Marker::SetShiftRange(Axis, Flag);
    return;
  }
  // The value axis keeps its flag in this class; the flags of the other axes belong to the base
  // class.
  ZShiftRange_ = Flag;
  SetModified();
}

bool TQGraph_Ballon::GetShiftRange(int32_t Axis) const {
  return Axis == ai_Value ? ZShiftRange_ : TQGraph_Marker::GetShiftRange(Axis);
}

bool TQGraph_Ballon::SetAutoAxisLegendText(int32_t Axis, const std::string& Text) {
  const bool accepted = TQGraph_Marker::SetAutoAxisLegendText(Axis, Text);
  // An automatic title reaches the data only if the base class accepted it. The fixed title set in
  // SetAxisLegendText is passed on unconditionally.
  if (Axis == ai_Value && accepted) Data_.SetTitle(Text);
  return accepted;
}

void TQGraph_Ballon::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  TQGraph_Marker::SetAxisLegendText(Axis, Text);
  if (Axis == ai_Value) Data_.SetFixedTitle(Text);
}

// ====================================================================== level legend

bool TQGraph_Ballon::HasLegendListbox(bool NonEmpty) const {
  // With NonEmpty false a shown legend counts even before it has any items.
  return ShowLevelLegend && (!NonEmpty || Legend_.HasItems());
}

bool TQGraph_Ballon::GetLegendRect(TRect& Rect) {
  // Without the legend Rect is left as the caller passed it.
  if (!ShowLevelLegend) return false;
  Rect = Legend_.Bar;
  return true;
}

bool TQGraph_Ballon::HitLevelLegendBar(const TPoint& Point, TRect& Rect) {
  return ShowLevelLegend && Legend_.HitBar(Point, GetFontHeight(fg_Numbers), Rect);
}

void TQGraph_Ballon::GetLevelLegendRect(bool Inflate, TRect& Rect) {
  TQGraph_Marker::GetLevelLegendRect(Inflate, Rect);
  // The base class result stands unless the legend is shown, whose marker then replaces it.
  if (ShowLevelLegend) Legend_.GetMarkerRect(Inflate, Rect);
}

bool TQGraph_Ballon::LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                               TRange& ValueRange) {
  if (!ShowLevelLegend) return false;
  return Legend_.RangeFromPixels(FromPixel, ToPixel, TickPixels, FullPixels, ValueRange);
}

// Applies a range picked in the level legend. Range holds positions in the legend, not values,
// which is why it is checked against a linear scale and rounded to whole numbers (119.6 becomes
// 120) before PickedRange turns it into a value range.
void TQGraph_Ballon::ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) {
  if (Axis != ai_Value || !ShowLevelLegend || !IsRangeValidForScale(Range, st_Linear)) return;
  const int32_t lo = static_cast<int32_t>(std::lround(Range.Min)), hi = static_cast<int32_t>(std::lround(Range.Max));
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  SetValueRange(Legend_.PickedRange(lo, hi, rec));
  Refresh(0);
  // Listeners are told after the Refresh, when the new range is in effect. Ctrl keeps the change
  // from the sibling graphs.
  notifyRange(7, !Ctrl);
  SetModified();
}

// ====================================================================== layout and drawing

void TQGraph_Ballon::updateGLSettings() {
  TBallonViewSettings& s = GL_.Settings;
  const int32_t fontSize = GetFontHeight(fg_AxisLegends);
  // The view's labels follow the graph's font scale, which changes with its size.
  if (s.FontSize != fontSize) GL_.RenderView();
  s.FontSize = fontSize;
  const TAreaPaint back = GetAreaPaint(0), surface = GetAreaPaint(5);
  s.BackPaintType = back.PaintType;
  s.BackColour = back.Colour;
  s.SurfacePaintType = surface.PaintType;
  s.SurfaceColour = surface.Colour;
  const TContourPenRec& pen = Layout().Contours.Pens[0];
  // The pen width is held within 1 to 100: a stored 0 draws as 1, and 250 as 100.
  s.LineStyle = TBallonLineStyle{std::clamp(pen.Width, 1, 100), pen.PaintType, ColorOfEntry(pen)};
  // The contour type is held within 0 to 3, so a 5 from a style is taken as 3.
  s.ContourMode = std::clamp(Layout().Contours.ContourType, 0, 3);
  s.AxisMode = Layout().General.GridStyle[4];
  s.ShowAxes = Layout().General.BalloonAxes;
  s.ViewFlags = ViewFlags_;
}

// Computes the levels at each layout but rebuilds the bands only if the data was marked dirty or
// the display type, levels or colours differ from those last used. A repaint with an unchanged
// range thus keeps its bands.
void TQGraph_Ballon::updateLevels() {
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  TBallonLevelsRec levels;
  GL_.Contours.ComputeLevels(rec, levels);
  const bool same = !BandsDirty_ && rec.BodeType == BandsBodeType_ && levels.Count == Levels_.Count &&
                    levels.Levels == Levels_.Levels && levels.Colors == Levels_.Colors;
  if (!same) {
    // The values of the display type must be in place first, because the bands are cut from them.
    GL_.SetValues(Data_, rec.BodeType);
    GL_.Contours.BuildBands(levels);
    Levels_ = std::move(levels);
    BandsBodeType_ = rec.BodeType;
    BandsDirty_ = false;
  }
  if (ShowLevelLegend) {
    // Runs even if the bands were kept: the legend's place and the range record can change while
    // the levels stay equal.
    Legend_.SetLevels(LegendLevels(Levels_));
    Legend_.Build(rec);
  }
}

void TQGraph_Ballon::CalcPlotRect() {
  TQGraph_Marker::CalcPlotRect();
  // Follows the base class layout, whose areas and font heights are read here and for the legend
  // below.
  updateGLSettings();
  if (ShowLevelLegend) Legend_.SetLayout(Areas().LevelLegend, GetMarkerSize(), GetFontHeight(fg_Numbers));
}

std::string TQGraph_Ballon::ValueLegendText() const {
  TGraphLegendFormatRec f;
  GetLegendFormat(ai_Value, true, f);
  // A legend overflow counts as an error only while the legend is shown.
  const bool error = GL_.Contours.LevelsError || (ShowLevelLegend && Legend_.Overflow);
  return BuildAxisLegendText(error, false, false, f, Layout().General.UnitBrackets, Z_.GetBodeType(),
                             Layout().General.ShowBodeType, !Data_.IsComplex());
}

// Gives the title and value of the read-out. A level error puts the error text in the title and
// adds the value only if there is data. With neither error nor data both strings are empty, which
// addReadouts expects and handles.
void TQGraph_Ballon::GetAbscissaReadout(std::string& Title, std::string& Value) const {
  const bool hasData = Data_.HasPoints() && Data_.GetTriangleCount() > 0;
  Title.clear();
  Value.clear();
  const int32_t decimals = GetAxisDecimals(ai_Value);
  if (GL_.Contours.LevelsError) {
    Title = GridErrorText;
    if (hasData) Value = FormatValueWithUnit(decimals, Data_.GetAbscissaUnit(), Data_.GetAbscissa());
    return;
  }
  if (!hasData) return;
  Title = "Parameter";
  Value = FormatValueWithUnit(decimals, Data_.GetAbscissaUnit(), Data_.GetAbscissa());
}

void TQGraph_Ballon::addReadouts() {
  const TGraphAreasRec& a = Areas();
  const int32_t fa = GetFontHeight(fg_AxisLegends);
  std::string title, value;
  GetAbscissaReadout(title, value);
  const std::string legend = ValueLegendText();
  // The plot edges are inclusive, hence the 1; a collapsed plot gives a width of 0.
  const int32_t free = std::max(0, a.Plot.Right - a.Plot.Left + 1);
  switch (GetAxisLegendOrientation()) {
    // Both texts share one line, the value legend from the left edge and the read-out at the right
    // edge.
    case 0: {
      const int32_t y = a.Legends.Top - fa;
      const std::string readout = title.empty() ? value : value.empty() ? title : title + "  " + value;
      // The read-out keeps its width (up to two thirds of the line), the
      // value legend the rest: in a narrow pane they are cut, not overlaid.
      GraphCanvas canvas;
      canvas.SetPpi(Ppi());
      GetFontName(canvas.Font.Name);
      canvas.Font.Size = GetFontSize(fg_AxisLegends);
      canvas.Font.Style = TFontStyles(GetFontStyleRec(fg_AxisLegends).Style & ~fsStrikeOut);
      const int32_t gap = std::max(4, fa / 2);
      // With 300 pixels free, a text 250 wide and a font height of 12, the read-out gets min(252,
      // 200) = 200, the gap is 6 and the value legend keeps 94.
      const int32_t rw = readout.empty() ? 0 : std::min(canvas.TextWidth(readout) + 2, free * 2 / 3);
      const int32_t lw = std::max(0, free - rw - gap);
      AxisLegendList().AddAxisLegend(a.Plot.Left, y, alk_BallonValue, legend, 0, lw, false, false);
      AxisLegendList().AddAxisLegend(a.Plot.Right, y, alk_BallonAbscissa, readout, 2, rw, false, false);
      break;
    }
    // The texts are stacked, each with the full width. With the legends' top at 100 and a font
    // height of 12 the value legend lies at 88 and the read-out at 76.
    case 1: {
      AxisLegendList().AddAxisLegend(a.Plot.Left, a.Legends.Top - fa, alk_BallonValue, legend, 0, free, false, false);
      const std::string readout = title.empty() && value.empty() ? std::string() : title + ": " + value;
      AxisLegendList().AddAxisLegend(a.Plot.Left, a.Legends.Top - 2 * fa, alk_BallonAbscissa, readout, 0, free, false,
                                     false);
      break;
    }
    // Other orientations show neither text.
    default:
      break;
  }
}

void TQGraph_Ballon::AddAxisLegend(int32_t LegendKind, const TLegendPlace& Place, const std::string& Text) {
  // The balloon has no X axis to name, so a request for its legend is dropped here.
  if (LegendKind == alk_XAxis) return;
  TQGraph_Marker::AddAxisLegend(LegendKind, Place, Text);
}

void TQGraph_Ballon::PrepareLayout() {
  TQGraph_Marker::PrepareLayout();
  // The read-outs are placed by the areas the base class has just laid out, so they are added
  // after it.
  addReadouts();
}

void TQGraph_Ballon::PrepareData() {
  // A hidden graph that is still loading leaves the view where it is; otherwise the view follows
  // the plot area.
  if (!(IsLoading() && !isVisible())) GL_.SetBounds(Areas().Plot);
  updateLevels();
}

void TQGraph_Ballon::DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  TQGraph_Marker::DrawData(Canvas, Bitmap);
  const TAreaPaint back = GetAreaPaint(0);
  Canvas.Pen.Style = psClear;
  Canvas.Brush = TCanvasBrush{back.Colour, bsSolid};
  // Paints only the background of the plot. The scene comes on top of it, from the view widget on
  // screen or from the image in DrawGraph.
  FillRectInclusive(Canvas, Areas().Plot);
  if (!ShowLevelLegend) return;
  DrawLevelLegend(Legend_, *this, Canvas, back.Colour);
}

void TQGraph_Ballon::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  TQGraph_Marker::DrawGraph(Canvas, Bitmap, Mode, Flags);
  const TRect& p = Areas().Plot;
  // Pictures and printouts lay the graph out again at their own size and font scale.
  GL_.Settings.FontSize = GetFontHeight(fg_AxisLegends);
  const QImage scene = GL_.RenderToImage(p.Right - p.Left + 1, p.Bottom - p.Top + 1);
  // Without OpenGL the image is null and the plot keeps its plain background.
  if (!scene.isNull()) Canvas.Draw(p.Left, p.Top, scene);
  // Icons and annotations are drawn after the scene, whose image would otherwise cover them.
  DrawUserIcons(Canvas, true);
  DrawAnnotations(Canvas);
}

// ====================================================================== refresh

void TQGraph_Ballon::Refresh(int32_t Flags) {
  // The range is settled first, because the levels computed later in this refresh depend on it.
  CheckXRange(Flags);
  // A new range or style can keep the mesh, so it is rebuilt only on request. New points or
  // triangles need the flag, or the view goes on showing the old ones.
  if ((Flags & rf_BallonRebuildMesh) != 0) GL_.BuildFromData(Data_);
  BandsDirty_ = true;
  RebuildBuffer();
  GL_.RenderView();
  TQGraph_Marker::Refresh(Flags);
}

// Besides the base class check this looks after the value range: an invalid one, or bit 16 in
// Flags, leads to an automatic range in the default mode for scale and display type.
void TQGraph_Ballon::CheckXRange(int32_t Flags) {
  TQGraph_Marker::CheckXRange(Flags);
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  if (!IsAxisRangeValid(rec) || (Flags & 16) != 0) autoValueRange(DefaultFullRangeMode(rec.ScaleType, rec.BodeType), rec);
}

// A style change replaces the colour map and settings first and marks the bands, so that whatever
// the base class redraws already uses them.
void TQGraph_Ballon::Changed() {
  if (Layout().Contours.SelectedMap) GL_.SetColorMap(*Layout().Contours.SelectedMap);
  updateGLSettings();
  BandsDirty_ = true;
  TQGraph_Marker::Changed();
  GL_.RenderView();
}

void TQGraph_Ballon::notifyRange(int32_t Code, bool Siblings) {
  // The graph's own listeners hear of the change first, the siblings only if asked for.
  DoRangeChanged(Code);
  if (Siblings) DoRangeToSiblings(Code);
}

// Handles the axis reset itself and passes all other messages on. The reset counts as handled for
// any axis, but only the value axis has its range undone; LParam 0 extends that to the siblings.
void TQGraph_Ballon::GraphMessage(TGraphMessageEvent& Message) {
  if (Message.Msg != wm_GraphAxisReset) {
    TQGraph_Marker::GraphMessage(Message);
    return;
  }
  Message.Result = 1;
  if (Message.WParam == ai_Value) {
    UndoValueRange();
    Refresh(0);
    notifyRange(7, Message.LParam == 0);
  }
  SetModified();
}

// ====================================================================== rotation and picks

bool TQGraph_Ballon::BeginKindDrag(const TPoint& Point, bool Ctrl) {
  const TRect& p = Areas().Plot;
  if (!PointInRect(p, Point)) return false;
  if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
    // The pick expects coordinates of the view, which begins at the plot's corner: a press at 150
    // with the plot at 50 becomes 100. The arc-ball gets the plot rectangle and takes the point
    // unchanged.
    GL_.ShowPickName(true, TPoint{Point.X - p.Left, Point.Y - p.Top});
    return false;
  }
  GL_.ArcBall.BeginDrag(Point, p, Ctrl);
  Dragging_ = true;
  return true;
}

void TQGraph_Ballon::KindDragMove(const TPoint& From, const TPoint& To, bool Ctrl) {
  (void)From;
  // Moves count only after BeginKindDrag has accepted the press.
  if (!Dragging_) return;
  GL_.ArcBall.Drag(To, Areas().Plot, Ctrl);
  // While dragging only the 3-D view is repainted; the graph around it follows once the drag ends.
  GL_.RenderView();
}

void TQGraph_Ballon::EndKindDrag(const TPoint& Point) {
  (void)Point;
  if (!Dragging_) return;
  Dragging_ = false;
  GL_.ArcBall.EndDrag();
  GL_.RenderView();
  update();
  // The rotation is saved with the graph, so turning the balloon counts as a change.
  SetModified();
}

// ====================================================================== commands and dialogs

bool TQGraph_Ballon::ExportMeshTo(const std::string& FileName) {
  TObjList<TTriObj> list;
  GL_.ExportTriangles(list, BallonMeshExportRadius);
  return SaveTriObjListAsText(FileName, list);
}

void TQGraph_Ballon::ExportMesh() {
  if (!BallonGraphDialogs().MeshExportFileName) return;
  const std::string name = BallonGraphDialogs().MeshExportFileName(*this);
  // An empty name means no file was chosen, and nothing is written.
  if (!name.empty()) ExportMeshTo(name);
}

void TQGraph_Ballon::ShowScalingDialog(QWidget* Host) {
  if (!BallonGraphDialogs().Scaling) return;
  BallonGraphDialogs().Scaling(*this, Host);
  SetModified();
}

void TQGraph_Ballon::ShowRangeDialog(int32_t Page) {
  if (!BallonGraphDialogs().Range) return;
  BallonGraphDialogs().Range(*this, Page);
  update();
  SetModified();
}

void TQGraph_Ballon::ShowLayoutDialog(int32_t Page) {
  if (!BallonGraphDialogs().Layout) return;
  BallonGraphDialogs().Layout(*this, Page);
  update();
  SetModified();
}

void TQGraph_Ballon::ShowLegendsDialog(int32_t Page) {
  if (IsDialogOpen() || !BallonGraphDialogs().Legends) return;
  // This hook reports whether anything was accepted; only then is the graph refreshed and marked.
  if (!BallonGraphDialogs().Legends(*this, Page)) return;
  Refresh(0);
  SetModified();
}

void TQGraph_Ballon::ShowPropertiesDialog(int32_t X, int32_t Y) {
  if (BallonGraphDialogs().Properties) BallonGraphDialogs().Properties(*this, X, Y);
}

// ====================================================================== streams

void TQGraph_Ballon::SaveToStream(TQStreamer& S) {
  TGlobalLockGuard lock;
  TQGraph_Marker::SaveToStream(S);
  const TValueAxisStoredRec& z = Z_.Data;
  S.WriteBlockBegin(BallonGraphBlockVersion);
  S.WriteEnum(z.DisplayType);                  // 1
  S.WriteBoolean(ZShiftRange_);                // 2
  S.WriteDouble(ReservedValue);                // 3
  WriteValueAxisModes(z.AxisTypes, S);         // 4
  TRangeList10 logs{};
  // The two log ends travel as a plain range, NegMax as Min and PosMin as Max; loading unpacks
  // them the same way.
  for (size_t b = 0; b < logs.size(); ++b) logs[b] = TRange{z.LogEnds[b].NegMax, z.LogEnds[b].PosMin};
  WriteRangeHistory(logs, S);                  // 5
  WriteRangeHistoryTable(z.LogHistories, S);   // 6
  WriteRangeHistory(z.LinRanges, S);           // 7
  WriteRangeHistoryTable(z.LinHistories, S);   // 8
  WriteValueAxisRec(z.Steps, S);               // 9
  WriteFlagSet3(ViewFlags_, S);                // 10
  GL_.ArcBall.SaveToStream(S);                 // 11
  Data_.SaveToStream(S);                       // 12
  S.WriteInteger(UserBlob_.Size);              // 13
  S.WriteString(UserBlob_.Name);               // 14
  // The size goes first, so a reader knows whether a buffer follows; a size of 0 has none.
  if (UserBlob_.Size > 0) S.WriteBuffer(UserBlob_.Data.data(), UserBlob_.Size);  // 15
  S.WriteBlockEnd();
}

void TQGraph_Ballon::LoadFromStream(TQStreamer& S, bool KeepStamp) {
  TGlobalLockGuard lock;
  TQGraph_Marker::LoadFromStream(S, KeepStamp);
  // Read into scratch objects first: the graph changes only when the whole block was read.
  TValueAxisStoredRec z = Z_.Data;
  bool shift = ZShiftRange_;
  double reserved = ReservedValue;
  uint8_t flags = ViewFlags_;
  TArcBall ball = GL_.ArcBall;
  TBallonData data;
  TCurveUserParamRec blob;
  S.ReadBlockBegin(BallonGraphBlockVersion);
  int32_t display = z.DisplayType;
  S.ReadEnum(display);
  S.ReadBoolean(shift);
  S.ReadDouble(reserved);
  ReadValueAxisModes(S, z.AxisTypes);
  TRangeList10 logs{};
  ReadRangeHistory(S, logs);
  ReadRangeHistoryTable(S, z.LogHistories);
  ReadRangeHistory(S, z.LinRanges);
  ReadRangeHistoryTable(S, z.LinHistories);
  ReadValueAxisRec(S, z.Steps);
  ReadFlagSet3(S, flags);
  ball.LoadFromStream(S);
  data.LoadFromStream(S, KeepStamp);
  int32_t size = 0;
  S.ReadInteger(size);
  S.ReadString(blob.Name);
  if (size > 0) {
    // The stream checks the stored size before memory is reserved for it, so a damaged size is not
    // simply allocated.
    S.CheckReadable(size);
    blob.Size = size;
    blob.Data.resize(static_cast<size_t>(size));
    S.ReadBuffer(blob.Data.data(), size);
  }
  S.ReadBlockEnd();

  z.DisplayType = TValueAxisModel::idx(display);
  for (size_t b = 0; b < logs.size(); ++b) z.LogEnds[b] = TAxisLogEnds{logs[b].Min, logs[b].Max};
  // Stored scale types get the same limit as those from SetScaleType: anything but the three
  // linear ones becomes st_Linear.
  for (int32_t& t : z.AxisTypes)
    if (!IsBallonScaleType(t)) t = st_Linear;
  Z_.Data = z;
  ZShiftRange_ = shift;
  ReservedValue = reserved;
  ViewFlags_ = flags & (bvf_Contour | bvf_Mesh | bvf_Points);
  GL_.ArcBall = ball;
  GL_.SetViewFlags(ViewFlags_);
  // The loaded balloon replaces the points and triangles; its texts and settings too.
  TQStreamer copy = TQStreamer::CreateInMemory();
  // The data passes through a stream in memory, so Data_ takes over exactly what a stored balloon
  // carries, and only after the real stream was read to the end of the block.
  data.SaveToStream(copy);
  // Writing leaves the position at the end; reading has to start from the beginning.
  copy.Rewind();
  Data_.LoadFromStream(copy, KeepStamp);
  UserBlob_ = std::move(blob);
  GL_.BuildFromData(Data_);
  // The new balloon may have the same levels as the former one, and without this mark updateLevels
  // would then keep the old bands.
  BandsDirty_ = true;
}

}  // namespace kelo
