/*
 * Checks contour colour maps from control-point text to finished table, their file and stream
 * forms, and the style settings that hold them. Each test builds its own objects; those that write
 * files put them into a TempDir that is removed when the test ends. The round-trip tests save into
 * memory, rewind and load into another object. nonDefaultContours supplies the style that the
 * stream, comparison and merge tests start from. The helpers red, green and blue pick channels out
 * of a 0x00BBGGRR colour.
 */
#include "graph/colour/contour_color.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/stream/streamer.h"

using namespace kelo;

namespace {

int red(TColor C) { return int(C & 0xFF); }
int green(TColor C) { return int((C >> 8) & 0xFF); }
int blue(TColor C) { return int((C >> 16) & 0xFF); }

class TempDir {
 public:
  // Must be constructed while a test runs, as current_test_info() is null otherwise. The test's
  // name in the path keeps the tests in separate folders.
  TempDir() {
    Path = std::filesystem::temp_directory_path() /
           ("kelo_ccc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Path);
  }
  ~TempDir() { std::filesystem::remove_all(Path); }
  std::string Write(const std::string& Name, const std::string& Text) const {
    const auto P = Path / Name;
    // Binary mode keeps CR LF and bare LF as given. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  std::string Folder() const { return Path.string() + "/"; }
  std::filesystem::path Path;
};

TEST(ContourColor, BuildsTablesFromControlPoints) {
  auto M = TContourColor::CreateFromTexts("m", "0 0, 1 1", "0 0", "0 0.5 1 0.5");
  ASSERT_EQ(M->NumColors, 10);
  M->SetNumColors(5);
  ASSERT_EQ(M->Colors.size(), 5u);
  // The colours sit at positions 0, 0.25, 0.5, 0.75 and 1. At 0.25 red is 0.25 * 255 = 63.75,
  // giving 63; the constant blue 0.5 gives 127.5 and so 127, where HSLtoColor would round to 128.
  const int Reds[] = {0, 63, 127, 191, 255};  // products with 255 rounded down
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(red(M->Colors[I]), Reds[I]);
    EXPECT_EQ(green(M->Colors[I]), 0);
    EXPECT_EQ(blue(M->Colors[I]), 127);
  }
  // One colour uses position 0; no colours give an empty table.
  M->SetNumColors(1);
  ASSERT_EQ(M->Colors.size(), 1u);
  EXPECT_EQ(red(M->Colors[0]), 0);
  M->SetNumColors(0);
  EXPECT_TRUE(M->Colors.empty());

  // Equal count: no rebuild; a negative count forces one.
  M->SetNumColors(10);
  // A marker no rebuild would produce: it survives the equal count and is gone after -10, when the
  // entry is back to blue 127 alone, 0x7F0000.
  M->Colors[0] = 0x123456;
  M->SetNumColors(10);
  EXPECT_EQ(M->Colors[0], 0x123456u);
  M->SetNumColors(-10);
  EXPECT_EQ(M->Colors[0], TColor(0x7F0000));
}

TEST(ContourColor, ChannelValuesHoldAndSaturateOutsideThePoints) {
  // The range limit applies after interpolation. At 0.4, halfway between values 0.4 and 2.0, the
  // result is 1.2 and gives 255; limiting the points first would give 0.7 and 178. At 0.7, halfway
  // between 2.0 and -1.0, it is 0.5 and gives 127.
  const std::vector<TComplex> P = {{0.2, 0.4}, {0.6, 2.0}, {0.8, -1.0}};
  struct Case {
    double X;
    int Expected;
  } const Cases[] = {
      {0.0, 102},  // before the first point: its value
      {0.2, 102},  {0.4, 255},  // 1.2 saturates
      {0.7, 127},  {0.8, 0},    // negative gives 0
      {0.9, 0},    // past the last point: its value
  };
  for (const Case& C : Cases) EXPECT_EQ(TContourColor::ChannelValue(P, C.X), C.Expected) << C.X;
  EXPECT_EQ(TContourColor::ChannelValue({}, 0.5), 0);
  const std::vector<TComplex> Up = {{0.0, 0.0}, {0.5, 1.0}};
  EXPECT_EQ(TContourColor::ChannelValue(Up, 1.0), 255);
}

TEST(ContourColor, ParsesChannelTextsAndReportsErrors) {
  TContourColor M;
  // Points in falling order come out sorted, exponents and a plus sign are read, and words between
  // numbers are skipped.
  M.ParseChannels("x", "1 0.5, 0 0", "0 1e-1,1 +2.5E-1", "bad 0 words 1 ; 1 0");
  EXPECT_EQ(M.RedPoints, (std::vector<TComplex>{{0, 0}, {1, 0.5}}));
  EXPECT_EQ(M.GreenPoints, (std::vector<TComplex>{{0, 0.1}, {1, 0.25}}));
  EXPECT_EQ(M.BluePoints, (std::vector<TComplex>{{0, 1}, {1, 0}}));

  struct Case {
    const char* Red;
    const char* Message;
  } const Cases[] = {
      {"0 0, 0.5", "Contour color map: Paires of values expected in Map A"},
      {"0 0, 0 1", "Contour color map: Non-unique abscissa values (0) in Map A"},
      {"0 0, 0.25 1, 0.25 0", "Contour color map: Non-unique abscissa values (0.25) in Map A"},
      {"  ", "Contour color map: Non-unique abscissa values (0) in Map A"},  // blank means 0 0 0 0
      {"0 1.2.3", "Contour color map: Formatting error of numerical value in Map A"},
      {"0 1e999", "Contour color map: Formatting error of numerical value in Map A"},
  };
  for (const Case& C : Cases) {
    try {
      TContourColor N;
      N.ParseChannels("Map A", C.Red, "0 0", "0 0");
      ADD_FAILURE() << "no error for " << C.Red;
    } catch (const EContourColorMap& E) {
      EXPECT_EQ(E.Message, C.Message);
    }
  }
}

TEST(ContourColor, BuiltInMapsCopiesAndStreams) {
  TContourColorList Maps;
  CreateBuiltInColorMaps(Maps);
  ASSERT_EQ(Maps.Count(), 4);
  const char* Names[] = {"Rainbow (build-in)", "Nordpol (build-in)", "Ombrel (build-in)", "Gray (build-in)"};
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(Maps[I]->Name, Names[I]);
    EXPECT_TRUE(Maps[I]->BuiltIn);
    EXPECT_EQ(Maps[I]->NumColors, 10);
  }
  // Gray: black to white through equal channels; rainbow starts dark blue and ends dark red.
  EXPECT_EQ(Maps[3]->Colors.front(), 0u);
  EXPECT_EQ(Maps[3]->Colors.back(), 0xFFFFFFu);
  EXPECT_EQ(Maps[0]->Colors.front(), TColor(143) << 16);
  EXPECT_EQ(Maps[0]->Colors.back(), TColor(143));
  EXPECT_EQ(Maps[1]->RedPoints, Maps[2]->RedPoints);
  EXPECT_NE(Maps[1]->BluePoints, Maps[2]->BluePoints);
  EXPECT_FALSE(TContourColor::CreateRainbow()->BuiltIn);

  auto Copy = TContourColor::CreateCopy(Maps[1]);
  EXPECT_FALSE(Copy->BuiltIn);
  EXPECT_EQ(Copy->Colors, Maps[1]->Colors);
  TContourColor Empty;
  EXPECT_EQ(TContourColor::CreateCopy(&Empty)->NumColors, 10);

  // 25 differs from the 10 that loading sets, so the check below can tell a restored count from
  // the default.
  Copy->SetNumColors(25);
  TQStreamer S = TQStreamer::CreateInMemory();
  Copy->SaveToStream(S);
  S.Rewind();
  TContourColor Loaded;
  Loaded.LoadFromStream(S);
  EXPECT_EQ(Loaded.Name, Copy->Name);
  EXPECT_EQ(Loaded.BluePoints, Copy->BluePoints);
  EXPECT_EQ(Loaded.NumColors, 10);  // the stored colour count is not kept
  EXPECT_FALSE(Loaded.BuiltIn);
}

TEST(ContourColor, FillsChooserLists) {
  TContourColorList Internal, File;
  CreateBuiltInColorMaps(Internal);
  File.Add(TContourColor::CreateFromTexts("Mine", "0 0 1 1", "0 0 1 1", "0 0 1 1"));

  const auto Only = FillColorMapList(nullptr, nullptr, &File, "/x/CCC.ccc");
  ASSERT_EQ(Only.size(), 2u);
  EXPECT_EQ(Only[0].Text, "From file: /x/CCC.ccc");
  EXPECT_EQ(Only[0].Map, nullptr);
  EXPECT_EQ(Only[1].Text, "Mine");
  EXPECT_EQ(Only[1].Map, File[0]);

  const auto All = FillColorMapList(File[0], &Internal, &File, "f");
  // Header and current map, blank header and four internal maps, file header and one map: nine
  // items, the internal maps at indexes 3 to 6.
  ASSERT_EQ(All.size(), 2u + 5u + 2u);
  EXPECT_EQ(All[0].Text, "Current selection");
  EXPECT_EQ(All[2].Text, " ");
  // Items point at the maps inside the lists, not at copies, so the lists must outlive the items.
  EXPECT_EQ(All[3].Map, Internal[0]);
  EXPECT_EQ(ColorMapItemDisplayText(All[3].Map, All[3].Text), "Rainbow (build-in) (internal)");
  EXPECT_EQ(ColorMapItemDisplayText(All[1].Map, All[1].Text), "Mine");
}

TEST(ColorMapFile, ReadsSectionsInOrderAndStopsAtABadMap) {
  TempDir D;
  TContourColorList Maps;
  EXPECT_FALSE(ReadColorMapFile("", Maps));
  EXPECT_FALSE(ReadColorMapFile(D.Folder() + "missing.ccc", Maps));

  const std::string Good = D.Write("good.ccc",
                                   "; colour maps\r\n[Fire]\r\nR=0 0, 1 1\r\nG=0 0,0.5 0,1 1\r\nB=0 0 1 0\r\n"
                                   "[Blue only]\nB=0 0 1 1\nR=0 0 1 0\nG=0 0 1 0\n");
  ASSERT_TRUE(ReadColorMapFile(Good, Maps));
  ASSERT_EQ(Maps.Count(), 2);
  EXPECT_EQ(Maps[0]->Name, "Fire");
  EXPECT_EQ(Maps[1]->Name, "Blue only");
  EXPECT_EQ(Maps[1]->Colors.back(), 0xFF0000u);

  // Red in section B has three numbers, an odd count, so reading stops there: A is already in the
  // list and C is never reached.
  const std::string Bad = D.Write("bad.ccc", "[A]\nR=0 0 1 1\nG=0 0 1 1\nB=0 0 1 1\n[B]\nR=0 0 1\n[C]\nR=0 0 1 1\n");
  TContourColorList Partial;
  EXPECT_THROW(ReadColorMapFile(Bad, Partial), EContourColorMap);
  ASSERT_EQ(Partial.Count(), 1);
  EXPECT_EQ(Partial[0]->Name, "A");
}

TEST(StyleContours, CreatesResetsAndReadsTheDefaultFile) {
  TStyleContours C;
  EXPECT_EQ(C.InternalMaps.Count(), 4);
  ASSERT_TRUE(C.SelectedMap);
  EXPECT_EQ(C.SelectedMap->Name, "Rainbow (build-in)");
  EXPECT_EQ(C.MapFileName, "CCC.ccc");

  TempDir D;
  // Section Two fails on its odd red text after One has been added, so One is what remains.
  D.Write("CCC.ccc", "[One]\nR=0 0 1 1\nG=0 0 1 1\nB=0 0 1 1\n[Two]\nR=0 0 1\n");
  C.ContourType = 2;
  C.ShowLevelNumbers = true;
  C.Pens[1] = {5, 1, {1, 2, 3}};
  C.MapFileName = "other.ccc";
  C.ResetFrom(D.Folder());  // the faulty second map is ignored
  EXPECT_EQ(C.ContourType, 0);
  EXPECT_TRUE(C.ShowLevelNumbers);
  EXPECT_EQ(C.Pens[1], TContourPenRec{});
  EXPECT_EQ(C.MapFileName, "CCC.ccc");
  ASSERT_EQ(C.FileMaps.Count(), 1);
  EXPECT_EQ(C.FileMaps[0]->Name, "One");

  // A folder without the file still empties FileMaps, so maps of the previous folder do not
  // linger.
  C.ResetFrom(D.Folder() + "none/");
  EXPECT_EQ(C.FileMaps.Count(), 0);
}

// A style whose settings, pens, file maps and selected map differ from those of a new
// TStyleContours, so a value lost in loading or merging shows up. The local list ends with the
// function, so later readers of FileMaps rely on SetFileMaps having made copies.
TStyleContours nonDefaultContours() {
  TStyleContours C;
  C.ContourType = 3;
  C.ShowLevelNumbers = true;
  C.Pens[0] = {4, 1, {10, 20, 30}};
  C.Pens[1] = {100, 0, {239, 240, 0}};
  TContourColorList Maps;
  Maps.Add(TContourColor::CreateFromTexts("F1", "0 0 1 1", "0 1 1 0", "0 0 1 0"));
  Maps.Add(TContourColor::CreateFromTexts("F2", "0 1 1 1", "0 1 1 0", "0 0 0.5 1 1 0"));
  C.SetFileMaps("maps.ccc", Maps);
  C.SelectedMap->Assign(C.InternalMaps[3]);
  return C;
}

TEST(StyleContours, StreamsRoundTripAndOldPenBlocks) {
  const TStyleContours C = nonDefaultContours();
  TQStreamer S = TQStreamer::CreateInMemory();
  C.SaveToStream(S);
  S.Rewind();
  TStyleContours L;
  L.LoadFromStream(S);
  EXPECT_TRUE(L.IsSameAs(C));
  EXPECT_EQ(L.Pens[1], C.Pens[1]);
  ASSERT_EQ(L.FileMaps.Count(), 2);
  // IsSameAs compares map names only, so the control points need checks of their own.
  EXPECT_EQ(L.FileMaps[1]->BluePoints, C.FileMaps[1]->BluePoints);
  EXPECT_EQ(L.SelectedMap->GreenPoints, C.InternalMaps[3]->GreenPoints);
  EXPECT_EQ(L.InternalMaps.Count(), 4);  // built-in maps are not stored

  // A version-1 pens block without widths, and one holding three pens.
  auto withPens = [](int32_t Version, int32_t Count) {
    // Writes a style by hand in the order LoadFromStream reads it: settings, a nested pens block,
    // then the file name and the maps. Each pen gets its number, counted from 1, as hue, which
    // shows where a record ended up.
    TQStreamer W = TQStreamer::CreateInMemory();
    W.WriteBlockBegin(1);
    W.WriteInteger(1);
    W.WriteBoolean(false);
    W.WriteReserved(13);
    W.WriteBlockBegin(Version);
    W.WriteInteger(Count);
    for (int32_t I = 0; I < Count; ++I) {
      W.WriteInteger(0);
      W.WriteInteger(1);
      W.WriteByte(uint8_t(I + 1));
      W.WriteByte(0);
      W.WriteByte(0);
      if (Version >= 2) W.WriteInteger(7 + I);
    }
    W.WriteBlockEnd();
    W.WriteString("f.ccc");
    W.WriteInteger(0);
    TContourColor().SaveToStream(W);
    W.WriteBlockEnd();
    W.Rewind();
    return W;
  };
  TStyleContours V1;
  // Width 9 must not survive: pens stored without a width load as width 1.
  V1.Pens[0].Width = 9;
  TQStreamer S1 = withPens(1, 2);
  V1.LoadFromStream(S1);
  EXPECT_EQ(V1.Pens[0], (TContourPenRec{1, 1, {1, 0, 0}}));
  EXPECT_EQ(V1.Pens[1], (TContourPenRec{1, 1, {2, 0, 0}}));
  EXPECT_EQ(V1.MapFileName, "f.ccc");

  TStyleContours V3;
  // Block version 2 with three pens, though the style holds two. Pen 1 gets width 7 + 1 = 8, the
  // third record is passed over, and the correct file name shows that reading resumed after the
  // pens block.
  TQStreamer S3 = withPens(2, 3);
  V3.LoadFromStream(S3);
  EXPECT_EQ(V3.Pens[1], (TContourPenRec{8, 1, {2, 0, 0}}));
  EXPECT_EQ(V3.MapFileName, "f.ccc");
}

TEST(StyleContours, DamagedStreamsRaiseAndChangeNothing) {
  const TStyleContours C = nonDefaultContours();
  TQStreamer S = TQStreamer::CreateInMemory();
  C.SaveToStream(S);
  const int64_t Size = S.GetSize();
  // The cuts range from 3 bytes to 5 short of the whole, so some loads fail only after much has
  // been read. L must still match a new style, so loading has to store its results last.
  for (int64_t Cut : {int64_t(3), Size / 3, Size / 2, Size - 5}) {
    TQStreamer T = TQStreamer::CreateInMemory(S.GetMemory(), Cut);
    TStyleContours L;
    EXPECT_THROW(L.LoadFromStream(T), EStreamReadError) << Cut;
    EXPECT_TRUE(L.IsSameAs(TStyleContours())) << Cut;
  }
}

TEST(StyleContours, ComparesSettingsAndMapNames) {
  const TStyleContours A = nonDefaultContours();
  TStyleContours B = A;
  EXPECT_TRUE(B.IsSameAs(A));
  B.MapFileName = "MAPS.CCC";  // file names compare without case
  EXPECT_TRUE(B.IsSameAs(A));
  B.FileMaps[0]->ParseChannels("F1", "0 1 1 1", "0 0", "0 0");  // contents are not compared
  EXPECT_TRUE(B.IsSameAs(A));

  // Each call changes one thing in a fresh copy of A, so a failure points to the one field
  // IsSameAs overlooks.
  auto differs = [&](auto Change) {
    TStyleContours X = A;
    Change(X);
    return !X.IsSameAs(A);
  };
  EXPECT_TRUE(differs([](TStyleContours& X) { X.ContourType = 1; }));
  EXPECT_TRUE(differs([](TStyleContours& X) { X.ShowLevelNumbers = false; }));
  EXPECT_TRUE(differs([](TStyleContours& X) { X.Pens[0].Width = 5; }));
  EXPECT_TRUE(differs([](TStyleContours& X) { X.Pens[1].Color.Hue = 1; }));
  // Map names compare with case, unlike the file name above.
  EXPECT_TRUE(differs([](TStyleContours& X) { X.SelectedMap->Name = "gray (build-in)"; }));
  EXPECT_TRUE(differs([](TStyleContours& X) { X.SelectedMap.reset(); }));
  EXPECT_TRUE(differs([](TStyleContours& X) { X.FileMaps.FreeAndDelete(0); }));
}

TEST(StyleContours, MergesFromAncestor) {
  const TStyleContours Old = nonDefaultContours();
  TStyleContours New = Old;
  New.ContourType = 1;
  New.Pens[0] = {2, 0, {1, 1, 1}};
  New.Pens[1] = {3, 0, {2, 2, 2}};
  New.SelectedMap->Assign(New.InternalMaps[1]);
  TContourColorList Maps;
  Maps.Add(TContourColor::CreateFromTexts("N", "0 0 1 1", "0 0 1 1", "0 0 1 1"));
  New.SetFileMaps("new.ccc", Maps);

  // A descendant that changed pen 1 and the contour type keeps them, takes the rest.
  TStyleContours Self = Old;
  // Self departs from Old in pen 1 and ShowLevelNumbers and keeps both. ContourType is still Old's
  // 3, so it becomes New's 1. Pens are merged one by one: pen 0 comes from New.
  Self.Pens[1] = {50, 1, {9, 9, 9}};
  Self.ShowLevelNumbers = false;
  Self.MergeFromAncestor(New, Old);
  EXPECT_EQ(Self.ContourType, 1);
  EXPECT_FALSE(Self.ShowLevelNumbers);
  EXPECT_EQ(Self.Pens[0], New.Pens[0]);
  EXPECT_EQ(Self.Pens[1], (TContourPenRec{50, 1, {9, 9, 9}}));
  EXPECT_EQ(Self.SelectedMap->Name, "Nordpol (build-in)");
  EXPECT_EQ(Self.MapFileName, "new.ccc");
  ASSERT_EQ(Self.FileMaps.Count(), 1);
  EXPECT_TRUE(Self.InternalMaps[0]->BuiltIn);

  // Own selected map and own map file are kept.
  TStyleContours Own = Old;
  Own.SelectedMap->Assign(Own.InternalMaps[2]);
  // The file name decides for the file maps as well: it differs from Old's, so the maps F1 and F2
  // stay although they are unchanged.
  Own.MapFileName = "own.ccc";
  Own.MergeFromAncestor(New, Old);
  EXPECT_EQ(Own.SelectedMap->Name, "Ombrel (build-in)");
  EXPECT_EQ(Own.MapFileName, "own.ccc");
  EXPECT_EQ(Own.FileMaps.Count(), 2);

  // Without file maps of its own, a descendant takes new's whenever there are some.
  TStyleContours NoMaps = Old;
  // The changed file name alone would keep the maps, but an empty list gives way to New's maps and
  // name. A null selected map likewise takes New's, although Old had one.
  NoMaps.FileMaps.Clear();
  NoMaps.MapFileName = "own.ccc";
  NoMaps.SelectedMap.reset();
  NoMaps.MergeFromAncestor(New, Old);
  EXPECT_EQ(NoMaps.MapFileName, "new.ccc");
  EXPECT_EQ(NoMaps.FileMaps.Count(), 1);
  ASSERT_TRUE(NoMaps.SelectedMap);
  EXPECT_EQ(NoMaps.SelectedMap->Name, "Nordpol (build-in)");
}

}  // namespace
