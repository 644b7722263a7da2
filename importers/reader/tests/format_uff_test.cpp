#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include "importers/reader/formats.h"
#include "importers/reader/tests/fixtures_uff.h"
#include "importers/reader/tests/reader_test_support.h"
#include "importers/reader/tolu_heap.h"

namespace kelo::tolu::testing {
namespace {

using namespace fixture;

using UffTest = ReaderTest;

std::vector<double> Ramp(size_t N, double Scale = 1.0) {
  std::vector<double> v;
  for (size_t i = 0; i < N; ++i) v.push_back(Scale * (static_cast<double>(i) - N / 2.0));
  return v;
}

TEST_F(UffTest, AsciiTimeResponse) {
  TUff u;
  u.Values = Ramp(1024, 0.001);
  for (bool crlf : {false, true}) {
    u.Crlf = crlf;
    const std::string p = Write("time.unv", Make(u));
    EXPECT_EQ(ToluCheckFile(p.c_str()), tf_Uff58);
    const auto h = Header(p);
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->Title, "Time Response");
    EXPECT_EQ(h->LevelCode, 1);
    EXPECT_EQ(h->ValueKind, 1);
    EXPECT_STREQ(h->Comment, "Accelerometer on the baffle");
    EXPECT_STREQ(h->XName, "time");
    EXPECT_EQ(h->XUnitKind, 5);
    EXPECT_STREQ(h->YLabel, "acceleration");
    EXPECT_EQ(h->YUnitKind, 21);
    EXPECT_DOUBLE_EQ(h->RangeEnd, 1023 * 1e-4);
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    ASSERT_EQ(rec.N(), 1024);
    EXPECT_EQ(rec.Domain(), 1);  // a time response: the program keeps its point at x = 0
    EXPECT_DOUBLE_EQ(rec.X()[0], 0.0);
    EXPECT_NEAR(rec.X()[1023], 0.1023, 1e-15);
    EXPECT_NEAR(rec.V(0, 0), -0.512, 1e-9);
    EXPECT_NEAR(rec.V(0, 1023), 0.511, 1e-9);
    ToluFree(r);
  }
}

TEST_F(UffTest, AxisLabelsAndFunctionTypes) {
  struct Case {
    int32_t Function;
    TUffAxis X, Y;
    const char* Title;
    int Level;
    const char* XName;
    const char* YLabel;
    int YUnit;
    TUffAxis Per{};  // record 10, the ordinate's denominator
  };
  const Case cases[] = {
      {1, {0, "Seconds", "s"}, {12, "", ""}, "Time Response", 1, "Seconds", "acceleration", 21},
      {4, {0, "NONE", "NONE"}, {0, "Velocity", "m/s"}, "Frequency Response Function", 1, "", "Velocity", 0},
      {9, {18, "", ""}, {15, "", ""}, "Power Spectral Density (PSD)", 2, "frequency", "pressure", 8},
      {21, {18, "", ""}, {99, "", ""}, "Partial Coherence", 0, "frequency", "illegal type", 0},
      {30, {18, "", ""}, {0, "NONE", "NONE"}, "Illegal Function", 0, "frequency", "", 0},
      // an FRF per force: a quotient, not the numerator's unit
      {4, {18, "", ""}, {12, "", ""}, "Frequency Response Function", 1, "frequency", "acceleration/excitation force", 0,
       {13, "Force", "N"}},
      {4, {18, "", ""}, {0, "Pressure", "Pa"}, "Frequency Response Function", 1, "frequency", "Pressure/Voltage", 0,
       {0, "Voltage", "V"}},
      {4, {18, "", ""}, {15, "", ""}, "Frequency Response Function", 1, "frequency", "pressure", 8, {0, "", ""}},
  };
  for (const Case& c : cases) {
    TUff u;
    u.FunctionType = c.Function;
    u.X = c.X;
    u.Y = c.Y;
    u.Denominator = c.Per;
    u.Record1 = "NONE";
    u.Values = Ramp(8);
    const auto h = Header(Write("a.unv", Make(u)));
    ASSERT_TRUE(h) << c.Title;
    EXPECT_STREQ(h->Title, c.Title);
    EXPECT_EQ(h->LevelCode, c.Level) << c.Title;
    EXPECT_STREQ(h->XName, c.XName) << c.Title;
    EXPECT_STREQ(h->YLabel, c.YLabel) << c.Title;
    EXPECT_EQ(h->YUnitKind, c.YUnit) << c.Title;
    EXPECT_STREQ(h->Comment, "");  // record 1 reading NONE
  }
}

TEST_F(UffTest, OrdinateTypesSpacingAndVariants) {
  struct Case {
    bool Binary;
    int32_t Ordinate;
    bool Even;
    bool Touching;
    int Item;
  };
  const Case cases[] = {{false, 2, true, false, 4},  {false, 4, true, false, 8},  {false, 5, false, true, 12},
                        {false, 6, false, false, 20}, {true, 2, true, false, 4},   {true, 4, false, false, 12},
                        {true, 5, true, false, 8},   {true, 6, false, false, 20}, {true, 4, true, false, 8},
                        {true, 6, true, false, 16}};
  for (const Case& c : cases) {
    TUff u;
    u.Binary = c.Binary;
    u.Ordinate = c.Ordinate;
    u.Even = c.Even;
    u.Touching = c.Touching;
    u.FunctionType = 4;
    u.X = {18, "Frequency", "Hz"};
    u.Minimum = 100.0;  // an abscissa minimum that is not zero
    u.Increment = 2.5;
    const size_t n = 7, comps = c.Ordinate >= 5 ? 2 : 1;
    u.Values = Ramp(n * comps, 0.5);
    for (size_t i = 0; i < n; ++i) u.Abscissa.push_back(50.0 * (i + 1) * (i + 1));
    const std::string p = Write(c.Binary ? "f.uff" : "f.unv", Make(u));
    const std::string tag = std::to_string(c.Binary) + "/" + std::to_string(c.Ordinate) + "/" + std::to_string(c.Even);
    EXPECT_EQ(ToluCheckFile(p.c_str()), c.Binary ? tf_Uff58b : tf_Uff58) << tag;
    const auto h = Header(p);
    ASSERT_TRUE(h) << tag;
    EXPECT_EQ(h->BytesPerSample, c.Item) << tag;
    EXPECT_EQ(h->AbscissaScale, c.Even ? 0 : 2) << tag;
    EXPECT_DOUBLE_EQ(h->RangeStart, c.Even ? 100.0 : 50.0) << tag;
    EXPECT_DOUBLE_EQ(h->RangeEnd, c.Even ? 115.0 : 50.0 * 49) << tag;
    void* r = ToluReadData(p.c_str(), 999, 0);
    ASSERT_NE(r, nullptr) << tag;
    const TRecord rec(r);
    EXPECT_EQ(rec.ValueKind(), static_cast<int>(comps)) << tag;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(rec.X()[i], c.Even ? 100.0 + 2.5 * i : u.Abscissa[i]) << tag;
      for (size_t j = 0; j < comps; ++j)
        EXPECT_DOUBLE_EQ(rec.V(0, i, j), u.Values[i * comps + j]) << tag << " " << i;
    }
    ToluFree(r);
  }
}

// Layouts other writers give dataset 58: both byte orders of 58b as its dataset line
// declares them, double abscissas beside double ordinates (as the byte count of the dataset
// line tells), CR LF line ends, blanks after the "-1" delimiters, several datasets in a file
// (the first dataset 58 is read, also after datasets of other kinds), blank lines or a byte
// order mark before the first "-1", a "-1" at the start of its line, numbers wider than their fields.
TEST_F(UffTest, LayoutsOfOtherWriters) {
  struct Case {
    const char* Name;
    std::function<void(TUff&)> Set;
  };
  const Case cases[] = {
      {"ascii real single, CR LF, blanks after -1",
       [](TUff& u) { u.Crlf = true, u.DelimiterTail = "    "; }},
      {"ascii complex double uneven, CR LF", [](TUff& u) { u.Ordinate = 6, u.Even = false, u.Crlf = true; }},
      {"58b big-endian real single", [](TUff& u) { u.Binary = u.BigEndian = true; }},
      {"58b big-endian real double", [](TUff& u) { u.Binary = u.BigEndian = true, u.Ordinate = 4; }},
      {"58b big-endian complex single", [](TUff& u) { u.Binary = u.BigEndian = true, u.Ordinate = 5; }},
      {"58b big-endian complex double", [](TUff& u) { u.Binary = u.BigEndian = true, u.Ordinate = 6; }},
      {"58b big-endian real single uneven", [](TUff& u) { u.Binary = u.BigEndian = true, u.Even = false; }},
      {"58b big-endian complex double uneven",
       [](TUff& u) { u.Binary = u.BigEndian = true, u.Ordinate = 6, u.Even = false; }},
      {"58b real double, double abscissas", [](TUff& u) { u.Binary = u.DoubleAbscissa = true, u.Ordinate = 4, u.Even = false; }},
      {"58b complex double, double abscissas",
       [](TUff& u) { u.Binary = u.DoubleAbscissa = true, u.Ordinate = 6, u.Even = false; }},
      {"58b big-endian complex double, double abscissas",
       [](TUff& u) { u.Binary = u.BigEndian = u.DoubleAbscissa = true, u.Ordinate = 6, u.Even = false; }},
      // as pyuff writes 58b: doubles throughout, also the abscissas, a byte count of 8 a point whatever
      // the layout, the closing "-1" right after the data
      {"58b real double uneven, byte count 8 a point",
       [](TUff& u) {
         u.Binary = u.DoubleAbscissa = true, u.Ordinate = 4, u.Even = false, u.BinaryLineEnd = false;
         u.ByteCount = 7 * 8;
       }},
      {"58b complex double uneven, byte count 8 a point",
       [](TUff& u) { u.Binary = u.DoubleAbscissa = true, u.Ordinate = 6, u.Even = false, u.ByteCount = 7 * 8; }},
      {"58b complex double even, byte count 8 a point",
       [](TUff& u) { u.Binary = true, u.Ordinate = 6, u.BinaryLineEnd = false, u.ByteCount = 7 * 8; }},
      {"58b real double uneven, single abscissas, byte count 0",
       [](TUff& u) { u.Binary = true, u.Ordinate = 4, u.Even = false, u.ByteCount = 0; }},
      {"ascii after datasets 151 and 164", [](TUff& u) { u.LeadingDatasets = true; }},
      {"58b after datasets 151 and 164, CR LF",
       [](TUff& u) { u.Binary = u.LeadingDatasets = u.Crlf = true, u.Ordinate = 6, u.Even = false; }},
      {"58b CR LF header, blanks after -1",
       [](TUff& u) { u.Binary = true, u.Crlf = true, u.DelimiterTail = "  ", u.Ordinate = 5; }},
      // the first "-1" after blank lines or a byte order mark, or at the start of its line
      {"ascii after blank lines", [](TUff& u) { u.Lead = "\n  \r\n\n"; }},
      {"ascii after a byte order mark, CR LF", [](TUff& u) { u.Lead = "\xEF\xBB\xBF", u.Crlf = true; }},
      {"ascii, -1 at the start of its line", [](TUff& u) { u.Delimiter = "-1", u.Ordinate = 5; }},
      {"58b after a blank line, -1 at the start of its line",
       [](TUff& u) { u.Binary = true, u.Lead = "\n", u.Delimiter = "-1", u.Ordinate = 6; }},
      // numbers written wider than their fields
      {"ascii singles 20 wide", [](TUff& u) { u.SingleFormat = "%20.11E"; }},
      // cut in the exponent: "-2.500000000E" or "5.000000000E-" in the 13 of a single's field
      {"ascii singles 17 wide", [](TUff& u) { u.SingleFormat = "%17.9E"; }},
      {"ascii complex doubles 25 wide", [](TUff& u) { u.Ordinate = 6, u.DoubleFormat = "%25.16e"; }},
      {"ascii uneven doubles 25 wide, abscissas 20 wide",
       [](TUff& u) { u.Ordinate = 4, u.Even = false, u.SingleFormat = "%20.11E", u.DoubleFormat = "%25.16E"; }},
  };
  for (const Case& k : cases) {
    for (const bool several : {false, true}) {
      TUff u;
      u.FunctionType = 4;
      u.X = {18, "Frequency", "Hz"};
      u.Minimum = 100.0;
      u.Increment = 2.5;
      k.Set(u);
      const size_t n = 7, comps = Components(u);
      u.Values = Ramp(n * comps, 0.5);
      for (size_t i = 0; i < n; ++i) u.Abscissa.push_back(50.0 * (i + 1) * (i + 1));
      std::vector<uint8_t> bytes = Make(u);
      if (several) {
        TUff second = u;
        second.Lead.clear();
        second.Values = Ramp(n * comps + 6, 4.0);
        second.Abscissa = Ramp(n + 3, 3.0);
        const std::vector<uint8_t> more = Make(second);
        bytes.insert(bytes.end(), more.begin(), more.end());
      }
      SCOPED_TRACE(std::string(k.Name) + (several ? ", two datasets" : ""));
      const std::string p = Write(u.Binary ? "f.uff" : "f.unv", bytes);
      EXPECT_EQ(ToluCheckFile(p.c_str()), u.Binary ? tf_Uff58b : tf_Uff58);
      const auto h = Header(p);
      if (!h) {
        ADD_FAILURE() << "no header, error " << ToluLastError();
        continue;
      }
      EXPECT_DOUBLE_EQ(h->RangeStart, u.Even ? 100.0 : 50.0);
      EXPECT_DOUBLE_EQ(h->RangeEnd, u.Even ? 115.0 : 50.0 * 49);
      void* r = ToluReadData(p.c_str(), 999, 0);
      if (!r) {
        ADD_FAILURE() << "no data, error " << ToluLastError();
        continue;
      }
      const TRecord rec(r);
      EXPECT_EQ(rec.N(), static_cast<int32_t>(n));
      EXPECT_EQ(rec.ValueKind(), static_cast<int>(comps));
      for (size_t i = 0; i < n && i < static_cast<size_t>(rec.N()); ++i) {
        EXPECT_EQ(rec.X()[i], u.Even ? 100.0 + 2.5 * i : u.Abscissa[i]) << i;
        for (size_t j = 0; j < comps; ++j) EXPECT_EQ(rec.V(0, i, j), u.Values[i * comps + j]) << i;
      }
      ToluFree(r);
    }
  }
  // A value the writer could not give, printed "NAN" or "nan" as C and Python print it, reads as
  // such (the import leaves its point out); the others as written.
  for (const char* format : {"%13.5E", "%20.11e"}) {
    TUff u;
    u.SingleFormat = format;
    u.Values = Ramp(8, 0.5);
    u.Values[3] = std::nan("");
    void* r = ToluReadData(Write("nan.unv", Make(u)).c_str(), 999, 0);
    if (!r) {
      ADD_FAILURE() << format << ": no data, error " << ToluLastError();
      continue;
    }
    const TRecord rec(r);
    EXPECT_EQ(rec.N(), 8);
    EXPECT_TRUE(std::isnan(rec.V(0, 3, 0))) << format;
    EXPECT_EQ(rec.V(0, 4, 0), u.Values[4]) << format;
    ToluFree(r);
  }
  // Floating-point formats other than IEEE 754 (DEC VMS, IBM 370) are refused.
  for (const int32_t format : {1, 3}) {
    TUff u;
    u.Binary = true;
    u.FloatFormat = format;
    u.Values = Ramp(8);
    EXPECT_EQ(ToluReadData(Write("vms.uff", Make(u)).c_str(), 999, 0), nullptr) << format;
    EXPECT_EQ(ToluLastError(), te_DataRead);
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

// Values in the units dataset 164 gives (1 m = factor file units, 1 N likewise) read in SI units,
// as the ordinate's exponents of length and force (record 9, over record 10's) say.
TEST_F(UffTest, UnitsOfDataset164AreSi) {
  struct Case {
    const char* Name;
    bool Binary, Units164;
    double Length, Force;
    TUffAxis Y, Per;
    double Scale;
  };
  const double ft = 3.28083989501312334, lbf = 0.224808943099710480;
  const Case cases[] = {
      {"acceleration in mm/s^2", false, true, 1000, 1000, {12, "", "mm/s^2", 1, 0}, {}, 1e-3},
      {"58b acceleration in mm/s^2", true, true, 1000, 1000, {12, "", "mm/s^2", 1, 0}, {}, 1e-3},
      {"accelerance in ft/s^2/lbf", false, true, ft, lbf, {12, "", "", 1, 0}, {13, "", "", 0, 1}, lbf / ft},
      {"pressure in SI", false, true, 1, 1, {15, "", "Pa", -2, 1}, {}, 1.0},
      {"no dataset 164", false, false, 1, 1, {12, "", "", 1, 0}, {}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TUff u;
    u.Binary = c.Binary;
    u.LeadingDatasets = c.Units164;
    u.LengthFactor = c.Length;
    u.ForceFactor = c.Force;
    u.FunctionType = 4;
    u.X = {18, "Frequency", "Hz"};
    u.Y = c.Y;
    u.Denominator = c.Per;
    u.Ordinate = 5;
    u.Values = Ramp(16, 250.0);
    void* r = ToluReadData(Write(c.Binary ? "u.uff" : "u.unv", Make(u)).c_str(), 999, 0);
    if (!r) {
      ADD_FAILURE() << "no data, error " << ToluLastError();
      continue;
    }
    const TRecord rec(r);
    ASSERT_EQ(rec.N(), 8);
    for (size_t i = 0; i < 8; ++i)
      for (size_t j = 0; j < 2; ++j) EXPECT_NEAR(rec.V(0, i, j), c.Scale * u.Values[2 * i + j], 1e-9) << i;
    ToluFree(r);
  }
}

// A measurement's channels, a modal test's points: datasets 58 that hold one kind of function
// over one abscissa are one record of as many curves, whatever other datasets (units,
// nodes, a function over another abscissa) lie between them.
TEST_F(UffTest, FunctionsOverOneAbscissaAreCurves) {
  struct Case {
    const char* Name;
    std::function<void(TUff&)> Set;
    size_t Points = 9;
  };
  const Case cases[] = {
      {"ascii real single", [](TUff&) {}},
      // data lines over many 64-byte blocks, one of them starting with "-1.00000E+00"
      {"ascii real single, 400 points, blanks after each -1", [](TUff& u) { u.DelimiterTail = "  "; },
       400},
      {"ascii complex double, CR LF", [](TUff& u) { u.Ordinate = 6, u.Crlf = true; }},
      // more characters a number than the reader first takes in for a function
      {"ascii real single, 400 points 40 characters wide", [](TUff& u) { u.SingleFormat = "%40.5E"; }, 400},
      {"58b real single", [](TUff& u) { u.Binary = true; }},
      {"58b big-endian complex double, CR LF", [](TUff& u) { u.Binary = u.BigEndian = u.Crlf = true, u.Ordinate = 6; }},
  };
  const std::string units = "    -1\n   164\n         1SI - mks (Newton)          2\n    -1\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TUff u;
    u.FunctionType = 4;
    u.X = {18, "Frequency", "Hz"};
    u.Minimum = 100.0;
    u.Increment = 2.5;
    u.LeadingDatasets = true;
    k.Set(u);
    const size_t n = k.Points, comps = Components(u);
    TBytes file;
    std::vector<std::vector<double>> curves;
    for (int c = 0; c < 3; ++c) {
      TUff f = u;
      f.LeadingDatasets = c == 0;
      f.Values = Ramp(n * comps, 0.5 + c);
      f.Record1 = "Point " + std::to_string(c + 1);
      curves.push_back(f.Values);
      for (uint8_t b : Make(f)) file.Add(b);
      // between them: units, and a function of other values over another abscissa, which stays out
      file.AddText(units);
      TUff other = f;
      other.LeadingDatasets = false;
      other.Increment = 5.0;
      other.Ordinate = f.Ordinate == 2 ? 6 : 2;  // of another size too
      other.Values = Ramp(n * Components(other), 9.0);
      for (uint8_t b : Make(other)) file.Add(b);
    }
    const std::string p = Write(u.Binary ? "f.uff" : "f.unv", file.B);
    void* r = ToluReadData(p.c_str(), 999, 0);
    if (!r) {
      ADD_FAILURE() << "no data, error " << ToluLastError();
      continue;
    }
    const TRecord rec(r);
    ASSERT_EQ(rec.M(), 3);
    ASSERT_EQ(rec.N(), static_cast<int32_t>(n));
    for (int32_t c = 0; c < 3; ++c)
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(rec.X()[i], 100.0 + 2.5 * i);
        for (size_t j = 0; j < comps; ++j) EXPECT_EQ(rec.V(c, static_cast<int32_t>(i), static_cast<int>(j)), curves[c][i * comps + j]) << c << " " << i;
      }
    ToluFree(r);
  }
  // Uneven abscissas: the functions over the very abscissas of the first are its further
  // curves; one whose abscissas differ in a single point stays out.
  const Case uneven[] = {
      {"ascii real single uneven", [](TUff&) {}},
      {"58b complex double uneven, double abscissas",
       [](TUff& u) { u.Binary = u.DoubleAbscissa = true, u.Ordinate = 6; }},
      {"58b big-endian real single uneven", [](TUff& u) { u.Binary = u.BigEndian = true; }},
  };
  for (const Case& k : uneven) {
    SCOPED_TRACE(k.Name);
    TUff u;
    u.Even = false;
    u.Abscissa = {1, 2, 4, 8, 16};
    k.Set(u);
    const size_t comps = Components(u);
    TBytes file;
    std::vector<std::vector<double>> curves;
    for (int c = 0; c < 4; ++c) {
      TUff f = u;
      f.Values = Ramp(5 * comps, 0.5 + c);
      if (c == 2) f.Abscissa.back() = 17;  // not the first's
      else curves.push_back(f.Values);
      for (uint8_t b : Make(f)) file.Add(b);
    }
    void* r = ToluReadData(Write(u.Binary ? "uneven.uff" : "uneven.unv", file.B).c_str(), 999, 0);
    ASSERT_NE(r, nullptr) << ToluLastError();
    const TRecord rec(r);
    ASSERT_EQ(rec.M(), 3);
    ASSERT_EQ(rec.N(), 5);
    for (int32_t c = 0; c < 3; ++c)
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rec.X()[i], u.Abscissa[i]);
        for (size_t j = 0; j < comps; ++j)
          EXPECT_EQ(rec.V(c, static_cast<int32_t>(i), static_cast<int>(j)), curves[c][i * comps + j]) << c << " " << i;
      }
    ToluFree(r);
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

TEST_F(UffTest, FortranExponentsAndTouchingNumbers) {
  TUff u;
  u.Ordinate = 6;
  u.Values = {1.5, -2.25, -0.5, 1e-3};
  std::vector<uint8_t> b = Make(u);
  std::string text(b.begin(), b.end());
  const size_t data = text.find("Acceleration");
  for (size_t i = text.find('\n', text.find("NONE", data + 100)); i < text.size(); ++i)
    if (text[i] == 'E') text[i] = 'D';
  void* r = ToluReadData(Write("d.unv", std::vector<uint8_t>(text.begin(), text.end())).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 0, 1), -2.25);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1, 1), 1e-3);
  ToluFree(r);
  // Two numbers that touch: the minus sign of the second ends the first.
  u.Ordinate = 5;
  u.Touching = true;
  b = Make(u);
  ASSERT_NE(std::string(b.begin(), b.end()).find("E+00-2.25000E+00"), std::string::npos);
  r = ToluReadData(Write("t.unv", b).c_str(), 999, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 0, 1), -2.25);
  EXPECT_DOUBLE_EQ(TRecord(r).V(0, 1, 0), -0.5);
  ToluFree(r);
}

// Every value reads as from_chars reads its printed field, whether the short form of the common
// field takes it (up to 16 digits, exponents within 10^22) or the general reading (more digits,
// far exponents, subnormal and huge values, negative zero).
TEST_F(UffTest, PrintedValuesReadAsFromCharsReadsThem) {
  std::mt19937_64 rng(11);
  TUff u;
  u.Ordinate = 4;  // real double
  for (double i = 0; i < 4000; ++i) {
    const double m = std::ldexp(static_cast<double>(rng() >> 11), -53) * 10.0 - 5.0;
    const int e = static_cast<int>(rng() % 61) - 30 + (i < 40 ? static_cast<int>(rng() % 600) - 300 : 0);
    u.Values.push_back(m * std::pow(10.0, e));
  }
  u.Values[7] = -0.0, u.Values[8] = 4.9e-320, u.Values[9] = -1.7e308, u.Values[10] = 123456789012345678.0;
  for (const char* format : {"%20.12E", "%25.16E", "%13.5E", "%27.18E", "%20.10e"}) {
    SCOPED_TRACE(format);
    u.DoubleFormat = format;
    void* r = ToluReadData(Write("v.unv", Make(u)).c_str(), 999, 0);
    ASSERT_NE(r, nullptr);
    const TRecord rec(r);
    ASSERT_EQ(rec.N(), static_cast<int32_t>(u.Values.size()));
    for (size_t i = 0; i < u.Values.size(); ++i) {
      char field[64];
      const int n = std::snprintf(field, sizeof field, format, u.Values[i]);
      const char* s = field;
      while (*s == ' ') ++s;
      double want = 0.0;
      std::from_chars(s, field + n, want);
      ASSERT_EQ(std::bit_cast<uint64_t>(rec.V(0, static_cast<int32_t>(i))), std::bit_cast<uint64_t>(want)) << field;
    }
    ToluFree(r);
  }
}

TEST_F(UffTest, DamagedFilesGiveNoData) {
  TUff u;
  u.Values = Ramp(64);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (bool binary : {false, true}) {
    u.Binary = binary;
    const std::vector<uint8_t> good = Make(u);
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + good.size() - 40)});
    cases.push_back({"head", std::vector<uint8_t>(good.begin(), good.begin() + 300)});
    for (int32_t count : {0, -3, 1 << 30}) {
      TUff bad = u;
      bad.Count = count;
      cases.push_back({"count", Make(bad)});
    }
    TUff type3 = u;
    type3.Ordinate = 3;
    cases.push_back({"ordinate", Make(type3)});
  }
  for (const auto& [name, bytes] : cases) {
    const std::string p = Write(name + ".unv", bytes);
    EXPECT_EQ(ToluReadData(p.c_str(), 999, 0), nullptr) << name;
    ToluFree(ToluGetSetup(p.c_str(), 0));
  }
  EXPECT_EQ(ToluHeapLiveBlocks(), 0u);
}

// Whether Check holds when run in a child whose address space may grow by 1 GB at most: an
// allocation that a count of the file sizes fails there, as it would on a smaller machine.
bool HoldsWithinAGigabyte(const std::function<bool()>& Check) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    uint64_t kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmSize:")) kb = std::stoull(line.substr(7));
    const rlim_t limit = (kb << 10) + (rlim_t{1} << 30);
    const rlimit r{limit, limit};
    ::_exit(kb > 0 && ::setrlimit(RLIMIT_AS, &r) == 0 && Check() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A further uneven dataset whose count the file does not back: the first dataset's data are
// read, the damaged one stays out (its abscissas were once sized by the count before it was
// compared with the first's).
TEST_F(UffTest, FurtherUnevenDatasetWithHugeCountStaysOut) {
  for (const bool binary : {false, true})
    for (const int32_t count : {INT32_MAX, 1 << 28}) {
      SCOPED_TRACE(std::string(binary ? "58b " : "ascii ") + std::to_string(count));
      TUff u;
      u.Binary = binary;
      u.Even = false;
      u.Abscissa = {1, 2, 4, 8};
      u.Values = {0.5, -0.25, 0.125, 1.0};
      std::vector<uint8_t> file = Make(u);
      TUff damaged = u;
      damaged.Count = count;
      for (uint8_t b : Make(damaged)) file.push_back(b);
      const std::string p = Write(binary ? "huge.uff" : "huge.unv", file);
      EXPECT_TRUE(HoldsWithinAGigabyte([&] {
        void* r = ToluReadData(p.c_str(), 999, 0);
        const bool first = r && TRecord(r).M() == 1 && TRecord(r).N() == 4 && TRecord(r).V(0, 3) == 1.0;
        ToluFree(r);
        return first;
      }));
    }
}

// A file that shrinks after it was opened: the steps read what is left (the header step once
// mapped the size measured at opening and faulted past the new end).
TEST_F(UffTest, FileThatShrinksWhileReadGivesNoData) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "58b" : "ascii");
    TUff u;
    u.Binary = binary;
    u.Values = Ramp(4096);
    TBytes file;
    for (int c = 0; c < 3; ++c)
      for (uint8_t b : Make(u)) file.Add(b);
    const std::string p = Write("shrinks.unv", file.B);
    ToluFile f;
    ASSERT_TRUE(f.Open(p.c_str()));
    fs::resize_file(p, 2000);
    ToluHeader h;
    if (UffHeader(h, f, p.c_str(), 0) != 0) continue;
    std::vector<double> values(static_cast<size_t>(h.PointCount) * h.CurveCount * h.ValueKind);
    std::vector<double> x(static_cast<size_t>(h.PointCount));
    const ToluOut out{values.data(), x.data(), h.PointCount, h.CurveCount, h.ValueKind};
    EXPECT_EQ(UffData(h, f, out), 0);
  }
}

}  // namespace
}  // namespace kelo::tolu::testing
