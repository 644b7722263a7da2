#pragma once
// Curve parameter files: the parameter records of a graph's curves saved as a
// small key=value text that the ordinary text import reads back, and the older
// ini layout of "kelp" files, which is read only. Readers fill the records in
// place; records the file does not describe keep their values. Every read error
// is raised with its message; records replaced before the error keep their new values.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curvedata/model/vocabulary.h"

namespace kelo {

class TWekDataSetBase;

// Column numbers of a single-parameter read: x1, x2, x3, driving value, parameter.
constexpr int32_t ParamColumnCount = 5;

// The text of the current layout for Params (nothing for an empty span).
std::string CurveParamFileText(std::span<const TCurveExtParamRec> Params);
// Saves the current layout safely; raises on a write error. Does nothing for no records.
void WriteCurveParamFile(const std::string& FileName, std::span<const TCurveExtParamRec> Params);

// All parameters of a text file (or text) read as text data; CoordSystem becomes the first record's.
void ReadCurveParamFile(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem);
void ReadCurveParamText(std::string_view Text, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem);
// One parameter column (0..4); the driving column brings the driving-is-rms flag along.
void ReadCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column);
void ReadCurveParamColumnText(std::string_view Text, std::span<TCurveExtParamRec> Params, int32_t Column);

// The same over the data sets of an import run in parameters-only mode, in job order, whose
// formulas were evaluated; Name is the file named in the "nothing found" error.
void ReadCurveParamsOf(const std::vector<TWekDataSetBase*>& Sets, const std::string& Name,
                       std::span<TCurveExtParamRec> Params, int32_t& CoordSystem);
void ReadCurveParamColumnOf(const std::vector<TWekDataSetBase*>& Sets, std::span<TCurveExtParamRec> Params,
                            int32_t Column);

// The older ini layout.
void ReadOldCurveParamFile(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t& CoordSystem);
void ReadOldCurveParamColumn(const std::string& FileName, std::span<TCurveExtParamRec> Params, int32_t Column);
// Files with the extension "kelp" are read in the older layout.
bool IsOldCurveParamFile(const std::string& FileName);

// The parameter record of curve Curve of a data set, built on Rec: the given keys replace its
// fields; the active parameter is scaled by the data's y scaling and, as an angle of a
// spherical system, turned into degrees. Returns the active parameter's index.
int32_t GetParamRecord(const TWekDataSetBase& DataSet, int32_t Curve, TCurveExtParamRec& Rec);

}  // namespace kelo
