// Text exports of other measurement and simulation programs, and published tables, written as those
// programs write them (head lines of settings, comment marks, separators, rows of units, line ends
// CR LF, an empty last line, a byte order mark): each gives the curves of the plain table of the same
// numbers, as many, named as the file names them, of the same kind and unit, over hertz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/data_set.h"
#include "transfer/core/tests/import_text_file.h"
#include "transfer/core/tests/woofer_curves.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/text_file.h"

namespace kelo {
namespace {

using test::ImportTextFile;

using namespace test::woofer;

// What a curve's columns hold at a frequency: one value, or a value and its phase.
using Values = std::function<std::vector<double>(double)>;

// The kinds of curve, each with the plain table that holds it in its own units.
enum Kind {
  kSpl, kSplPhase, kDbV, kDbVPhase, kOhm, kOhmPhase, kVolt, kVoltPhase, kVoltRms, kPascal, kPascalPhase, kIndex,
  kSoundPower
};
struct KindRec {
  const char* Heading;  // of the plain table
  int32_t Format, Level, Unit;
};
const KindRec kKinds[] = {
    {"Freq(Hz)\tSPL(dB)", df_LeveldB, dbl_SoundPressure, ut_Pressure},
    {"Freq(Hz)\tSPL(dB)\tPhase(deg)", df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
    {"Freq(Hz)\tLevel(dBV)", df_LeveldB, dbl_Rms, ut_Voltage},
    {"Freq(Hz)\tLevel(dBV)\tPhase(deg)", df_LeveldB_Phase, dbl_Rms, ut_Voltage},
    {"Freq(Hz)\tImpedance(Ohm)", df_Real, dbl_Impedance10, ut_Resistance},
    {"Freq(Hz)\tImpedance(Ohm)\tPhase(deg)", df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
    {"Freq(Hz)\tVoltage(V)", df_Real, dbl_Peak, ut_Voltage},
    {"Freq(Hz)\tVoltage(V)\tPhase(deg)", df_Ampl_Phase, dbl_Peak, ut_Voltage},
    {"Freq(Hz)\tLevel(Vrms)", df_Real_Rms, dbl_Rms, ut_Voltage},
    {"Freq(Hz)\tSPL(Pa)", df_Real, dbl_SoundPressure, ut_Pressure},
    {"Freq(Hz)\tSPL(Pa)\tPhase(deg)", df_Ampl_Phase, dbl_SoundPressure, ut_Pressure},
    // a directivity index: a difference of levels, dB of no level type
    {"Freq(Hz)\tSound Power DI", df_LeveldB, dbl_Peak, ut_SCI},
    {"Freq(Hz)\tLW(dB re 1 pW)", df_LeveldB, dbl_SoundPower, ut_Power},
};

// One curve of a file: its kind, its values in the units of the kind's plain table, as the file
// writes them (other units, radians), and the name the file gives it ("" for none).
struct Curve {
  Kind K;
  Values Plain, Written;
  std::string Name;
};

Curve Named(Curve C, std::string Name) {
  C.Name = std::move(Name);
  return C;
}

const Values kLevel = [](double F) { return std::vector<double>{Level(F)}; };
const Values kLevelPhase = [](double F) { return std::vector<double>{Level(F), Phase(F)}; };
const Values kOhms = [](double F) { return std::vector<double>{std::abs(Z(F)), std::arg(Z(F)) * 180.0 / kPi}; };
const Values kOhmsRad = [](double F) { return std::vector<double>{std::abs(Z(F)), std::arg(Z(F))}; };
// an amplifier's output, -20 .. 0 dBV
const Values kDbv = [](double F) { return std::vector<double>{Level(F) - 88.0, Phase(F) - 180.0}; };
double Volts(double F) { return std::pow(10.0, (Level(F) - 88.0) / 20.0) * 0.5; }
double Pascal(double F) { return 20e-6 * std::pow(10.0, Level(F) / 20.0); }
Values Times(double Factor, double (*Of)(double)) {
  return [Factor, Of](double F) { return std::vector<double>{Factor * Of(F)}; };
}
Values Minus(const Values& V, double Db) {
  return [V, Db](double F) {
    std::vector<double> v = V(F);
    v[0] -= Db;
    return v;
  };
}

const Curve kSplCurve{kSpl, kLevel, kLevel, ""};
const Curve kSplPhaseCurve{kSplPhase, kLevelPhase, kLevelPhase, ""};
const Curve kOhmCurve{kOhmPhase, kOhms, kOhms, ""};

// Rows of the curves: the frequency (divided by XDiv, before each curve where OwnX), then each
// curve's columns, the cells printed by XCell and Cell, followed by the words of After (one for
// the frequency, then one a value column of a curve, cyclic), parted by Sep, each row ended by Eol.
struct Layout {
  std::string Sep = "\t";
  std::string Eol = "\n";
  const char* XCell = "%.4f";
  const char* Cell = "%.5f";
  double XDiv = 1.0;
  bool OwnX = false;
  bool DecimalComma = false;
  std::vector<std::string> After;
  bool Descending = false;  // from the highest frequency down
};

std::string Rows(const std::vector<Curve>& Curves, const Layout& L) {
  std::string t;
  char buf[64];
  const auto cell = [&](const char* Fmt, double V, size_t Column) {
    std::snprintf(buf, sizeof buf, Fmt, V);
    std::string c = buf;
    if (L.DecimalComma)
      for (char& ch : c)
        if (ch == '.') ch = ',';
    const size_t n = L.After.size();
    if (n > 0) c += L.After[Column == 0 || n == 1 ? 0 : 1 + (Column - 1) % (n - 1)];
    return c;
  };
  for (int r = 0; r < kPoints; ++r) {
    const double f = Freq(L.Descending ? kPoints - 1 - r : r);
    std::string row;
    size_t column = 0;
    for (size_t k = 0; k < Curves.size(); ++k) {
      if (k == 0 || L.OwnX) row += (k ? L.Sep : "") + cell(L.XCell, f / L.XDiv, 0);
      for (const double v : Curves[k].Written(f)) row += L.Sep + cell(L.Cell, v, ++column);
    }
    t += row + L.Eol;
  }
  return t;
}

// The plain table of one curve, read as the import reads it.
std::unique_ptr<TWekDataSetText> PlainTable(const Curve& C) {
  std::string t = std::string(kKinds[C.K].Heading) + "\n";
  char buf[64];
  for (int i = 0; i < kPoints; ++i) {
    std::snprintf(buf, sizeof buf, "%.6f", Freq(i));
    t += buf;
    for (const double v : C.Plain(Freq(i))) {
      std::snprintf(buf, sizeof buf, "\t%.9g", v);
      t += buf;
    }
    t += "\n";
  }
  auto sets = ImportTextFile("plain.txt", t);
  EXPECT_EQ(sets.size(), 1u);
  return std::move(sets.at(0));
}

// Head and 50 times Rows in a file of the given name, long enough for the direct reading of number
// lines: what differs from the line-by-line reading, or the error of either ("" when they agree).
std::string DirectReadingDifference(const std::string& Name, const std::string& Head, const std::string& Rows) {
  std::string big = Head;
  for (int k = 0; k < 50; ++k) big += Rows;
  const std::string path = ::testing::TempDir() + "kelo_export_" + std::to_string(::getpid()) + "_" + Name;
  std::ofstream(path, std::ios::binary) << big;
  const auto line = same_sets::ReadTextFile(path, nullptr, false);
  const auto direct = same_sets::ReadTextFile(path, nullptr, true);
  std::filesystem::remove(path);
  return line.Error.empty() ? same_sets::ReadDifference(line, direct) : line.Error;
}

struct Export {
  const char* What;
  const char* Name;  // of the file
  std::string Head;
  std::vector<Curve> Curves;
  Layout L;
  std::string Tail;  // after the rows
  std::vector<size_t> Sets = {};  // the curves of each data set, in order; empty: all in one
  std::string Title = {};         // the measurement's name the head gives (the first set's BlockTitle)
};

std::vector<Export> Exports() {
  const std::string crlf = "\r\n";
  const Curve dbv{kDbVPhase, kDbv, kDbv, ""};
  const Curve volt{kVoltRms, Times(1.0, Volts), Times(1.0, Volts), ""};
  const Curve mvolt{kVoltRms, Times(1.0, Volts), Times(1000.0, Volts), ""};
  const Curve pa{kPascal, Times(1.0, Pascal), Times(1.0, Pascal), ""};
  const Curve mpa{kPascal, Times(1.0, Pascal), Times(1000.0, Pascal), ""};
  const Curve ohmRad{kOhmPhase, kOhms, kOhmsRad, ""};
  const Curve di{kIndex, [](double F) { return std::vector<double>{2.0 + F / 5000.0}; },
                 [](double F) { return std::vector<double>{2.0 + F / 5000.0}; }, ""};
  const auto level = [](double Db) {
    return Curve{kSpl, Minus(kLevel, Db), Minus(kLevel, Db), ""};
  };
  Layout tabsCrlf;
  tabsCrlf.Eol = crlf;
  Layout commaBlank;
  commaBlank.Sep = ", ";
  commaBlank.Eol = crlf;
  Layout blanks;
  blanks.Sep = " ";
  Layout aligned;  // columns padded to 14 characters
  aligned.Sep = "";
  aligned.XCell = "%-14.3f";
  aligned.Cell = "%-14.4f";
  Layout csv;
  csv.Sep = ",";
  csv.Eol = crlf;
  Layout csvOwnX = csv;
  csvOwnX.OwnX = true;
  Layout kilo;
  kilo.XDiv = 1000.0;
  kilo.XCell = "%.6f";
  Layout tabsOwnX = tabsCrlf;
  tabsOwnX.OwnX = true;

  const std::string rewHead =
      "* Measurement data measured by REW V5.20.13\r\n* Source: Speakers, Line out\r\n"
      "* Format: 1/48 octave\r\n* Dated: 17-Dec-2026 10:12:05\r\n* REW Settings:\r\n"
      "*  C-weighting compensation: Off\r\n*  Target level: 75.0 dB\r\n* Note: 2.83 V at 1 m\r\n"
      "* Measurement: Woofer 1m\r\n* Smoothing: 1/6 octave\r\n* Frequency Step: 1/48 octave\r\n"
      "* Start Frequency: 20.0 Hz\r\n*\r\n";
  std::vector<Export> list = {
      // a measurement program's response, its settings in "*" comments, a byte order mark, the
      // rows ", " apart, an empty last line
      {"REW response", "woofer.txt", "\xEF\xBB\xBF" + rewHead + "* Freq(Hz), SPL(dB), Phase(degrees)\r\n",
       {kSplPhaseCurve}, commaBlank, crlf, {}, "Woofer 1m"},
      {"REW response, level only", "woofer.txt", rewHead + "* Freq(Hz), SPL(dB)\r\n", {kSplCurve}, commaBlank, "",
       {}, "Woofer 1m"},
      {"REW response, short head", "woofer.txt",
       "* Measurement data measured by REW V5.20.13\r\n* Measurement: Woofer 1m\r\n* Smoothing: 1/6 octave\r\n"
       "* Freq(Hz), SPL(dB)\r\n",
       {kSplCurve}, commaBlank, "", {}, "Woofer 1m"},
      {"REW response, blanks", "woofer.txt", rewHead + "* Freq(Hz) SPL(dB) Phase(degrees)\r\n", {kSplPhaseCurve},
       [&] {
         Layout l = blanks;
         l.Eol = crlf;
         return l;
       }(),
       crlf, {}, "Woofer 1m"},
      // impedance files: a .zma's comment head, headings of units alone
      {".zma with a comment head", "w18.zma", "; W18 woofer, free air\r\n; Hz Ohms Degrees\r\n", {kOhmCurve},
       tabsCrlf, crlf},
      {".zma, Freq Ohm Phase", "w18.zma", "Freq Ohm Phase\n", {kOhmCurve}, blanks, ""},
      {".zma, Hz Ohms Degrees", "w18.zma", "Hz Ohms Degrees\r\n", {kOhmCurve}, tabsCrlf, crlf},
      {".txt, impedance in a head line", "w18.txt", "Impedance of the W18, free air\r\nFreq\tMagnitude\tPhase\r\n",
       {kOhmCurve}, tabsCrlf, crlf},
      {".txt, impedance in a head line, no heading", "w18.txt", "W18 impedance\r\n", {kOhmCurve}, tabsCrlf, crlf},
      {"impedance, phase in radians", "w18.txt", "Freq(Hz)\tImpedance(Ohm)\tPhase(rad)\r\n", {ohmRad}, tabsCrlf,
       crlf},
      {".zma, phase in radians", "w18.zma", "* Hz Ohm rad\n", {ohmRad}, blanks, ""},
      // an analyser's exports in columns padded with blanks
      {"CLIO-like, dBSPL", "clio.txt", "Freq [Hz]     dBSPL         Phase [Deg]\r\n", {kSplPhaseCurve}, aligned,
       crlf},
      {"CLIO-like, dBV", "clio.txt", "Freq [Hz]     dBV           Phase [Deg]\r\n", {dbv}, aligned, crlf},
      {"CLIO-like, impedance", "clio.txt", "Freq [Hz]     Ohm           Phase [Deg]\r\n", {kOhmCurve}, aligned,
       crlf},
      // a head of settings lines, "key: value" and "key=value"
      {"ARTA-like, settings", "arta.txt",
       "ARTA frequency response\r\nComment: W18 woofer, 1 m\r\nSampling rate: 48000 Hz\r\nFFT length: 32768\r\n"
       "Smoothing: 1/6 octave\r\nFrequency (Hz)\tMagnitude (dB)\tPhase (deg)\r\n",
       {kSplPhaseCurve}, tabsCrlf, crlf},
      {"ARTA-like, settings with =", "arta.txt",
       "ARTA frequency response\r\nFs=48000\r\nFFT=32768\r\nSmoothing=1/6 oct\r\nFrequency (Hz)\tMagnitude (dB)\tPhase "
       "(deg)\r\n",
       {kSplPhaseCurve}, tabsCrlf, crlf},
      {"ARTA-like impedance", "arta.txt",
       "ARTA impedance\r\nReference resistor: 27 ohm\r\nSampling rate: 48000 Hz\r\n"
       "Frequency (Hz)\tImpedance (Ohm)\tPhase (deg)\r\n",
       {kOhmCurve}, tabsCrlf, crlf},
      // an audio analyser's CSV: a title, the channels over pairs, a units row, a frequency per channel
      {"AP-like, dBV", "ap.csv", "Frequency Response\r\nCh1,,Ch2,\r\nHz,dBV,Hz,dBV\r\n",
       {Named(Curve{kDbV, Minus(kLevel, 88.0), Minus(kLevel, 88.0), ""}, "Ch1"),
        Named(Curve{kDbV, Minus(kLevel, 91.0), Minus(kLevel, 91.0), ""}, "Ch2")},
       csvOwnX, ""},
      {"AP-like, dBV with X,Y", "ap.csv", "\"Frequency Response\"\r\n\"Ch1\",,\"Ch2\",\r\n\"X\",\"Y\",\"X\",\"Y\"\r\n"
       "\"Hz\",\"dBV\",\"Hz\",\"dBV\"\r\n",
       {Named(Curve{kDbV, Minus(kLevel, 88.0), Minus(kLevel, 88.0), ""}, "Ch1"),
        Named(Curve{kDbV, Minus(kLevel, 91.0), Minus(kLevel, 91.0), ""}, "Ch2")},
       csvOwnX, ""},
      {"AP-like, Vrms", "ap.csv", "RMS Level\r\nCh1,,Ch2,\r\nX,Y,X,Y\r\nHz,Vrms,Hz,Vrms\r\n",
       {Named(volt, "Ch1"), Named(volt, "Ch2")}, csvOwnX, ""},
      {"AP-like, Vp", "ap.csv", "Level\r\nCh1,\r\nX,Y\r\nHz,Vp\r\n",
       {Named(Curve{kVolt, Times(1.0, Volts), Times(1.0, Volts), ""}, "Ch1")}, csv, ""},
      {"AP-like, mVpp", "ap.csv", "Level\r\nCh1,\r\nX,Y\r\nHz,mVpp\r\n",
       {Named(Curve{kVolt, Times(1.0, Volts), Times(2000.0, Volts), ""}, "Ch1")}, csv, ""},
      {"level in mVrms", "l.txt", "Frequency (Hz)\tLevel (mVrms)\r\n", {mvolt}, tabsCrlf, crlf},
      {"level in mV", "l.csv", "Freq [Hz],Voltage [mV]\n", {Curve{kVolt, Times(1.0, Volts), Times(1000.0, Volts), ""}},
       csv, ""},
      {"AP-like, mVrms", "ap.csv", "RMS Level\r\nCh1,,Ch2,\r\nX,Y,X,Y\r\nHz,mVrms,Hz,mVrms\r\n",
       {Named(mvolt, "Ch1"), Named(mvolt, "Ch2")}, csvOwnX, ""},
      // one frequency column and named level columns, the units in the heading
      {"SoundCheck-like", "sc.txt", "Freq (Hz)\tLeft (dB SPL)\tRight (dB SPL)\tSum (dB SPL)\r\n",
       {Named(level(0.0), "Left"), Named(level(2.0), "Right"), Named(level(-3.0), "Sum")}, tabsCrlf, crlf},
      {"SoundCheck-like, dB re 20 uPa", "sc.txt", "Frequency [Hz]\tLeft [dB re 20uPa]\tRight [dB re 20uPa]\r\n",
       {Named(level(0.0), "Left"), Named(level(2.0), "Right")}, tabsCrlf, crlf},
      {"SoundCheck-like, dB re 1 V", "sc.txt", "Frequency [Hz]\tLeft [dB re 1 V]\tRight [dB re 1 V]\r\n",
       {Named(Curve{kDbV, Minus(kLevel, 88.0), Minus(kLevel, 88.0), ""}, "Left"),
        Named(Curve{kDbV, Minus(kLevel, 91.0), Minus(kLevel, 91.0), ""}, "Right")},
       tabsCrlf, crlf},
      {"dB re 1V, phase", "u.txt", "Freq (Hz)\tLevel (dB re 1V)\tPhase (deg)\n", {dbv}, Layout{}, ""},
      {"SoundCheck-like, dB re 20 \xC2\xB5Pa", "sc.txt", "Frequency [Hz]\tLeft [dB re 20 \xC2\xB5Pa]\r\n",
       {Named(level(0.0), "Left")}, tabsCrlf, crlf},
      {"SoundCheck-like, names over units", "sc.txt", "\tLeft\tRight\r\nHz\tdB SPL\tdB SPL\r\n",
       {Named(level(0.0), "Left"), Named(level(2.0), "Right")}, tabsCrlf, crlf},
      {"SoundCheck-like, a frequency per curve", "sc.txt",
       "Freq (Hz)\tLeft (dB SPL)\tFreq (Hz)\tRight (dB SPL)\r\n",
       {Named(level(0.0), "Left"), Named(level(2.0), "Right")}, tabsOwnX, crlf},
      // a CEA2034 set as published: the names over pairs, "Freq,dB" under each
      {"CEA2034 pairs", "spin.csv",
       "On Axis,,Listening Window,,Early Reflections,,Sound Power,,Early Reflections DI,,Sound Power DI,\n"
       "Freq,dB,Freq,dB,Freq,dB,Freq,dB,Freq,dB,Freq,dB\n",
       {Named(level(0.0), "On Axis"), Named(level(1.0), "Listening Window"), Named(level(3.0), "Early Reflections"),
        Named(level(6.0), "Sound Power"), Named(di, "Early Reflections DI"), Named(di, "Sound Power DI")},
       [&] {
         Layout l = csvOwnX;
         l.Eol = "\n";
         return l;
       }(),
       "", {4, 2}},
      {"CEA2034 pairs, quoted", "spin.csv",
       "\"On Axis\",\"\",\"Listening Window\",\"\",\"Sound Power\",\"\",\"Sound Power DI\",\"\"\r\n"
       "\"Freq\",\"dB\",\"Freq\",\"dB\",\"Freq\",\"dB\",\"Freq\",\"dB\"\r\n",
       {Named(level(0.0), "On Axis"), Named(level(1.0), "Listening Window"), Named(level(6.0), "Sound Power"),
        Named(di, "Sound Power DI")},
       csvOwnX, "", {3, 1}},
      // a simulator's design file
      {"simulator .frd", "woofer.frd", "* VituixCAD export\r\n* Freq(Hz)\tSPL(dB)\tPhase(deg)\r\n",
       {kSplPhaseCurve}, tabsCrlf, crlf},
      // tables over kHz, of pressures in Pa, of levels with "dB" after each number
      {"kHz and Pa", "p.txt", "Frequency [kHz]\tSound pressure [Pa]\n", {pa}, kilo, ""},
      {"kHz and mPa", "p.txt", "Frequency [kHz]\tSound pressure [mPa]\n", {mpa}, kilo, ""},
      {"Hz and mPa", "p.txt", "f (Hz)\tp (mPa)\n", {mpa}, Layout{}, ""},
      // a magnitude in a prefixed unit beside its phase
      {"mV and phase", "u.txt", "Freq [Hz]\tVoltage [mV]\tPhase [deg]\n",
       {Curve{kVoltPhase, [](double F) { return std::vector<double>{Volts(F), Phase(F) - 180.0}; },
              [](double F) { return std::vector<double>{1000.0 * Volts(F), Phase(F) - 180.0}; }, ""}},
       Layout{}, ""},
      {"mPa and phase", "p.csv", "Frequency [Hz],Sound pressure [mPa],Phase [deg]\n",
       {Curve{kPascalPhase, [](double F) { return std::vector<double>{Pascal(F), Phase(F)}; },
              [](double F) { return std::vector<double>{1000.0 * Pascal(F), Phase(F)}; }, ""}},
       [&] {
         Layout l = csv;
         l.Eol = "\n";
         return l;
       }(),
       ""},
      {"levels with dB in the cells", "t.txt", "Frequency\tLevel\n", {kSplCurve},
       [] {
         Layout l;
         l.After = {"", " dB"};
         return l;
       }(),
       ""},
      {"cells with Hz and dB", "t.txt", "", {kSplCurve},
       [] {
         Layout l;
         l.After = {" Hz", " dB"};
         return l;
       }(),
       ""},
      {"cells with Hz, dB and deg", "t.txt", "Frequency\tSPL\tPhase\n", {kSplPhaseCurve},
       [] {
         Layout l;
         l.After = {" Hz", " dB", " deg"};
         return l;
       }(),
       ""},
      {"cells with degree signs", "t.txt", "Frequency\tSPL\tPhase\n", {kSplPhaseCurve},
       [] {
         Layout l;
         l.After = {"", "", "\xC2\xB0"};
         return l;
       }(),
       ""},
      {"cells with dB and decimal commas", "t.txt", "Frequenz\tPegel\n", {kSplCurve},
       [] {
         Layout l;
         l.After = {"", " dB"};
         l.DecimalComma = true;
         return l;
       }(),
       ""},
      // a data sheet's table from the top of the band down
      {"from the highest frequency down", "t.txt", "Frequency (Hz)\tSPL (dB)\tPhase (deg)\n", {kSplPhaseCurve},
       [] {
         Layout l;
         l.Descending = true;
         return l;
       }(),
       ""},
      {"a remark right over the rows", "w.txt", "Frequency response of the W18, 2.83 V, 1 m\n", {kSplPhaseCurve},
       Layout{}, ""},
      // a published table of sound power levels in bands
      {"sound power levels", "lw.csv", "Frequency (Hz),Sound power level (dB re 1 pW)\r\n",
       {Curve{kSoundPower, Minus(kLevel, 10.0), Minus(kLevel, 10.0), ""}}, csv, ""},
      // spreadsheets and analysers in a decimal-comma locale
      {"AP-like, semicolons and decimal commas", "ap.csv", "Frequency Response\r\nCh1;;Ch2;\r\nHz;dBV;Hz;dBV\r\n",
       {Named(Curve{kDbV, Minus(kLevel, 88.0), Minus(kLevel, 88.0), ""}, "Ch1"),
        Named(Curve{kDbV, Minus(kLevel, 91.0), Minus(kLevel, 91.0), ""}, "Ch2")},
       [&] {
         Layout l = csvOwnX;
         l.Sep = ";";
         l.DecimalComma = true;
         return l;
       }(),
       ""},
      {"kHz, semicolons and decimal commas", "k.csv", "Frequenz [kHz];Pegel [dB]\r\n", {kSplCurve},
       [&] {
         Layout l = kilo;
         l.Sep = ";";
         l.Eol = crlf;
         l.DecimalComma = true;
         return l;
       }(),
       ""},
      // a spreadsheet's rows of empty cells after the table, a title over it
      {"CSV with empty rows after it", "m.csv", "Frequency,SPL,Phase\r\n", {kSplPhaseCurve}, csv, ",,\r\n,,\r\n"},
      {"CSV under a title and a blank line", "m.csv", "Woofer in the box\r\n\r\nFrequency,SPL,Phase\r\n",
       {kSplPhaseCurve}, csv, ""},
      // an impedance jig's results after the table
      {"impedance with results after it", "z.txt", "Frequency (Hz)\tImpedance (Ohms)\tPhase (Degrees)\r\n",
       {kOhmCurve}, tabsCrlf, "\r\nFs: 45.0 Hz\r\nRe: 6.20 Ohm\r\nQts: 0.39\r\n"},
      {"impedance in ohm signs", "z.txt", "Frequency (Hz)\t|Z| (\xCE\xA9)\tPhase (\xC2\xB0)\r\n", {kOhmCurve},
       tabsCrlf, crlf},
      {"AP-like impedance", "ap.csv", "Impedance\r\nCh1,\r\nX,Y\r\nHz,Ohm\r\n",
       {Named(Curve{kOhm, [](double F) { return std::vector<double>{std::abs(Z(F))}; },
                    [](double F) { return std::vector<double>{std::abs(Z(F))}; }, ""},
              "Ch1")},
       csv, ""},
      {"AP-like input impedance in kOhm", "ap.csv", "Input Impedance\r\nCh1,\r\nX,Y\r\nHz,kOhm\r\n",
       {Named(Curve{kOhm, [](double F) { return std::vector<double>{std::abs(Z(F))}; },
                    [](double F) { return std::vector<double>{std::abs(Z(F)) / 1000.0}; }, ""},
              "Ch1")},
       [&] {
         Layout l = csv;
         l.Cell = "%.8f";
         return l;
       }(),
       ""},
      {"impedance in kilohm signs", "z.txt", "Frequency (Hz)\t|Z| (k\xCE\xA9)\tPhase (deg)\r\n",
       {Curve{kOhmPhase, kOhms,
              [](double F) { return std::vector<double>{std::abs(Z(F)) / 1000.0, std::arg(Z(F)) * 180.0 / kPi}; },
              ""}},
       [&] {
         Layout l = tabsCrlf;
         l.Cell = "%.8f";
         return l;
       }(),
       crlf},
      // names over a units row, the frequency's cells named in both
      {"SoundCheck-like, names over units, both headed", "sc.txt", "Freq (Hz)\tLeft\tRight\r\nHz\tdB SPL\tdB SPL\r\n",
       {Named(level(0.0), "Left"), Named(level(2.0), "Right")}, tabsCrlf, crlf},
  };
  return list;
}

// The export read from a file of its name: its data sets and curves, each as the plain table of the curve.
void ExpectPlainTableCurves(const Export& e) {
  const std::string rows = Rows(e.Curves, e.L);
  const auto sets = ImportTextFile(e.Name, e.Head + rows + e.Tail);
  const std::vector<size_t> per = e.Sets.empty() ? std::vector<size_t>{e.Curves.size()} : e.Sets;
  ASSERT_EQ(sets.size(), per.size());
  size_t k = 0;
  for (size_t s = 0; s < sets.size(); ++s) {
    SCOPED_TRACE("set " + std::to_string(s));
    TWekDataSetText& d = *sets[s];
    const TWekCtrlImport& st = *d.Settings;
    const KindRec& kind = kKinds[e.Curves[k].K];
    EXPECT_EQ(st.Data.Format, kind.Format);
    EXPECT_EQ(st.Data.DataKind.DBLevelType, kind.Level);
    EXPECT_EQ(st.Data.BaseUnit, kind.Unit);
    EXPECT_EQ(st.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(st.Graph.Axes[0].Units, ut_Frequency);
    if (s == 0) {
      EXPECT_EQ(d.BlockTitle, e.Title);
    }
    ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(per[s]));
    ASSERT_EQ(d.PointCount, kPoints);
    for (int32_t i = 0; i < kPoints; ++i) ASSERT_NEAR(d.AbscissaAt(i), Freq(i), 1e-4 * Freq(i)) << i;
    for (int32_t c = 0; c < d.NumberOfCurves(); ++c, ++k) {
      const Curve& want = e.Curves[k];
      SCOPED_TRACE("curve " + std::to_string(c));
      EXPECT_EQ(d.HeadingName(c), want.Name);
      const auto plain = PlainTable(want);
      ASSERT_EQ(plain->Settings->Data.Format, kKinds[want.K].Format);
      ASSERT_EQ(plain->Settings->Data.DataKind.DBLevelType, kKinds[want.K].Level);
      for (int32_t i = 0; i < kPoints; ++i) {
        const TComplex a = d.CurveValue(i, c), b = plain->CurveValue(i, 0);
        const double tol = 2e-4 * std::hypot(b.Re, b.Im) + 1e-12;
        ASSERT_NEAR(a.Re, b.Re, tol) << i;
        ASSERT_NEAR(a.Im, b.Im, tol) << i;
      }
    }
  }
  EXPECT_EQ(DirectReadingDifference(e.Name, e.Head, rows), "");
}

TEST(TextExports, ReadAsThePlainTableOfTheirCurves) {
  for (const Export& e : Exports()) {
    SCOPED_TRACE(std::string(e.What) + " (" + e.Name + ")");
    ExpectPlainTableCurves(e);
  }
}

// Time responses headed in units with a prefix (an analyser's impulse in ms and mV, a pressure in
// mPa): the abscissa in seconds, the values in volts and pascals.
TEST(TextExports, TimeResponsesInPrefixedUnits) {
  const struct {
    const char* Head;
    double Seconds, Base;  // per unit of the abscissa and of the values
    int32_t Unit;
  } cases[] = {
      {"Time [ms]\tVoltage [mV]", 1e-3, 1e-3, ut_Voltage},
      {"t (s)\tp (mPa)", 1.0, 1e-3, ut_Pressure},
      {"Time [us]\tAmplitude [uV]", 1e-6, 1e-6, ut_Voltage},
      {"Time (ms)\tSound pressure (Pa)", 1e-3, 1.0, ut_Pressure},
  };
  const auto impulse = [](int I) { return 0.02 * std::exp(-I / 6.0) * std::sin(0.7 * I); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    std::string text = std::string(c.Head) + "\r\n";
    char buf[64];
    for (int i = 0; i < 96; ++i) {
      std::snprintf(buf, sizeof buf, "%.9g\t%.9g\r\n", i / 48000.0 / c.Seconds, impulse(i) / c.Base);
      text += buf;
    }
    const auto sets = ImportTextFile("ir.txt", text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Time);
    EXPECT_EQ(d.Settings->Data.Format, df_Real);
    EXPECT_EQ(d.Settings->Data.BaseUnit, c.Unit);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, 96);
    for (int32_t i = 0; i < 96; ++i) {
      // (9 digits as written)
      EXPECT_NEAR(d.AbscissaAt(i), i / 48000.0, 1e-8 * i / 48000.0) << i;
      EXPECT_NEAR(d.CurveValue(i, 0).Re, impulse(i), 1e-8 * std::fabs(impulse(i))) << i;
    }
  }
}

}  // namespace
}  // namespace kelo
