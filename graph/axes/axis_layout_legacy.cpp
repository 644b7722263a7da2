/*
 * Carries an axis' legend format and grid style from the layout style into its base block before
 * writing, and back after an old block has been read.
 */
#include "graph/axes/axis_layout_legacy.h"

namespace kelo {

namespace {

// For an index outside the vector, filling stores 0 and applying leaves the layout untouched.
bool HasGridStyle(const TLayoutStyleSettings& L, int32_t GraphKind) {
  return GraphKind >= 0 && GraphKind < static_cast<int32_t>(L.General.GridStyle.size());
}

}  // namespace

void FillAxisBaseLegacy(const TLayoutStyleSettings& Layout, int32_t GraphKind, int32_t AxisIndex,
                        TAxisBaseStoredRec& Rec) {
  TGraphLegendFormatRec F;
  Layout.GetLegendFormat(GraphKind, AxisIndex, F);
  Rec.LegacyDecimals = F.Decimals;
  Rec.LegacyUnitType = F.UnitType;
  Rec.LegacyLegendText = F.LegendText;
  Rec.LegacyGridStyle = HasGridStyle(Layout, GraphKind) ? Layout.General.GridStyle[GraphKind] : 0;
}

void ApplyAxisBaseLegacy(int32_t StoredVersion, const TAxisBaseStoredRec& Rec, int32_t GraphKind, int32_t AxisIndex,
                         TLayoutStyleSettings& Layout) {
  // A version 4 block moves just unit type and text; a version 2 block also moves the decimals and
  // the grid style, the latter even without a legend record.
  if (StoredVersion >= 5) return;
  if (TGraphLegendFormatRec* F = Layout.LegendFormat(GraphKind, AxisIndex)) {
    F->UnitType = Rec.LegacyUnitType;
    F->LegendText = Rec.LegacyLegendText;
    if (StoredVersion <= 2) F->Decimals = Rec.LegacyDecimals;
  }
  if (StoredVersion <= 2 && HasGridStyle(Layout, GraphKind)) Layout.General.GridStyle[GraphKind] = Rec.LegacyGridStyle;
}

}  // namespace kelo
