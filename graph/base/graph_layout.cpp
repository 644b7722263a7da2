/*
 * Turns an output rectangle and a set of font and spacing metrics into the areas of a graph.
 * LayoutGraphAreas cuts the bands off from the four edges inwards, FitGraphAreasToAspect then
 * resizes what is left for the plot, and the helpers at the end read plot size, centre, polar
 * circle and marker size from the result. Nothing is kept between calls; coordinate sums run in 64
 * bits and return through sat.
 */
#include "graph/base/graph_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/numeric.h"

namespace kelo {

namespace {

int32_t sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -kGraphCoordLimit, kGraphCoordLimit)); }

int32_t roundSat(double v) {
  if (!(v == v)) return 0;
  return sat(static_cast<int64_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0)));
}

}  // namespace

void InitGraphAreas(const TRect& Rect, TGraphAreasRec& Areas) {
  Areas = TGraphAreasRec{Rect, Rect, Rect, Rect, Rect, Rect, Rect};
}

TSpacingUnits SpacingUnitsOf(int32_t S) { return TSpacingUnits{S, S / 2, MulDiv(2, S, 3), (S / 2) / 2}; }

// At 96 pixels per inch: 960 / 72 = 13.33, so 13 pixels.
int32_t DefaultSpacerPixels(int32_t Ppi) { return roundSat(Ppi * 10.0 / 72.0); }

TGraphSize AdjustSizeToAspect(const TGraphSize& Size, int32_t Mode, double Ratio) {
  TGraphSize out = Size;
  // Negated so that a NaN ratio leaves the size alone as well.
  if (!(Ratio > 0.0)) return out;
  if (Size.Width < 1)
    Mode = 1;
  else if (Size.Height < 1)
    Mode = 2;
  const double w = Size.Width, h = Size.Height;
  switch (Mode) {
    case 1:
      out.Width = roundSat(h / Ratio);
      break;
    case 2:
      out.Height = roundSat(Ratio * w);
      break;
    default:
      // With Ratio 0.5, 400 x 100 has h / w = 0.25 and becomes 200 x 100; 400 x 300 has 0.75 and
      // becomes 400 x 200.
      if (Ratio > h / w)
        out.Width = roundSat(h / Ratio);
      else
        out.Height = roundSat(Ratio * w);
      break;
  }
  return out;
}

void FitGraphAreasToAspect(int32_t Mode, const TRect& Rect, const TGraphSize& Requested, TGraphAreasRec& Areas,
                           double Ratio) {
  const TGraphSize current{sat(int64_t(Areas.Plot.Right) - Areas.Plot.Left),
                           sat(int64_t(Areas.Plot.Bottom) - Areas.Plot.Top)};
  const bool requested = int64_t(Requested.Width) + Requested.Height > 0;
  // A requested size is taken as it stands, not fitted to Ratio.
  const TGraphSize target = requested ? Requested : AdjustSizeToAspect(current, Mode, Ratio);
  const int64_t dw = int64_t(target.Width) - current.Width;
  const int64_t dh = int64_t(target.Height) - current.Height;
  TRect* moving[] = {&Areas.Plot, &Areas.Labels, &Areas.Legends, &Areas.Header, &Areas.Edges, &Areas.Outer};
  for (TRect* r : moving) {
    r->Right = sat(r->Right + dw);
    r->Bottom = sat(r->Bottom + dh);
  }
  if (requested) return;
  const int64_t spare = (int64_t(Rect.Right) - Rect.Left) - (int64_t(Areas.Outer.Right) - Areas.Outer.Left);
  if (spare <= 0) return;
  // Only sideways: an outer area 300 wide in a Rect 500 wide moves right by 100.
  const int64_t shift = spare / 2;
  for (TRect* r : moving) {
    r->Left = sat(r->Left + shift);
    r->Right = sat(r->Right + shift);
  }
}

void LayoutGraphAreas(const TGraphLayoutMetrics& M, int32_t Mode, const TRect& Rect, const TGraphSize& Requested,
                      TGraphAreasRec& R) {
  const int64_t S = M.Units.S, H = M.Units.H, T = M.Units.T, Q = M.Units.Q;
  const int64_t h0 = M.FontHeights[0], h1 = M.FontHeights[1], h2 = M.FontHeights[2], h3 = M.FontHeights[3];
  const bool cartesian = M.Kind == gk_Cartesian, polar = M.Kind == gk_Polar;
  const bool roundKind = M.Kind == gk_Polar || M.Kind == gk_Balloon;  // labels hug the circle
  const bool vertical = M.VerticalLegends;
  const int64_t header = M.CaptionShown ? h1 + S : 0;

  InitGraphAreas(Rect, R);
  // Top band
  R.Outer.Top = Rect.Top;
  R.Header.Top = sat(Rect.Top + header);
  R.Legends.Top = (cartesian && vertical) ? R.Header.Top : sat(R.Header.Top + h2 + H);
  R.Labels.Top = roundKind ? sat(R.Legends.Top - H) : R.Legends.Top;
  R.Plot.Top = sat(R.Legends.Top + S);
  // Bottom band
  R.Outer.Bottom = R.Edges.Bottom = Rect.Bottom;
  // Each edge builds on the one before, from the bottom up. With Rect.Bottom 300, h0 10, h2 12, S
  // 13 (H 6, Q 3) and horizontal legends: 282, 282, 269, 266.
  R.Legends.Bottom = sat(Rect.Bottom - h2 - H);
  R.Header.Bottom = vertical ? sat(R.Legends.Bottom - h3) : R.Legends.Bottom;
  R.Labels.Bottom = sat(R.Header.Bottom - h0 - Q);
  R.Plot.Bottom = sat(R.Labels.Bottom - Q);

  // Left band
  int64_t L = M.LeftSpace;
  if (L == 0) {
    switch (M.Kind) {
      case gk_Cartesian:
        // Room for the decimals and two more characters: h0 10 and 2 decimals reserve 40 pixels.
        L = (M.GridOutside && M.HasLeftNumberLegends) ? h0 * (int64_t(M.Decimals[2]) + 2) : S;
        break;
      case gk_Polar:
        L = 3 * h0;
        break;
      case gk_Contour:
        L = h0 * (int64_t(M.Decimals[1]) + 2);
        break;
      default:
        L = S;
        break;
    }
  }
  R.Outer.Left = R.Edges.Left = R.Legends.Left = Rect.Left;
  R.Labels.Left = sat(Rect.Left + L + (vertical ? h2 + H : 0));
  R.Plot.Left = sat(R.Labels.Left + (roundKind ? H : T));

  // Right band
  R.Outer.Right = R.Edges.Right = R.Legends.Right = Rect.Right;
  // Polar graphs leave W at 0 and use L on both sides; W is needed again below for the level
  // legend.
  int64_t W = 0;
  if (cartesian) {
    W = M.RightSpace;
    if (W == 0)
      W = ((M.GridOutside || M.RightOrdinateDetached) && M.HasRightNumberLegends)
              ? h0 * (int64_t(M.Decimals[3]) + 2)
              : S;
    R.Labels.Right = sat(Rect.Right - W - (vertical ? h2 + H : 0));
    R.Plot.Right = sat(R.Labels.Right - ((M.HasRightNumberLegends && M.RightOrdinateDetached) ? S + H : T));
  } else if (polar) {
    R.Labels.Right = sat(Rect.Right - L - (vertical ? h2 + H : 0));
    R.Plot.Right = sat(R.Labels.Right - T);
  } else {
    if (M.HasLevelLegend) {
      W = M.LevelLegendWidth;
      if (W == 0) W = h0 * (int64_t(M.Decimals[4]) + 2) + S;
    }
    R.Labels.Right = sat(Rect.Right - W - S);
    R.Plot.Right = sat(R.Labels.Right - S);
  }

  // A control too small for its bands: a plot of no size where the bands meet.
  // A requested plot size is measured from the unclamped plot, so the outer
  // size grows by exactly what the bands need.
  const bool requested = int64_t(Requested.Width) + Requested.Height > 0;
  auto clampPlot = [&R] {
    if (R.Plot.Right < R.Plot.Left) R.Plot.Right = R.Plot.Left;
    if (R.Plot.Bottom < R.Plot.Top) R.Plot.Bottom = R.Plot.Top;
  };
  if (!requested) clampPlot();
  FitGraphAreasToAspect(Mode, Rect, Requested, R, M.AspectRatio);
  // A requested size skipped the first clamp and may have one negative side, as only the sum has
  // to be positive.
  clampPlot();

  // Set after the fit, because it hangs on the final Labels.Right and plot edges.
  if ((M.Kind == gk_Contour || M.Kind == gk_Balloon) && M.HasLevelLegend)
    R.LevelLegend = TRect{R.Labels.Right, R.Plot.Top, sat(R.Labels.Right + W), R.Plot.Bottom};
}

int32_t PlotWidthOf(const TGraphAreasRec& A) { return sat(std::max<int64_t>(1, int64_t(A.Plot.Right) - A.Plot.Left + 1)); }
int32_t PlotHeightOf(const TGraphAreasRec& A) {
  return sat(std::max<int64_t>(1, int64_t(A.Plot.Bottom) - A.Plot.Top + 1));
}

TPoint PlotCentreOf(const TGraphAreasRec& A) {
  return TPoint{sat((int64_t(A.Plot.Left) + A.Plot.Right) / 2), sat((int64_t(A.Plot.Top) + A.Plot.Bottom) / 2)};
}

TPolarCircleRec PolarCircleOf(const TGraphAreasRec& A, int32_t SpanMode) {
  const TPoint c = PlotCentreOf(A);
  TPolarCircleRec r;
  r.SpanMode = SpanMode;
  r.CenterX = c.X;
  switch (SpanMode) {
    // A half circle has its centre on the flat edge and the whole plot height as radius: a plot
    // from 0 to 200 by 0 to 100 gives centre (100, 100) and radius 100 in mode 1.
    case 1:
      r.CenterY = A.Plot.Bottom;
      r.Radius = sat(int64_t(A.Plot.Bottom) - A.Plot.Top);
      break;
    case 2:
      r.CenterY = A.Plot.Top;
      r.Radius = sat(int64_t(A.Plot.Bottom) - A.Plot.Top);
      break;
    default:
      r.CenterY = c.Y;
      r.Radius = sat(int64_t(c.Y) - A.Plot.Top);
      break;
  }
  return r;
}

TPoint MarkerSizeOf(const TGraphAreasRec& A, int32_t S) {
  // S 13 allows 4 and a plot 150 pixels high allows 150 / 30 = 5, so the marker is 4 x 8.
  const int32_t d = std::max(2, std::min(MulDiv(1, S, 3), std::min(PlotWidthOf(A), PlotHeightOf(A)) / 30));
  return TPoint{d, sat(2 * int64_t(d))};
}

}  // namespace kelo
