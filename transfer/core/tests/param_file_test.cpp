/*
 * Exercises text storage of curve parameters: the key=value layout, reading a single column of it,
 * and an older ini layout. Tests place small input files in a scratch folder, hand the readers a
 * vector that already has one record per curve, and compare the records afterwards. The readers
 * fill records in place, so the tests preload marker values to show which fields a call leaves
 * alone. Refusals are checked through the exception text, with the count mismatch message built in
 * one helper.
 */
#include "transfer/core/param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "foundation/core/errors.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes running side by side apart. Tests within
// one process share the name, so SetUp wipes the folder first, which also removes what an aborted
// run with the same id left behind.
class ParamFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("kelo_paramfile_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  void TearDown() override { fs::remove_all(Root); }
  std::string Path(const std::string& Name) const { return (Root / Name).string(); }
  // The temporary stream is destroyed at the end of its statement, so the text is flushed and
  // closed before the path is handed out. Binary mode keeps the line ends exactly as the test
  // spells them.
  std::string Write(const std::string& Name, const std::string& Text) const {
    std::ofstream(Path(Name), std::ios::binary) << Text;
    return Path(Name);
  }
  static std::string Read(const std::string& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path Root;
};

// ParamValues holds the three coordinates at 0 to 2, the driving value at 3 and the parameter at
// 4; the column readers take these same indices.
TCurveExtParamRec Rec(double X1, double X2, double X3, double Drv, double Param) {
  TCurveExtParamRec r;
  r.CoordSystem = cs_Spherical;
  r.ParamValues = {X1, X2, X3, Drv, Param};
  r.TopDirection = {0.0, 0.0, 1.0};
  r.FrontDirection = {0.0, 90.0, 0.0};
  r.YParamIndex = 0;
  return r;
}

// Returns an empty text when nothing is thrown, so comparing with an expected message also fails
// if the call unexpectedly succeeds.
std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The first number is the count found in the file, the second the number of curves. The line break
// inside the sentence is part of the text compared.
const char* const kCountError =
    "Please check parameter-file, because number of parameters (%d) in the file \r\ndoes not fit to number of "
    "curves (%d).";

// The message with two int values of at most 11 characters each fits into 200 bytes, so snprintf
// does not cut it.
std::string CountError(int A, int B) {
  char buf[200];
  std::snprintf(buf, sizeof buf, kCountError, A, B);
  return buf;
}

TEST_F(ParamFileTest, WritesTheCurrentLayoutAndReadsItBack) {
  // Only x1 differs between the curves, so it is written as a quoted list, while the equal columns
  // shrink to one plain value each.
  std::vector<TCurveExtParamRec> curves = {Rec(0, 90, 0, 2.83, 1), Rec(30, 90, 0, 2.83, 1), Rec(60, 90, 0, 2.83, 1)};
  curves[1].DrvIsRms = true;  // only the first curve's flag is written
  const std::string file = Path("params.txt");
  WriteCurveParamFile(file, curves);
  // Spherical directions are written without their first component: {0,0,1} becomes '0,1' and
  // {0,90,0} becomes '90,0'.
  EXPECT_EQ(Read(file),
            "SourceDesc=KELO_Data_Text\r\n"
            "Version=2.1.0\r\n"
            " \r\n"
            "Param_Coord_x1='0,30,60'\r\n"
            "Param_Coord_x2=90\r\n"
            "Param_Coord_x3=0\r\n"
            "Param_Drv=2.83\r\n"
            "Param_Param=1\r\n"
            "Param_Coord_Type=Spherical\r\n"
            "Param_Coord_Top='0,1'\r\n"
            "Param_Coord_Front='90,0'\r\n"
            "Param_Coord_AngularFormat=degree\r\n"
            "Param_DrvIsRms=false\r\n");

  // The records start with another coordinate system and a marker date, so the checks can tell
  // fields set by the reader from fields it left alone.
  std::vector<TCurveExtParamRec> back(3);
  for (auto& r : back) {
    r.CoordSystem = cs_Cartesian;
    r.Date = 123.0;
  }
  int32_t system = -1;
  ReadCurveParamFile(file, back, system);
  EXPECT_EQ(system, cs_Spherical);
  for (size_t i = 0; i < 3; ++i) {
    // A single value in the file applies to every curve: x2=90 reaches all three records, while x1
    // gives 0, 30 and 60 in turn.
    EXPECT_EQ(back[i].ParamValues, (std::array<double, 5>{30.0 * static_cast<double>(i), 90, 0, 2.83, 1})) << i;
    EXPECT_EQ(back[i].CoordSystem, cs_Spherical);
    EXPECT_FALSE(back[i].DrvIsRms);
    EXPECT_EQ(back[i].Date, 123.0) << "the date is not part of the file";
    EXPECT_EQ(back[i].TopDirection.Z, 1.0);
    EXPECT_EQ(back[i].FrontDirection.Y, 90.0);
  }
}

TEST_F(ParamFileTest, NothingIsWrittenForNoCurves) {
  WriteCurveParamFile(Path("none.txt"), {});
  EXPECT_FALSE(fs::exists(Path("none.txt")));
}

TEST_F(ParamFileTest, CountsOfTheCurrentLayout) {
  const std::string file = Write("three.txt", "Param_Coord_x1='1,2,3'\r\nParam_Drv='5,6,7'\r\n");
  // More entries than curves: refused after filling what fits.
  std::vector<TCurveExtParamRec> two(2);
  int32_t system = 0;
  // Three value sets meet two records. The exception comes after the records were filled, so a
  // caller must not expect them unchanged after this error.
  EXPECT_EQ(ErrorOf([&] { ReadCurveParamFile(file, two, system); }), CountError(3, 2));
  EXPECT_EQ(two[1].ParamValues[0], 2.0);
  // Fewer entries than curves: the first records only.
  std::vector<TCurveExtParamRec> four(4);
  // The marker in the fourth record must survive, because three value sets fill only records 0 to
  // 2 and a shortage is no error here.
  four[3].ParamValues[0] = -7.0;
  ReadCurveParamFile(file, four, system);
  EXPECT_EQ(four[2].ParamValues[0], 3.0);
  EXPECT_EQ(four[3].ParamValues[0], -7.0);
  // A text without parameters.
  const std::string none = Write("none.txt", "1 2\n3 4\n");
  EXPECT_EQ(ErrorOf([&] { ReadCurveParamFile(none, four, system); }), "No parameters found in file \"" + none + "\"");
}

TEST_F(ParamFileTest, FormulasTakeNumbersOfTheFileNameOnce) {
  // The numbers in the name are 30 and -15. The first formula gives 30, the second (-15)*2 = -30.
  const std::string file = Write("hor_30deg_elev_-15.txt", "Param_Coord_x2={filename#1}\r\nParam_Coord_x3={filename#2*2}\r\n");
  std::vector<TCurveExtParamRec> recs(2, Rec(0, 0, 0, 0, 0));
  int32_t system = 0;
  ReadCurveParamFile(file, recs, system);
  EXPECT_EQ(recs[0].ParamValues[1], 30.0);
  EXPECT_EQ(recs[0].ParamValues[2], -30.0);
  EXPECT_EQ(recs[1].ParamValues[1], 0.0) << "one value set, not one per evaluation";
}

TEST_F(ParamFileTest, ReadsOneColumn) {
  const std::string file =
      Write("col.txt", "Param_Coord_x1='1,2'\r\nParam_Drv='5,6'\r\nParam_Param=9\r\nParam_DrvIsRms=true\r\n");
  std::vector<TCurveExtParamRec> recs(2, Rec(-1, -2, -3, -4, -5));
  // Column 3 is the driving value: 5 and 6 replace the -4 markers, while the x1 and Param_Param
  // values in the same file are ignored.
  ReadCurveParamColumn(file, recs, 3);
  EXPECT_EQ(recs[0].ParamValues, (std::array<double, 5>{-1, -2, -3, 5, -5}));
  EXPECT_EQ(recs[1].ParamValues[3], 6.0);
  EXPECT_TRUE(recs[0].DrvIsRms && recs[1].DrvIsRms) << "the driving column brings its rms flag";
  // The second call adds column 0 to the same records, so the 6 read before must still be there
  // next to the new 2.
  ReadCurveParamColumn(file, recs, 0);
  EXPECT_EQ(recs[1].ParamValues, (std::array<double, 5>{2, -2, -3, 6, -5}));
  // Nothing found is no error for a column.
  const std::string empty = Write("empty.txt", "SourceDesc=x\r\n");
  EXPECT_NO_THROW(ReadCurveParamColumn(empty, recs, 4));
  std::vector<TCurveExtParamRec> one(1);
  EXPECT_EQ(ErrorOf([&] { ReadCurveParamColumn(file, one, 0); }), CountError(2, 1));
}

// A y shift without a stretch moves the parameter (the missing stretch is 1).
TEST_F(ParamFileTest, YShiftWithoutStretchMovesTheParameter) {
  std::vector<TCurveExtParamRec> recs(1, Rec(0, 0, 0, 0, 0));
  int32_t system = 0;
  // With the stretch taken as 1 the result is 1*1+5 = 6. With a scale of 2 it is 1*2+5 = 7, so the
  // shift is added after scaling.
  ReadCurveParamText("Data_yShift=5\r\nParam_Coord_x1=1\r\n", recs, system);
  EXPECT_EQ(recs[0].ParamValues[0], 6.0);
  ReadCurveParamText("Data_yScale=2\r\nData_yShift=5\r\nParam_Coord_x1=1\r\n", recs, system);
  EXPECT_EQ(recs[0].ParamValues[0], 7.0);
}

TEST_F(ParamFileTest, OneColumnNumberFileGivesOneValuePerCurve) {
  const std::string file = Write("single.txt", "SingleColDataType=AutoAbsc\r\n10\r\n20\r\n30\r\n");
  std::vector<TCurveExtParamRec> recs(4, Rec(0, 0, 0, 0, 0));
  // The bare numbers go to the requested column, one per curve. Three numbers for four records
  // leave the last at 0, but for two records they are refused like any other surplus.
  ReadCurveParamColumn(file, recs, 4);
  EXPECT_EQ(recs[0].ParamValues[4], 10.0);
  EXPECT_EQ(recs[2].ParamValues[4], 30.0);
  EXPECT_EQ(recs[3].ParamValues[4], 0.0);
  std::vector<TCurveExtParamRec> two(2);
  EXPECT_EQ(ErrorOf([&] { ReadCurveParamColumn(file, two, 4); }), CountError(3, 2));
}

TEST_F(ParamFileTest, ReadsTheOlderIniLayout) {
  // Entries are matched to curves by their order within a section, not by key: a, zz and b supply
  // curves 0, 1 and 2. The curve for zz=4 takes 2 and 3 from the entry before it, and the fourth
  // number of b is dropped.
  const std::string file = Write("old.kelp",
                                 "[Control]\r\nNumParam=3\r\nCoordSystem=cylindrical\r\nDrvIsRms=1\r\n"
                                 "[Coordinates]\r\na=1, 2, 3\r\nzz=4\r\nb= 7 ,8,9,10\r\n"
                                 "[Driving]\r\np=0.5\r\nq=1\r\nr=2\r\n"
                                 "[Parameter]\r\nk1=11\r\nk2=12\r\nk3=13\r\n");
  EXPECT_TRUE(IsOldCurveParamFile(file));
  EXPECT_FALSE(IsOldCurveParamFile(Path("x.txt")));
  std::vector<TCurveExtParamRec> recs(3);
  int32_t system = -1;
  ReadOldCurveParamFile(file, recs, system);
  EXPECT_EQ(system, cs_Cylindrical);
  EXPECT_EQ(recs[0].ParamValues, (std::array<double, 5>{1, 2, 3, 0.5, 11}));
  EXPECT_EQ(recs[1].ParamValues, (std::array<double, 5>{4, 2, 3, 1, 12})) << "missing coordinates carry over";
  EXPECT_EQ(recs[2].ParamValues, (std::array<double, 5>{7, 8, 9, 2, 13}));
  EXPECT_TRUE(recs[2].DrvIsRms);

  std::vector<TCurveExtParamRec> col(3, Rec(0, 0, 0, 0, 0));
  // Column 1 is the second coordinate, so curve 2 receives the 8 out of "7 ,8,9,10" and its other
  // values stay 0.
  ReadOldCurveParamColumn(file, col, 1);
  EXPECT_EQ(col[2].ParamValues, (std::array<double, 5>{0, 8, 0, 0, 0}));
  ReadOldCurveParamColumn(file, col, 3);
  EXPECT_EQ(col[1].ParamValues[3], 1.0);
  EXPECT_TRUE(col[1].DrvIsRms);
}

TEST_F(ParamFileTest, RefusesBrokenOlderFiles) {
  // Error may be just a part of the expected message, since the test searches for it instead of
  // comparing the whole text.
  struct Case {
    const char* Text;
    std::string Error;
  };
  // NumParam and the number of entries in a section must both match the three curves. Without a
  // [Control] section the count is 0, and one [Driving] entry is reported as 1 against 3.
  const Case cases[] = {
      // A wrong curve count is refused before anything is read.
      {"[Control]\r\nNumParam=2\r\n[Coordinates]\r\na=1\r\nb=2\r\nc=3\r\n", CountError(2, 3)},
      {"[Coordinates]\r\na=1\r\n", CountError(0, 3)},
      {"[Control]\r\nNumParam=3\r\n[Coordinates]\r\na=1\r\nb=2\r\n", CountError(2, 3)},
      {"[Control]\r\nNumParam=3\r\n[Coordinates]\r\na=1\r\nb=2\r\nc=3\r\n[Driving]\r\na=1\r\n", CountError(1, 3)},
      {"[Control]\r\nNumParam=3\r\n[Coordinates]\r\na=1\r\nb=x\r\nc=3\r\n", "is not a valid"},
  };
  for (const Case& c : cases) {
    const std::string file = Write("bad.kelp", c.Text);
    std::vector<TCurveExtParamRec> recs(3, Rec(-1, -1, -1, -1, -1));
    int32_t system = 0;
    const std::string error = ErrorOf([&] { ReadOldCurveParamFile(file, recs, system); });
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << " gave " << error;
    // Both cases with two against three must leave the markers in place, whether the mismatch lies
    // in NumParam or in the number of coordinate entries. The other cases promise nothing about
    // the records.
    if (c.Error == CountError(2, 3)) {
      EXPECT_EQ(recs[0].ParamValues[0], -1.0) << c.Text;
    }
  }
  // A fifo named like a parameter file held the read until a writer came.
  const std::string fifo = Path("fifo.kelp");
  // Mode 0600 lets the owner read the fifo, so the refusal has to come from the kind of file and
  // not from missing permission.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<TCurveExtParamRec> recs(3, Rec(-1, -1, -1, -1, -1));
  int32_t system = 0;
  EXPECT_NE(ErrorOf([&] { ReadOldCurveParamFile(fifo, recs, system); }).find("Not a regular file"), std::string::npos);
}

}  // namespace
}  // namespace kelo
