#pragma once
// The curve parameters that import settings give for the curves of a data set:
// coordinate system and directions, six value lists (one value for all curves or
// one per curve), parameter formulas evaluated with the numbers found in a data
// file's name and its folder's name, and the curve identifiers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"

namespace kelo {

class TWekLineStrings;

class TWekParamObj {
 public:
  TWekParamObj() = default;
  virtual ~TWekParamObj() = default;

  int32_t CoordSystem = 0;  // 0 Cartesian, 1 Spherical, 2 Cylindrical
  T3Vector TopDirection;
  T3Vector FrontDirection;
  int32_t AngularFormat = 0;  // 0 degree, 1 radiant, 2 cycles
  bool DrvIsRms = false;
  std::array<TZahlVector, CurveParamCount> Values;  // x1, x2, x3, Drv, Param, Date
  std::array<std::string, CurveParamCount> Formulas;
  TStringVector Identifiers;

  // Value I of list Index; 0 when I is not below the list's count.
  double Value(int32_t Index, int32_t I) const;
  int32_t ValueSetCount() const;  // the largest count of the six lists
  void AddValue(int32_t Index, double X);
  void AppendValues(int32_t Index, const TWekParamObj& Source);
  void AppendRecordValues(const TCurveExtParamRec& Record);
  void AssignParam(int32_t Index, const TWekParamObj& Source);
  void AssignIdentifiers(const TWekParamObj& Source) { Identifiers = Source.Identifiers; }
  void Assign(const TWekParamObj& Source) { *this = Source; }
  void AssignFromRecord(const TCurveExtParamRec& Record);
  uint32_t GetVaryingParams() const;  // bit i: list i holds a value unlike its first
  void Compact();                     // lists that do not vary keep their first value

  // From the value items of one tokenised key line.
  void ParseParamLine(const TWekLineStrings& Items, int32_t Index);
  void ParseTop(const TWekLineStrings& Items) { ParseDirection(Items, TopDirection); }
  void ParseFront(const TWekLineStrings& Items) { ParseDirection(Items, FrontDirection); }
  void ParseIdentifiers(const TWekLineStrings& Items);

  std::string ValuesText(int32_t Index) const;  // "1,2.5,3"
  std::string TopText() const { return DirectionText(TopDirection); }
  std::string FrontText() const { return DirectionText(FrontDirection); }

  // Appends to each list with a formula the formula's value for the data file FileName.
  // Raises the formula parser's error for a formula that does not evaluate.
  void EvaluateFormulas(const std::string& FileName);

 private:
  static void ParseDirection(const TWekLineStrings& Items, T3Vector& V);
  std::string DirectionText(const T3Vector& V) const;
};

// The number as key values write it (FloatToStrGeneral with 15 digits) where that reads back as
// X, else with the digits that do: parameters and references come back whole.
std::string ExactNumberText(double X);
// Every character other than '+', '-', '.' and the digits becomes a blank.
std::string KeepNumericChars(std::string_view Text);
// The numbers of a text: KeepNumericChars, split as comma text, the items that read as numbers.
TZahlVector ParseNumbers(std::string_view Text);
// The formula in lower case with "filename#<i>" and "foldername#<i>" replaced by the numbers of
// the file's name (without folder and extension) and of its folder's name.
std::string SubstituteNameNumbers(std::string_view Formula, const std::string& FileName);

}  // namespace kelo
