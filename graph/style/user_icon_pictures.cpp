// Decoding the user icons of a layout style into pictures (Qt).
#include <QImage>
#include <limits>

#include "graph/drawing/graph_draw.h"
#include "graph/style/layout_settings.h"
#include "platform/metafile/metafile_player.h"

namespace kelo {

namespace {

void clearPicture(TUserIconPicture& P) {
  P.Raster = QImage();
  P.Metafile = QPicture();
}

// False when the data could not be decoded.
bool decodeIcon(int32_t& Kind, const std::vector<uint8_t>& Data, TUserIconPicture& Picture) {
  const char* Format = nullptr;
  switch (Kind) {
    case uik_Bitmap: Format = "BMP"; break;
    case uik_Icon: Format = "ICO"; break;
    case uik_JPEG: Format = "JPG"; break;
    case uik_PNG: Format = "PNG"; break;
    case uik_Metafile:
      // EMF or WMF, played into a vector picture of its own size.
      Picture.Metafile = platform::MetafileToPicture(Data);
      return !Picture.Metafile.isNull();
    default: Kind = uik_None; return true;
  }
  if (Data.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  QImage Image;
  if (!Image.loadFromData(Data.data(), static_cast<int>(Data.size()), Format)) return false;
  Picture.Raster = std::move(Image);
  return true;
}

}  // namespace

void TLayoutStyleSettings::LoadUserIconPictures(TUserIconPicture& Picture1, TUserIconPicture& Picture2) {
  clearPicture(Picture1);
  clearPicture(Picture2);
  bool Ok = true;
  try {
    if (!UserIcons.Data1.empty()) Ok = decodeIcon(UserIcons.Kind1, UserIcons.Data1, Picture1);
    if (Ok && !UserIcons.Data2.empty()) Ok = decodeIcon(UserIcons.Kind2, UserIcons.Data2, Picture2);
  } catch (...) {
    Ok = false;
  }
  if (!Ok) {
    clearPicture(Picture1);
    clearPicture(Picture2);
  }
}

}  // namespace kelo
