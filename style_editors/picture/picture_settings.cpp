/*
 * Holds the picture export's settings and moves them to and from a stream as one versioned block,
 * whose fields the loader has to take in exactly the order the writer puts them.
 */
#include "style_editors/picture/picture_settings.h"

#include "foundation/stream/streamer.h"
#include "graph/style/graph_style_picture.h"

namespace kelo {

TPictureExportSettings::TPictureExportSettings() { Reset(); }
TPictureExportSettings::~TPictureExportSettings() = default;

void TPictureExportSettings::Reset() {
  SaveFormat = 0;
  SaveFolder.clear();
  Style = std::make_unique<TGraphStyle_Picture>("Default");
  Style->Reset();
}

void TPictureExportSettings::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(PictureBlockVersion);
  S.WriteEnum(SaveFormat);
  S.WriteReserved(4);
  S.WriteString(SaveFolder);
  Style->SaveToStream(S);
  S.WriteEmptyString();
  S.WriteString(Style->Name);
  S.WriteBlockEnd();
}

void TPictureExportSettings::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(PictureBlockVersion);
  // Fields go into locals and reach the members only after the block's end was read, so an
  // exception midway leaves the old settings whole.
  int32_t format = SaveFormat;
  S.ReadEnum(format);
  S.SkipReserved(4);
  std::string folder;
  S.ReadString(folder, 0, 0, 4096);
  auto style = std::make_unique<TGraphStyle_Picture>();
  style->LoadFromStream(S);
  S.SkipString(2, 0, 100000);
  std::string name;
  S.ReadString(name, 2, 0, 4096);
  S.ReadBlockEnd();
  // A format outside 0 to 5 becomes 0: a stored 6 loads as WMF.
  SaveFormat = format >= 0 && format <= 5 ? format : 0;
  SaveFolder = folder;
  if (!name.empty()) style->Name = name;
  Style = std::move(style);
}

}  // namespace kelo
