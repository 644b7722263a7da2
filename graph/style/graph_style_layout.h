#pragma once
// The layout style of a graph: the layout settings with the style identity,
// and their stream form (a base block, then the layout block with its parts).
#include <cstdint>
#include <memory>
#include <string>

#include "graph/style/graph_style_base.h"
#include "graph/style/layout_settings.h"

namespace kelo {

constexpr int32_t LayoutBlockVersion = 3;

// What older program versions read of a layout style; written with every
// style, read back only from layout blocks of version 1.
struct TStyleLegacyLayoutRec {
  int32_t LegacyA = 0;
  int32_t LegacyB = 0;
  int32_t LegacyC = 0;
  double RangeValue = 50.0;
  double OldRangeValue = 5.0;
  int32_t OldXAxisType = 0;
  int32_t OldZMode = 0;
  bool LogDensityAbscissa = true;
  bool LogDensityOrdinates = true;
  bool LegacyFlag2 = false;
  bool LegacyFlag1 = false;
  int32_t XDecimals = 3;
  int32_t YDecimals = 3;
  int32_t ZDecimals = 3;
};

class TGraphStyle_Layout : public TGraphStyle_Base, public TLayoutStyleSettings {
 public:
  // The records start at their reset values; the colour-map file is read by
  // Reset only (snapshots and copies are made often).
  explicit TGraphStyle_Layout(std::string Name = "");

  // Settings 1 to 8 and the contour settings to their reset values.
  void Reset() override;
  void MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) override;
  bool IsSameAs(const TGraphStyle_Base& Other) const override;
  std::unique_ptr<TGraphStyle_Base> CreateEmpty() const override { return std::make_unique<TGraphStyle_Layout>(); }

  void SaveToStream(TQStreamer& Streamer) const override;
  // Reads every older layout block version. On an error the style is left as
  // it was and the error passes on.
  void LoadFromStream(TQStreamer& Streamer) override;
};

}  // namespace kelo
