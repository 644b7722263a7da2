#pragma once
// LTspice's "Export data as text": a heading line of the abscissa's name ("Freq.", "time") and
// the traces' names ("V(out)", "I(R1)", "V(a)-V(b)"), tab separated, over rows of the abscissa
// and one cell a trace: "(-19.1dB,143.1°)" in the polar form of an AC analysis (the degree sign
// in UTF-8, in Latin-1 or left out), "-0.121,0.983" in its Cartesian form, a number in the other
// analyses. A ".step" writes a line "Step Information: Rload=8  (Run: 1/3)" before each run.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transfer/core/ctrl_import.h"

namespace kelo {

enum : int32_t { sf_None = 0, sf_Plain, sf_Polar, sf_Cartesian };

struct TSpiceExport {
  int32_t Form = sf_None;
  std::string Heading;              // the heading line as the rows are after the rewriting
  std::vector<std::string> Traces;  // as the heading names them
  // ut_Voltage where every trace is a voltage, ut_Current where every one is a current, else
  // ut_SCI (a ratio such as "V(out)/V(in)", or traces of both kinds).
  int32_t Unit = ut_SCI;
  bool Found() const { return Form != sf_None; }
};

// Recognises the export in Lines. In the AC forms every cell becomes two tab columns (the level
// in dB and the phase in degrees, or the real and the imaginary part) and the heading names
// the trace over both; a cell that is not whole (a file cut off in it) becomes two "N/A" cells,
// whose point is then left out with a note. Every line stays one line; a text of any other
// layout, or plain rows under names that are no traces, stays as it is (Form sf_None).
TSpiceExport SpiceExportToColumns(std::vector<std::string>& Lines);

// Whether Line is the line before a run of a ".step"; Step receives the step's text ("Rload=8").
bool IsSpiceStepLine(std::string_view Line, std::string* Step = nullptr);

// The step line of each run in Lines: its id and the step's text.
std::vector<std::pair<int32_t, std::string>> SpiceStepLines(const TWekTextLines& Lines);

// What the export says of its columns, in place of what the words of its heading said (a "V"
// is no volt unit in "V(out)/V(in)"): levels in dB and phases, or real and imaginary parts,
// over a frequency; volts or amperes as rms values where the traces are all of one kind; the
// traces' names.
void TakeSpiceHeading(const TSpiceExport& Export, THeadingKind& Heading);

}  // namespace kelo
