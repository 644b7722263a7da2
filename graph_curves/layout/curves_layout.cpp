// The layout additions of the curves graph: what its two value axes add to the
// base layout (grids and tick labels, axis legends, the phase grid of the
// level-and-phase display types, the range labels of the inside grid styles)
// and the look of the legend list.
#include <algorithm>
#include <array>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "graph/axes/value_axis_model.h"
#include "graph/ticks/tick_labels.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/layout/curve_legends.h"

namespace kelo {

namespace {

// Axis-legend kinds of the value axes.
enum : int32_t { alk_LeftValue = 3, alk_RightValue = 4 };
// Sort order of the phase labels among the texts of the plot.
constexpr int32_t PhaseLabelOrder = 5;

// One line of the phase grid: Degrees sets its position and Label is the text beside it. The polar
// rings use all five labels.
struct TPhaseEntry {
  double Degrees;
  const char* Label;
};
// Only the three middle labels are drawn in a Cartesian graph.
constexpr std::array<TPhaseEntry, 5> PhaseGridTable = {{{-180.0, " -180\u00b0 "},
                                                          {-90.0, " -90\u00b0 "},
                                                          {0.0, " 0\u00b0 "},
                                                          {90.0, " +90\u00b0 "},
                                                          {180.0, " +180\u00b0 "}}};

// Lines of the finest level and of the tick grid styles are tick marks at the plot edge.
bool tickMarksOnly(int32_t GridStyle, int32_t Level) { return GridStyle == 1 || GridStyle == 3 || Level == 2; }

// Rounds to a pixel without an undefined cast: NaN and infinity become 0, and the clamp keeps
// other values inside the 32-bit range.
int32_t roundToInt(double V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(V), -2.0e9, 2.0e9));
}

}  // namespace

// ====================================================================== legend texts

void TQGraph_Curves::GetZAxisLegendText(int32_t Side, bool NoUnit, bool UnitFirst, std::string& Text) const {
  const int32_t axis = Side == 1 ? ai_Right : ai_Left;
  const TQAxisZ& z = ValueAxis(Side);
  // The format is looked up by axis index but the axis object by Side, so both must mean the same
  // side; any Side but 1 takes the left format.
  TGraphLegendFormatRec format;
  GetLegendFormat(axis, true, format);
  Text = BuildAxisLegendText(z.GridError, NoUnit, UnitFirst, format, Layout().General.UnitBrackets, z.GetBodeType(),
                             Layout().General.ShowBodeType, z.Curves().IsAllScalar());
}

// Takes the same inputs as GetZAxisLegendText but hands title and unit back apart, for the polar
// legends that put them on separate rows. A change to the inputs of one belongs in the other too.
void TQGraph_Curves::GetZAxisLegendParts(int32_t Side, bool NoUnit, bool UnitFirst, std::string& Title,
                                         std::string& Unit) const {
  const int32_t axis = Side == 1 ? ai_Right : ai_Left;
  const TQAxisZ& z = ValueAxis(Side);
  TGraphLegendFormatRec format;
  GetLegendFormat(axis, true, format);
  BuildAxisLegendTextParts(z.GridError, NoUnit, UnitFirst, format, Layout().General.UnitBrackets, z.GetBodeType(),
                           Layout().General.ShowBodeType, z.Curves().IsAllScalar(), Title, Unit);
}

// ====================================================================== legend list look

TCurveLegendLook TQGraph_Curves::GetLegendListLook() const {
  std::string name;
  GetFontName(name);
  // The background comes from area paint 2 and also decides the font colour, because
  // CurveLegendLookOf replaces a colour equal to it.
  return CurveLegendLookOf(GetFontStyleRec(fg_CurveLegends), GetFontSize(fg_CurveLegends), name,
                           GetAreaPaint(2).Colour);
}

void TQGraph_Curves::CalcPlotRect() {
  TQGraph_Marker::CalcPlotRect();
  // The cast gives null both without a list and for a list that does not take a look; the layout
  // then goes on without it.
  if (auto* sink = dynamic_cast<ICurveLegendLookSink*>(LegendListbox())) sink->ApplyLegendLook(GetLegendListLook());
}

// ====================================================================== layout pass

void TQGraph_Curves::PrepareLayout() {
  TQGraph_Marker::PrepareLayout();
  BuildValueGrids();
}

// Decides which value axes are shown and adds their grid, legends and phase marks, by one path for
// polar graphs and another for Cartesian ones. Legends and phase marks follow the same leftShown
// and rightShown as the grid, so an axis that is dropped here gets none of them.
void TQGraph_Curves::BuildValueGrids() {
  bool left = HasLeftData(true) || GetAxisShowAlways(ai_Left);
  const bool right = HasRightData(true) || GetAxisShowAlways(ai_Right);
  // A graph without visible curves still shows its left ordinate.
  if (!left && !right) left = true;
  // An axis that is wanted but has no range usable on a linear scale is dropped. If that leaves
  // none, nothing is added at all, not even for the left ordinate forced on above.
  const bool leftShown = left && IsRangeValidForScale(GetZRange(0), st_Linear);
  const bool rightShown = right && IsRangeValidForScale(GetZRange(1), st_Linear);
  if (!leftShown && !rightShown) return;
  const bool leftPhase = leftShown && BodeTypeShowsPhase(GetZBodeType(0));
  const bool rightPhase = rightShown && BodeTypeShowsPhase(GetZBodeType(1));
  const int32_t grid = GetGridStyle();
  const bool inside = grid == 2 || grid == 3;
  const int32_t arrangement = Layout().General.RightOrdinateMode;
  if (IsPolar()) {
    const TPolarCircleRec c = GetPolarCircle();
    const int32_t fa = GetFontHeight(fg_AxisLegends);
    const int32_t q = GetSpacingUnits().Q;
    // These are the two rows for ring labels, above and below the horizontal diameter. With the
    // centre at 300, a font height of 20 and Q = 5 they are 275 and 305.
    int32_t a = c.CenterY - fa - q, b = c.CenterY + q;
    // Only the lower side is in the plot of a lower half circle, so the rows swap and the first
    // one lies on the visible side, as it does for the upper half.
    if (c.SpanMode == asm_LowerHalf) std::swap(a, b);
    Axes_->BuildPolarPairGrid(leftShown, rightShown, a, b);
    AddPolarValueAxisLegends(leftShown, rightShown);
    if (leftPhase || rightPhase) AddPolarPhaseRings();
    // Polar graphs end here, so the separating line and the inside range labels below are for
    // Cartesian graphs only.
    return;
  }
  Axes_->BuildPairGrid(leftShown, rightShown, arrangement);
  AddValueAxisLegends(leftShown, rightShown);
  if (rightShown && arrangement >= 1 && arrangement <= 3) {
    // In arrangements 1 to 3 the right ordinate has a rectangle of its own, and this line draws
    // that rectangle's right edge.
    TRect half;
    CalcAxisHalfRect(arrangement, Areas().Plot, Areas().Labels, half, GetSpacerSize());
    GridList(0).AddLine(half.Right, half.Top, half.Right, half.Bottom, false, true);
  }
  // One phase axis is enough; AddPhaseGrid sorts out which side it belongs to.
  if (leftPhase || rightPhase) AddPhaseGrid(leftPhase, rightPhase);
  if (inside) DrawValueRangeLabels();
}

// Orientation 0 puts the legends in a row above the plot, orientation 1 beside it at mid-height,
// and any other value adds none.
void TQGraph_Curves::AddValueAxisLegends(bool LeftShown, bool RightShown) {
  const TGraphAreasRec& a = Areas();
  const int32_t fa = GetFontHeight(fg_AxisLegends);
  const int32_t grid = GetGridStyle();
  const bool inside = grid == 2 || grid == 3;
  std::string text;
  switch (GetAxisLegendOrientation()) {
    case 0: {
      int32_t w = GetPlotWidth();
      // Both legends share one row, so each may use only half the width: with a plot 600 wide and
      // a font height of 20 that is 300 - 20 = 280, against 580 for the left one alone.
      if (RightShown) w /= 2;
      const int32_t y = a.Legends.Top - fa;
      if (LeftShown) {
        // The inside grid styles pass true first, where the polar legends pass false to keep their
        // unit.
        GetZLAxisLegendText(inside, true, text);
        AxisLegendList().AddAxisLegend(a.Plot.Left, y, alk_LeftValue, text, 0, w - fa, false, false);
      }
      if (RightShown) {
        GetZRAxisLegendText(inside, false, text);
        AxisLegendList().AddAxisLegend(a.Plot.Right, y, alk_RightValue, text, 2, w - fa, false, false);
      }
      break;
    }
    case 1: {
      const TSpacingUnits u = GetSpacingUnits();
      const int32_t y = PlotCentre().Y;
      if (LeftShown) {
        GetZLAxisLegendText(inside, false, text);
        // The room for the text is the plot height here, not the width, because the legend runs
        // along the axis.
        AxisLegendList().AddAxisLegend(a.Legends.Left + u.H, y, alk_LeftValue, text, 0, GetPlotHeight(), false, true);
      }
      if (RightShown) {
        GetZRAxisLegendText(inside, false, text);
        AxisLegendList().AddAxisLegend(a.Legends.Right - u.H, y, alk_RightValue, text, 2, GetPlotHeight(), false,
                                       true);
      }
      break;
    }
    default:
      break;
  }
}

// Orientation 1 works as in a Cartesian graph. Orientation 0 splits each legend into a title row
// and a unit row in the corners beside the circle, and other orientations add nothing.
void TQGraph_Curves::AddPolarValueAxisLegends(bool LeftShown, bool RightShown) {
  const TGraphAreasRec& a = Areas();
  const TPolarCircleRec c = GetPolarCircle();
  const TSpacingUnits u = GetSpacingUnits();
  const int32_t fa = GetFontHeight(fg_AxisLegends);
  // Polar value-axis legends always carry their unit.
  if (GetAxisLegendOrientation() == 1) {
    std::string text;
    if (LeftShown) {
      GetZLAxisLegendText(false, false, text);
      AxisLegendList().AddAxisLegend(a.Legends.Left + u.H, PlotCentre().Y, alk_LeftValue, text, 0, GetPlotHeight(),
                                     false, true);
    }
    if (RightShown) {
      GetZRAxisLegendText(false, false, text);
      AxisLegendList().AddAxisLegend(a.Legends.Right - u.H, PlotCentre().Y, alk_RightValue, text, 2,
                                     GetPlotHeight(), false, true);
    }
    return;
  }
  if (GetAxisLegendOrientation() != 0) return;
  const bool lower = c.SpanMode == asm_LowerHalf;
  // The rows start from the top of the legend area, or from its bottom for a lower half circle.
  // With a bottom of 500 and a font height of 20 the title is at 480 and the unit above it at 460;
  // in the other modes the unit is below the title.
  const int32_t titleY = lower ? a.Legends.Bottom - fa : a.Legends.Top - fa;
  const int32_t unitY = lower ? a.Legends.Bottom - 2 * fa : a.Legends.Top;
  for (int32_t side = 0; side < 2; ++side) {
    if (!(side == 0 ? LeftShown : RightShown)) continue;
    std::string title, unit;
    GetZAxisLegendParts(side, false, false, title, unit);
    const int32_t x = side == 0 ? a.Legends.Left + u.H : a.Legends.Right - u.H;
    // Each side may reach from the edge of the legend area to the centre of the circle, less S, so
    // the two titles do not meet.
    const int32_t w = side == 0 ? c.CenterX - a.Legends.Left - u.S : a.Legends.Right - c.CenterX - u.S;
    const int32_t kind = side == 0 ? alk_LeftValue : alk_RightValue;
    const int32_t anchor = side == 0 ? 0 : 2;
    if (!title.empty()) AxisLegendList().AddAxisLegend(x, titleY, kind, title, anchor, w, false, false);
    // The unit row gets two thirds of that width, and an empty part adds no entry.
    if (!unit.empty()) AxisLegendList().AddAxisLegend(x, unitY, kind, unit, anchor, MulDiv(2, w, 3), false, false);
  }
}

// ====================================================================== phase grid

void TQGraph_Curves::AddPhaseGrid(bool LeftPhase, bool RightPhase) {
  // Adds the lines for -180 to +180 deg over the plot or, for a phase on the right axis alone,
  // over that axis's half rectangle.
  const int32_t arrangement = Layout().General.RightOrdinateMode;
  const bool half = arrangement == 2 || arrangement == 3;
  // There is only one area to scale to, so two phase axes in separate halves get no phase grid.
  if (LeftPhase && RightPhase && half) return;
  const TRect& plot = Areas().Plot;
  const int32_t f = GetFontHeight(fg_Numbers);
  TRect area = plot;
  int32_t x = plot.Left + 9 * f;
  if (RightPhase && !LeftPhase && half) {
    CalcAxisHalfRect(arrangement, plot, Areas().Labels, area, GetSpacerSize());
    // The label column moves to the right edge together with the right axis; otherwise it stays
    // nine font heights in from the left edge.
    x = plot.Right - 7 * f;
  }
  const double centre = (double(area.Top) + area.Bottom) * 0.5;
  // 400 deg span the area, which leaves 20 deg free beyond each outer line. With a height of 400
  // and the top at 0, +180 deg is at 20, 0 deg at 200 and -180 deg at 380.
  const double scale = (double(area.Bottom) - area.Top) / 400.0;
  const int32_t grid = GetGridStyle();
  for (size_t i = 0; i < PhaseGridTable.size(); ++i) {
    const int32_t y = roundToInt(centre - PhaseGridTable[i].Degrees * scale);
    // Line styles cross the whole plot and tick styles get a short mark ending at x. Both go to
    // list 3, apart from the levels 0 to 2 of the value grid.
    if (grid == 0 || grid == 2)
      GridList(3).AddLine(plot.Left, y, plot.Right, y, false, false);
    else if (grid == 1 || grid == 3)
      GridList(3).AddLine(x - 3 * f, y, x, y, false, false);
    if (i >= 1 && i <= 3)
      AxisLegendList().AddText(x, y - f - 1, PhaseGridTable[i].Label, 0, PhaseLabelOrder, 2, true);
  }
}

// The polar counterpart of AddPhaseGrid: phase grows outwards from a small inner circle, and each
// value is a ring.
void TQGraph_Curves::AddPolarPhaseRings() {
  const TPolarCircleRec c = GetPolarCircle();
  const double inner = 0.02 * c.Radius;
  // The same 400 deg now span the radius outside the inner circle. For a radius of 200 the inner
  // one is 4 and the step 0.49, so -180, 0 and +180 deg give the radii 14, 102 and 190.
  const double step = (c.Radius - inner) / 400.0;
  const int32_t f = GetFontHeight(fg_Numbers);
  const int32_t grid = GetGridStyle();
  for (const TPhaseEntry& e : PhaseGridTable) {
    const int32_t r = roundToInt((c.Radius + inner) * 0.5 + e.Degrees * step);
    GridList(3).AddPolarMark(TPoint{c.CenterX, c.CenterY}, r, grid == 1 || grid == 3 ? 1 : 0, c.SpanMode);
    // Screen y grows downwards, so the negated radius moves the label below the centre, where a
    // lower half circle is drawn.
    const int32_t rr = c.SpanMode == asm_LowerHalf ? -r : r;
    AxisLegendList().AddText(c.CenterX + GetSpacerSize() / 2, c.CenterY - rr - MulDiv(2, f, 3), e.Label, 0,
                             PhaseLabelOrder, 0, true);
  }
}

// ====================================================================== inside range labels

void TQGraph_Curves::DrawValueRangeLabels() {
  // Writes the ends of each value range just inside the plot edge, since the inside grid styles
  // get no tick labels from the grid adders.
  const TRect& plot = Areas().Plot;
  const int32_t f = GetFontHeight(fg_Numbers);
  const int32_t t = MulDiv(2, f, 3);
  const int32_t h = GetSpacerSize() / 2;
  // Adds two texts for one side, the minimum near the bottom and the maximum near the top. For a
  // plot from 0 to 300 and a number height of 12, t is 8 and they lie at 280 and 4.
  const auto ends = [&](int32_t Side, int32_t X, int32_t Order, int32_t Anchor) {
    const int32_t axis = Side == 1 ? ai_Right : ai_Left;
    const TAxisUnitRec unit = GetAxisUnit(axis, GetZBodeType(Side));
    const TValueFormatRec format{unit.Decimals, unit.UnitType};
    const TRange range = GetZRange(Side);
    AxisLegendList().AddText(X, plot.Bottom - f - t, FormatValueWithUnitRec(format, true, false, range.Min), 0, Order,
                             Anchor, true);
    AxisLegendList().AddText(X, plot.Top + f - t, FormatValueWithUnitRec(format, true, false, range.Max), 0, Order,
                             Anchor, true);
  };
  if (HasLeftNumberLegends()) ends(0, plot.Left + h, ai_Left, 0);
  // Only arrangement 0 has the right ordinate along the full plot edge; the others would put these
  // ends in the wrong place.
  if (HasRightNumberLegends() && Layout().General.RightOrdinateMode == 0) ends(1, plot.Right - h, ai_Right, 2);
}

// ====================================================================== grid adders

void TQGraph_Curves::AddValueGridLine(const TAxisRangeRec& Rec, int32_t Pixel, bool Label, int32_t Level,
                                      double Value, bool TicksOnly) {
  // Levels outside 0 to 2 are ignored before GridList is indexed, and a hidden level loses its
  // labels along with its lines.
  if (Level < 0 || Level > 2 || !IsGridLevelVisible(Level)) return;
  const int32_t grid = GetGridStyle();
  bool labelled = Label;
  if (TicksOnly) {
    // A detached right ordinate: labelled ticks at its own edge.
    GridList(Level).AddTickWithValue(Rec.HalfRect.Right, Pixel, false, Value);
  } else {
    GridList(Level).AddLineWithValue(Rec.PlotRect.Left, Pixel, Rec.PlotRect.Right, Pixel,
                                     tickMarksOnly(grid, Level), false, Value);
    // The inside grid styles suppress the label here. The tick branch above does not touch it, so
    // a detached ordinate keeps its labels in every style.
    labelled = Label && (grid == 0 || grid == 1);
  }
  if (!labelled) return;
  AddTickLabel(TTickLabel{ai_Right, Level, {Areas().Labels.Right, Pixel - Rec.NumberHeight23}, 0,
                          FormatAxisTickLabel(Rec, Value)});
}

// Draws one line that serves both axes and carries both values. RightValue comes before LeftValue
// in the parameters but after it in the call to the list, so take care not to swap them.
void TQGraph_Curves::AddValueGridLinePair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label,
                                          int32_t Level, int32_t Pixel, double RightValue, double LeftValue,
                                          bool RightLabel) {
  if (Level < 0 || Level > 2 || !IsGridLevelVisible(Level)) return;
  const int32_t grid = GetGridStyle();
  GridList(Level).AddLineWith2Values(Left.PlotRect.Left, Pixel, Left.PlotRect.Right, Pixel,
                                     tickMarksOnly(grid, Level), false, LeftValue, RightValue);
  if (!Label || !(grid == 0 || grid == 1)) return;
  AddTickLabel(TTickLabel{ai_Left, Level, {Left.LabelsRect.Left, Pixel - Left.NumberHeight23}, 2,
                          FormatAxisTickLabel(Left, LeftValue)});
  // Without RightLabel the line still holds the right value, but its text is left out.
  if (RightLabel) AddRightTickLabel(Right, Level, Pixel, RightValue);
}

// Checks level and grid style itself, so a direct call follows the same rules as one through
// AddValueGridLinePair.
void TQGraph_Curves::AddRightTickLabel(const TAxisRangeRec& Right, int32_t Level, int32_t Pixel, double Value) {
  if (Level < 0 || Level > 2 || !IsGridLevelVisible(Level)) return;
  const int32_t grid = GetGridStyle();
  if (!(grid == 0 || grid == 1)) return;
  AddTickLabel(TTickLabel{ai_Right, Level, {Right.LabelsRect.Right, Pixel - Right.NumberHeight23}, 0,
                          FormatAxisTickLabel(Right, Value)});
}

namespace {

// A ring label is in the plot for a full circle; for a half circle only on its side of the centre.
bool ringLabelInPlot(const TPolarCircleRec& C, int32_t Y) {
  // A label exactly at the height of the centre belongs to neither half.
  if (C.SpanMode == asm_UpperHalf) return Y < C.CenterY;
  if (C.SpanMode == asm_LowerHalf) return Y > C.CenterY;
  return true;
}

}  // namespace

// Draws a ring and, if asked, writes its value where the ring meets the horizontal diameter, left
// or right of the centre according to Anchor.
void TQGraph_Curves::AddPolarRing(const TAxisRangeRec& Rec, bool Label, int32_t Anchor, int32_t Level, int32_t Radius,
                                  int32_t Parity, int32_t A, int32_t B, double Value) {
  if (Level < 0 || Level > 2 || !IsGridLevelVisible(Level)) return;
  const TPolarCircleRec& c = Rec.PolarCircle;
  GridList(Level).AddPolarMark(TPoint{c.CenterX, c.CenterY}, Radius, tickMarksOnly(GetGridStyle(), Level) ? 1 : 0,
                               c.SpanMode);
  if (!Label) return;
  const bool even = Parity % 2 == 0;
  // The left and the right axis alternate their label rows the other way round.
  const bool right = Anchor == ai_Right;
  const int32_t x = right ? c.CenterX + Radius : c.CenterX - Radius;
  // Neighbouring rings change rows so that their texts have more room: even parity takes A on the
  // left and B on the right, odd parity the reverse.
  const int32_t y = (right ? !even : even) ? A : B;
  // The label is added in either case; the last argument tells whether it lies in the visible part
  // of the circle.
  AxisLegendList().AddText(x, y, FormatAxisTickLabel(Rec, Value), Level, right ? ai_Right : ai_Left, 0,
                           ringLabelInPlot(c, y));
}

void TQGraph_Curves::AddPolarRingPair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label, int32_t Level,
                                      int32_t Radius, int32_t Parity, int32_t A, int32_t B, double RightValue,
                                      double LeftValue) {
  if (Level < 0 || Level > 2 || !IsGridLevelVisible(Level)) return;
  // The ring is drawn once, through the left axis. Calling AddPolarRing for the right one as well
  // would draw it twice, so only the right label follows.
  AddPolarRing(Left, Label, ai_Left, Level, Radius, Parity, A, B, LeftValue);
  if (!Label) return;
  const TPolarCircleRec& c = Left.PolarCircle;
  // This must match the rule for the right axis in AddPolarRing: odd parity takes A and even takes
  // B, the opposite row to the left label.
  const int32_t y = Parity % 2 != 0 ? A : B;
  AxisLegendList().AddText(c.CenterX + Radius, y, FormatAxisTickLabel(Right, RightValue), Level, ai_Right, 0,
                           ringLabelInPlot(c, y));
}

}  // namespace kelo
