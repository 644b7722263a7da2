/*
 * Keeps the picture record of a style through its life: the reset to a 100 mm square, the
 * three-way merge when an ancestor changes, and the stream form. Saving and loading both run the
 * base class first and then the same sequence of fields, so a change to one must be mirrored in
 * the other.
 */
#include "graph/style/graph_style_picture.h"

#include "foundation/core/layout.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/record_streams.h"

namespace kelo {

namespace {

// Old comes before New here, the reverse of merge3 in the layout settings; swapped arguments still
// compile.
template <class T>
void ThreeWay(T& Self, const T& Old, const T& New) {
  if (Self == Old) Self = New;
}

// Covers bits 0 to 9; spi_Header is bit 9, so a smaller count would leave it out.
constexpr int32_t IncludeFlagCount = 10;

}  // namespace

void ResetStylePictureRec(TStylePictureRec& Rec) {
  Rec = TStylePictureRec{};
  Rec.Unit = CurrentLayoutUnit();
  // Rec.Unit must be set before this, as it is the target of the conversion.
  Rec.Width = ConvertLayoutUnits(lu_Millimeter, Rec.Unit, 100.0);
  Rec.Height = Rec.Width;
  Rec.Include = spi_Header;
}

TGraphStyle_Picture::TGraphStyle_Picture(std::string AName) : TGraphStyle_Base(gst_Picture, std::move(AName)) {
  ResetStylePictureRec(Picture);
}

void TGraphStyle_Picture::MergeFromAncestor(const TGraphStyle_Base& New, const TGraphStyle_Base& Old, bool Partial) {
  TGraphStyle_Base::MergeFromAncestor(New, Old, Partial);
  const auto* N = dynamic_cast<const TGraphStyle_Picture*>(&New);
  const auto* O = dynamic_cast<const TGraphStyle_Picture*>(&Old);
  if (N == nullptr || O == nullptr) return;
  const TStylePictureRec& n = N->Picture;
  const TStylePictureRec& o = O->Picture;
  TStylePictureRec& s = Picture;
  s.Unit = n.Unit;
  ThreeWay(s.Width, o.Width, n.Width);
  ThreeWay(s.Height, o.Height, n.Height);
  ThreeWay(s.SizingMode, o.SizingMode, n.SizingMode);
  ThreeWay(s.PixelFormat, o.PixelFormat, n.PixelFormat);
  ThreeWay(s.CopyFormat, o.CopyFormat, n.CopyFormat);
  // Each bit is merged alone, so a changed header bit does not block the others.
  // spi_OnlyLegendText is not in the list and stays as the descendant has it.
  for (uint16_t Bit : {spi_ProcWin, spi_CurveLegends, spi_FormulaNames, spi_Header}) {
    if ((s.Include & Bit) == (o.Include & Bit))
      s.Include = static_cast<uint16_t>((s.Include & ~Bit) | (n.Include & Bit));
  }
}

void TGraphStyle_Picture::SaveToStream(TQStreamer& S) const {
  TGraphStyle_Base::SaveToStream(S);
  S.WriteBlockBegin(1);
  S.WriteBlockBegin(2);
  S.WriteInteger(Picture.Unit);
  S.WriteDouble(Picture.Width);
  S.WriteDouble(Picture.Height);
  WriteFlagSet(Picture.Include, IncludeFlagCount, S);
  S.WriteInteger(Picture.Spare);
  S.WriteInteger(Picture.PixelFormat);
  S.WriteReserved(4);
  S.WriteInteger(Picture.CopyFormat);
  S.WriteInteger(Picture.SizingMode);
  S.WriteBlockEnd();
  S.WriteBlockEnd();
}

void TGraphStyle_Picture::LoadFromStream(TQStreamer& S) {
  // Read into a copy so that a damaged stream leaves the style whole.
  const TIdentity Kept = GetIdentity();
  TStylePictureRec P = Picture;
  try {
    TGraphStyle_Base::LoadFromStream(S);
    S.ReadBlockBegin(1);
    S.ReadBlockBegin(2);
    S.ReadInteger(P.Unit);
    S.ReadDouble(P.Width);
    S.ReadDouble(P.Height);
    uint32_t Include = 0;
    ReadFlagSet(S, IncludeFlagCount, Include);
    P.Include = static_cast<uint16_t>(Include);
    S.ReadInteger(P.Spare);
    S.ReadInteger(P.PixelFormat);
    S.SkipReserved(4);
    S.ReadInteger(P.CopyFormat);
    S.ReadInteger(P.SizingMode, 2);
    S.ReadBlockEnd();
    S.ReadBlockEnd();
  } catch (...) {
    // The base load may already have replaced the identity, while Picture is untouched until the
    // last block end.
    SetIdentity(Kept);
    throw;
  }
  Picture = P;
}

}  // namespace kelo
