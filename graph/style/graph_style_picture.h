#pragma once
// The picture style: how a graph is copied or saved as a picture.
#include <cstdint>
#include <memory>

#include "graph/style/graph_style_base.h"

namespace kelo {

// Bits of TStylePictureRec::Include used by the picture style.
constexpr uint16_t spi_ProcWin = 1u << 2;
constexpr uint16_t spi_CurveLegends = 1u << 3;
constexpr uint16_t spi_FormulaNames = 1u << 4;
constexpr uint16_t spi_OnlyLegendText = 1u << 5;
constexpr uint16_t spi_Header = 1u << 9;
constexpr uint16_t spi_MergedBits = spi_ProcWin | spi_CurveLegends | spi_FormulaNames | spi_Header;

struct TStylePictureRec {
  int32_t Unit = 0;         // layout length unit of Width and Height
  double Width = 0.0;
  double Height = 0.0;
  int32_t SizingMode = 0;   // 0 "Graph area", 1 "Outer frame"
  uint16_t Include = 0;     // spi_* bits
  int32_t Spare = 0;        // always 0
  int32_t PixelFormat = 0;  // 0 "Device", 1 "1 bit" .. 7 "32 bit", 8 "b/w"
  int32_t CopyFormat = 0;   // 0 WMF, 1 PNG, 2 JPG, 3 BMP
  friend bool operator==(const TStylePictureRec&, const TStylePictureRec&) = default;
};

// Unit := the current layout unit, 100 mm wide and high in it, header only.
void ResetStylePictureRec(TStylePictureRec& Rec);

class TGraphStyle_Picture : public TGraphStyle_Base {
 public:
  explicit TGraphStyle_Picture(std::string Name = "");

  TStylePictureRec Picture;

  void Reset() override { ResetStylePictureRec(Picture); }
  void MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) override;
  std::unique_ptr<TGraphStyle_Base> CreateEmpty() const override {
    return std::make_unique<TGraphStyle_Picture>();
  }
  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer) override;
};

}  // namespace kelo
