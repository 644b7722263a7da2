#pragma once
// Universal File Format dataset 58 files, ASCII and binary (58b), with one function.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "importers/reader/tests/fixture_writer.h"

namespace kelo::tolu::fixture {

struct TUffAxis {
  int32_t Type = 0;
  std::string Label = "NONE";
  std::string Units = "NONE";
  int32_t Length = 0, Force = 0;  // exponents of the file's length and force units
};

struct TUff {
  bool Binary = false;
  int32_t FunctionType = 1;
  int32_t Ordinate = 2;  // 2 real single, 4 real double, 5 complex single, 6 complex double
  bool Even = true;
  double Minimum = 0.0;
  double Increment = 1e-4;
  std::string Record1 = "Accelerometer on the baffle";
  TUffAxis X{17, "Time", "s"};
  TUffAxis Y{12, "Acceleration", "m/s^2"};
  TUffAxis Denominator{0, "NONE", "NONE"};  // record 10: the ordinate's denominator (an FRF's force)
  std::vector<double> Abscissa;  // uneven spacing: one per point
  std::vector<double> Values;    // one per point (real) or two (complex)
  std::optional<int32_t> Count;  // the count written into record 7, else the points' count
  bool Crlf = false;
  bool Touching = false;  // ASCII numbers written without blanks between them
  bool BigEndian = false;       // 58b: byte order 2 in the dataset line, the data big-endian
  bool DoubleAbscissa = false;  // 58b, uneven double ordinates: the abscissas as doubles too
  int32_t FloatFormat = 2;      // 58b: 1 DEC VMS, 2 IEEE 754, 3 IBM 370
  std::optional<int64_t> ByteCount;  // 58b: the byte count written into the dataset line, else the data's
  bool BinaryLineEnd = true;         // 58b: a line end between the data and the closing "-1"
  std::string DelimiterTail;    // written after each "-1" (blanks some writers leave)
  bool LeadingDatasets = false;  // datasets 151 (header) and 164 (units) before the 58
  double LengthFactor = 1.0, ForceFactor = 1.0;  // dataset 164: file units per metre and per newton
  std::string Lead;               // text before the first "-1" (blank lines, a byte order mark)
  std::string Delimiter = "    -1";
  std::string SingleFormat = "%13.5E", DoubleFormat = "%20.12E";  // ASCII numbers
};

// Appends the value's bytes, reversed for a big-endian file.
template <class T>
void AddOrdered(TBytes& B, T V, bool BigEndian) {
  uint8_t bytes[sizeof V];
  std::memcpy(bytes, &V, sizeof V);
  for (size_t k = 0; k < sizeof V; ++k) B.Add(bytes[BigEndian ? sizeof V - 1 - k : k]);
}

inline size_t Components(const TUff& U) { return U.Ordinate >= 5 ? 2 : 1; }

inline std::vector<uint8_t> Make(const TUff& U) {
  const std::string eol = U.Crlf ? "\r\n" : "\n";
  const size_t points = U.Values.size() / Components(U);
  const int32_t count = U.Count.value_or(static_cast<int32_t>(points));
  char line[256];
  const size_t comps = Components(U);
  const bool dbl = U.Ordinate == 4 || U.Ordinate == 6;
  const size_t dataBytes =
      points * ((U.Even ? 0 : U.DoubleAbscissa ? 8 : 4) + comps * (dbl ? 8 : 4));
  std::string t = U.Lead;
  if (U.LeadingDatasets) {
    const std::string d = U.Delimiter + U.DelimiterTail + eol;
    t += d + "   151" + eol + "Baffle model" + eol + "NONE" + eol + "Test program" + eol;
    t += "16-Dec-26    05:58:00" + eol + "NONE" + eol + "16-Dec-26    05:58:00" + eol + "NONE" + eol;
    t += "NONE" + eol + "NONE" + eol + d + d + "   164" + eol + "         1SI - mks (Newton)          2" + eol;
    std::snprintf(line, sizeof line, "%25.17E%25.17E%25.17E", U.LengthFactor, U.ForceFactor, 1.0);
    std::string factors = line;
    for (char& c : factors)
      if (c == 'E') c = 'D';
    t += factors + eol;
    t += "  2.73149999999999977D+02" + eol + d + eol;
  }
  t += U.Delimiter + U.DelimiterTail + eol;
  std::snprintf(line, sizeof line, "%6d%c%6d%6d%12d%12d%6d%6d%12d%12d", 58, U.Binary ? 'b' : ' ', U.BigEndian ? 2 : 1,
                U.FloatFormat, 11, U.Binary ? static_cast<int>(U.ByteCount.value_or(dataBytes)) : 0, 0, 0, 0, 0);
  t += line + eol;
  t += U.Record1 + eol + "NONE" + eol + "NONE" + eol + "NONE" + eol + "NONE" + eol;
  std::snprintf(line, sizeof line, "%5d%10d%5d%10d %-10s%10d%4d %-10s%10d%4d", U.FunctionType, 1, 0, 0, "NONE", 1, 3,
                "NONE", 1, 3);
  t += line + eol;
  std::snprintf(line, sizeof line, "%10d%10d%10d%13.5E%13.5E%13.5E", U.Ordinate, count, U.Even ? 1 : 0, U.Minimum,
                U.Increment, 0.0);
  t += line + eol;
  for (const TUffAxis* a : {&U.X, &U.Y, &U.Denominator, static_cast<const TUffAxis*>(nullptr)}) {
    const TUffAxis none{0, "NONE", "NONE"};
    const TUffAxis& x = a ? *a : none;
    std::snprintf(line, sizeof line, "%10d%5d%5d%5d %-20s %-20s", x.Type, x.Length, x.Force, 0, x.Label.c_str(),
                  x.Units.c_str());
    t += line + eol;
  }
  TBytes b;
  b.AddText(t);
  if (U.Binary) {
    const bool be = U.BigEndian;
    for (size_t i = 0; i < points; ++i) {
      if (!U.Even && U.DoubleAbscissa) AddOrdered(b, U.Abscissa[i], be);
      if (!U.Even && !U.DoubleAbscissa) AddOrdered(b, static_cast<float>(U.Abscissa[i]), be);
      for (size_t j = 0; j < comps; ++j) {
        if (dbl)
          AddOrdered(b, U.Values[i * comps + j], be);
        else
          AddOrdered(b, static_cast<float>(U.Values[i * comps + j]), be);
      }
    }
    b.AddText((U.BinaryLineEnd ? eol : "") + U.Delimiter + U.DelimiterTail + eol);
    return b.B;
  }
  std::string d;
  int onLine = 0;
  const auto number = [&](double V, bool Double) {
    // Touching numbers: a minus sign takes the place of the blank between two numbers.
    const char* touching = Double ? (V < 0 ? "%.12E" : " %.12E") : (V < 0 ? "%.5E" : " %.5E");
    const char* plain = Double ? U.DoubleFormat.c_str() : U.SingleFormat.c_str();
    std::snprintf(line, sizeof line, U.Touching ? touching : plain, V);
    d += line;
    if (++onLine == (Double ? 4 : 6)) {
      d += eol;
      onLine = 0;
    }
  };
  for (size_t i = 0; i < points; ++i) {
    if (!U.Even) number(U.Abscissa[i], false);
    for (size_t j = 0; j < comps; ++j) number(U.Values[i * comps + j], dbl);
  }
  if (onLine) d += eol;
  d += U.Delimiter + U.DelimiterTail + eol;
  b.AddText(d);
  return b.B;
}

inline void UffSeeds(std::vector<TSeed>& Out) {
  TUff u;
  u.Values = {0.5, -0.25, 0.125, 1.0};
  Out.push_back({"uff_ascii_time", ".unv", Make(u)});
  AddDamaged(Out, Out.back());
  u.Ordinate = 6;
  u.Even = false;
  u.Binary = true;
  u.Abscissa = {10, 20};
  u.X = {18, "Frequency", "Hz"};
  Out.push_back({"uff_58b_uneven_complex", ".uff", Make(u)});
  AddDamaged(Out, Out.back());
  TUff even = u;  // three points: the pieces of a whole-array conversion and their tails
  even.Even = true;
  even.Values = {0.5, -0.25, 0.125, 1.0, -2.0, 3.5};
  Out.push_back({"uff_58b_even_complex_double", ".uff", Make(even)});
  even.Ordinate = 5;
  Out.push_back({"uff_58b_even_complex", ".uff", Make(even)});
  AddDamaged(Out, Out.back());
  TUff big = u;  // big-endian, double abscissas beside double values
  big.BigEndian = big.DoubleAbscissa = true;
  Out.push_back({"uff_58b_big_endian_double_abscissa", ".uff", Make(big)});
  u.Binary = false;
  u.Ordinate = 5;
  u.Touching = true;
  Out.push_back({"uff_ascii_uneven_touching", ".unv", Make(u)});
  TUff lead;  // blank lines and a byte order mark before a "-1" at the start of its line, wide numbers
  lead.Values = {0.5, -0.25, 0.125, 1.0};
  lead.Lead = "\xEF\xBB\xBF\n\n";
  lead.Delimiter = "-1";
  lead.SingleFormat = "%20.11E";
  Out.push_back({"uff_ascii_lead_and_wide_numbers", ".unv", Make(lead)});
  // functions over one even abscissa, another dataset between them: curves of one record
  for (const bool binary : {false, true}) {
    TUff f = even;
    f.Binary = binary;
    f.BigEndian = false;
    std::vector<uint8_t> all = Make(f);
    const std::string between = "    -1\n   164\n         1SI - mks (Newton)          2\n    -1\n";
    all.insert(all.end(), between.begin(), between.end());
    f.Values = {1.5, 2.5, -0.5, 0.25, 4.0, -1.0};
    const std::vector<uint8_t> second = Make(f);
    all.insert(all.end(), second.begin(), second.end());
    Out.push_back({binary ? "uff_58b_two_functions" : "uff_ascii_two_functions", binary ? ".uff" : ".unv", all});
    AddDamaged(Out, Out.back());
  }
  // functions over one uneven abscissa: compared value for value
  for (const bool binary : {false, true}) {
    TUff f = u;
    f.Binary = binary;
    f.Touching = false;
    std::vector<uint8_t> all = Make(f);
    f.Values = {1.5, 2.5, -0.5, 0.25};
    const std::vector<uint8_t> second = Make(f);
    all.insert(all.end(), second.begin(), second.end());
    Out.push_back({binary ? "uff_58b_two_uneven" : "uff_ascii_two_uneven", binary ? ".uff" : ".unv", all});
  }
}

}  // namespace kelo::tolu::fixture
