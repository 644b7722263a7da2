#pragma once
// Data and stream blocks for the contour graph's tests.
#include <cmath>
#include <cstdint>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/axis_streams.h"
#include "graph/axes/qaxis.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo::contourtest {

// Curves at y = 0, 10, ...; a smooth bump over x = 100 .. 100 + 10 (Points - 1).
inline void FillBump(TQGraph_Contour& G, int32_t Curves, int32_t Points, bool Complex = false) {
  TDataKindRec kind{dom_Frequency, dbl_Peak, 1.0};
  TCurveDataListGraph& l = G.CreateDataGrid(Points, Curves, Complex, kind);
  for (int32_t i = 0; i < Curves; ++i) {
    TCurveDataGraph& c = *l.GetCurve(i);
    const double y = 10.0 * i;
    for (int32_t p = 0; p < Points; ++p) {
      const double x = 100.0 + 10.0 * p;
      const double dx = (p - Points / 2.0) / Points, dy = (i - Curves / 2.0) / Curves;
      c.SetPoint(p, x, 10.0 * std::exp(-8.0 * (dx * dx + dy * dy)), Complex ? 1.0 : 0.0);
    }
    c.Count = Points;
    c.ExtParams.ParamValues[2] = y;
    c.SetParamValue(y);
  }
  l.CheckCurves();
}

// Where the contour block of G's stream begins: after the marker layer's blocks.
inline int64_t ContourBlockOffset(TQGraph_Contour& G) {
  TQStreamer m = TQStreamer::CreateInMemory();
  G.TQGraph_Marker::SaveToStream(m);
  return m.GetSize();
}

// The graph's blocks with a contour block of an older Version, by hand.
inline void WriteOldContourBlock(TQGraph_Contour& G, TQStreamer& S, int32_t Version, int32_t Outlines,
                                 int32_t OutlinesOnly, int32_t UnitType, int32_t Decimals) {
  G.TQGraph_Marker::SaveToStream(S);
  const TValueAxisStoredRec& z = G.ValueAxis().Data;
  S.WriteBlockBegin(Version);
  S.WriteEnum(z.DisplayType);
  S.WriteEnum(UnitType);
  if (Version <= 8) S.WriteReserved(1);
  S.WriteEnum(0);
  WriteRangeHistory(z.LinRanges, S);
  WriteRangeHistoryTable(z.LinHistories, S);
  WriteValueAxisRec(z.Steps, S);
  G.YAxis().SaveAxis(S);
  G.GetData().SaveToStream(S);
  if (Version >= 2) {
    G.Buffer(0).SaveToStream(S);
    G.Buffer(1).SaveToStream(S);
  }
  if (Version >= 3) S.WriteInteger(Outlines);
  if (Version >= 6) S.WriteInteger(OutlinesOnly);
  if (Version >= 4) S.WriteInteger(Decimals);
  if (Version >= 4) S.WriteReserved(1);
  if (Version == 5 || Version == 6) S.WriteReserved(48);
  if (Version >= 8) {
    S.WriteInteger(0);
    S.WriteString("");
  }
  if (Version >= 11) S.WriteBoolean(false);
  S.WriteBlockEnd();
}

}  // namespace kelo::contourtest
