#pragma once
// One legend entry of a curve as the legend list and the picture legend show
// it: the curve's line and symbol sample in its colour (none for a hidden
// curve), then its one-line legend text.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class GraphCanvas;
class TCurveDataGraph;
class TQGraph_Curves;

// Draws into Rect with the canvas' font. In a list line (Picture false) the text
// is single-line, vertically centred and cut with an ellipsis; a selected line's
// text contrasts with the brush colour and toggles bold. The curve records the
// right edge of what was drawn (LegendWidth). Answers that edge.
int32_t DrawLegendItem(TQGraph_Curves& Graph, TCurveDataGraph& Curve, GraphCanvas& Canvas, const TRect& Rect,
                       bool WithText, bool Selected, bool Picture);

}  // namespace kelo
