#pragma once
// Contour colour maps: three piecewise-linear channel curves (red, green, blue)
// over the position 0..1, turned into a table of as many colours as a graph
// has levels; the four built-in maps, colour-map files (".ccc", ini syntax:
// one section per map, keys "R", "G", "B"), and the contour part of a layout
// style (TStyleContours).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/objlist.h"
#include "foundation/core/types.h"
#include "graph/colour/hsl_color.h"

namespace kelo {

class TQStreamer;

// A colour-map text that cannot be read; the message names the map.
class EContourColorMap : public Exception {
 public:
  using Exception::Exception;
};

// Default colour-map file in the program's folder.
inline constexpr const char* SDefaultColorMapFile = "CCC.ccc";

class TContourColor {
 public:
  // Control points: Re = position (0..1), Im = channel value (0 none, 1 full); sorted by position.
  std::vector<TComplex> RedPoints;
  std::vector<TComplex> GreenPoints;
  std::vector<TComplex> BluePoints;
  TColorVector Colors;      // NumColors entries
  int32_t NumColors = 0;
  std::string Name;
  bool BuiltIn = false;     // one of the built-in maps; not copied, not streamed

  TContourColor() = default;
  // Copies points, name and colour count; BuiltIn stays false.
  TContourColor(const TContourColor& Source) { Assign(&Source); }
  TContourColor& operator=(const TContourColor& Source) {
    Assign(&Source);
    return *this;
  }

  // Empty point lists; with a source Assign(source), and 10 colours when the source had none.
  static std::unique_ptr<TContourColor> CreateCopy(const TContourColor* Source);
  // ParseChannels, then 10 colours. Raises EContourColorMap.
  static std::unique_ptr<TContourColor> CreateFromTexts(const std::string& Name, const std::string& RedText,
                                                        const std::string& GreenText, const std::string& BlueText);
  // The rainbow map (BuiltIn false): what contour and balloon graphs use without a map.
  static std::unique_ptr<TContourColor> CreateRainbow();

  // Fills the three point lists from control-point texts: numbers, position and
  // value alternating, separated by blanks or commas. Raises EContourColorMap
  // for an odd count, a bad number or two points at one position.
  void ParseChannels(const std::string& Name, const std::string& RedText, const std::string& GreenText,
                     const std::string& BlueText);
  // n > 0 equal to NumColors: nothing; otherwise NumColors := |n| and the table is rebuilt.
  void SetNumColors(int32_t N);
  void BuildTable();
  // The channel's byte value at position X: interpolated between the neighbouring
  // points, the first point's value before it and the last point's value after
  // the last one; 0 without points.
  static int32_t ChannelValue(const std::vector<TComplex>& Points, double X);
  TColor ColorAt(double X) const;
  // Nothing without a source; otherwise points, name and colour count, then the table rebuilt.
  void Assign(const TContourColor* Source);

  void SaveToStream(TQStreamer& S) const;
  // A loaded map has 10 colours.
  void LoadFromStream(TQStreamer& S);
};

using TContourColorList = TObjList<TContourColor>;

// Copies of every map of Source appended to Dest after Dest is emptied.
void CopyContourColorList(const TContourColorList& Source, TContourColorList& Dest);

// The four built-in maps in list order, BuiltIn set, 10 colours each.
void CreateBuiltInColorMaps(TContourColorList& Maps);

// False when FileName is empty or no file. Otherwise each section becomes a map
// appended to Maps (a missing key is an empty text); true. A map that cannot
// be read raises its error; the maps read before it stay in Maps.
bool ReadColorMapFile(const std::string& FileName, TContourColorList& Maps);

// One item of a colour-map chooser: a header (Map null) or a map.
struct TColorMapListItem {
  std::string Text;
  const TContourColor* Map = nullptr;
};
// "Current selection" and the current map; " " and the internal maps; "From file: "
// + FileName and the file maps; each group only when given.
std::vector<TColorMapListItem> FillColorMapList(const TContourColor* Current, const TContourColorList* InternalMaps,
                                                const TContourColorList* FileMaps, const std::string& FileName);
// The text an item shows: Text, or "<Text> (internal)" for a built-in map.
std::string ColorMapItemDisplayText(const TContourColor* Map, const std::string& Text);

// The contour settings of a layout style.
class TStyleContours {
 public:
  int32_t ContourType = 0;  // 0 "Colors only", 1 "Outlines only", 2 "Colors + outlines", 3 "None (contour markers only)"
  bool ShowLevelNumbers = false;
  TContourPenRec Pens[2];   // [0] "Contour outlines", [1] "Contour level marker"
  TContourColorList InternalMaps;
  TContourColorList FileMaps;
  std::string MapFileName = SDefaultColorMapFile;
  std::unique_ptr<TContourColor> SelectedMap;

  // The built-in maps; the selected map a copy of the first.
  TStyleContours();
  TStyleContours(const TStyleContours& Other);
  TStyleContours& operator=(const TStyleContours& Other);

  // Contour type 0, pens 1 / opaque / black, file maps read from the default
  // file in the program's folder (errors ignored). ShowLevelNumbers, the
  // built-in maps and the selected map stay.
  void Reset();
  // The same with the default file taken from Folder (with a trailing '/').
  void ResetFrom(const std::string& Folder);
  void SetFileMaps(const std::string& FileName, const TContourColorList& Maps);

  void SaveToStream(TQStreamer& S) const;
  void LoadFromStream(TQStreamer& S);

  // Settings and map names; map contents are not compared.
  bool IsSameAs(const TStyleContours& Other) const;
  // Three-way merge: takes New's changes where this equals Old.
  void MergeFromAncestor(const TStyleContours& New, const TStyleContours& Old);
};

}  // namespace kelo
