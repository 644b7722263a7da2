/*
 * Works out the span of X over which a curve's processing windows multiply by exactly one. The
 * curve's own window gives one span, and on a graph curve the graph's window narrows it. An
 * inactive own window or one of another kind sets no bound, while a graph window that cannot tell
 * its span makes the whole result empty.
 */
#include "curvedata/model/unit_weight.h"

#include <algorithm>
#include <limits>

#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "foundation/math/fft.h"

namespace kelo {

namespace {

// Where TCurveDataBase::ProcessWindowWeight gives its factor unchanged.
TRange ownWindowRange(const TProcWinRec& W) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  if (!W.Active) return TRange{-Inf, Inf};
  const int32_t LowerShape = W.LowerSoft ? we_Cosine : we_Hard;
  const int32_t UpperShape = W.UpperSoft ? we_Cosine : we_Hard;
  switch (W.Kind) {
    case 0: return WindowEdgeUnitRange(ws_Begin, LowerShape, W.LowerA, W.LowerB);
    case 1: return WindowEdgeUnitRange(ws_End, UpperShape, W.UpperA, W.UpperB);
    case 2: return WindowUnitRange(LowerShape, UpperShape, W.LowerA, W.LowerB, W.UpperB, W.UpperA);
    default: return TRange{-Inf, Inf};
  }
}

}  // namespace

TRange UnweightedRange(const TCurveDataBase& Curve) {
  const TRange R = ownWindowRange(Curve.ProcessWindow);
  const auto* G = dynamic_cast<const TCurveDataGraph*>(&Curve);
  // The graph's window applies where TCurveDataGraph::GetPoint applies it.
  if (G == nullptr || !G->HasProcessWindow(false)) return R;
  const auto* U = dynamic_cast<const IUnitWeightRange*>(G->Owner->ProcessWindow());
  TRange W;
  if (U == nullptr || !U->GetUnitWeightRange(W)) return TRange{1.0, 0.0};
  // Own [10, 100] and graph [50, 200] give [50, 100]; spans that don't meet give Min > Max,
  // already the empty result.
  return TRange{std::max(R.Min, W.Min), std::min(R.Max, W.Max)};
}

}  // namespace kelo
