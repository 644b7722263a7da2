#pragma once
// The data sets of one text read two ways (line by line through the tokeniser, and with
// number lines or log rows read directly, on one thread or several) must agree to the bit:
// values, names, every setting, the report, messages and parameters. Shared by the text
// import tests and the fuzz target that compares the ways on any input.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/text_file.h"

namespace kelo::same_sets {

// Doubles compare by their bits: a NaN equals the same NaN, 0 is not -0.
inline bool Bits(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; }

inline bool Bits(const std::vector<double>& A, const std::vector<double>& B) {
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(double)) == 0);
}

inline bool Bits(const TRange& A, const TRange& B) { return Bits(A.Min, B.Min) && Bits(A.Max, B.Max); }

inline bool Bits(const TDataKindRec& A, const TDataKindRec& B) {
  return A.Domain == B.Domain && A.DBLevelType == B.DBLevelType && Bits(A.Reference, B.Reference);
}

inline bool Bits(const TWekScalingRec& A, const TWekScalingRec& B) {
  const auto ss = [](const TWekStretchShift& a, const TWekStretchShift& b) {
    return a.Active == b.Active && Bits(a.Scale, b.Scale) && Bits(a.Shift, b.Shift);
  };
  return ss(A.X, B.X) && ss(A.Y, B.Y) && A.V.Active == B.V.Active && Bits(A.V.Scale, B.V.Scale) &&
         Bits(A.V.dB, B.V.dB) && Bits(A.V.Shift, B.V.Shift) && A.Phase.Active == B.Phase.Active &&
         A.Phase.Conjugate == B.Phase.Conjugate && Bits(A.Phase.Delay, B.Phase.Delay) &&
         Bits(A.Phase.Distance, B.Phase.Distance) && Bits(A.Phase.Angle, B.Phase.Angle) &&
         Bits(A.DataKind, B.DataKind) && A.AbscUnits == B.AbscUnits && A.BaseUnits == B.BaseUnits &&
         A.Formula == B.Formula;
}

inline bool Bits(const TWekGraphViewRec& A, const TWekGraphViewRec& B) {
  if (A.GraphType != B.GraphType || A.Caption != B.Caption || A.Info != B.Info || A.Group != B.Group ||
      A.NewGraph != B.NewGraph || A.BodeType != B.BodeType || A.ParamAsXAxis != B.ParamAsXAxis ||
      A.ParamAsYAxis != B.ParamAsYAxis)
    return false;
  for (size_t i = 0; i < A.Axes.size(); ++i)
    if (A.Axes[i].Units != B.Axes[i].Units || A.Axes[i].Type != B.Axes[i].Type ||
        A.Axes[i].Legend != B.Axes[i].Legend || !Bits(A.Axes[i].Range, B.Axes[i].Range))
      return false;
  return true;
}

inline bool Bits(const TWekDataRec& A, const TWekDataRec& B) {
  TWekDataRec a = A, b = B;
  a.DataKind = b.DataKind = {};
  return a == b && Bits(A.DataKind, B.DataKind);
}

inline bool Bits(const TWekLogFileFormatRec& A, const TWekLogFileFormatRec& B) {
  TWekLogFileFormatRec a = A, b = B;
  a.DateTimeRange = b.DateTimeRange = {};
  return a == b && Bits(A.DateTimeRange, B.DateTimeRange);
}

inline bool Bits(const T3Vector& A, const T3Vector& B) { return Bits(A.X, B.X) && Bits(A.Y, B.Y) && Bits(A.Z, B.Z); }

inline bool Bits(const TWekParamObj& A, const TWekParamObj& B) {
  if (A.CoordSystem != B.CoordSystem || !Bits(A.TopDirection, B.TopDirection) ||
      !Bits(A.FrontDirection, B.FrontDirection) || A.AngularFormat != B.AngularFormat || A.DrvIsRms != B.DrvIsRms ||
      A.Formulas != B.Formulas || A.Identifiers != B.Identifiers)
    return false;
  for (size_t k = 0; k < A.Values.size(); ++k)
    if (!Bits(A.Values[k], B.Values[k])) return false;
  return true;
}

inline bool Bits(const TWekFileInfoObj& A, const TWekFileInfoObj& B) {
  return Bits(A.Date, B.Date) && A.FileType == B.FileType && A.HeadText == B.HeadText && A.Slots == B.Slots;
}

// What first differs between set A and set B ("" when nothing does).
inline std::string SetDifference(const TWekDataSetText& A, const TWekDataSetText& B) {
  if (A.PointCount != B.PointCount)
    return "point count " + std::to_string(A.PointCount) + " against " + std::to_string(B.PointCount);
  if (A.ColumnCount != B.ColumnCount)
    return "column count " + std::to_string(A.ColumnCount) + " against " + std::to_string(B.ColumnCount);
  if (!Bits(A.Abscissa, B.Abscissa)) return "abscissa";
  // Columns of their own or in shared blocks: the numbers count, not the storage.
  const auto columns = [](const TWekDataSetText& S) {
    return S.ColumnBase ? static_cast<size_t>(S.ColumnCount) : S.ValueColumns.size();
  };
  if (columns(A) != columns(B)) return "number of value columns";
  for (size_t k = 0; k < columns(A); ++k) {
    const auto a = A.Column(static_cast<int32_t>(k)), b = B.Column(static_cast<int32_t>(k));
    if (!Bits(std::vector<double>(a.begin(), a.end()), std::vector<double>(b.begin(), b.end())))
      return "value column " + std::to_string(k);
  }
  // Names as a graph asks for them: the direct path makes those of dated log rows on demand.
  for (int32_t k = 0; k <= A.ColumnCount; ++k)
    if (A.CurveName(k) != B.CurveName(k) || A.HeadingName(k) != B.HeadingName(k))
      return "curve name " + std::to_string(k);
  if (A.BlockTitle != B.BlockTitle) return "block title \"" + A.BlockTitle + "\" against \"" + B.BlockTitle + "\"";
  if (A.CurveIds != B.CurveIds) return "curve identifiers";
  const TWekCtrlImport& a = *A.Settings;
  const TWekCtrlImport& b = *B.Settings;
  if (a.Report != b.Report) return "report:\n" + a.Report + "\nagainst\n" + b.Report;
  if (a.Messages() != b.Messages()) return "messages";
  for (int32_t key = 0; key < ImportCtrlKeyCount; ++key)
    if (a.KeyState(key) != b.KeyState(key) || a.KeyOverride(key) != b.KeyOverride(key))
      return "state of key " + std::to_string(key);
  if (a.HeadKind != b.HeadKind) return "head kind";
  if (a.CommandSet != b.CommandSet || a.SourceKind != b.SourceKind || a.FileName != b.FileName)
    return "commands or source";
  if (!(a.Interpreter == b.Interpreter)) return "interpreter settings";
  if (!Bits(a.LogFormat, b.LogFormat)) return "log settings";
  if (!Bits(a.Data, b.Data)) return "data settings";
  if (!Bits(a.DataScaling, b.DataScaling)) return "data scaling";
  if (!Bits(a.CurveScaling, b.CurveScaling)) return "curve scaling";
  if (!Bits(a.Graph, b.Graph)) return "graph settings";
  if (!Bits(*a.Params, *b.Params)) return "parameters";
  if (!Bits(*a.FileInfo, *b.FileInfo)) return "file information";
  return "";
}

// What first differs between the sets Full (tokenised) and Fast, naming the set.
inline std::string SetsDifference(const std::vector<std::unique_ptr<TWekDataSetText>>& Full,
                                  const std::vector<std::unique_ptr<TWekDataSetText>>& Fast) {
  if (Full.size() != Fast.size())
    return "number of sets " + std::to_string(Full.size()) + " against " + std::to_string(Fast.size());
  for (size_t s = 0; s < Full.size(); ++s) {
    const std::string d = SetDifference(*Full[s], *Fast[s]);
    if (!d.empty()) return "set " + std::to_string(s) + ": " + d;
  }
  return "";
}

// A file read one way: its sets, or the error that stopped it.
struct TReadResult {
  std::string Error;
  std::vector<std::unique_ptr<TWekDataSetText>> Sets;
};

// Direct: number lines and log rows read directly. Scan: bytes read at a time on one thread
// (0: as in use). Pieces > 0: three threads, pieces of that many bytes, FirstRows rows at first.
inline TReadResult ReadTextFile(const std::string& Path, const TWekImportCtrlFiles* Files, bool Direct,
                                size_t Scan = 0, size_t Pieces = 0, size_t FirstRows = 0) {
  TReadResult r;
  try {
    TWekTextFile f(Files, false);
    f.FastNumberLines = Direct;
    f.Parallel.ScanBytes = Scan;
    if (Pieces > 0) f.Parallel = {0, 3, Pieces, FirstRows, Scan};
    f.LoadFromFile(Path);
    r.Sets = ReadTextDataSets(f);
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  return r;
}

// What first differs between two readings ("" when nothing does).
inline std::string ReadDifference(const TReadResult& Full, const TReadResult& Fast) {
  if (Full.Error != Fast.Error) return "error \"" + Full.Error + "\" against \"" + Fast.Error + "\"";
  return SetsDifference(Full.Sets, Fast.Sets);
}

}  // namespace kelo::same_sets
