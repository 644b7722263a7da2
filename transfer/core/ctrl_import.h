#pragma once
// The settings object of one imported file or data set: the import control
// files of the job and the one chosen for this file, the settings the data file
// carries itself, the set-up of a binary measurement file, the file information
// and the per-curve parameters. Readers fill it in a fixed order (control file,
// data file's own settings, values) and the derivation rules complete the rest.
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "transfer/core/ctrl_base.h"
#include "transfer/core/ctrl_files.h"
#include "transfer/core/reader_lib.h"

namespace kelo {

class TNumParser;

// Head kind of a text file whose first lines named its data kind.
constexpr int32_t HeadKindRecognised = 100;

// Presets of known text exports recognised by their first lines (of at least 6); 100 when one
// matched, else 0 and the record unchanged.
int32_t RecognizeTextExport(const TWekTextLines& Lines, TWekDataRec& Data);

// What the column heading right above the first line of values names: a time abscissa
// ("Time", "t", "s" first), impedance values ("Impedance", "Ohm", "Ω" after it), a phase
// column ("Phase" after it, or "deg" ending a heading of values; "rad" ending it: in radians), the unit of the values where
// the heading names just one ("Pa", "V", "W", "dB", "dBV", "dBSPL", "SPL"), and an angle
// for every value column of a directivity table (also from a line of angles alone above a
// heading of column pairs). A file named *.frd or *.zma holds frequency, level in dB SPL or
// impedance in ohm, and phase in degrees, unless its heading names another kind; a head line
// that only names something ("* L16RNX_16_27mV") is no heading.
struct THeadingKind {
  bool TimeAbscissa = false;
  bool FrequencyAbscissa = false;  // "Frequency", "Freq", "f" or a frequency unit first
  double AbscissaScale = 1.0;   // seconds or hertz per unit of the abscissa (ms, us; kHz)
  bool Impedance = false;
  bool Phase = false;
  bool PhaseRadian = false;     // the phase column is headed in radians
  bool RealImaginary = false;   // columns headed as real and imaginary parts ("Re Im", "Real Imag", "R X")
  // "Freq Magnitude Phase", "Hz Mag Phase": a magnitude in no named unit beside its phase, in dB or
  // in ohms as the values and ImpedanceNamed tell.
  bool PlainMagnitude = false;
  bool ImpedanceNamed = false;  // a head line above the heading, or the file's name, speaks of an impedance
  bool GroupDelay = false;      // the last value column is headed as group delay (no phase)
  bool Coherence = false;       // the last column is headed as coherence (a measurement's quality, no level)
  bool CoherenceAlone = false;  // the only value column is: plain numbers 0 .. 1 (or percent), no level
  bool IndexColumn = false;     // a first column of point numbers ("No.", "Index") before the abscissa
  bool AngleAbscissa = false;   // the abscissa is headed as an angle ("Angle [deg]"), no curves' angles given
  bool Decibel = false;         // the values are levels in dB
  int32_t LevelType = -1;       // the dB-level type the heading names, else -1
  int32_t ValueUnit = ut_SCI;   // unit kind of the values, ut_SCI when not named
  double LevelReference = 0.0;  // factor to LevelType's reference the unit names ("dBu"), 0 for none
  // Base units per unit of the values where the unit carries a prefix ("mV", "mVrms", "uV", "mW", "mPa":
  // 1e-3 or 1e-6); the values are read in volts, watts and pascals. 1 where none or several are named.
  double ValueScale = 1.0;
  // Magnitudes that a level in dB of LevelType dbl_Rms stands for (a circuit simulator's volts and
  // amperes, whose dB are dBV): a linear pair of them is read as rms values too.
  bool RmsValues = false;
  // The heading names each curve as written, whatever its words: a simulator's traces ("V(in)").
  bool NamedColumns = false;
  std::vector<double> Angles;   // in degrees, one per value column, in column order
  // The sampling a head names for a column of samples ("Sample rate: 48000", "Fs = 96 kHz",
  // "Sample interval: 20 us", or an export's numeric head "2.0833E-5 // Sample interval").
  double SampleInterval = 0.0;  // seconds, 0 when the head names none
  double SampleStart = 0.0;     // time of the first sample, seconds
  int64_t SampleCount = -1;     // the length the head announces, -1 when none
  // Line id of the head's last line ("* Data start", a numeric head line): the samples follow.
  int32_t SamplesAfterLine = -1;
  // The heading line and the id of the first line of values under it; only the block that begins
  // there takes names from it. Shared, since every data set's settings copy the heading.
  struct TTexts {
    std::string Line;                 // comment marks and blanks around stripped
    std::vector<std::string> Angles;  // each of Angles as written: "0 deg", "10°", "H20", "On-Axis"
    // The head line before the heading, stripped likewise: over pairs of frequency and value
    // columns it may name each pair ("On Axis", "Listening Window", ...).
    std::string Above;
    bool AboveQuantities = false;  // Above stands over a line of quantities ("Ch1,," over "X,Y")
    bool AboveAdjacent = false;    // no blank line between Above and the heading
  };
  std::shared_ptr<const TTexts> Texts;
  int32_t DataLine = -1;
};
// FileName (when given) may name an impedance ("woofer impedance.txt").
// Lines whose id is in NoHeading are passed over (a control file's specifier line names the file).
THeadingKind ReadColumnHeading(const TWekTextLines& Lines, std::string_view FileExtension = {},
                               std::string_view FileName = {}, const std::vector<int32_t>& NoHeading = {});
// The headings of the runs of lines between data lines after the first data line, each as
// ReadColumnHeading reads it from its run and the data line under it.
std::vector<THeadingKind> ReadLaterHeadings(const TWekTextLines& Lines, std::string_view FileExtension = {});
// The title of each run of head lines before data (the line above the heading, or above the
// data where no line heads the columns), with the id of the data line after the run.
std::vector<std::pair<int32_t, std::string>> ReadBlockTitles(const TWekTextLines& Lines);
// The name a head gives its measurement ("* Measurement: Woofer near field" before the first data
// line, as measurement programs export one); empty where no line or more than one gives one.
std::string ReadMeasurementName(const TWekTextLines& Lines);
// Whether a head line names only quantities and units ("X,Y,X,Y", "Hz\tdBSPL"), no curve.
bool NamesNoCurve(std::string_view Line);
// What one value column's heading names, as a simulator's columns of several quantities side by
// side ("SPL (dB)", "Ze (ohms)", "Phase (deg)", "Xd (mm)"): a level, an impedance, a phase (and
// of the impedance or of a level where its heading says so), another quantity that is no curve
// of a level or impedance graph (an excursion, a velocity, a delay), a percentage ("THD (%)",
// "thd_percent": values in %, a curve of its own), or nothing known.
enum TColumnQuantity : int32_t { cq_None, cq_Level, cq_Impedance, cq_Phase, cq_Other, cq_Percent };
struct TColumnQuantityRec {
  TColumnQuantity Kind = cq_None;
  TColumnQuantity PhaseOf = cq_None;  // of a phase: cq_Level or cq_Impedance where the heading says so
  bool Radian = false;                // a phase in radians
  bool Delay = false;                 // another quantity that is a (group) delay
  bool Coherence = false;             // a coherence, of no kind of its own (left out beside a level)
  // A level's unit as a heading of its own would give it (see THeadingKind).
  bool Decibel = false;
  int32_t LevelType = -1;
  int32_t ValueUnit = ut_SCI;
};
TColumnQuantityRec ColumnQuantity(std::string_view Heading);
// The headings of the Width columns of a heading line (the abscissa's first), cut at tabs, else at
// commas outside quotes, else at runs of blanks or single blanks; quotes and blanks around each
// taken off. Empty when no such cut gives Width columns.
std::vector<std::string> HeadingColumns(std::string_view Line, size_t Width);
// Whether a word of a data row only names a unit or a quantity ("Hz", "dB", "%"), as rows that
// print each number's unit beside it hold.
bool NamesUnitOnly(std::string_view Item);
// A column's heading as the name of its curve, in UTF-8; empty for a heading that only names a
// unit or the quantity ("dB", "SPL [dB]", "Magnitude", "Phase (deg)"), which tells no curve apart.
// Named: the text names its curve whatever its words (a line of names over pairs of columns:
// "Sound Power" there is a curve's name).
std::string HeadingCurveName(std::string_view Heading, bool Named = false);
// Fills the sampling fields of K from the head of Lines (the lines before the first sample).
void ReadHeadSampling(const TWekTextLines& Lines, THeadingKind& K);
// A polar table's first row of numbers holding the angles of the columns below it, with an
// empty corner ("<tab>-180<tab>-170 ..." over "20<tab>85.1<tab>84.9 ...") or a 0 in it
// ("0,-180,-170, ..."): as a heading ("Angle<tab>-180<tab>-170 ..."), else empty. Next is the
// row below. Bare numbers are angles as three or more evenly spaced by whole or half degrees.
std::string AngleRowHeading(std::string_view Row, std::string_view Next);
// Where the first line of Lines that begins with a number is such a row, it becomes its
// heading; true when it did. Not in a text with settings lines ("key=value").
bool AngleRowToHeading(std::vector<std::string>& Lines);
// Tables of bands across the rows, as sound level meters and analysers report them: a row of
// band frequencies after its label ("Band [Hz]<tab>6.3<tab>8<tab>10 ...") over rows of levels,
// each a label, maybe a unit, and a value per band ("LZeq<tab>dB<tab>45.2 ..."), cut at tabs,
// commas or semicolons. Each such table becomes columns: a heading ("Band [Hz]<tab>LZeq [dB]
// ...") over a row per band. Whether it found one. Not after a settings line ("key=value").
bool BandRowsToColumns(std::vector<std::string>& Lines);
// A table printed over pages (a report printed to a file): where a form feed and the table's
// heading repeated on the next page stand between rows whose abscissa goes on rising, the lines
// between the rows (the foot of one page, the head of the next) are dropped. Whether any were.
bool JoinPagesOfOneTable(std::vector<std::string>& Lines);

// Levels in dB of no named type whose largest value is Peak look like sound pressure levels.
inline bool PeakLooksLikeSoundPressure(double Peak) { return Peak > 60.0 && Peak < 120.0; }

class TWekCtrlImport : public TWekCtrlBase {
 public:
  TWekCtrlImport(int32_t FileInfoKind, int32_t DataSetNo, bool AcceptEmpty, const TWekImportCtrlFiles* Files);
  ~TWekCtrlImport() override;

  void Assign(const TWekCtrlBase& Source, bool Full) override;

  bool UsesIcfForText() const;
  bool UsesIcfForStream() const;
  // Date: now for clipboard and stream sources, else the data file's modification time.
  void SetFileInfo(const std::string& HeadText);

  // Presets the data settings when the first lines name a known text export (head kind 100),
  // and notes what the column heading names for the derivation.
  // NoHeading: ids of lines that are no column heading (those a control file's specifier matched).
  void RecogniseHead(const TWekTextLines& Lines, const std::vector<int32_t>& NoHeading = {});

  // The control file for this data file (chosen by name and head); raises the non-unique errors.
  void ApplyControlFile(const std::string& HeadText);
  // Tokenises the lines, carrying date settings, key prefix and block markers from line to line.
  void TokeniseLines(const TWekTextLines& Lines, std::vector<TWekLineStrings>& LineList);
  // The same, freeing each line's text once it is tokenised.
  void TokeniseAndReleaseLines(TWekTextLines& Lines, std::vector<TWekLineStrings>& LineList);
  // Removes the lines outside the start and last line. A range that asks for more lines to go
  // than exist raises an error naming the range.
  void ApplyLineRange(TWekTextLines& Lines) const;
  void ReadGeneralFromData(std::span<const TWekLineStrings> LineList);
  void ReadDataFromData(std::span<const TWekLineStrings> LineList);
  // From the set-up record of a file of the reader library.
  void ApplyBinarySetup(const TReaderSetup& Setup, int32_t DomainHint);
  void DeriveWantsDialog();
  // Imposed by the Import Control Dialog: GraphKind 1..3 Cartesian, Polar, Contour; 0 none.
  void SetDataKind(const TDataKindRec& DataKind, int32_t Format, int32_t GraphKind);
  // The parameter record of one created curve; AngularFormat is set only when key 95 is given.
  // Raises when a value list is too short for CurveIndex.
  void FillCurveParams(int32_t CurveIndex, TCurveExtParamRec& Params, int32_t& AngularFormat) const;

  bool IsNewGraph() const { return Graph.NewGraph; }
  bool IsGraphType(int32_t T) const { return IsKeyGiven(wk_Graph_Type) && Graph.GraphType == T; }
  int32_t GivenGraphKind() const;
  bool IsSingleColModeGiven() const { return IsKeyGiven(wk_SingleColDataType); }
  bool SeparateAbscissa() const { return Interpreter.SepAbscissa; }
  int32_t FileInfoKind() const { return FileInfo->FileType; }

  // A parser for the data formula (variables z and x), made on first use; false without formula.
  bool FormulaParser(std::unique_ptr<TNumParser>& Parser) const;
  void CopyCurveScaling(TCurveScalingRec& Dest) const;
  void CopyCurveYScaling(TStretchShiftRec& Dest) const;

  // Completes what neither a control file nor the data file gave, from the data themselves.
  // ValueRange2 is invalid with one value column; Direction +1 for a rising abscissa.
  void DeriveAll(const TRange& AbscRange, const TRange& ValueRange1, int32_t Direction, bool EvenColumns,
                 const TRange& ValueRange2);
  // The angles a directivity heading names become the curves' horizontal angle when there is
  // one per value column and the settings give none.
  void ApplyHeadingAngles(int32_t Columns);
  // Whether the abscissa, read in ms or us (kHz) as the heading names, is to be scaled
  // to seconds (hertz).
  bool ScalesHeadingAbscissa() const;
  // Whether the values, read in the prefixed unit the heading names ("mV"), are to be scaled to the
  // base unit (volts): not where the file's settings give their scale, unit or level.
  bool ScalesHeadingValues() const;
  // Switches to a polar graph in degrees when the abscissa looks like an angle; true when it did.
  bool DetectPolar(const TRange& AbscRange);

  const TWekImportCtrlFiles* Files = nullptr;
  const TWekImportCtrlReader* Reader = nullptr;
  bool WantsDialog = false;       // key 13
  bool WantsParamDialog = false;  // key 14
  int32_t HeadKind = 0;
  THeadingKind Heading;
  // The abscissa was read from dates (a table over dates): the derivation makes it a date
  // abscissa where the settings say nothing else.
  bool DatedAbscissa = false;
  // The abscissa rises in equal ratios (a frequency axis of so many points per octave), as
  // measurement and design tools write level and phase; set by the data set before the
  // derivation.
  bool LogSpacedAbscissa = false;
  // The abscissa rises in equal steps; set likewise.
  bool EvenSpacedAbscissa = false;
  // The values, not a heading, show the columns to be a level and its phase (the coherence
  // after them left out); set likewise.
  bool PhaseByValues = false;
  // The largest level of the files of this file's layout opened with it (a directivity series,
  // a session's responses): the guess of a sound pressure level takes it instead of this file's
  // own, so the files read alike. NaN: this file alone. Not inherited by the next block.
  double GroupLevelPeak = std::numeric_limits<double>::quiet_NaN();
  // What the derivation takes from the heading: nothing for a log table, whose heading line
  // is its abscissa row and names only the parameter column.
  const THeadingKind& ColumnHeading() const;
  TWekKeyTexts KeyTexts;
  std::unique_ptr<TWekFileInfoObj> FileInfo;

 private:
  void TokeniseLines(const TWekTextLines& Lines, TWekTextLines* Release, std::vector<TWekLineStrings>& LineList);
  void NormalizeDataSettings();
  // Derivation steps.
  bool Settable(int32_t Key) const;
  template <class T>
  void SetDerived(int32_t Key, T& Field, const T& Value);
  void ResetDerived();
  void GuessDataKind(const TRange& ValueRange1, int32_t Direction, bool EvenColumns, const TRange& ValueRange2);
  void DeriveXAxis(const TRange& AbscRange);
  // An abscissa that reads as time in seconds where nothing names it: from 0, or from a little
  // before it (an impulse response with the samples before its arrival; no frequency lies below
  // 0, and an axis centred on 0 is left alone), to at most a second.
  bool TimeLikeAbscissa(const TRange& R) const;
  void GuessAbscissaUnit(const TRange& AbscRange);
  void DeriveValueAxis();
  void DeriveUnitsWithoutGuess();
  void DeriveParamAxes();
  void DeriveParamAxisUnits();
  void GiveDisplayType(int32_t BodeType);

  std::vector<bool> FSetThisRun;
};

}  // namespace kelo
