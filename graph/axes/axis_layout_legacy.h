#pragma once
// The axis base block repeats what the layout style holds of an axis (its
// legend format and the grid style of the graph kind) for older program
// versions; blocks older than version 5 are the only place those settings
// were kept, and are moved into the layout style after reading.
#include <cstdint>

#include "graph/axes/axis_streams.h"
#include "graph/style/layout_settings.h"

namespace kelo {

// Fills the legacy fields of Rec from the layout style.
void FillAxisBaseLegacy(const TLayoutStyleSettings& Layout, int32_t GraphKind, int32_t AxisIndex,
                        TAxisBaseStoredRec& Rec);
// After reading a base block of StoredVersion: below 5 the legend format of
// (GraphKind, AxisIndex) takes the stored unit type and text, up to version 2
// also the decimals, and the grid style of the kind the stored one.
void ApplyAxisBaseLegacy(int32_t StoredVersion, const TAxisBaseStoredRec& Rec, int32_t GraphKind, int32_t AxisIndex,
                         TLayoutStyleSettings& Layout);

}  // namespace kelo
