#pragma once
// What the picture export keeps with a project (the block of version 2): the
// save format, the save folder and the picture style with its name.
#include <cstdint>
#include <memory>
#include <string>

namespace kelo {

class TGraphStyle_Picture;
class TQStreamer;

constexpr int32_t PictureBlockVersion = 2;

struct TPictureExportSettings {
  TPictureExportSettings();
  ~TPictureExportSettings();
  // Save format 0, no folder, a reset style named "Default".
  void Reset();
  void SaveToStream(TQStreamer& S) const;
  // A damaged block raises and changes nothing. The name stored after the
  // style (version 2) replaces the style's own name when it is not empty.
  void LoadFromStream(TQStreamer& S);
  int32_t SaveFormat = 0;  // 0 WMF, 1 EMF, 2 PNG, 3 JPG, 4 BMP, 5 SVG
  std::string SaveFolder;
  std::unique_ptr<TGraphStyle_Picture> Style;
};

}  // namespace kelo
