// Files opened together that name no level type: the guess whether their levels are sound
// pressure levels is made once for the files of one layout, so a quiet measurement whose rear
// angles stay below the guess's threshold is not split into graphs or level types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/axes/qaxis.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/vocabulary.h"
#include "transfer/graphs/tests/import_fixtures.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::Num;

// A response whose largest level is Peak dB: "f level phase" lines, under Heading when one is
// given; Columns 2 leaves the phase out. Linear writes magnitudes around Peak instead of dB.
std::string Response(double Peak, const std::string& Heading = "", int Columns = 3) {
  std::string t = Heading.empty() ? "" : Heading + "\n";
  for (int i = 0; i < 24; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / 23.0);
    const double db = Peak - 6.0 * std::log10(1.0 + std::pow(60.0 / f, 4.0));
    t += Num(f) + " " + Num(db);
    if (Columns == 3) t += " " + Num(-80.0 * std::atan(f / 3000.0));
    t += "\n";
  }
  return t;
}

struct Job {
  std::unique_ptr<TWekThread> Thread;
  testing::Windows W;
  int32_t Level(size_t I) const { return Thread->DataSets.at(I)->Settings->Data.DataKind.DBLevelType; }
  int32_t Format(size_t I) const { return Thread->DataSets.at(I)->Settings->Data.Format; }
};

// Writes the files to a folder and imports them in one job, as the Open dialog's selection is.
// (".frd" names sound pressure levels by itself: the files here are ".txt".)
void RunJob(const std::vector<std::pair<std::string, std::string>>& Files, Job& J) {
  const fs::path dir = fs::temp_directory_path() / ("kelo_series_levels_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  TStringVector paths;
  for (const auto& [name, text] : Files) {
    paths.push_back((dir / name).string());
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  J.Thread = TWekThread::CreateInline("");
  J.Thread->AssignFiles(paths, false);
  J.Thread->RunInline();
  fs::remove_all(dir);
  ASSERT_FALSE(J.Thread->HasError()) << J.Thread->FailureText;
  // The Import Control Dialog's Apply with no graph aimed at: new windows only.
  TWekCreateGraphs c;
  c.Setup(0, J.W.Func(), J.W.Close(), J.W.Activate(), 0);
  c.SetDataSets(J.Thread->DataSetList());
  c.Execute();
  c.FillAll();
}

// Level of point I of a contour row, in dB.
double RowLevel(const TCurveDataListGraph& L, int32_t Row, int32_t I) {
  TComplex v;
  L.GetCurve(Row)->GetPoint(I, v);
  return 20 * std::log10(std::abs(std::complex<double>(v.Re, v.Im)));
}

// A horizontal series 0..180 degrees whose levels fall by 12 dB to the rear: 65 dB on axis,
// 53 dB at 180, the files past 75 degrees below the threshold of the guess.
TEST(SeriesLevels, QuietSeriesGivesOneContourOfSoundPressureLevels) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (const char* heading : {"", "Freq dB deg"}) {
    SCOPED_TRACE(heading);
    std::vector<std::pair<std::string, std::string>> files;
    for (int a = 0; a <= 180; a += 10)
      files.push_back({"hor " + std::to_string(a) + ".txt", Response(65 - a / 15.0, heading)});
    Job j;
    RunJob(files, j);
    ASSERT_EQ(j.Thread->DataSets.size(), 19u);
    for (size_t i = 0; i < 19; ++i) {
      EXPECT_EQ(j.Level(i), dbl_SoundPressure) << files[i].first;
      EXPECT_EQ(j.Format(i), df_LeveldB_Phase) << files[i].first;
      EXPECT_FALSE(j.Thread->DataSets[i]->Settings->HasWarnings()) << files[i].first;
    }
    ASSERT_EQ(j.W.kinds, std::vector<int32_t>{gwk_Contour});
    const TCurveDataListGraph& list = j.W.Contour(0)->List;
    ASSERT_EQ(list.GetCount(), 19);
    // The rear row holds the rear file's levels read as dB: 12 dB below the on-axis row.
    EXPECT_NEAR(RowLevel(list, 0, 20) - RowLevel(list, 18, 20), 12.0, 1e-6);
  }
}

// A few files of one session opened into a curves window: those of one layout read alike, those
// that name their level type or differ in layout or range keep their own reading.
TEST(SeriesLevels, FilesOfOneLayoutShareTheGuessedLevelType) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  struct File {
    const char* Name;
    std::string Text;
    int32_t Level, Format;
  };
  struct Case {
    const char* Name;
    std::vector<File> Files;
    size_t Left, Right;  // curves on the first window's value axes
  } cases[] = {
      {"straddling",
       {{"a.txt", Response(65), dbl_SoundPressure, df_LeveldB_Phase},
        {"b.txt", Response(62), dbl_SoundPressure, df_LeveldB_Phase},
        {"c.txt", Response(58), dbl_SoundPressure, df_LeveldB_Phase}},
       3, 0},
      {"straddling under a heading",
       {{"a.txt", Response(65, "Freq dB deg"), dbl_SoundPressure, df_LeveldB_Phase},
        {"b.txt", Response(58, "Freq dB deg"), dbl_SoundPressure, df_LeveldB_Phase}},
       2, 0},
      {"a level type named",
       {{"a.txt", Response(65), dbl_SoundPressure, df_LeveldB_Phase},
        {"b.txt", Response(58, "Freq dBV Phase"), dbl_Rms, df_LeveldB_Phase}},
       1, 1},
      {"another layout",
       {{"a.txt", Response(65), dbl_SoundPressure, df_LeveldB_Phase},
        {"b.txt", Response(58, "", 2), dbl_Power, df_Real}},
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<std::string, std::string>> files;
    for (const File& f : c.Files) files.push_back({f.Name, f.Text});
    Job j;
    RunJob(files, j);
    ASSERT_EQ(j.Thread->DataSets.size(), c.Files.size());
    for (size_t i = 0; i < c.Files.size(); ++i) {
      EXPECT_EQ(j.Level(i), c.Files[i].Level) << c.Files[i].Name;
      EXPECT_EQ(j.Format(i), c.Files[i].Format) << c.Files[i].Name;
      EXPECT_FALSE(j.Thread->DataSets[i]->Settings->HasWarnings()) << c.Files[i].Name;
    }
    ASSERT_GE(j.W.graphs.size(), 1u);
    const TQGraph_Curves* g = j.W.Curves(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<size_t>(g->GetCurvesZL().GetCount()), c.Left);
    EXPECT_EQ(static_cast<size_t>(g->GetCurvesZR().GetCount()), c.Right);
  }
}

}  // namespace
}  // namespace kelo
