/*
 * Turns colour maps, given as text or stream data, into colour tables, and keeps the contour
 * settings that use them. A map holds three channels of position and value points; parsing or
 * reading fills them, and the table is computed from them by interpolation, so it must be rebuilt
 * when points change. The settings own built-in maps, maps from a file and a separate copy of the
 * selected map, so replacing a list leaves the selection intact. Saving and loading must keep the
 * same order of fields and blocks.
 */
#include "graph/colour/contour_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"

namespace kelo {

namespace {

constexpr int32_t cDefaultNumColors = 10;
constexpr int32_t cMapBlockVersion = 2;
constexpr int32_t cContoursBlockVersion = 1;
constexpr int32_t cPensBlockVersion = 2;

struct BuiltInMap {
  const char* Name;
  const char* Red;
  const char* Green;
  const char* Blue;
};

constexpr const char* cNordpolRed = "0 0.04255,0.2 0.10107,0.4 0.15639,0.6 0.57447,0.8 0.95745,1 1";
constexpr const char* cNordpolGreen = "0 0.08511,0.2 0.40957,0.4 0.69787,0.6 0.96809,0.8 0.98404,1 1";

// The order counts: CreateRainbow takes entry 0, and new settings select the first map. Pairs
// within a text may stand in any order, as in Gray's "1 1, 0 0", because sortChannel orders them.
constexpr BuiltInMap cBuiltInMaps[] = {
    {"Rainbow (build-in)", "0 0, 0.3651 0, 0.619 1, 0.8889 1, 1 0.5625",
     "0 0, 0.1111 0, 0.3651 1, 0.6349 1, 0.8889 0, 1 0", "0 0.5625, 0.1111 1, 0.381 1, 0.6349 0, 1 0"},
    {"Nordpol (build-in)", cNordpolRed, cNordpolGreen,
     "0 0.61702,0.2 0.78723,0.4 0.6383,0.6 0.18085,0.8 0.17021,1 0.7766"},
    {"Ombrel (build-in)", cNordpolRed, cNordpolGreen,
     "0 0.11702,0.2 0.78723,0.4 0.6383,0.6 0.18085,0.8 0.17021,1 0.7766"},
    {"Gray (build-in)", "0 0, 1 1", "1 1, 0 0", "1 1, 0 0"},
};

std::vector<TComplex> parseChannel(const std::string& Name, const std::string& Text) {
  std::string T = IsBlankStr(Text) ? std::string("0 0 0 0") : Text;
  // Characters that cannot belong to a number become blanks, so "0 0, 1 1" yields four items and
  // the points (0, 0) and (1, 1). IsNumberChar is given a position counted from one.
  std::string Masked(T.size(), ' ');
  for (size_t I = 0; I < T.size(); ++I)
    if (IsNumberChar(static_cast<int32_t>(I + 1), T, false)) Masked[I] = T[I];
  std::vector<std::string> Items;
  size_t Pos = 0;
  while (Pos < Masked.size()) {
    const size_t B = Masked.find_first_not_of(' ', Pos);
    if (B == std::string::npos) break;
    size_t E = Masked.find(' ', B);
    if (E == std::string::npos) E = Masked.size();
    Items.push_back(Masked.substr(B, E - B));
    Pos = E;
  }
  if (Items.size() % 2 != 0) throw EContourColorMap("Contour color map: Paires of values expected in " + Name);
  auto number = [&](const std::string& S) {
    const char* B = S.data();
    const char* E = B + S.size();
    // from_chars takes no leading plus sign, so it is stepped over. The rest must be used up whole
    // and be finite.
    if (B != E && *B == '+') ++B;
    double V = 0.0;
    auto [P, Ec] = std::from_chars(B, E, V);
    if (Ec != std::errc() || P != E || !std::isfinite(V))
      throw EContourColorMap("Contour color map: Formatting error of numerical value in " + Name);
    return V;
  };
  std::vector<TComplex> Points;
  Points.reserve(Items.size() / 2);
  for (size_t I = 0; I < Items.size(); I += 2) Points.push_back({number(Items[I]), number(Items[I + 1])});
  return Points;
}

// Puts the points in rising position, as ChannelValue needs for its search. Two points at one
// position are refused, since there would be no width to interpolate over.
void sortChannel(const std::string& Name, std::vector<TComplex>& Points) {
  if (Points.size() < 2) return;
  std::stable_sort(Points.begin(), Points.end(), [](const TComplex& A, const TComplex& B) { return A.Re < B.Re; });
  for (size_t I = 1; I < Points.size(); ++I)
    if (Points[I].Re == Points[I - 1].Re) {
      char Buf[64];
      std::snprintf(Buf, sizeof Buf, "%g", Points[I].Re);
      throw EContourColorMap("Contour color map: Non-unique abscissa values (" + std::string(Buf) + ") in " + Name);
    }
}

void writePoints(TQStreamer& S, const std::vector<TComplex>& Points) {
  S.WriteInteger(static_cast<int32_t>(Points.size()));
  for (const TComplex& P : Points) {
    S.WriteDouble(P.Re);
    S.WriteDouble(P.Im);
  }
}

std::vector<TComplex> readPoints(TQStreamer& S) {
  int32_t N = 0;
  S.ReadInteger(N);
  if (N < 0) RaiseStreamReadError();
  // A point is two doubles, 16 bytes. Checking first keeps a damaged count from causing a huge
  // allocation, and the 64-bit product cannot overflow.
  S.CheckReadable(int64_t(N) * 16);
  std::vector<TComplex> Points(static_cast<size_t>(N));
  for (TComplex& P : Points) {
    S.ReadDouble(P.Re);
    S.ReadDouble(P.Im);
  }
  return Points;
}

void writePen(TQStreamer& S, const TContourPenRec& P) {
  S.WriteInteger(0);
  S.WriteInteger(P.PaintType);
  S.WriteByte(P.Color.Hue);
  S.WriteByte(P.Color.Saturation);
  S.WriteByte(P.Color.Lightness);
  S.WriteInteger(P.Width);
}

bool sameSelectedName(const TStyleContours& A, const TStyleContours& B) {
  return A.SelectedMap && B.SelectedMap && A.SelectedMap->Name == B.SelectedMap->Name;
}

}  // namespace

// ---------------------------------------------------------------- TContourColor

std::unique_ptr<TContourColor> TContourColor::CreateCopy(const TContourColor* Source) {
  auto M = std::make_unique<TContourColor>();
  if (Source) {
    M->Assign(Source);
    if (Source->NumColors == 0) M->SetNumColors(cDefaultNumColors);
  }
  return M;
}

std::unique_ptr<TContourColor> TContourColor::CreateFromTexts(const std::string& Name, const std::string& RedText,
                                                              const std::string& GreenText,
                                                              const std::string& BlueText) {
  auto M = std::make_unique<TContourColor>();
  M->ParseChannels(Name, RedText, GreenText, BlueText);
  M->SetNumColors(cDefaultNumColors);
  return M;
}

std::unique_ptr<TContourColor> TContourColor::CreateRainbow() {
  const BuiltInMap& R = cBuiltInMaps[0];
  return CreateFromTexts(R.Name, R.Red, R.Green, R.Blue);
}

void TContourColor::ParseChannels(const std::string& NewName, const std::string& RedText,
                                  const std::string& GreenText, const std::string& BlueText) {
  // Colors is not touched, so the caller must rebuild the table, as CreateFromTexts does. A
  // refused text leaves the new Name and the channels parsed so far in place.
  Name = NewName;
  RedPoints.clear();
  GreenPoints.clear();
  BluePoints.clear();
  RedPoints = parseChannel(Name, RedText);
  GreenPoints = parseChannel(Name, GreenText);
  BluePoints = parseChannel(Name, BlueText);
  sortChannel(Name, RedPoints);
  sortChannel(Name, GreenPoints);
  sortChannel(Name, BluePoints);
}

void TContourColor::SetNumColors(int32_t N) {
  // A negative N forces a rebuild even at an equal count: LoadFromStream passes -10 because its
  // points are new although the count may already be 10. INT32_MIN is handled apart, as its
  // absolute value does not fit.
  if (N > 0 && N == NumColors) return;
  NumColors = N == INT32_MIN ? INT32_MAX : std::abs(N);
  BuildTable();
}

void TContourColor::BuildTable() {
  if (NumColors < 0) NumColors = 0;
  Colors.assign(static_cast<size_t>(NumColors), clBlack);
  // Positions run evenly from 0 to 1 with both ends included: of 10 colours, entry 3 lies at 3/9.
  // A single colour is taken at 0, which avoids dividing by zero.
  for (int32_t I = 0; I < NumColors; ++I)
    Colors[static_cast<size_t>(I)] = ColorAt(NumColors > 1 ? double(I) / double(NumColors - 1) : 0.0);
}

int32_t TContourColor::ChannelValue(const std::vector<TComplex>& Points, double X) {
  if (Points.empty()) return 0;
  double V;
  const auto It = std::find_if(Points.begin(), Points.end(), [X](const TComplex& P) { return P.Re >= X; });
  if (It == Points.end())
    V = Points.back().Im;
  else if (It == Points.begin())
    V = It->Im;
  else
    V = InterpolateLinear(X, (It - 1)->Re, It->Re, (It - 1)->Im, It->Im);
  const double B = std::floor(V * 255.0);
  if (!(B > 0.0)) return 0;  // NaN too
  if (B >= 255.0) return 255;
  return static_cast<int32_t>(B);
}

// Red is the low byte, then green, then blue. Rainbow at 0 has only blue, 0.5625, which gives 143
// and the colour 0x8F0000.
TColor TContourColor::ColorAt(double X) const {
  return TColor(ChannelValue(RedPoints, X)) | (TColor(ChannelValue(GreenPoints, X)) << 8) |
         (TColor(ChannelValue(BluePoints, X)) << 16);
}

// Copies points, name and count, then computes the table anew. BuiltIn is not copied.
void TContourColor::Assign(const TContourColor* Source) {
  if (!Source || Source == this) return;
  RedPoints = Source->RedPoints;
  GreenPoints = Source->GreenPoints;
  BluePoints = Source->BluePoints;
  Name = Source->Name;
  NumColors = Source->NumColors;
  BuildTable();
}

void TContourColor::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(cMapBlockVersion);
  S.WriteString(Name);
  S.WriteReserved(1);
  writePoints(S, RedPoints);
  writePoints(S, GreenPoints);
  writePoints(S, BluePoints);
  S.WriteBlockEnd();
}

void TContourColor::LoadFromStream(TQStreamer& S) {
  // The map is filled in place, so a failure leaves it incomplete; TStyleContours calls this on
  // fresh maps that it drops in that case.
  RedPoints.clear();
  GreenPoints.clear();
  BluePoints.clear();
  S.ReadBlockBegin(cMapBlockVersion);
  S.ReadString(Name, 2);
  S.SkipReserved(1);
  RedPoints = readPoints(S);
  GreenPoints = readPoints(S);
  BluePoints = readPoints(S);
  S.ReadBlockEnd();
  SetNumColors(-cDefaultNumColors);
}

// ---------------------------------------------------------------- lists and files

void CopyContourColorList(const TContourColorList& Source, TContourColorList& Dest) {
  // If both were the same list, Clear would destroy the maps to be copied.
  if (&Source == &Dest) return;
  Dest.Clear();
  for (const TContourColor* M : Source) Dest.Add(std::make_unique<TContourColor>(*M));
}

void CreateBuiltInColorMaps(TContourColorList& Maps) {
  Maps.Clear();
  for (const BuiltInMap& B : cBuiltInMaps) {
    auto M = TContourColor::CreateFromTexts(B.Name, B.Red, B.Green, B.Blue);
    M->BuiltIn = true;
    Maps.Add(std::move(M));
  }
}

// Appends one map per section without clearing Maps. A missing file returns false, but a faulty
// section throws, with the maps of earlier sections already added.
bool ReadColorMapFile(const std::string& FileName, TContourColorList& Maps) {
  std::error_code Ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, Ec)) return false;
  std::vector<TIniFile::TSectionPairs> Sections;
  TIniFile(FileName).ReadAllSections(Sections);
  for (const auto& Sec : Sections)
    Maps.Add(TContourColor::CreateFromTexts(Sec.Name, Sec.Value("R", ""), Sec.Value("G", ""), Sec.Value("B", "")));
  return true;
}

std::vector<TColorMapListItem> FillColorMapList(const TContourColor* Current, const TContourColorList* InternalMaps,
                                                const TContourColorList* FileMaps, const std::string& FileName) {
  // Entries with a null map are headings; the others point at the caller's maps and are valid only
  // while those live.
  std::vector<TColorMapListItem> Items;
  if (Current) {
    Items.push_back({"Current selection", nullptr});
    Items.push_back({Current->Name, Current});
  }
  if (InternalMaps) {
    Items.push_back({" ", nullptr});
    for (const TContourColor* M : *InternalMaps) Items.push_back({M->Name, M});
  }
  if (FileMaps) {
    Items.push_back({"From file: " + FileName, nullptr});
    for (const TContourColor* M : *FileMaps) Items.push_back({M->Name, M});
  }
  return Items;
}

std::string ColorMapItemDisplayText(const TContourColor* Map, const std::string& Text) {
  if (Map && Map->BuiltIn) return Text + " (internal)";
  return Text;
}

// ---------------------------------------------------------------- TStyleContours

TStyleContours::TStyleContours() {
  CreateBuiltInColorMaps(InternalMaps);
  SelectedMap = TContourColor::CreateCopy(nullptr);
  SelectedMap->Assign(InternalMaps.First());
}

TStyleContours::TStyleContours(const TStyleContours& Other) { *this = Other; }

TStyleContours& TStyleContours::operator=(const TStyleContours& Other) {
  if (this == &Other) return *this;
  ContourType = Other.ContourType;
  ShowLevelNumbers = Other.ShowLevelNumbers;
  Pens[0] = Other.Pens[0];
  Pens[1] = Other.Pens[1];
  CopyContourColorList(Other.InternalMaps, InternalMaps);
  // The flag is set on the copies here, so it does not depend on what copying a map carries over.
  for (TContourColor* M : InternalMaps) M->BuiltIn = true;
  CopyContourColorList(Other.FileMaps, FileMaps);
  MapFileName = Other.MapFileName;
  SelectedMap = Other.SelectedMap ? std::make_unique<TContourColor>(*Other.SelectedMap) : nullptr;
  return *this;
}

void TStyleContours::Reset() { ResetFrom(GetProgramPath()); }

// ShowLevelNumbers, the built-in maps and the selection stay as they are. Folder is joined
// directly to the file name, so it has to end with a separator.
void TStyleContours::ResetFrom(const std::string& Folder) {
  ContourType = 0;
  Pens[0] = TContourPenRec{};
  Pens[1] = TContourPenRec{};
  FileMaps.Clear();
  MapFileName = SDefaultColorMapFile;
  try {
    ReadColorMapFile(Folder + SDefaultColorMapFile, FileMaps);
  } catch (...) {
    // A faulty default file leaves the maps read before the fault.
  }
}

void TStyleContours::SetFileMaps(const std::string& FileName, const TContourColorList& Maps) {
  MapFileName = FileName;
  CopyContourColorList(Maps, FileMaps);
}

void TStyleContours::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(cContoursBlockVersion);
  S.WriteInteger(ContourType);
  S.WriteBoolean(ShowLevelNumbers);
  // These 1 + 8 + 4 reserved bytes are the 13 that LoadFromStream skips.
  S.WriteReserved(1);
  S.WriteReserved(8);
  S.WriteReserved(4);
  S.WriteBlockBegin(cPensBlockVersion);
  S.WriteInteger(2);
  writePen(S, Pens[0]);
  writePen(S, Pens[1]);
  S.WriteBlockEnd();
  S.WriteString(MapFileName);
  S.WriteInteger(FileMaps.Count());
  for (const TContourColor* M : FileMaps) M->SaveToStream(S);
  // The reader expects a map here in any case, so settings saved without a selection load with a
  // map object instead of null.
  if (SelectedMap)
    SelectedMap->SaveToStream(S);
  else
    TContourColor().SaveToStream(S);
  S.WriteBlockEnd();
}

void TStyleContours::LoadFromStream(TQStreamer& S) {
  // Read into locals first: a damaged block leaves the settings as they were.
  int32_t Type = ContourType;
  bool Numbers = ShowLevelNumbers;
  TContourPenRec NewPens[2] = {Pens[0], Pens[1]};
  std::string FileName = MapFileName;
  TContourColorList Maps;
  auto Selected = std::make_unique<TContourColor>();

  S.ReadBlockBegin(cContoursBlockVersion);
  S.ReadInteger(Type);
  S.ReadBoolean(Numbers);
  S.SkipReserved(13);
  const int32_t PensVersion = S.ReadBlockBegin(cPensBlockVersion);
  int32_t Count = 0;
  S.ReadInteger(Count);
  if (Count < 0) RaiseStreamReadError();
  // Writers store two pens; further ones are skipped by the block end.
  for (int32_t I = 0; I < std::min(Count, 2); ++I) {
    TContourPenRec& P = NewPens[I];
    S.SkipReserved(4);
    S.ReadInteger(P.PaintType);
    S.ReadByte(P.Color.Hue);
    S.ReadByte(P.Color.Saturation);
    S.ReadByte(P.Color.Lightness);
    S.ReadInteger(P.Width, 2);
    ClampInt(cMinPenWidth, cMaxPenWidth, P.Width);
  }
  S.ReadBlockEnd();
  // For pens blocks before version 2 both widths become 1 instead of staying at those of the
  // current pens.
  if (PensVersion < 2) NewPens[0].Width = NewPens[1].Width = 1;
  S.ReadString(FileName);
  int32_t NumMaps = 0;
  S.ReadInteger(NumMaps);
  if (NumMaps < 0) RaiseStreamReadError();
  S.CheckReadable(int64_t(NumMaps) * 16);  // each map is a block of at least 16 bytes
  for (int32_t I = 0; I < NumMaps; ++I) {
    auto M = std::make_unique<TContourColor>();
    M->LoadFromStream(S);
    Maps.Add(std::move(M));
  }
  Selected->LoadFromStream(S);
  S.ReadBlockEnd();

  ContourType = Type;
  ShowLevelNumbers = Numbers;
  Pens[0] = NewPens[0];
  Pens[1] = NewPens[1];
  MapFileName = FileName;
  FileMaps = std::move(Maps);
  SelectedMap = std::move(Selected);
}

// Maps are compared by name, file name and count, not by their points.
bool TStyleContours::IsSameAs(const TStyleContours& Other) const {
  if (ContourType != Other.ContourType || ShowLevelNumbers != Other.ShowLevelNumbers) return false;
  if (!(Pens[0] == Other.Pens[0]) || !(Pens[1] == Other.Pens[1])) return false;
  if (bool(SelectedMap) != bool(Other.SelectedMap)) return false;
  if (SelectedMap && SelectedMap->Name != Other.SelectedMap->Name) return false;
  return EqualText(MapFileName, Other.MapFileName) && FileMaps.Count() == Other.FileMaps.Count();
}

// A three-way merge: a value still equal to Old's follows New's, and one changed here stays. With
// ContourType 1 in Old and 3 in New, a 1 here becomes 3 but a 2 stays 2.
void TStyleContours::MergeFromAncestor(const TStyleContours& New, const TStyleContours& Old) {
  if (ContourType == Old.ContourType) ContourType = New.ContourType;
  if (ShowLevelNumbers == Old.ShowLevelNumbers) ShowLevelNumbers = New.ShowLevelNumbers;
  for (int32_t I = 0; I < 2; ++I)
    if (Pens[I] == Old.Pens[I]) Pens[I] = New.Pens[I];

  // With a selection missing on one side there are no names to compare, so New's map is taken if
  // it has one.
  const bool AnySelectedMissing = !SelectedMap || !New.SelectedMap || !Old.SelectedMap;
  if (New.SelectedMap && (AnySelectedMissing || sameSelectedName(*this, Old)))
    SelectedMap = std::make_unique<TContourColor>(*New.SelectedMap);

  if (&New != this) {
    CopyContourColorList(New.InternalMaps, InternalMaps);
    for (TContourColor* M : InternalMaps) M->BuiltIn = true;
  }

  // The file name decides only when all three hold file maps; otherwise New's maps are taken as
  // soon as it has some, even over maps held here.
  const bool AllHoldFileMaps = !FileMaps.Empty() && !New.FileMaps.Empty() && !Old.FileMaps.Empty();
  const bool Take = AllHoldFileMaps ? MapFileName == Old.MapFileName : !New.FileMaps.Empty();
  if (Take && &New != this) SetFileMaps(New.MapFileName, New.FileMaps);
}

}  // namespace kelo
