#pragma once
// User formulas on curves, with a parser that already holds the compiled
// formula: a new value for every point ("Calc curves n->n"), several curves
// combined point by point into one ("Calc curves n->1"), and a new abscissa
// as a function of the old one ("Calc x-axis"). Parser errors propagate; the
// destinations then keep the points made so far, with updated ranges.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;
class TNumParser;

// The variable name of a curve in "n->1" formulas: its identifier, or its
// legend when it has none, in identifier form (MakeIdentifier).
std::string FormulaCurveName(const TCurveDataGraph& Curve);

// The step for point Index of Source (or for the values at X): sets XName to
// the abscissa and ValueName to the point's value in Quantity (a display
// type), evaluates, and appends at most one point to Dest. Complex sources
// give no point for quantities 2, 7, 8 and 9; real sources copy their value
// for quantities other than 0, 1, 3 and 6.
void CalcPointByFormula(const TCurveDataBase& Source, TCurveDataBase& Dest, int32_t Index, int32_t Quantity,
                        const std::string& XName, const std::string& ValueName, TNumParser& Parser);
void CalcPointByFormulaAtX(const TCurveDataBase& Source, TCurveDataBase& Dest, int32_t Quantity, double X,
                           const std::string& XName, const std::string& ValueName, TNumParser& Parser);

// "Calc curves n->n": every curve inside the first curve's processing range,
// with interpolated end points at its edges; ParamName is set to each source
// curve's parameter value. "There are no values to process" when the range
// holds no point.
void CalcListByFormula(TNumParser& Parser, int32_t Quantity, const std::string& XName, TCurveDataListBase& Dest,
                       const TCurveDataListBase& Source, const std::string& ValueName, const std::string& ParamName,
                       const TProcessProgressEvent& Callback);
// One curve; returns leaving Dest alone when no point lies in the range.
void CalcCurveByFormula(TNumParser& Parser, int32_t Quantity, const std::string& XName, const std::string& ValueName,
                        const TCurveDataGraph& Source, TCurveDataGraph& Dest);

// "Calc curves n->1" over the merged abscissae (ascending): each source is
// the variable FormulaCurveName(source); an abscissa outside some source's
// range gives no point. Dest is cleared and sized here (complex for the
// complex form, its kind kept for the real one); it may be one of the sources.
void CalcCurvesToOneComplex(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& Sources,
                            const std::string& XName, TCurveDataGraph& Dest, TNumParser& Parser,
                            const TProcessProgressEvent& Callback);
void CalcCurvesToOneReal(int32_t Quantity, const TZahlVector& Merged,
                         const std::vector<const TCurveDataGraph*>& Sources, TCurveDataGraph& Dest,
                         TNumParser& Parser, const std::string& XName, const TProcessProgressEvent& Callback);

// How the value of a formula over curves scales with the curves' values, told
// by evaluating it at test values: Degree d when every curve variable times k
// makes the value k^d times as large (with Levels, the variables being levels
// in dB: every variable L dB higher makes the value d L dB higher). A ratio of
// two curves has degree 0, their sum or mean degree 1. False when the value
// does not scale so (A + 1, log of A) or cannot be evaluated; X is the value
// of the abscissa variable XName.
bool FormulaCurveDegree(TNumParser& Parser, const std::vector<std::string>& CurveNames, const std::string& XName,
                        double X, bool Levels, double& Degree);
// The same for an "n->1" formula over Curves (variables FormulaCurveName, "x" at the
// middle of the first curve) calculated in display type Mode; a phase scales with
// nothing, so its degree is never known.
bool FormulaCurvesDegree(TNumParser& Parser, const std::vector<const TCurveDataGraph*>& Curves, int32_t Mode,
                         double& Degree);

// "Calc x-axis": every abscissa x (as shown) becomes the formula's value; the
// points are re-sorted afterwards. A list's shared abscissa is changed once;
// curves with their own abscissae are each changed.
void CalcListXAxisByFormula(const std::string& XName, TNumParser& Parser, TCurveDataListBase& List);
void CalcCurveXAxisByFormula(const std::string& XName, TNumParser& Parser, TCurveDataGraph& Curve);

}  // namespace kelo
