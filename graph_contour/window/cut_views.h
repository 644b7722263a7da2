#pragma once
// What the contour window and the balloon window share about their two curve
// views cut out of a contour: the cuts with their legends, the views taking
// over the contour's axes, and the wait before a long read-out.
#include <cstdint>

namespace kelo {

class TCurveDataGraph;
class TQGraph_Contour;
class TQGraph_Curves;

// The values along x at Y into Curve (cropped to the processing window of the
// list's first curve), legend "Curve at: <Y>"; an error ends in an "Error: " legend.
// Complex data are cut as complex numbers, or with Polar as magnitude and phase.
void CutContourAlongX(TQGraph_Contour& Contour, TCurveDataGraph& Curve, double Y, bool Complex, bool Polar);
// The values along y at X into Curve, legend "Curve at: <X>". The curve takes
// the parameters of the list with parameter 1 (and with ZeroPosition 0 and 2
// too) set to 0 and X as parameter 4, its y parameter.
void CutContourAlongY(TQGraph_Contour& Contour, TCurveDataGraph& Curve, double X, bool Complex, bool Polar,
                      bool ZeroPosition);

// Code 1: the view's x axis takes the contour's x axis; 7: its left value axis
// the contour's value axis. Other codes do nothing.
void FollowContourX(const TQGraph_Contour& Contour, TQGraph_Curves& View, int32_t Code);
// Code 3: the view's x axis (Cartesian) or angle span (polar) follows the contour's y axis; 7 as above.
void FollowContourY(const TQGraph_Contour& Contour, TQGraph_Curves& View, int32_t Code);
void FollowContourValue(const TQGraph_Contour& Contour, TQGraph_Curves& View);

// An Escape still held from before would abort a calculation at once: waits
// (without running the event loop) until it is let go, at most 1.5 s, then
// forgets any Escape press.
void WaitForEscapeRelease();

// The wait cursor for the scope (only in a widget application).
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  bool set_ = false;
};

}  // namespace kelo
