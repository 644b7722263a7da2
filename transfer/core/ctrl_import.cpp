#include "transfer/core/ctrl_import.h"

#include "foundation/core/abort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/formula/parser.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "platform/codepage.h"

namespace kelo {

// Lines of a head looked through for its heading, sampling or row of angles: analysers' exports
// may dump all their settings before the table (the bound only keeps a file without data quick).
constexpr size_t kHeadLinesSearched = 4096;

namespace {

// The local modification time of a file as a TDateTime; false when it cannot be read.
bool FileDateTime(const std::string& Path, TDateTime& Result) {
  struct stat st {};
  if (Path.empty() || ::stat(Path.c_str(), &st) != 0) return false;
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  if (!::localtime_r(&t, &tm)) return false;
  TDateTime day = 0.0;
  if (!EncodeDateChecked(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, day)) return false;
  Result = day + (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0;
  return true;
}

// A stretch of 0 stands for "none" in the settings.
int32_t ValidUnitKind(int32_t Kind) { return (Kind >= 0 && Kind < UnitTypeCount) ? Kind : ut_SCI; }

}  // namespace

int32_t RecognizeTextExport(const TWekTextLines& Lines, TWekDataRec& Data) {
  if (Lines.size() < 6) return 0;
  auto line = [&Lines](size_t I) { return CollapseBlanks(Lines[I].Text, ' '); };
  auto starts = [](const std::string& S, std::string_view Head) { return S.compare(0, Head.size(), Head) == 0; };
  const std::string l1 = line(0), l3 = line(2), l4 = line(3);
  struct Preset {
    bool Complex;
    int32_t Format, Level, Unit;
  };
  const int32_t imp = DefaultImpedanceLevelType();
  const Preset spl{false, df_LeveldB, dbl_SoundPressure, ut_Pressure};
  const Preset splPhase{true, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure};
  const Preset impedance{true, df_Ampl_Phase, imp, ut_Resistance};
  const Preset* p = nullptr;
  if (starts(l1, "\"Voltage Sensitivity Magnitude - dB SPL"))
    p = &spl;
  else if (starts(l1, "\"Impedance Bode Plot - ohms") || starts(l1, "Freq Ohm Phase"))
    p = &impedance;
  else if (starts(l1, "Freq dB Phase"))
    p = &splPhase;
  else if (starts(l3, "Source 1, Data 1") && starts(l4, "Hz, dBr, deg"))
    p = &splPhase;
  else if (starts(l3, "Source 1, Data 1") && starts(l4, "Hz, dBr A"))
    p = &spl;
  if (!p) return 0;
  Data.IsComplex = p->Complex;
  Data.Format = p->Format;
  Data.DataKind.DBLevelType = p->Level;
  Data.DataKind.Domain = dom_Frequency;
  Data.AbscUnit = ut_Frequency;
  Data.BaseUnit = p->Unit;
  return HeadKindRecognised;
}

namespace {

// The degree sign and the masculine ordinal that keyboards give in its place, UTF-8 or Latin-1.
size_t DegreeSignLength(std::string_view S) {
  if (S.substr(0, 2) == "\xC2\xB0" || S.substr(0, 2) == "\xC2\xBA") return 2;
  if (!S.empty() && (S[0] == '\xB0' || S[0] == '\xBA')) return 1;
  return 0;
}

// Length of the UTF-8 letter S begins with, of the scripts headings are written in (Latin-1 and
// Latin Extended, Greek, Cyrillic, kana, CJK ideographs, Hangul); 0 for anything else.
size_t Utf8LetterLength(std::string_view S) {
  if (S.size() < 2) return 0;
  const auto b = [&S](size_t I) { return static_cast<unsigned char>(S[I]); };
  const auto next = [&](size_t I) { return I < S.size() && (b(I) & 0xC0) == 0x80; };
  const unsigned c = b(0);
  if (c == 0xC3) return next(1) && b(1) != 0x97 && b(1) != 0xB7 ? 2 : 0;  // not "×", "÷"
  if ((c >= 0xC4 && c <= 0xC9) || c == 0xCE || c == 0xCF || (c >= 0xD0 && c <= 0xD4)) return next(1) ? 2 : 0;
  // (U+3000..U+303F are ideographic blanks, brackets and marks)
  if ((c == 0xE3 && b(1) != 0x80) || (c >= 0xE4 && c <= 0xED)) return next(1) && next(2) ? 3 : 0;
  return 0;
}

// Appends the letter S begins with (Len bytes) in lower case, as far as Latin-1 and Cyrillic go.
void AppendLowerLetter(std::string_view S, size_t Len, std::string& W) {
  std::string l(S.substr(0, Len));
  auto* u = reinterpret_cast<unsigned char*>(l.data());
  if (Len == 2 && u[0] == 0xC3 && u[1] >= 0x80 && u[1] <= 0x9E) {
    u[1] += 0x20;  // À..Þ
  } else if (Len == 2 && u[0] == 0xD0 && u[1] >= 0x90 && u[1] <= 0x9F) {
    u[1] += 0x20;  // А..П
  } else if (Len == 2 && u[0] == 0xD0 && u[1] >= 0xA0 && u[1] <= 0xAF) {
    u[0] = 0xD1, u[1] -= 0x20;  // Р..Я
  } else if (Len == 2 && u[0] == 0xD0 && u[1] >= 0x80 && u[1] <= 0x8F) {
    u[0] = 0xD1, u[1] += 0x10;  // Ѐ..Џ
  }
  W += l;
}

// Words of headings in other languages as the English (or German, French, Spanish, Italian)
// words the readers know: Nordic, Finnish, Dutch, Portuguese, Polish, Czech, Hungarian,
// Turkish, Russian, Japanese, Chinese and Korean names of the quantities and units; empty for
// any other word.
std::string_view KnownWordOf(std::string_view W) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"frekvens", "frequency"}, {"frekvenssi", "frequency"}, {"taajuus", "frequency"},
      {"frequentie", "frequency"}, {"frequ\xC3\xAAncia", "frequency"}, {"frequencia", "frequency"},
      {"fr\xC3\xA9quence", "frequency"}, {"frequence", "frequency"},
      {"cz\xC4\x99stotliwo\xC5\x9B\xC4\x87", "frequency"}, {"czestotliwosc", "frequency"},
      {"kmito\xC4\x8D" "et", "frequency"}, {"frekvence", "frequency"}, {"frekvencia", "frequency"},
      {"frekans", "frequency"}, {"\xD1\x87\xD0\xB0\xD1\x81\xD1\x82\xD0\xBE\xD1\x82\xD0\xB0", "frequency"},
      {"\xE5\x91\xA8\xE6\xB3\xA2\xE6\x95\xB0", "frequency"}, {"\xE9\xA2\x91\xE7\x8E\x87", "frequency"},
      {"\xE9\xA0\xBB\xE7\x8E\x87", "frequency"}, {"\xEC\xA3\xBC\xED\x8C\x8C\xEC\x88\x98", "frequency"},
      {"pessure", "pressure"},  // as a scanner's exports spell it
      {"vaihe", "phase"}, {"f\xC3\xA1ze", "phase"}, {"f\xC3\xA1za", "phase"}, {"f\xC3\xA1zis", "phase"},
      {"faz", "phase"}, {"\xD1\x84\xD0\xB0\xD0\xB7\xD0\xB0", "phase"}, {"\xE4\xBD\x8D\xE7\x9B\xB8", "phase"},
      {"\xE7\x9B\xB8\xE4\xBD\x8D", "phase"}, {"\xEC\x9C\x84\xEC\x83\x81", "phase"},
      {"astetta", "deg"}, {"aste", "deg"}, {"stupn\xC4\x9B", "deg"}, {"stupn\xC5\x88\xC5\xAF", "deg"},
      {"stupe\xC5\x88", "deg"}, {"fok", "deg"}, {"derece", "deg"}, {"\xD0\xB3\xD1\x80\xD0\xB0\xD0\xB4", "deg"},
      {"\xD0\xB3\xD1\x80\xD0\xB0\xD0\xB4\xD1\x83\xD1\x81", "deg"},
      {"\xD0\xB3\xD1\x80\xD0\xB0\xD0\xB4\xD1\x83\xD1\x81\xD1\x8B", "deg"},
      {"\xD0\xB3\xD1\x80\xD0\xB0\xD0\xB4\xD1\x83\xD1\x81\xD0\xBE\xD0\xB2", "deg"}, {"\xE5\xBA\xA6", "deg"},
      {"impedans", "impedance"}, {"impedanssi", "impedance"}, {"impedancja", "impedance"},
      {"impedantie", "impedance"}, {"imped\xC3\xA2ncia", "impedance"}, {"imp\xC3\xA9" "dance", "impedance"},
      {"\xD0\xB8\xD0\xBC\xD0\xBF\xD0\xB5\xD0\xB4\xD0\xB0\xD0\xBD\xD1\x81", "impedance"},
      {"\xE3\x82\xA4\xE3\x83\xB3\xE3\x83\x94\xE3\x83\xBC\xE3\x83\x80\xE3\x83\xB3\xE3\x82\xB9", "impedance"},
      {"\xE9\x98\xBB\xE6\x8A\x97", "impedance"}, {"\xEC\x9E\x84\xED\x94\xBC\xEB\x8D\x98\xEC\x8A\xA4", "impedance"},
      {"zeit", "time"}, {"tiempo", "time"}, {"temps", "time"}, {"tempo", "time"}, {"tid", "time"},
      {"czas", "time"}, {"tijd", "time"}, {"aika", "time"}, {"\xC4\x8D" "as", "time"}, {"id\xC5\x91", "time"},
      {"\xD0\xB2\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F", "time"}, {"\xE6\x99\x82\xE9\x96\x93", "time"},
      {"\xE6\x97\xB6\xE9\x97\xB4", "time"}, {"\xEC\x8B\x9C\xEA\xB0\x84", "time"},
      {"taso", "level"}, {"hladina", "level"}, {"\xC3\xBArove\xC5\x88", "level"}, {"niv\xC3\xA5", "level"},
      {"poziom", "level"}, {"n\xC3\xADvel", "level"},
      {"\xD1\x83\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C", "level"},
      {"\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB", "level"},
      {"amplitud", "amplitude"}, {"amplitudi", "amplitude"}, {"amplituda", "amplitude"},
      {"\xE6\x8C\xAF\xE5\xB9\x85", "amplitude"}, {"\xE5\xB9\x85\xE5\xBA\xA6", "amplitude"},
      {"\xE9\x9F\xB3\xE5\x9C\xA7", "spl"}, {"\xE9\x9F\xB3\xE5\x9C\xA7\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB", "spl"},
      {"\xE5\xA3\xB0\xE5\x8E\x8B\xE7\xBA\xA7", "spl"}, {"\xEC\x9D\x8C\xEC\x95\x95", "spl"},
      // Cyrillic units: Hz, kHz, dB, ohm, ms, s
      {"\xD0\xB3\xD1\x86", "hz"}, {"\xD0\xBA\xD0\xB3\xD1\x86", "khz"}, {"\xD0\xB4\xD0\xB1", "db"},
      {"\xD0\xBE\xD0\xBC", "ohm"}, {"\xD0\xBC\xD1\x81", "ms"}, {"\xD1\x81", "s"},
  };
  for (const auto& [foreign, known] : kWords)
    if (W == foreign) return known;
  return {};
}

// The heading's words, lower case: runs of letters, "Ω" (either code point) standing as "ohm",
// a degree sign as "deg" (a units line "Hz;dB;°" heads a phase), words of other languages as
// KnownWordOf gives them. A heading in Windows-1252 is read as its UTF-8.
// Letters right after a digit go with their number ("2.83V 1m", "27mV" in a name): they tell
// a measuring condition, not the columns' unit, and land in Quantities.
std::vector<std::string> HeadingWords(std::string_view Text, std::vector<std::string>* Quantities = nullptr) {
  const std::string utf8 = IsValidUtf8(Text) ? std::string() : Windows1252ToUtf8(Text);
  const std::string_view S = utf8.empty() ? Text : utf8;
  std::vector<std::string> words;
  std::string w;
  bool afterDigit = false;
  // Within brackets after a number ("[ 0.13 V at 1 m]", "(2.83 V, 1 m)"): the words of a
  // condition, as "2.83V" is one.
  int depth = 0;
  bool numberInBrackets = false;
  auto flush = [&]() {
    if (!w.empty()) {
      if (const std::string_view known = KnownWordOf(w); !known.empty()) w = known;
      if (!afterDigit)
        words.push_back(std::move(w));
      else if (Quantities)
        Quantities->push_back(std::move(w));
    }
    w.clear();
    afterDigit = false;
  };
  for (size_t i = 0; i < S.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    if (std::isalpha(c)) {
      if (w.empty())
        afterDigit = (i > 0 && std::isdigit(static_cast<unsigned char>(S[i - 1]))) || (depth > 0 && numberInBrackets);
      w += static_cast<char>(std::tolower(c));
    } else if (S.substr(i, 2) == "\xC2\xB5" || S.substr(i, 2) == "\xCE\xBC") {  // micro sign, Greek mu
      w += 'u';
      i += 1;
    } else if (S.substr(i, 2) == "\xCE\xA9" || S.substr(i, 3) == "\xE2\x84\xA6") {
      w += "ohm";
      i += c == 0xCE ? 1 : 2;
    } else if (const size_t d = DegreeSignLength(S.substr(i)); d == 2 || (d == 1 && (i == 0 || static_cast<unsigned char>(S[i - 1]) < 0x80))) {
      // (a Latin-1 sign alone: after a byte of UTF-8 the same byte is part of another letter)
      flush();
      afterDigit = i > 0 && std::isdigit(static_cast<unsigned char>(S[i - 1]));  // "10°": an angle
      w = "deg";
      flush();
      i += d - 1;
    } else if (const size_t n = Utf8LetterLength(S.substr(i))) {
      if (w.empty())
        afterDigit = (i > 0 && std::isdigit(static_cast<unsigned char>(S[i - 1]))) || (depth > 0 && numberInBrackets);
      AppendLowerLetter(S.substr(i), n, w);
      i += n - 1;
    } else {
      flush();
      if (c == '[' || c == '(') {
        ++depth;
        numberInBrackets = false;
      } else if ((c == ']' || c == ')') && depth > 0) {
        --depth;
        numberInBrackets = false;
      } else if (depth > 0 && std::isdigit(c)) {
        numberInBrackets = true;
      }
    }
  }
  flush();
  return words;
}

bool IsTimeWord(const std::string& W) { return W == "time" || W == "t" || W == "s" || W == "sec"; }

// Seconds per unit of a time column headed in ms or us (the values are scaled to seconds); 0 else.
double SubSecondScale(const std::string& W) {
  if (W == "ms" || W == "msec") return 1e-3;
  if (W == "us" || W == "usec") return 1e-6;
  return 0.0;
}

// (and in the languages of other exports: German, Spanish, Italian)
bool IsFrequencyWord(const std::string& W) {
  return W == "frequency" || W == "freq" || W == "f" || W == "frequenz" || W == "frecuencia" || W == "frequenza";
}

// Hertz per unit of a frequency column headed in Hz or kHz (the values are scaled to hertz); 0 else.
double HertzPerUnit(const std::string& W) {
  if (W == "hz") return 1.0;
  if (W == "khz") return 1e3;
  return 0.0;
}

bool IsDegreeWord(const std::string& W) {
  // (degrees in the languages of other exports: "Fase (grados)", "Fas (grader)")
  return W == "deg" || W == "degree" || W == "degrees" || W == "grad" || W == "rad" || W == "radian" ||
         W == "radians" || W == "grados" || W == "gradi" || W == "graus" || W == "graden" || W == "grader" ||
         W == "stopnie";
}

bool StartsWithLower(std::string_view S, std::string_view Head) {
  if (S.size() < Head.size()) return false;
  for (size_t i = 0; i < Head.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != Head[i]) return false;
  return true;
}

// Removes a degree unit from the front of U.
bool TakeDegreeUnit(std::string_view& U) {
  if (const size_t n = DegreeSignLength(U)) {
    U.remove_prefix(n);
    return true;
  }
  for (std::string_view w : {"degrees", "degree", "deg"})
    if (StartsWithLower(U, w)) {
      U.remove_prefix(w.size());
      return true;
    }
  return false;
}

// One column of a directivity table: "10", "-90", "10°", "10 deg", "H10", "V-30", optionally
// followed by a unit in brackets. Reads the angle and whether it was marked as one (prefix or
// degree unit); TookNext when the following item is the unit alone ("10 deg").
bool ReadAngleItem(std::string_view Item, std::string_view Next, bool& TookNext, double& Angle, bool& Marked) {
  TookNext = false;
  Marked = false;
  std::string_view s = Item;
  if (s.size() > 1 && (s[0] == 'H' || s[0] == 'h' || s[0] == 'V' || s[0] == 'v') &&
      (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '-' || s[1] == '+')) {
    Marked = true;
    s.remove_prefix(1);
  }
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), Angle);
  if (r.ec != std::errc() || r.ptr == s.data() || !std::isfinite(Angle)) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  if (TakeDegreeUnit(s)) Marked = true;
  if (!s.empty() && (s.front() == '(' || s.front() == '[') && (s.back() == ')' || s.back() == ']')) s = {};
  if (!s.empty()) return false;
  std::string_view n = Next;
  if (!n.empty() && TakeDegreeUnit(n) && n.empty()) {
    Marked = true;
    TookNext = true;
  }
  return true;
}

bool IsHeadingSeparator(char C) { return C == ' ' || C == '\t' || C == ',' || C == ';' || C == '"' || C == '\r'; }

bool EqualLower(std::string_view S, std::string_view Lower) {
  return S.size() == Lower.size() && StartsWithLower(S, Lower);
}

// Items naming the axis of a directivity series ("On-Axis", "On axis", "OnAxis"): 0 degrees.
// Gives the number of items taken, 0 when there is none.
size_t OnAxisItems(std::span<const std::string_view> Items) {
  if (Items.empty()) return 0;
  for (std::string_view w : {"on-axis", "onaxis", "on_axis"})
    if (EqualLower(Items[0], w)) return 1;
  return Items.size() > 1 && EqualLower(Items[0], "on") && EqualLower(Items[1], "axis") ? 2 : 0;
}

std::vector<std::string_view> HeadingItems(std::string_view Heading) {
  std::vector<std::string_view> items;
  for (size_t i = 0; i < Heading.size();) {
    while (i < Heading.size() && IsHeadingSeparator(Heading[i])) ++i;
    const size_t b = i;
    while (i < Heading.size() && !IsHeadingSeparator(Heading[i])) ++i;
    if (i > b) items.push_back(Heading.substr(b, i - b));
  }
  return items;
}

// Angles read from a heading, where they hold: marked as angles by a unit or word, or else
// three or more in even steps (bare numbers could be anything).
std::vector<double> headingAngles(std::vector<double> Angles, bool Marked, std::vector<std::string> Texts,
                                  std::vector<std::string>* Out) {
  if (!Marked) {
    if (Angles.size() < 3) return {};
    const double step = Angles[1] - Angles[0];
    if (step == 0.0) return {};
    for (size_t j = 2; j < Angles.size(); ++j)
      if (std::fabs(Angles[j] - Angles[j - 1] - step) > 1e-6 * std::fabs(step)) return {};
  }
  if (Out) *Out = std::move(Texts);
  return Angles;
}

// The angles of the value columns of a heading such as "Freq 0 deg 10 deg ...", "Hz 0° 10°",
// "Frequency H0 H10 ..." or "Hz -90 -80 ... 90": the abscissa's name (no digit in it) and then
// one angle per column; with NameFirst false, angles alone ("On-Axis" "10°" "-10°" ... over
// pairs of frequency and level columns). Bare numbers count as angles only as three or more
// evenly spaced ones.
// Texts, when given, receives each angle as the heading writes it.
std::vector<double> ReadHeadingAngles(std::string_view Heading, bool NameFirst = true,
                                      std::vector<std::string>* Texts = nullptr) {
  const std::vector<std::string_view> items = HeadingItems(Heading);
  auto hasDigit = [](std::string_view S) {
    return std::any_of(S.begin(), S.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  const std::span<const std::string_view> all(items);
  size_t k = 0;
  if (NameFirst) {
    while (k < items.size() && !hasDigit(items[k]) && OnAxisItems(all.subspan(k)) == 0) ++k;  // the abscissa's name
    if (k == 0 || k == items.size()) return {};
  }
  std::vector<double> angles;
  std::vector<std::string> texts;
  // The text from item First to item Last.
  const auto text = [&items](size_t First, size_t Last) {
    return std::string(items[First].data(),
                       static_cast<size_t>(items[Last].data() + items[Last].size() - items[First].data()));
  };
  bool marked = false;
  for (; k < items.size(); ++k) {
    if ((items[k].front() == '(' || items[k].front() == '[') && !hasDigit(items[k])) continue;  // "0° [dB]"
    if (const size_t n = OnAxisItems(all.subspan(k))) {
      angles.push_back(0.0);
      texts.push_back(text(k, k + n - 1));
      marked = true;
      k += n - 1;
      continue;
    }
    double a = 0.0;
    bool took = false, m = false;
    if (!ReadAngleItem(items[k], k + 1 < items.size() ? items[k + 1] : std::string_view(), took, a, m)) return {};
    if (std::fabs(a) > 360.0) return {};
    angles.push_back(a);
    texts.push_back(text(k, took ? k + 1 : k));
    marked = marked || m;
    if (took) ++k;
  }
  if (angles.size() < 2) return {};
  return headingAngles(std::move(angles), marked, std::move(texts), Texts);
}

// The angles of a directivity table that gives each angle a level and a phase column, headed
// "Freq,0,,10,," (the phase cells empty), "Freq,0 dB,0 deg,10 dB,10 deg", "Hz<tab>0° SPL<tab>0° Phase"
// or "Freq,SPL 0deg,Phase 0deg": the first cell names the abscissa, each pair's level cell the
// angle (beside level words), its phase cell nothing, a phase word or the same angle. Cells are
// parted by tabs, commas or semicolons, as blanks would part "0 dB" too.
std::vector<double> ReadPairedHeadingAngles(std::string_view Heading, std::vector<std::string>* Texts) {
  const char sep = Heading.find('\t') != std::string_view::npos  ? '\t'
                   : Heading.find(',') != std::string_view::npos ? ','
                   : Heading.find(';') != std::string_view::npos ? ';'
                                                                 : '\0';
  if (sep == '\0') return {};
  std::vector<std::string_view> cells;
  for (size_t b = 0;;) {
    const size_t e = std::min(Heading.find(sep, b), Heading.size());
    std::string_view c = Heading.substr(b, e - b);
    while (!c.empty() && (c.front() == ' ' || c.front() == '"' || c.front() == '#' || c.front() == '*'))
      c.remove_prefix(1);
    while (!c.empty() && (c.back() == ' ' || c.back() == '"' || c.back() == '\r')) c.remove_suffix(1);
    cells.push_back(c);
    if (e == Heading.size()) break;
    b = e + 1;
  }
  // (a trailing separator, or the last phase cell left off)
  while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
  if (cells.size() % 2 == 0) cells.emplace_back();
  const auto hasDigit = [](std::string_view S) {
    return std::any_of(S.begin(), S.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };
  if (cells.size() < 5 || cells[0].empty() || hasDigit(cells[0]) || OnAxisItems(HeadingItems(cells[0])) > 0)
    return {};
  // The angle of a cell without the words in Skip: false when no angle or more than it is left.
  const auto angleOf = [](std::string_view Cell, std::initializer_list<std::string_view> Skip, double& Angle,
                          bool& Marked, bool& Skipped) {
    std::vector<std::string_view> rest;
    Skipped = false;
    for (std::string_view w : HeadingItems(Cell)) {
      if (std::any_of(Skip.begin(), Skip.end(), [w](std::string_view S) { return EqualLower(w, S); }))
        Skipped = true;
      else
        rest.push_back(w);
    }
    if (rest.size() == 1 && OnAxisItems(rest) == 0) rest.push_back({});
    if (rest.size() != 2) return OnAxisItems(rest) == rest.size() && !rest.empty() && (Angle = 0.0, Marked = true);
    bool took = false;
    return ReadAngleItem(rest[0], rest[1], took, Angle, Marked) && (took || rest[1].empty());
  };
  std::vector<double> angles;
  std::vector<std::string> texts;
  bool marked = false;
  for (size_t i = 1; i + 1 < cells.size(); i += 2) {
    double a = 0.0, p = 0.0;
    bool m = false, pm = false, level = false, phase = false;
    if (!angleOf(cells[i], {"spl", "db", "dbspl", "level", "mag", "magnitude", "[db]", "(db)"}, a, m, level) ||
        std::fabs(a) > 360.0)
      return {};
    if (!cells[i + 1].empty() && !angleOf(cells[i + 1], {"phase", "fase", "arg"}, p, pm, phase)) {
      // a phase word alone
      if (!EqualLower(cells[i + 1], "phase") && !EqualLower(cells[i + 1], "fase") && !EqualLower(cells[i + 1], "arg"))
        return {};
    } else if (!cells[i + 1].empty() && p != a) {
      return {};
    }
    angles.push_back(a);
    texts.emplace_back(cells[i]);
    marked = marked || m || level;
  }
  return headingAngles(std::move(angles), marked, std::move(texts), Texts);
}

bool IsImpedanceWord(const std::string& W) {
  return W == "impedance" || W == "impedanz" || W == "impedancia" || W == "impedenza" ||
         W == "ohm" || W == "ohms" || W == "mohm" || W == "kohm";
}

// Units of the value columns as heading words: unit kind, dB-level type (-1 none), in dB.
struct THeadingUnit {
  const char* Word;
  int32_t Unit, LevelType;
  bool Decibel;
  double Reference = 0.0;  // factor to the level type's reference, 0 for none
  double Scale = 1.0;      // base units per unit ("mV": 1e-3)
};
constexpr THeadingUnit kHeadingUnits[] = {
    {"pa", ut_Pressure, -1, false},         {"mpa", ut_Pressure, -1, false, 0.0, 1e-3},
    {"v", ut_Voltage, -1, false},           {"mv", ut_Voltage, -1, false, 0.0, 1e-3},
    {"uv", ut_Voltage, -1, false, 0.0, 1e-6},
    {"w", ut_Power, -1, false},             {"mw", ut_Power, -1, false, 0.0, 1e-3},
    {"db", ut_SCI, -1, true},               {"dbv", ut_Voltage, dbl_Rms, true},
    // dBu: re 0.7746 V rms, the voltage of 1 mW into 600 ohm
    {"dbu", ut_Voltage, dbl_Rms, true, 0.7745966692414834},
    // relative levels, as audio analysers head them ("dBr", A-weighted "dBrA")
    {"dbr", ut_SCI, -1, true},              {"dbra", ut_SCI, -1, true},
    {"dbspl", ut_Pressure, dbl_SoundPressure, true}, {"spl", ut_Pressure, dbl_SoundPressure, true},
    // rms volts, as audio analysers head their level columns ("Hz,Vrms")
    {"vrms", ut_Voltage, dbl_Rms, false},   {"mvrms", ut_Voltage, dbl_Rms, false, 0.0, 1e-3},
    {"uvrms", ut_Voltage, dbl_Rms, false, 0.0, 1e-6},
    // peak and peak-to-peak volts ("Hz,Vp", "Hz,Vpp"), read as peak values
    {"vp", ut_Voltage, -1, false},          {"vpk", ut_Voltage, -1, false},
    {"mvp", ut_Voltage, -1, false, 0.0, 1e-3}, {"mvpk", ut_Voltage, -1, false, 0.0, 1e-3},
    {"vpp", ut_Voltage, -1, false, 0.0, 0.5}, {"mvpp", ut_Voltage, -1, false, 0.0, 0.5e-3},
};

// A sound level meter's name of a level: "LAeq", "LZFmax", "LCpeak", "LAF", "Leq", "Lmax".
bool IsSoundLevelName(std::string_view W) {
  if (W.size() < 3 || W[0] != 'l') return false;
  W.remove_prefix(1);
  bool weighted = false;
  if (W[0] == 'a' || W[0] == 'c' || W[0] == 'z') {
    W.remove_prefix(1);
    weighted = true;
    if (!W.empty() && (W[0] == 'f' || W[0] == 's' || W[0] == 'i')) W.remove_prefix(1);
  }
  if (W.empty()) return weighted;
  return W == "eq" || W == "max" || W == "min" || W == "pk" || W == "peak" || (weighted && W == "e");
}

// The unit of the reference a level in dB names ("dB re 1 V", "(dB re 20 uPa)", "[dB re 1 pW]"), as a
// heading word ("v", "upa", "pw"); empty where the text names none.
std::string LevelReferenceUnit(std::string_view Text) {
  const auto letter = [](char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0; };
  for (size_t at = 0; at + 2 < Text.size(); ++at) {
    if (!StartsWithLower(Text.substr(at), "re") || (at > 0 && letter(Text[at - 1])) || letter(Text[at + 2])) continue;
    size_t b = at;
    while (b > 0 && (Text[b - 1] == ' ' || Text[b - 1] == '(' || Text[b - 1] == '[')) --b;
    if (b < 2 || !StartsWithLower(Text.substr(b - 2), "db") || (b > 2 && letter(Text[b - 3]))) continue;
    size_t i = at + 2;
    while (i < Text.size() && Text[i] == ' ') ++i;
    const size_t digits = i;
    while (i < Text.size() && (std::isdigit(static_cast<unsigned char>(Text[i])) || Text[i] == '.' || Text[i] == ','))
      ++i;
    if (i == digits) continue;
    while (i < Text.size() && Text[i] == ' ') ++i;
    // (a ratio's reference, "dB re 1 V/Pa", names no unit of the values)
    const size_t end = std::min(Text.find_first_of(" \t)],;/", i), Text.size());
    if (end < Text.size() && Text[end] == '/') continue;
    const std::vector<std::string> unit = HeadingWords(Text.substr(i, end - i));
    if (!unit.empty()) return unit[0];
  }
  return {};
}

// Reads the value unit from the words after the abscissa's; words naming different units
// leave it open. Text: the heading's words as written.
// A level in dB measured at a drive voltage ("[dB] / [2.83V 1m]") is a sound pressure level; one in dB
// re 1 V is in dBV, one re 20 uPa a sound pressure level, one re 1 pW a sound power level.
void ReadHeadingUnit(std::string_view Text, const std::vector<std::string>& Heading,
                     const std::vector<std::string>& Quantities, THeadingKind& K) {
  const std::string ref = LevelReferenceUnit(Text);
  if (ref == "pw") {
    K.ValueUnit = ut_Power;
    K.LevelType = dbl_SoundPower;
    K.Decibel = true;
    return;
  }
  // "Sound Pressure Level" is "SPL", "Sound pressure" a pressure (quantities: no unit's prefix).
  std::vector<std::string> Words;
  std::vector<bool> quantity;
  for (size_t i = 0; i < Heading.size(); ++i) {
    if (i + 1 < Heading.size() && Heading[i] == "sound" && Heading[i + 1] == "pressure") {
      const bool level = i + 2 < Heading.size() && Heading[i + 2] == "level";
      Words.push_back(level ? "spl" : "pa");
      quantity.push_back(true);
      i += level ? 2 : 1;
    } else {
      Words.push_back(IsSoundLevelName(Heading[i]) ? "spl" : Heading[i]);
      quantity.push_back(IsSoundLevelName(Heading[i]));
    }
  }
  // (the reference's unit is no condition of the measurement)
  std::vector<std::string> conditions = Quantities;
  if (!Words.empty() && (ref == "v" || ref == "upa")) {
    Words.push_back(ref == "v" ? "dbv" : "dbspl");
    quantity.push_back(true);
    conditions.erase(std::remove(conditions.begin(), conditions.end(), ref), conditions.end());
  }
  bool any = false, mixed = false;
  int32_t unit = ut_SCI, level = -1;
  bool decibel = false;
  double reference = 0.0, scale = 0.0;
  bool scales = false;  // units of other prefixes ("V" beside "mV")
  for (size_t i = 1; i < Words.size(); ++i) {
    const THeadingUnit* u = nullptr;
    for (const THeadingUnit& h : kHeadingUnits)
      if (Words[i] == h.Word) u = &h;
    if (!u) continue;
    decibel = decibel || u->Decibel;
    if (u->Reference > 0.0) reference = u->Reference;
    if (u->Unit != ut_SCI) {
      mixed = mixed || (any && u->Unit != unit);
      any = true;
      unit = u->Unit;
      if (!quantity[i]) {
        scales = scales || (scale > 0.0 && u->Scale != scale);
        scale = u->Scale;
      }
    }
    if (u->LevelType >= 0) {
      mixed = mixed || (level >= 0 && u->LevelType != level);
      level = u->LevelType;
    }
  }
  // "SPL [Pa]": the pressure itself, not its level.
  if (decibel && unit == ut_Pressure && std::find(Words.begin() + 1, Words.end(), "pa") != Words.end() &&
      std::find(Words.begin() + 1, Words.end(), "db") == Words.end() &&
      std::find(Words.begin() + 1, Words.end(), "dbspl") == Words.end())
    decibel = false;
  if (mixed || (decibel && unit == ut_Power)) return;
  if (decibel && unit == ut_SCI && level < 0 &&
      std::any_of(conditions.begin(), conditions.end(), [](const std::string& Q) { return Q == "v"; })) {
    unit = ut_Pressure;
    level = dbl_SoundPressure;
  }
  K.ValueUnit = unit;
  K.LevelType = level;
  K.Decibel = decibel;
  K.LevelReference = reference;
  K.ValueScale = decibel || scales || scale <= 0.0 ? 1.0 : scale;
  K.RmsValues = !decibel && unit == ut_Voltage && level == dbl_Rms;
}

// A percentage heads the values ("Hz,%", "THD+N (%)") where no other unit does: a "%" that
// follows no number ("1%" is a condition or a name).
bool HeadsPercent(std::string_view Heading) {
  for (size_t i = Heading.find('%'); i != std::string_view::npos; i = Heading.find('%', i + 1)) {
    size_t b = i;
    while (b > 0 && (Heading[b - 1] == ' ' || Heading[b - 1] == '(' || Heading[b - 1] == '[')) --b;
    if (b == 0 || !std::isdigit(static_cast<unsigned char>(Heading[b - 1]))) return true;
  }
  return false;
}

}  // namespace

namespace {

// A head line's text without its comment marks and the blanks around.
std::string_view StripHeadMarks(std::string_view T) {
  while (!T.empty() && (T.front() == '*' || T.front() == '#' || T.front() == '!' || T.front() == '\'' ||
                        T.front() == '/' || T.front() == ';' || static_cast<unsigned char>(T.front()) <= 32))
    T.remove_prefix(1);
  while (!T.empty() && static_cast<unsigned char>(T.back()) <= 32) T.remove_suffix(1);
  return T;
}

// A head line that only names something ("* L16RNX_16_048g_242_27mV", a file or a measurement):
// one word holding digits, "_" or ".", after any comment marks. It names no column.
bool IsNameLine(std::string_view T) {
  T = StripHeadMarks(T);
  if (T.empty() || T.find_first_of(" \t,;\"") != std::string_view::npos) return false;
  return T.find_first_of("0123456789_.") != std::string_view::npos;
}

// A piece of a head line that is a value in the unit of a condition alone ("8 ohm", "2.83V", "1 m").
bool IsConditionValue(std::string_view P) {
  while (!P.empty() && static_cast<unsigned char>(P.front()) <= 32) P.remove_prefix(1);
  while (!P.empty() && static_cast<unsigned char>(P.back()) <= 32) P.remove_suffix(1);
  size_t i = 0;
  while (i < P.size() && (std::isdigit(static_cast<unsigned char>(P[i])) || (i > 0 && P[i] == '.'))) ++i;
  if (i == 0) return false;
  while (i < P.size() && P[i] == ' ') ++i;
  if (P.size() - i > 4) return false;
  std::string unit;
  for (; i < P.size(); ++i) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(P[i])));
  for (const char* u : {"ohm", "ohms", "\xCE\xA9", "v", "mv", "vrms", "w", "m", "cm", "mm"})
    if (unit == u) return true;
  return false;
}

// A head line that describes the measurement ("* W18 woofer, 8 ohm, free air", "Tweeter<tab>2.83 V<tab>1 m"):
// pieces cut at tabs or commas, one a value with its unit alone, the first naming something of its
// own where a heading names the abscissa. No heading: its pieces title no columns and its units are
// no column's ("8 ohm" makes no impedance of a .frd).
bool DescribesMeasurement(std::string_view T) {
  T = StripHeadMarks(T);
  const char sep = T.find('\t') != std::string_view::npos ? '\t' : ',';
  if (T.find(sep) == std::string_view::npos) return false;
  bool value = false;
  std::string_view first;
  for (size_t b = 0, n = 0; b <= T.size(); ++n) {
    const size_t e = std::min(T.find(sep, b), T.size());
    const std::string_view piece = T.substr(b, e - b);
    if (n == 0) first = piece;
    value = value || IsConditionValue(piece);
    b = e + 1;
  }
  return value && !HeadingCurveName(first).empty();
}

// A data line: it begins with a number, or with a quoted one as spreadsheets and some tools
// write every item ("20.00","85.30").
bool StartsDataLine(std::string_view T) {
  if (IsAngleTitleLine(T)) return false;
  if (StartsNumber(T)) return true;
  if (T.size() < 3 || (T.front() != '"' && T.front() != '\'')) return false;
  const size_t close = T.find(T.front(), 1);
  if (close == std::string_view::npos) return false;
  // a number alone, with a decimal point or comma: a quoted heading such as "0 deg" is no data
  const std::string_view item = T.substr(1, close - 1);
  return StartsNumber(item) && item.find_first_not_of("0123456789+-.,eE") == std::string_view::npos;
}

// Words that head a column of point numbers ("No.", "Index", "Point").
bool IsIndexWord(const std::string& W) {
  return W == "no" || W == "nr" || W == "index" || W == "idx" || W == "point" || W == "pt" || W == "line" ||
         W == "row" || W == "bin" || W == "sample" || W == "n";
}

// The heading after its first column's: cut at the first tab, else comma, else semicolon, else
// run of blanks; empty where there is none.
std::string HeadingAfterFirstColumn(std::string_view H) {
  while (!H.empty() && static_cast<unsigned char>(H.front()) <= 32) H.remove_prefix(1);
  for (const char c : {'\t', ',', ';'})
    if (const size_t at = H.find(c); at != std::string_view::npos) return std::string(H.substr(at + 1));
  const size_t at = H.find(' ');
  return at == std::string_view::npos ? std::string() : std::string(H.substr(at + 1));
}

// The first column's heading, cut as HeadingAfterFirstColumn cuts it.
std::string_view FirstColumnHeading(std::string_view H) {
  while (!H.empty() && static_cast<unsigned char>(H.front()) <= 32) H.remove_prefix(1);
  for (const char c : {'\t', ',', ';'})
    if (const size_t at = H.find(c); at != std::string_view::npos) return H.substr(0, at);
  return H.substr(0, H.find(' '));
}

// The heading after an empty first cell (",freq", "\"\";\"freq\""); empty where the first cell holds
// text or nothing follows it. (A tab first may only indent the table, as its rows are; after a
// quoted empty cell it parts cells.)
std::string AfterEmptyFirstCell(std::string_view H) {
  while (!H.empty() && H.front() == ' ') H.remove_prefix(1);
  const bool quoted = H.substr(0, 2) == "\"\"";
  if (quoted) {
    H.remove_prefix(2);
    while (!H.empty() && H.front() == ' ') H.remove_prefix(1);
  }
  if (H.empty() || (H.front() != ',' && H.front() != ';' && !(quoted && H.front() == '\t'))) return {};
  return std::string(H.substr(1));
}

// Above: the head line before the heading, which may hold the angles of column pairs.
// AngleTexts receives the angles as written.
THeadingKind HeadingOf(const std::string& Heading, const std::string* Above, std::vector<std::string>& AngleTexts) {
  THeadingKind k;
  std::vector<std::string> quantities;
  const std::vector<std::string> words = HeadingWords(Heading, &quantities);
  if (words.empty()) return k;
  // An empty first cell over the rows' labels before a frequency or a time (",freq,spl" of a
  // pandas frame written with its index, "\"\",\"freq\",\"spl\"" of R's write.csv): a column of
  // point numbers as well.
  if (const std::string rest = AfterEmptyFirstCell(Heading); !rest.empty()) {
    const std::vector<std::string> after = HeadingWords(rest);
    if (after.size() > 1 && (IsFrequencyWord(after[0]) || HertzPerUnit(after[0]) > 0.0 || IsTimeWord(after[0]))) {
      k = HeadingOf(rest, Above, AngleTexts);
      k.IndexColumn = true;
      return k;
    }
  }
  // A column of point numbers before a frequency or a time ("No.,Freq(Hz),SPL(dB)", as
  // spreadsheets and analysers number their rows; "Bin<tab>X (Hz)<tab>Y (dBV)", the second
  // column a frequency by its unit): the heading of the columns after it.
  if (words.size() > 2 && IsIndexWord(words[0])) {
    const std::string rest = HeadingAfterFirstColumn(Heading);
    const std::vector<std::string> second = HeadingWords(FirstColumnHeading(rest));
    const bool abscissa = IsFrequencyWord(words[1]) || HertzPerUnit(words[1]) > 0.0 || IsTimeWord(words[1]) ||
                          (second.size() <= 3 && std::any_of(second.begin(), second.end(), [](const std::string& W) {
                             return HertzPerUnit(W) > 0.0;
                           }));
    if (abscissa && !rest.empty() && HeadingWords(rest).size() + 1 == words.size()) {
      k = HeadingOf(rest, Above, AngleTexts);
      k.IndexColumn = true;
      return k;
    }
  }
  k.Angles = ReadPairedHeadingAngles(Heading, &AngleTexts);
  const bool pairedAngles = !k.Angles.empty();
  if (k.Angles.empty()) k.Angles = ReadHeadingAngles(Heading, true, &AngleTexts);
  if (k.Angles.empty() && Above) k.Angles = ReadHeadingAngles(*Above, false, &AngleTexts);
  k.TimeAbscissa = IsTimeWord(words[0]);
  // "Angle [deg]  SPL [dB]": a polar response at one frequency (a directivity table's corner
  // "Angle" stands over angles of its own)
  k.AngleAbscissa = k.Angles.empty() && words.size() > 1 &&
                    (words[0] == "angle" || words[0] == "theta" || words[0] == "phi" || words[0] == "azimuth" ||
                     words[0] == "elevation" || words[0] == "winkel" || words[0] == "deg" || words[0] == "degree" ||
                     words[0] == "degrees");
  if (k.TimeAbscissa && words.size() > 1 && SubSecondScale(words[1]) > 0.0) k.AbscissaScale = SubSecondScale(words[1]);
  // "ms dB", "[us] [V]": the unit alone heads the time column
  if (SubSecondScale(words[0]) > 0.0) {
    k.TimeAbscissa = true;
    k.AbscissaScale = SubSecondScale(words[0]);
  }
  // "Frequency (kHz)", "f [kHz]", "kHz": the values are scaled to hertz (words are lower case:
  // "MHz" would be "mHz" too, and neither is an audio frequency)
  // (or in another language's word for it: "Frequenz [kHz]")
  // (a band's "Center Frequency (kHz)", "Centre freq [Hz]" likewise)
  const size_t f =
      words.size() > 2 && (words[0] == "center" || words[0] == "centre") && IsFrequencyWord(words[1]) ? 1 : 0;
  if (HertzPerUnit(words[f]) > 0.0) {
    k.FrequencyAbscissa = true;
    k.AbscissaScale = HertzPerUnit(words[f]);
  } else if (IsFrequencyWord(words[f]) ||
             (!k.TimeAbscissa && words.size() > f + 1 && HertzPerUnit(words[f + 1]) > 0.0)) {
    k.FrequencyAbscissa = true;
    if (words.size() > f + 1 && HertzPerUnit(words[f + 1]) > 0.0) k.AbscissaScale = HertzPerUnit(words[f + 1]);
  }
  // "Freq Z Phase", "f |Z| arg": a Z over frequency is an impedance (over x and y, a height), and
  // so is an "Imp" (over time, an impulse)
  // (a "Z" right after "dB" is a sound level meter's flat weighting, "dB(Z)", "dBZ")
  bool zWord = false;
  for (size_t i = 1; i < words.size(); ++i) zWord = zWord || (words[i] == "z" && words[i - 1] != "db");
  k.Impedance = std::any_of(words.begin() + 1, words.end(), IsImpedanceWord) ||
                (k.FrequencyAbscissa && (zWord || std::find(words.begin() + 1, words.end(), "imp") != words.end()));
  // an input impedance in kilohms, in ohms ("mOhm" may be milli- or megohms: as written)
  if (k.Impedance && std::find(words.begin() + 1, words.end(), "kohm") != words.end() &&
      std::none_of(words.begin() + 1, words.end(),
                   [](const std::string& W) { return W == "ohm" || W == "ohms" || W == "mohm"; }))
    k.ValueScale = 1e3;
  for (size_t i = 1; i < words.size(); ++i)
    if ((words[i] == "group" && i + 1 < words.size() && words[i + 1] == "delay") || words[i] == "groupdelay" ||
        words[i] == "gd")
      k.GroupDelay = true;
  // "Frequency (Hz)  Magnitude (dB)  Phase (deg)  Coherence", as transfer function exports end
  k.Coherence = words.size() > 2 && (words.back() == "coherence" || words.back() == "coh");
  k.CoherenceAlone = k.Coherence && std::none_of(words.begin() + 1, words.end(), [](const std::string& W) {
                       return W != "coherence" && W != "coh" && !IsFrequencyWord(W) && HertzPerUnit(W) <= 0.0;
                     });
  // "Freq dB deg": a last column in degrees after the values is their phase.
  k.Phase = pairedAngles || std::find(words.begin() + 1, words.end(), "phase") != words.end() ||
            std::find(words.begin() + 1, words.end(), "fase") != words.end() ||
            std::find(words.begin() + 1, words.end(), "fas") != words.end() ||
            std::find(words.begin() + 1, words.end(), "faza") != words.end() ||
            std::find(words.begin() + 1, words.end(), "arg") != words.end() ||
            (k.Angles.empty() && words.size() >= 3 && IsDegreeWord(words.back()) && !IsDegreeWord(words[1]));
  k.PhaseRadian = k.Phase && (words.back() == "rad" || words.back() == "radian" || words.back() == "radians");
  const auto named = [&words](std::initializer_list<std::string_view> Any) {
    return std::any_of(words.begin() + 1, words.end(),
                       [&Any](const std::string& W) { return std::find(Any.begin(), Any.end(), W) != Any.end(); });
  };
  k.RealImaginary = !k.Phase && named({"re", "real"}) && named({"im", "imag", "imaginary"});
  // "Freq R X", "Frequency [Hz]  R [Ohm]  X [Ohm]": resistance and reactance, an impedance's parts
  if (k.FrequencyAbscissa && !k.Phase && k.Angles.empty() && named({"r", "resistance"}) &&
      named({"x", "reactance"})) {
    k.RealImaginary = true;
    k.Impedance = true;
  }
  if (!k.Impedance) ReadHeadingUnit(Heading, words, quantities, k);
  k.PlainMagnitude = k.FrequencyAbscissa && k.Phase && !k.Impedance && !k.RealImaginary && k.Angles.empty() &&
                     !k.Decibel && k.LevelType < 0 && k.ValueUnit == ut_SCI && !k.GroupDelay && !k.Coherence &&
                     named({"magnitude", "mag", "amplitude", "ampl", "abs", "betrag", "module"}) &&
                     std::all_of(words.begin() + 1, words.end(), [](const std::string& W) {
                       return W == "magnitude" || W == "mag" || W == "amplitude" || W == "ampl" || W == "abs" ||
                              W == "betrag" || W == "module" || W == "phase" || W == "fase" || W == "arg" ||
                              IsDegreeWord(W) || IsFrequencyWord(W) || HertzPerUnit(W) > 0.0;
                     });
  // Phases alone ("Frequency (Hz)  Phase (deg)", an analyser's "Hz,deg,Hz,deg"): values in
  // degrees with no level to pair with, no levels in dB. (Numbers with degrees are angles.)
  const auto phaseWord = [](const std::string& W) {
    return W == "phase" || W == "fase" || W == "fas" || W == "faza" || W == "arg" ||
           (IsDegreeWord(W) && W != "rad" && W != "radian" && W != "radians");
  };
  if (k.Angles.empty() && !k.TimeAbscissa && !k.AngleAbscissa && !k.Impedance && words.size() > 1 &&
      k.ValueUnit == ut_SCI && !k.Decibel && k.LevelType < 0 &&
      std::none_of(Heading.begin(), Heading.end(),
                   [](char C) { return std::isdigit(static_cast<unsigned char>(C)) != 0; }) &&
      std::any_of(words.begin() + 1, words.end(), phaseWord) &&
      std::all_of(words.begin() + 1, words.end(), [&phaseWord](const std::string& W) {
        return phaseWord(W) || IsFrequencyWord(W) || HertzPerUnit(W) > 0.0 || W == "coherence" || W == "coh";
      })) {
    k.Phase = false;
    k.ValueUnit = ut_Degree;
  }
  if (!k.Impedance && !k.Decibel && k.LevelType < 0 && k.ValueUnit == ut_SCI && !k.Coherence &&
      HeadsPercent(Heading))
    k.ValueUnit = ut_Prozent;
  return k;
}

}  // namespace

std::string AngleRowHeading(std::string_view Row, std::string_view Next) {
  const std::vector<std::string_view> below = HeadingItems(Next);
  if (below.size() < 4 || !std::all_of(below.begin(), below.end(), [](std::string_view I) { return StartsNumber(I); }))
    return {};
  // The angles one per value column: the whole row (an empty corner), or all after a corner
  // of 0.
  std::vector<std::string> texts;
  std::vector<double> angles = ReadHeadingAngles(Row, false, &texts);
  if (angles.size() + 1 != below.size()) {
    const std::vector<std::string_view> items = HeadingItems(Row);
    double corner = 1.0;
    if (items.size() < 2 || std::from_chars(items[0].data(), items[0].data() + items[0].size(), corner).ptr !=
                                items[0].data() + items[0].size() || corner != 0.0)
      return {};
    const std::string_view rest = Row.substr(static_cast<size_t>(items[1].data() - Row.data()));
    texts.clear();
    angles = ReadHeadingAngles(rest, false, &texts);
    if (angles.size() + 1 != below.size()) return {};
  }
  // Bare numbers as angles step by whole or half degrees, at least one, over at most a turn
  // (a row of levels can be evenly spaced too, in a generated table).
  const double step = angles.size() > 1 ? std::fabs(angles[1] - angles[0]) : 0.0;
  const bool bare = std::all_of(texts.begin(), texts.end(), [](const std::string& T) {
    return T.find_first_not_of("+-.0123456789") == std::string::npos;
  });
  if (bare && (step < 1.0 || std::fabs(angles.back() - angles.front()) > 360.0 ||
               std::any_of(angles.begin(), angles.end(), [](double A) { return 2.0 * A != std::round(2.0 * A); })))
    return {};
  std::string heading = "Angle";
  for (const std::string& t : texts) heading += "\t" + t;
  return heading;
}

bool AngleRowToHeading(std::vector<std::string>& Lines) {
  for (size_t i = 0; i + 1 < Lines.size() && i < kHeadLinesSearched; ++i) {
    const std::string t = TrimText(Lines[i]);
    if (t.empty()) continue;
    if (t.find('=') != std::string::npos) return false;  // a file with settings says how to read it
    // an empty corner cell leaves a separator before the first number
    const size_t first = t.find_first_not_of(",;\t ");
    if (first == std::string::npos || !StartsNumber(std::string_view(t).substr(first))) continue;
    std::string heading = AngleRowHeading(Lines[i], Lines[i + 1]);
    if (heading.empty()) return false;
    Lines[i] = std::move(heading);
    return true;
  }
  return false;
}

namespace {

std::string_view TrimHeadingItem(std::string_view T);

// The cells of a row cut at tabs, else at semicolons or commas, whichever more (a decimal comma
// between semicolons), blanks and quotes around each taken off; empty cells kept. None for a
// line without such a separator.
std::vector<std::string_view> RowCells(std::string_view Line) {
  const auto semicolons = std::count(Line.begin(), Line.end(), ';');
  const auto commas = std::count(Line.begin(), Line.end(), ',');
  const char sep = Line.find('\t') != std::string_view::npos ? '\t'
                   : semicolons > 0 && semicolons >= commas ? ';'
                   : commas > 0                             ? ','
                                                            : '\0';
  std::vector<std::string_view> cells;
  if (sep == '\0') return cells;
  for (size_t b = 0;;) {
    const size_t e = std::min(Line.find(sep, b), Line.size());
    cells.push_back(TrimHeadingItem(Line.substr(b, e - b)));
    if (e == Line.size()) break;
    b = e + 1;
  }
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

bool IsValueCell(std::string_view C) {
  double v = 0.0;
  return StartsNumber(C) && TryReadItemNumber(C, v);
}

// A row's label naming band frequencies: "Band [Hz]", "Frequency", "1/3 Octave [Hz]", "Hz".
bool IsBandLabel(std::string_view Cell) {
  const std::vector<std::string> words = HeadingWords(Cell);
  return std::any_of(words.begin(), words.end(), [](const std::string& W) {
    return W == "band" || W == "bands" || IsFrequencyWord(W) || HertzPerUnit(W) > 0.0;
  });
}

// The label of a row and where its values (after a unit, if any) begin; false for a row of data
// or one without a label.
bool SplitLabelledRow(const std::vector<std::string_view>& Cells, std::string_view& Label, std::string_view& Unit,
                      size_t& Values) {
  size_t k = 0;
  while (k < Cells.size() && Cells[k].empty()) ++k;
  if (k == Cells.size() || StartsNumber(Cells[k])) return false;
  Label = Cells[k++];
  Unit = {};
  while (k < Cells.size() && Cells[k].empty()) ++k;
  // a unit: "dB", "[dB]", "dB(A)", "%", not a mark in place of a value ("-", "N/A")
  if (k < Cells.size() && !StartsNumber(Cells[k]) &&
      std::any_of(Cells[k].begin(), Cells[k].end(),
                  [](char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '%'; }) &&
      !EqualText(Cells[k], "n/a") && !EqualText(Cells[k], "#n/a")) {
    Unit = Cells[k++];
    while (k < Cells.size() && Cells[k].empty()) ++k;
  }
  Values = k;
  return true;
}

}  // namespace

bool BandRowsToColumns(std::vector<std::string>& Lines) {
  // Once a table is found, the lines are copied over (each table in place of its rows): a long
  // text of many tables costs no moves of the lines after each.
  std::vector<std::string> out;
  size_t done = 0;  // the lines before it are in out
  bool found = false;
  for (size_t i = 0; i + 1 < Lines.size(); ++i) {
    // most lines are rows of numbers or settings: their first character tells them
    const std::string_view line = Lines[i];
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || StartsNumber(line.substr(first))) continue;
    if (line.find('=') != std::string_view::npos) break;  // a file with settings says how to read it
    const std::vector<std::string_view> cells = RowCells(line);
    std::string_view label, unit;
    size_t at = 0;
    if (cells.size() < 5 || !SplitLabelledRow(cells, label, unit, at) || !unit.empty() || !IsBandLabel(label)) continue;
    // four or more rising frequencies, as many as follow the label
    std::vector<std::string_view> bands;
    double last = 0.0;
    for (; at < cells.size() && IsValueCell(cells[at]); ++at) {
      double f = 0.0;
      TryReadItemNumber(cells[at], f);
      if (!(f > last) || !std::isfinite(f)) break;
      last = f;
      bands.push_back(cells[at]);
    }
    if (bands.size() < 4) continue;
    // the rows of levels below: a label, a unit or none, a value (or a mark) per band
    struct TRow {
      std::string Name;
      std::vector<std::string> Values;
    };
    std::vector<TRow> rows;
    size_t r = i + 1;
    for (; r < Lines.size(); ++r) {
      const std::vector<std::string_view> c = RowCells(Lines[r]);
      std::string_view name, u;
      size_t v = 0;
      if (!SplitLabelledRow(c, name, u, v) || c.size() < v + bands.size()) break;
      const size_t numbers = static_cast<size_t>(
          std::count_if(c.begin() + static_cast<std::ptrdiff_t>(v),
                        c.begin() + static_cast<std::ptrdiff_t>(v + bands.size()), IsValueCell));
      if (2 * numbers < bands.size()) break;
      TRow row;
      row.Name = std::string(name);
      if (!u.empty()) {
        while (!u.empty() && (u.front() == '[' || u.front() == '(')) u.remove_prefix(1);
        while (!u.empty() && (u.back() == ']' || u.back() == ')')) u.remove_suffix(1);
        row.Name += " [" + std::string(u) + "]";
      }
      for (size_t k = 0; k < bands.size(); ++k) row.Values.emplace_back(c[v + k]);
      rows.push_back(std::move(row));
    }
    if (rows.empty()) continue;
    std::vector<std::string> table;
    table.reserve(bands.size() + 1);
    std::string heading(label);
    for (const TRow& row : rows) heading += "\t" + row.Name;
    table.push_back(std::move(heading));
    for (size_t k = 0; k < bands.size(); ++k) {
      std::string t(bands[k]);
      for (const TRow& row : rows) t += "\t" + row.Values[k];
      table.push_back(std::move(t));
    }
    if (!found) out.reserve(Lines.size() + table.size());
    out.insert(out.end(), std::make_move_iterator(Lines.begin() + static_cast<std::ptrdiff_t>(done)),
               std::make_move_iterator(Lines.begin() + static_cast<std::ptrdiff_t>(i)));
    out.insert(out.end(), std::make_move_iterator(table.begin()), std::make_move_iterator(table.end()));
    done = r;
    i = r - 1;
    found = true;
  }
  if (!found) return false;
  out.insert(out.end(), std::make_move_iterator(Lines.begin() + static_cast<std::ptrdiff_t>(done)),
             std::make_move_iterator(Lines.end()));
  Lines = std::move(out);
  return true;
}

namespace {

bool IsRowOfData(std::string_view T) {
  while (!T.empty() && static_cast<unsigned char>(T.front()) <= 32) T.remove_prefix(1);
  // most lines of a long file are rows of numbers: the first character tells them
  const unsigned char c = T.empty() ? 0 : static_cast<unsigned char>(T.front());
  const bool maybeData = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == '"' || c == '\'';
  return maybeData && StartsDataLine(T);
}

// The first number of a data row, NaN where it has none.
double FirstNumber(std::string_view T) {
  while (!T.empty() && (static_cast<unsigned char>(T.front()) <= 32 || T.front() == '"' || T.front() == '\''))
    T.remove_prefix(1);
  size_t n = 0;
  while (n < T.size() && static_cast<unsigned char>(T[n]) > 32 && T[n] != ',' && T[n] != ';' && T[n] != '"') ++n;
  double v = 0.0;
  return TryReadItemNumber(T.substr(0, n), v) ? v : std::nan("");
}

// The text of a head line as pages repeat it: blanks and form feeds around taken off.
std::string_view PageLineText(std::string_view T) {
  while (!T.empty() && static_cast<unsigned char>(T.front()) <= 32) T.remove_prefix(1);
  while (!T.empty() && static_cast<unsigned char>(T.back()) <= 32) T.remove_suffix(1);
  return T;
}

}  // namespace

bool JoinPagesOfOneTable(std::vector<std::string>& Lines) {
  std::vector<bool> drop;
  size_t heading = std::string::npos;  // the heading above the current run of rows
  size_t lastRow = std::string::npos, runStart = std::string::npos;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (!IsRowOfData(Lines[i])) continue;
    if (lastRow != std::string::npos && i > lastRow + 1) {
      // lines between two runs of rows: a page break and the heading repeated over rows that go
      // on rising from where the page before ended
      bool pageBreak = false;
      size_t own = std::string::npos;
      for (size_t k = lastRow + 1; k < i; ++k) {
        pageBreak = pageBreak || Lines[k].find('\f') != std::string::npos;
        if (!PageLineText(Lines[k]).empty()) own = k;
      }
      const double before = FirstNumber(Lines[lastRow]), after = FirstNumber(Lines[i]);
      const bool rising = runStart < lastRow && FirstNumber(Lines[runStart]) < before;
      if (pageBreak && heading != std::string::npos && own != std::string::npos &&
          PageLineText(Lines[own]) == PageLineText(Lines[heading]) && rising && after > before) {
        if (drop.empty()) drop.assign(Lines.size(), false);
        for (size_t k = lastRow + 1; k < i; ++k) drop[k] = true;
      } else {
        heading = own;
        runStart = i;
      }
    } else if (lastRow == std::string::npos) {
      runStart = i;
      for (size_t k = i; k-- > 0;)
        if (!PageLineText(Lines[k]).empty()) {
          heading = k;
          break;
        }
    }
    lastRow = i;
  }
  if (drop.empty()) return false;
  size_t out = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (drop[i]) continue;
    if (out != i) Lines[out] = std::move(Lines[i]);
    ++out;
  }
  Lines.resize(out);
  return true;
}

std::vector<THeadingKind> ReadLaterHeadings(const TWekTextLines& Lines, std::string_view FileExtension) {
  std::vector<THeadingKind> out;
  bool seenData = false;
  size_t run = 0;  // first line after the last data line
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (!IsRowOfData(Lines[i].Text)) continue;
    // (a bound for files that interleave notes and rows: each heading costs microseconds)
    if (seenData && i > run && out.size() < 10000) {
      const TWekTextLines between(Lines.begin() + static_cast<std::ptrdiff_t>(run),
                                  Lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      THeadingKind k = ReadColumnHeading(between, FileExtension);
      if (k.Texts && k.DataLine == Lines[i].Id) out.push_back(std::move(k));
    }
    seenData = true;
    run = i + 1;
  }
  return out;
}

namespace {

// Whether a head line heads columns: it names an abscissa, a kind, a unit or angles.
bool HeadsColumns(const std::string& Line) {
  std::vector<std::string> texts;
  const THeadingKind k = HeadingOf(Line, nullptr, texts);
  return k.FrequencyAbscissa || k.TimeAbscissa || k.AngleAbscissa || k.IndexColumn || !k.Angles.empty() ||
         k.Impedance || k.Phase || k.Decibel || k.RealImaginary || k.ValueUnit != ut_SCI || k.LevelType >= 0;
}

// The title a head line gives the block below it ("# Woofer", "* Measurement: Woofer"): its text
// without comment marks and a label such as "Measurement:"; empty for a line of settings or one
// too long for a name.
std::string TitleOf(std::string_view Line) {
  std::string_view t = StripHeadMarks(Line);
  // a spreadsheet's row of one cell: "Woofer,,", "\"Woofer\";;"
  while (!t.empty() && (t.back() == ',' || t.back() == ';' || static_cast<unsigned char>(t.back()) <= 32))
    t.remove_suffix(1);
  // a setting's row of a label and its number ("Points,40", "Channels<tab>2") names no block; a
  // remark's "Woofer, 2.83 V" does
  if (const size_t sep = t.find_last_of("\t,;");
      sep != std::string_view::npos && (t[sep] == '\t' || t[sep + 1] != ' ')) {
    std::string last = TrimText(t.substr(sep + 1));
    if (last.size() >= 2 && last.front() == '"' && last.back() == '"') last = last.substr(1, last.size() - 2);
    if (StartsNumber(last)) return {};
  }
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  if (t.empty() || t.size() > 60 || t.find('=') != std::string_view::npos ||
      std::none_of(t.begin(), t.end(), [](char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0; }))
    return {};
  if (const size_t colon = t.find(':'); colon != std::string_view::npos) {
    const std::string label = TrimText(t.substr(0, colon));
    for (const char* l : {"measurement", "name", "title", "label", "curve", "trace", "data set", "dataset"})
      if (EqualText(label, l)) {
        t = StripHeadMarks(t.substr(colon + 1));
        break;
      }
  }
  return std::string(t);
}

}  // namespace

std::vector<std::pair<int32_t, std::string>> ReadBlockTitles(const TWekTextLines& Lines) {
  std::vector<std::pair<int32_t, std::string>> out;
  // the last two lines with text since the last data line
  const std::string* last = nullptr;
  const std::string* before = nullptr;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (!IsRowOfData(Lines[i].Text)) {
      const std::string& l = Lines[i].Text;
      if (std::any_of(l.begin(), l.end(), [](char C) { return static_cast<unsigned char>(C) > 32; })) {
        before = last;
        last = &Lines[i].Text;
      }
      continue;
    }
    if (last && out.size() < 10000) {
      // the line above the block's heading, else the line above its data
      const std::string* title = HeadsColumns(*last) ? before : last;
      if (title) out.emplace_back(Lines[i].Id, TitleOf(*title));
    }
    last = before = nullptr;
  }
  return out;
}

std::string ReadMeasurementName(const TWekTextLines& Lines) {
  std::string name;
  for (size_t i = 0; i < Lines.size() && i < kHeadLinesSearched; ++i) {
    const TWekTextLine& line = Lines[i];
    if (IsRowOfData(line.Text)) break;
    const std::string_view t = StripHeadMarks(line.Text);
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon > 20 || !EqualText(TrimText(t.substr(0, colon)), "measurement"))
      continue;
    if (!name.empty()) return {};  // two: neither names the block
    name = TitleOf(t);
    if (name.empty()) return {};
  }
  return name;
}

namespace {

// Words that speak of an impedance in a head line or a file's name ("* Impedance", "; Z of the
// woofer", "woofer_imp"); a "Z" after "dB" is a flat weighting.
bool SpeaksOfImpedance(std::string_view Text) {
  const std::vector<std::string> words = HeadingWords(Text);
  for (size_t i = 0; i < words.size(); ++i)
    if (IsImpedanceWord(words[i]) || words[i] == "imp" || words[i] == "zma" ||
        (words[i] == "z" && (i == 0 || words[i - 1] != "db")))
      return true;
  return false;
}

}  // namespace

namespace {

bool CutHeading(std::string_view Line, char Separator, bool Run, size_t Limit, std::vector<std::string>& Items);

// Whether a heading names the last two of its data line's columns as curves of their own
// ("Freq,Woofer,Tweeter"): heading and data cut at the same tab, semicolon or comma into as many
// items. A design file's third column is no phase then.
bool HeadingNamesLastTwoCurves(std::string_view Heading, std::string_view DataLine) {
  const auto separatorOf = [](std::string_view L) {
    return L.find('\t') != std::string_view::npos ? '\t' : L.find(';') != std::string_view::npos ? ';'
         : L.find(',') != std::string_view::npos ? ',' : ' ';
  };
  const char sep = separatorOf(Heading);
  if (sep == ' ' || separatorOf(DataLine) != sep) return false;
  constexpr size_t kItems = 256;
  std::vector<std::string> names, cells;
  if (!CutHeading(Heading, sep, false, kItems, names) || !CutHeading(DataLine, sep, false, kItems, cells))
    return false;
  return names.size() >= 3 && names.size() == cells.size() && !HeadingCurveName(names[names.size() - 2]).empty() &&
         !HeadingCurveName(names.back()).empty();
}

// A head line that lists the value columns' quantities, comma or tab separated, maybe behind a
// label ("* Data: db(Response), Group Delay (sec)", as a measurement program heads its export in a
// block of comment lines): Values pieces, each a quantity ColumnQuantity knows. Whether it is
// one, and whether its last quantity is a (group) delay.
bool ListsColumnQuantities(std::string_view Line, size_t Values, bool& DelayLast) {
  std::string_view t = StripHeadMarks(Line);
  if (const size_t colon = t.find(':'); colon != std::string_view::npos && colon <= 20 &&
                                        std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon), [](char C) {
                                          return std::isalpha(static_cast<unsigned char>(C)) || C == ' ';
                                        }))
    t = StripHeadMarks(t.substr(colon + 1));
  const char sep = t.find('\t') != std::string_view::npos ? '\t' : ',';
  std::vector<std::string> pieces;
  if (Values < 2 || !CutHeading(t, sep, false, Values + 1, pieces) || pieces.size() != Values) return false;
  // (a value with its unit is a condition, "5 ms", "2.83 V": no column's quantity)
  for (const std::string& p : pieces) {
    const std::vector<std::string_view> items = HeadingItems(p);
    if (ColumnQuantity(p).Kind == cq_None ||
        std::any_of(items.begin(), items.end(), [](std::string_view I) { return StartsNumber(I); }))
      return false;
  }
  const TColumnQuantityRec last = ColumnQuantity(pieces.back());
  DelayLast = last.Kind == cq_Other && last.Delay;
  return true;
}

}  // namespace

THeadingKind ReadColumnHeading(const TWekTextLines& Lines, std::string_view FileExtension,
                               std::string_view FileName, const std::vector<int32_t>& NoHeading) {
  const std::string *heading = nullptr, *above = nullptr, *higher = nullptr;
  int32_t headingId = -1, aboveId = -1;
  THeadingKind k;
  bool headSpeaksOfImpedance = false, namedCurves = false;
  std::vector<const std::string*> headLines;  // with text, before the data
  std::string dataLine;
  for (size_t i = 0; i < Lines.size() && i < kHeadLinesSearched; ++i) {
    const std::string t = TrimText(Lines[i].Text);
    if (t.empty() || t.find('=') != std::string::npos) continue;  // keyword lines are no heading
    if (std::find(NoHeading.begin(), NoHeading.end(), Lines[i].Id) != NoHeading.end()) continue;
    if (StartsDataLine(t)) {
      dataLine = t;
      if (heading) {
        auto texts = std::make_shared<THeadingKind::TTexts>();
        k = HeadingOf(*heading, above, texts->Angles);
        texts->Line = StripHeadMarks(*heading);
        // names over the groups of columns may stand over a line of quantities ("X,Y,X,Y" over
        // "Hz,dBSPL,Hz,dBSPL")
        // (a heading of comment marks alone, "****" closing a comment block, has nothing above it
        // that names its columns)
        if (texts->Line.empty()) above = higher = nullptr;
        texts->AboveQuantities = above && higher && NamesNoCurve(*above);
        if (above) texts->Above = StripHeadMarks(texts->AboveQuantities ? *higher : *above);
        texts->AboveAdjacent = above && !texts->AboveQuantities && aboveId + 1 == headingId;
        k.Texts = std::move(texts);
        k.DataLine = Lines[i].Id;
        namedCurves = HeadingNamesLastTwoCurves(StripHeadMarks(*heading), t);
      }
      break;
    }
    if (heading) headSpeaksOfImpedance = headSpeaksOfImpedance || SpeaksOfImpedance(*heading);
    headLines.push_back(&Lines[i].Text);
    if (IsNameLine(t) || DescribesMeasurement(t)) {
      headSpeaksOfImpedance = headSpeaksOfImpedance || SpeaksOfImpedance(t);
      continue;
    }
    higher = above;
    above = heading;
    heading = &Lines[i].Text;
    aboveId = headingId;
    headingId = Lines[i].Id;
  }
  // Where the line over the data heads no column (a row of asterisks closing a comment block, a
  // remark), a head line that lists the columns' quantities names them: its last a group delay
  // is no phase.
  const bool headsNothing = !k.FrequencyAbscissa && !k.TimeAbscissa && !k.AngleAbscissa && !k.IndexColumn &&
                            k.Angles.empty() && !k.Impedance && !k.Phase && !k.Decibel && !k.RealImaginary &&
                            !k.GroupDelay && !k.Coherence && k.ValueUnit == ut_SCI && k.LevelType < 0;
  if (headsNothing && !dataLine.empty()) {
    const size_t values = HeadingItems(dataLine).size();
    for (auto l = headLines.rbegin(); l != headLines.rend() && values > 1; ++l)
      if (bool delay = false; ListsColumnQuantities(**l, values - 1, delay)) {
        k.GroupDelay = delay;
        break;
      }
  }
  // Loudspeaker design files: frequency, level or impedance, and phase in degrees. The name
  // says what the values are unless the heading names another kind; a column the heading
  // names as group delay is no phase.
  const bool otherKind = k.Impedance || k.TimeAbscissa || !k.Angles.empty() ||
                         (k.ValueUnit != ut_SCI && k.ValueUnit != ut_Pressure) ||
                         (k.LevelType >= 0 && k.LevelType != dbl_SoundPressure);
  const bool level = k.Decibel || k.ValueUnit != ut_SCI || k.LevelType >= 0;
  if (!otherKind && !(k.ValueUnit == ut_Pressure && !k.Decibel) && EqualText(FileExtension, "frd")) {
    k.FrequencyAbscissa = true;
    k.Phase = k.Phase || (!k.GroupDelay && !namedCurves);
    k.Decibel = true;
    k.LevelType = dbl_SoundPressure;
    k.ValueUnit = ut_Pressure;
  } else if (!level && !k.TimeAbscissa && k.Angles.empty() && EqualText(FileExtension, "zma")) {
    k.FrequencyAbscissa = true;
    k.Phase = k.Phase || (!k.GroupDelay && !namedCurves);
    k.Impedance = true;
  }
  if (k.PlainMagnitude) {
    const size_t slash = FileName.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
    k.ImpedanceNamed = headSpeaksOfImpedance || SpeaksOfImpedance(name.substr(0, name.rfind('.')));
  }
  return k;
}

namespace {

std::string_view TrimHeadingItem(std::string_view T) {
  for (;;) {
    while (!T.empty() && static_cast<unsigned char>(T.front()) <= 32) T.remove_prefix(1);
    while (!T.empty() && static_cast<unsigned char>(T.back()) <= 32) T.remove_suffix(1);
    if (T.size() < 2 || (T.front() != '"' && T.front() != '\'') || T.back() != T.front()) return T;
    T = T.substr(1, T.size() - 2);
  }
}

// Items of Line cut at Separator outside double quotes; Run: a run of separators cuts once.
// Empty items at the end do not count ("Frequency,SPL,Phase,"). False, with Items partly
// filled, as soon as there are more than Limit items: a long line of separators allocates
// no more than the columns it may name.
bool CutHeading(std::string_view Line, char Separator, bool Run, size_t Limit, std::vector<std::string>& Items) {
  Items.clear();
  Items.reserve(std::min(Limit, static_cast<size_t>(std::count(Line.begin(), Line.end(), Separator)) + 1));
  size_t empty = 0;  // empty items not yet stored: they count only before another item
  bool quoted = false;
  size_t b = 0;
  for (size_t i = 0; i <= Line.size(); ++i) {
    if (i < Line.size()) {
      if (Line[i] == '"') quoted = !quoted;
      if (quoted || Line[i] != Separator) continue;
    }
    const std::string_view item = TrimHeadingItem(Line.substr(b, i - b));
    if (item.empty()) {
      ++empty;
    } else {
      if (Items.size() + empty + 1 > Limit) return false;
      Items.resize(Items.size() + empty);
      empty = 0;
      Items.emplace_back(item);
    }
    if (Run)
      while (i + 1 < Line.size() && Line[i + 1] == Separator) ++i;
    b = i + 1;
  }
  return true;
}

// Words of a heading that name only a unit or the quantity, no curve of their own.
bool IsGenericHeadingWord(const std::string& W) {
  static const char* const kWords[] = {
      "hz", "khz", "db", "dbv", "dbu", "dbr", "dbra", "dbfs", "dba", "dbspl", "spl", "pa", "mpa", "upa", "pw", "v",
      "mv", "uv", "vrms", "mvrms", "uvrms", "vp", "vpk", "mvp", "mvpk", "vpp", "mvpp", "w", "mw", "ohm", "ohms", "mohm",
      "kohm", "deg", "degree", "degrees", "rad", "radian", "radians", "s", "sec", "ms", "msec", "us", "usec", "m",
      "frequency", "freq", "f", "magnitude", "mag", "level", "amplitude", "ampl", "value", "values", "data", "response",
      "sound", "pressure", "p", "phase", "impedance", "z", "time", "t", "gain", "real", "re", "imag", "imaginary", "im",
      "voltage", "current", "power", "group", "delay", "abs", "x", "y", "in", "unit", "units", "coherence", "coh", "gd",
      "arg", "imp",
      // the same in the languages of other exports (German, French, Spanish, Italian)
      "pegel", "betrag", "schalldruck", "schalldruckpegel", "zeit", "spannung", "strom", "niveau", "module",
      "temps", "tension", "nivel", "fase", "livello", "tempo", "fas", "faza"};
  return IsFrequencyWord(W) || IsImpedanceWord(W) || IsDegreeWord(W) ||
         std::any_of(std::begin(kWords), std::end(kWords), [&W](const char* K) { return W == K; });
}

// Words of the quantity that may follow a curve's name in its heading ("Woofer SPL", "Left Phase").
bool IsQuantityWord(const std::string& W) {
  static const char* const kWords[] = {
      "spl", "dbspl", "level", "magnitude", "mag", "amplitude", "ampl", "db", "dbv", "dbu", "dbr", "dbra", "dbfs",
      "dba", "phase", "imp", "z", "gain", "response", "pressure", "pegel", "betrag", "schalldruck",
      "schalldruckpegel", "niveau", "nivel", "livello", "fase", "fas", "faza", "module"};
  return IsImpedanceWord(W) || IsDegreeWord(W) ||
         std::any_of(std::begin(kWords), std::end(kWords), [&W](const char* K) { return W == K; });
}

// A heading without the quantity and units after the curve's name ("Tweeter SPL [dB]": "Tweeter") or
// before it ("SPL Tweeter"); the whole heading where no name would remain ("0 deg", "Line In").
std::string_view WithoutQuantity(std::string_view H) {
  const auto breaks = [](char C) { return C == ' ' || C == '\t' || C == '_' || C == '-' || C == '/'; };
  std::string_view t = H;
  bool pressure = false;  // "sound" goes only with "pressure" ("Woofer Sound Pressure Level")
  for (;;) {
    while (!t.empty() && breaks(t.back())) t.remove_suffix(1);
    if (t.empty()) break;
    if (t.back() == ')' || t.back() == ']') {
      // a unit in brackets ("(dB)", "[deg]", "(Ohm)")
      const size_t open = t.rfind(t.back() == ')' ? '(' : '[');
      if (open == std::string_view::npos) break;
      const std::vector<std::string> words = HeadingWords(t.substr(open));
      if (words.empty() || !std::all_of(words.begin(), words.end(), IsGenericHeadingWord)) break;
      t = t.substr(0, open);
      continue;
    }
    size_t b = t.size();
    while (b > 0 && !breaks(t[b - 1]) && t[b - 1] != ')' && t[b - 1] != ']') --b;
    const std::string_view last = t.substr(b);
    if (last.find_first_of("0123456789([") != std::string_view::npos) break;
    const std::vector<std::string> words = HeadingWords(last);
    if (words.size() != 1 || !(IsQuantityWord(words[0]) || (words[0] == "sound" && pressure))) break;
    pressure = words[0] == "pressure";
    t = t.substr(0, b);
  }
  // the same before the name ("SPL Woofer", "Phase Woofer"); the last word stays
  for (;;) {
    size_t e = 0;
    while (e < t.size() && !breaks(t[e])) ++e;
    if (e == 0 || e == t.size()) break;
    const std::string_view first = t.substr(0, e);
    if (first.find_first_of("0123456789()[]") != std::string_view::npos) break;
    const std::vector<std::string> words = HeadingWords(first);
    if (words.size() != 1 || !IsQuantityWord(words[0])) break;
    t = t.substr(e);
    while (!t.empty() && breaks(t.front())) t.remove_prefix(1);
  }
  const bool letters = std::any_of(t.begin(), t.end(), [](char C) {
    return std::isalpha(static_cast<unsigned char>(C)) || static_cast<unsigned char>(C) >= 0x80;
  });
  return letters ? t : H;
}

}  // namespace

TColumnQuantityRec ColumnQuantity(std::string_view Heading) {
  TColumnQuantityRec r;
  std::vector<std::string> quantities;
  std::vector<std::string> words = HeadingWords(Heading, &quantities);
  if (words.empty()) return r;
  r.Coherence = words[0] == "coherence" || words[0] == "coh";
  // (as HeadingOf reads the words after the abscissa's: a placeholder first)
  words.insert(words.begin(), std::string());
  const auto has = [&words](std::initializer_list<std::string_view> Any) {
    return std::any_of(words.begin() + 1, words.end(),
                       [&Any](const std::string& W) { return std::find(Any.begin(), Any.end(), W) != Any.end(); });
  };
  bool impedance = std::any_of(words.begin() + 1, words.end(), IsImpedanceWord) || has({"ze", "zin", "imp", "zmag"});
  for (size_t i = 1; i < words.size(); ++i) impedance = impedance || (words[i] == "z" && words[i - 1] != "db");
  THeadingKind unit;
  if (!impedance) ReadHeadingUnit(Heading, words, quantities, unit);
  const bool level = !impedance && (unit.Decibel || unit.LevelType >= 0 || has({"level", "pegel", "niveau", "nivel"}));
  if (has({"phase", "fase", "fas", "faza", "arg"}) ||
      (std::any_of(words.begin() + 1, words.end(), IsDegreeWord) && !impedance && !level)) {
    r.Kind = cq_Phase;
    r.PhaseOf = impedance ? cq_Impedance : level ? cq_Level : cq_None;
    r.Radian = has({"rad", "radian", "radians"});
    return r;
  }
  if (impedance) {
    r.Kind = cq_Impedance;
  } else if (level) {
    r.Kind = cq_Level;
    r.Decibel = unit.Decibel;
    r.LevelType = unit.LevelType;
    r.ValueUnit = unit.ValueUnit;
  } else if (!r.Coherence && (HeadsPercent(Heading) || has({"percent", "pct"}))) {
    r.Kind = cq_Percent;
  } else if (has({"group", "delay", "gd", "ms", "msec", "us"})) {
    r.Kind = cq_Other;
    r.Delay = true;
  } else if (has({"mm", "cm", "um", "m", "in", "xd", "excursion", "displacement", "vel", "velocity", "efficiency",
                  "eff", "norm"})) {
    r.Kind = cq_Other;  // lengths, velocities, efficiencies, acoustic loads normalised
  }
  return r;
}

bool NamesUnitOnly(std::string_view Item) {
  const std::vector<std::string> words = HeadingWords(Item);
  if (words.empty()) return Item.find('%') != std::string_view::npos;
  return std::all_of(words.begin(), words.end(), IsGenericHeadingWord);
}

bool NamesNoCurve(std::string_view Line) {
  std::vector<std::string> items;
  const char separator = Line.find('\t') != std::string_view::npos  ? '\t'
                         : Line.find(',') != std::string_view::npos ? ','
                         : Line.find(';') != std::string_view::npos ? ';'
                                                                     : ' ';
  constexpr size_t kItems = 256;
  if (!CutHeading(Line, separator, true, kItems, items)) return false;
  // (a line without a word, "*" or "----", is an empty comment: no line of quantities)
  return std::any_of(items.begin(), items.end(), [](const std::string& I) { return !HeadingWords(I).empty(); }) &&
         std::all_of(items.begin(), items.end(), [](const std::string& I) { return HeadingCurveName(I).empty(); });
}

std::vector<std::string> HeadingColumns(std::string_view Line, size_t Width) {
  if (Width == 0) return {};
  bool quoted = false, comma = false;
  for (const char c : Line) {
    if (c == '"') quoted = !quoted;
    comma = comma || (c == ',' && !quoted);
  }
  // A heading cut at tabs or commas keeps the blanks inside its items ("Left SPL (dB)").
  std::vector<std::string> items;
  const auto fits = [&](std::string_view L, char Separator, bool Run) {
    return CutHeading(L, Separator, Run, Width, items) && items.size() == Width;
  };
  if (Line.find('\t') != std::string_view::npos) {
    // an empty heading between two tabs, or tabs that only align the headings
    if (fits(Line, '\t', false) || fits(Line, '\t', true)) return items;
  } else if (comma) {
    if (fits(Line, ',', false)) return items;
  } else {
    std::string runs(Line);  // two blanks or more apart
    for (size_t i = 0; i + 1 < runs.size(); ++i)
      if (runs[i] == ' ' && runs[i + 1] == ' ') runs[i] = '\x01';
    if (fits(runs, '\x01', true) || fits(Line, ' ', true)) return items;
  }
  return {};
}

std::string HeadingCurveName(std::string_view Heading, bool Named) {
  const std::string_view h = TrimHeadingItem(Heading);
  if (h.empty()) return {};
  if (Named) return IsValidUtf8(h) ? std::string(h) : Windows1252ToUtf8(h);
  // A number names a curve ("mic 2", "0 deg"); one with a unit joined to it is a condition ("[2.83V 1m]"),
  // and so is one in brackets before a drive or distance unit ("[ 0.13 V at 1 m]", as a scanner writes it).
  bool number = false;
  int depth = 0;
  for (size_t i = 0; i < h.size() && !number; ++i) {
    depth += h[i] == '[' || h[i] == '(' ? 1 : h[i] == ']' || h[i] == ')' ? -1 : 0;
    if (!std::isdigit(static_cast<unsigned char>(h[i]))) continue;
    while (i < h.size() && (std::isdigit(static_cast<unsigned char>(h[i])) || h[i] == '.' || h[i] == ',')) ++i;
    number = i == h.size() || !std::isalpha(static_cast<unsigned char>(h[i]));
    if (number && depth > 0) {
      size_t b = i;
      while (b < h.size() && (h[b] == ' ' || h[b] == '\t')) ++b;
      std::string unit;
      for (; b < h.size() && std::isalpha(static_cast<unsigned char>(h[b])); ++b)
        unit += static_cast<char>(std::tolower(static_cast<unsigned char>(h[b])));
      // (or of a reference: "(dB re 1 pW)")
      number = !(unit == "v" || unit == "mv" || unit == "vrms" || unit == "w" || unit == "m" || unit == "cm" ||
                 unit == "mm" || unit == "pw");
    }
    if (i < h.size()) depth += h[i] == '[' || h[i] == '(' ? 1 : h[i] == ']' || h[i] == ')' ? -1 : 0;
  }
  if (!number) {
    const std::vector<std::string> words = HeadingWords(h);
    // "Sound Power" is a curve of a CEA2034 set as "Listening Window" is, in a level's unit or none
    const bool soundPower = words.size() >= 2 && words.size() <= 3 && words[0] == "sound" && words[1] == "power" &&
                            (words.size() == 2 || words[2] == "db");
    // a weighting after "dB" ("dB(A)", "dB(C)") is part of the unit
    const auto generic = [&words](size_t I) {
      return IsGenericHeadingWord(words[I]) ||
             (I > 0 && words[I - 1] == "db" && (words[I] == "a" || words[I] == "c"));
    };
    bool allGeneric = true;
    for (size_t i = 0; i < words.size() && allGeneric; ++i) allGeneric = generic(i);
    if (!soundPower && allGeneric) return {};
  }
  const std::string_view name = WithoutQuantity(h);
  return IsValidUtf8(name) ? std::string(name) : Windows1252ToUtf8(name);
}

namespace {

enum TSamplingItem { si_None, si_Rate, si_Interval, si_Start, si_Length };

// Names of the sampling in a head, lower case, longest first where one begins another.
constexpr struct {
  std::string_view Name;
  TSamplingItem Item;
} kSamplingNames[] = {
    {"sample rate", si_Rate},           {"samplerate", si_Rate},         {"sampling rate", si_Rate},
    {"sampling frequency", si_Rate},    {"sample frequency", si_Rate},   {"fs", si_Rate},
    {"sample interval", si_Interval},   {"sampling interval", si_Interval}, {"sample period", si_Interval},
    {"dt", si_Interval},                {"start time", si_Start},        {"response length", si_Length},
};

bool IsLetter(char C) { return std::isalpha(static_cast<unsigned char>(C)) != 0; }

std::string_view TrimBlanks(std::string_view T) {
  while (!T.empty() && (T.front() == ' ' || T.front() == '\t')) T.remove_prefix(1);
  while (!T.empty() && static_cast<unsigned char>(T.back()) <= 32) T.remove_suffix(1);
  return T;
}

// The sampling item T (comment marks stripped) begins with; T is left after the name.
TSamplingItem SamplingName(std::string_view& T) {
  for (const auto& n : kSamplingNames)
    if (StartsWithLower(T, n.Name) && (T.size() == n.Name.size() || !IsLetter(T[n.Name.size()]))) {
      T.remove_prefix(n.Name.size());
      return n.Item;
    }
  return si_None;
}

std::string_view NextWord(std::string_view& T) {
  while (!T.empty() && (T.front() == ' ' || T.front() == '\t')) T.remove_prefix(1);
  size_t n = 0;
  while (n < T.size() && T[n] != ' ' && T[n] != '\t') ++n;
  const std::string_view w = T.substr(0, n);
  T.remove_prefix(n);
  return w;
}

// Scale of a unit to Hz (rates) or seconds (times); 1 without a unit, 0 for another unit.
double SamplingUnitScale(std::string_view Unit, TSamplingItem Item) {
  std::string u;
  for (char c : Unit)
    if (c != '(' && c != ')' && c != '[' && c != ']' && c != ',') u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (u.empty()) return 1.0;
  if (Item == si_Rate) return u == "hz" ? 1.0 : u == "khz" ? 1e3 : u == "mhz" ? 1e6 : 0.0;
  if (Item == si_Length) return u == "samples" || u == "points" ? 1.0 : 0.0;
  if (u == "s" || u == "sec" || u == "second" || u == "seconds") return 1.0;
  if (u == "\xC2\xB5s" || u == "\xB5s") return 1e-6;
  return SubSecondScale(u);
}

void TakeSampling(TSamplingItem Item, double Value, THeadingKind& K) {
  if (!std::isfinite(Value)) return;
  switch (Item) {
    case si_Rate:
      if (Value > 0.0 && K.SampleInterval == 0.0) K.SampleInterval = 1.0 / Value;
      break;
    case si_Interval:
      if (Value > 0.0) K.SampleInterval = Value;
      break;
    case si_Start: K.SampleStart = Value; break;
    case si_Length:
      if (Value >= 0.0 && Value < 9e18 && Value == std::floor(Value)) K.SampleCount = static_cast<int64_t>(Value);
      break;
    default: break;
  }
}

}  // namespace

void ReadHeadSampling(const TWekTextLines& Lines, THeadingKind& K) {
  for (size_t i = 0; i < Lines.size() && i < kHeadLinesSearched; ++i) {
    const std::string_view line = Lines[i].Text;
    std::string_view t = StripHeadMarks(line);
    if (t.empty()) continue;
    if (StartsDataLine(TrimText(line))) {
      // A number with a comment after "//" is a setting of the head ("0.41 // Peak value"),
      // any other number line the first sample.
      std::string_view rest = t;
      double v = 0.0;
      if (!TryReadItemNumber(NextWord(rest), v)) break;
      rest = TrimBlanks(rest);
      if (rest.substr(0, 2) != "//") break;
      rest = StripHeadMarks(rest);
      K.SamplesAfterLine = Lines[i].Id;
      const TSamplingItem item = SamplingName(rest);
      const double scale = SamplingUnitScale(NextWord(rest), item);
      if (item != si_None && scale > 0.0) TakeSampling(item, v * scale, K);
      continue;
    }
    if (EqualText(t, "data start")) {
      K.SamplesAfterLine = Lines[i].Id;
      continue;
    }
    // "Sample rate: 48000", "Samplerate = 44100 Hz", "Fs: 96 kHz", "Sample interval [us]: 20".
    const TSamplingItem item = SamplingName(t);
    if (item == si_None) continue;
    std::string_view unit;
    t = TrimBlanks(t);
    if (!t.empty() && (t.front() == '(' || t.front() == '[')) {
      const size_t close = t.find_first_of(")]");
      if (close == std::string_view::npos) continue;
      unit = t.substr(0, close + 1);
      t.remove_prefix(close + 1);
      t = TrimBlanks(t);
    }
    if (t.empty() || (t.front() != ':' && t.front() != '=')) continue;
    t.remove_prefix(1);
    double v = 0.0;
    if (!TryReadItemNumber(NextWord(t), v)) continue;
    const std::string_view after = NextWord(t);
    const double scale = SamplingUnitScale(unit.empty() ? after : unit, item);
    if (scale > 0.0) TakeSampling(item, v * scale, K);
  }
}

void TWekCtrlImport::RecogniseHead(const TWekTextLines& Lines, const std::vector<int32_t>& NoHeading) {
  HeadKind = RecognizeTextExport(Lines, Data);
  Heading = ReadColumnHeading(Lines, ExtractFileExtNoDot(FileName), FileName, NoHeading);
  ReadHeadSampling(Lines, Heading);
}

TWekCtrlImport::TWekCtrlImport(int32_t FileInfoKind, int32_t DataSetNo, bool AcceptEmpty,
                               const TWekImportCtrlFiles* Files)
    : TWekCtrlBase(DataSetNo, AcceptEmpty),
      Files(Files),
      FileInfo(std::make_unique<TWekFileInfoObj>(FileInfoKind)) {
  if (Files)
    for (const std::string& m : Files->Messages) AddMessage(m);
}

TWekCtrlImport::~TWekCtrlImport() = default;

void TWekCtrlImport::Assign(const TWekCtrlBase& Source, bool Full) {
  if (&Source == this) return;
  TWekCtrlBase::Assign(Source, Full);
  const auto* s = dynamic_cast<const TWekCtrlImport*>(&Source);
  if (!s) return;
  Files = s->Files;
  Reader = s->Reader;
  WantsDialog = s->WantsDialog;
  WantsParamDialog = s->WantsParamDialog;
  HeadKind = s->HeadKind;
  Heading = s->Heading;
  DatedAbscissa = s->DatedAbscissa;
  FileInfo->Assign(*s->FileInfo);
  KeyTexts = s->KeyTexts;
}

bool TWekCtrlImport::UsesIcfForText() const {
  return Files && (Files->IsDesktop() || ImportPrefs().AllowCtrlFilesForText);
}

bool TWekCtrlImport::UsesIcfForStream() const {
  return Files && (Files->IsDesktop() || ImportPrefs().AllowCtrlFilesForStream);
}

void TWekCtrlImport::SetFileInfo(const std::string& HeadText) {
  if (SourceKind == sk_Clipboard || SourceKind == sk_Stream) {
    FileInfo->Date = NowDateTime();
  } else {
    TDateTime d = 0.0;
    if (FileDateTime(FileName, d)) FileInfo->Date = d;
  }
  FileInfo->HeadText = HeadText;
}

// ---------------------------------------------------------------- control file

void TWekCtrlImport::ApplyControlFile(const std::string& HeadText) {
  if (!Files || (FileName.empty() && HeadText.empty())) return;
  const TWekImportCtrlReader* r = Files->ChooseFor(FileName, HeadText);
  if (!r && Files->IsDesktop()) {
    r = Files->DesktopReader();
    if (r->CheckLinkFilter)
      AddWarningFmt("Currently used ICF Link Filter would not match imported data-file(s):\r\n%s", FileName.c_str());
  }
  if (!r) return;
  Reader = r;
  r->CopyFileInfo(*FileInfo);
  r->MergeStates(*this);
  KeyTexts = r->KeyTexts;
  r->CopyLineSettings(*this);
  r->CopyGeneral(*this, true);
  r->CopyLogSettings(*this);
  WantsDialog = r->WantsDialog;
  WantsParamDialog = r->WantsParamDialog;
  r->CopyData(*this, true);
  r->CopyDataScaling(*this, true);
  r->CopyCurveScaling(*this, true);
  r->CopyParams(*this, true);
  r->CopyGraph(*this, true);
  NormalizeScalingRecord(DataScaling);
  NormalizeScalingRecord(CurveScaling);
}

// ---------------------------------------------------------------- lines

void TWekCtrlImport::TokeniseLines(const TWekTextLines& Lines, std::vector<TWekLineStrings>& LineList) {
  TokeniseLines(Lines, nullptr, LineList);
}

void TWekCtrlImport::TokeniseAndReleaseLines(TWekTextLines& Lines, std::vector<TWekLineStrings>& LineList) {
  TokeniseLines(Lines, &Lines, LineList);
}

void TWekCtrlImport::TokeniseLines(const TWekTextLines& Lines, TWekTextLines* Release,
                                   std::vector<TWekLineStrings>& LineList) {
  LineList.clear();
  auto block = std::make_shared<const TWekBlockStrings>(GetBlockStrings());
  TWekBlockSet carried = 0;
  size_t tokenised = 0, pollAt = 0;
  const auto tokenise = [&](std::string_view Text, int32_t Id) {
    // an abort ends the import: a poll every megabyte of text
    if ((tokenised += Text.size() + 1) >= pollAt) {
      PollAbort();
      pollAt = tokenised + (size_t{1} << 20);
    }
    TWekLineStrings& t = LineList.emplace_back(Id);
    t.SetDateSettings(Interpreter.Date);
    t.SetBlockState(block, carried);
    t.Tokenise(Text, KeyTexts);
    Interpreter.Date = t.GetDateSettings();
    block = t.SharedBlockStrings();
    carried = NormalizeBlockState(t.CarriedBlocksAfter());
  };
  if (!Release) {
    LineList.reserve(Lines.size());
    for (const TWekTextLine& l : Lines) tokenise(l.Text, l.Id);
  } else {
    // The texts packed into one buffer and the line list freed before the line objects are
    // made: a list of short lines takes some three times the texts' bytes, which would
    // otherwise stay beside the line objects to the end.
    size_t bytes = 0;
    for (const TWekTextLine& l : Lines) bytes += l.Text.size();
    std::string text;
    text.reserve(bytes);
    std::vector<size_t> ends;  // where each line's text ends
    std::vector<int32_t> ids;
    ends.reserve(Lines.size());
    ids.reserve(Lines.size());
    for (TWekTextLine& l : *Release) {
      text += l.Text;
      std::string().swap(l.Text);
      ends.push_back(text.size());
      ids.push_back(l.Id);
    }
    TWekTextLines().swap(*Release);
    // (reserved once the list is gone: a list of short lines takes nearly as much as their objects)
    LineList.reserve(ends.size());
    for (size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
      tokenise(std::string_view(text).substr(begin, ends[i] - begin), ids[i]);
  }
  SetBlockStrings(*block);
}

void TWekCtrlImport::ApplyLineRange(TWekTextLines& Lines) const {
  const int64_t s = Interpreter.StartLine;
  const int64_t l = Interpreter.LastLine;
  const bool fromEnd = Interpreter.LastLineModus == 1;
  const auto tooFew = [&]() {
    return Exception(DecorateMessageFmt(-1,
                                        "The line range StartLine=%lld, LastLine=%lld (%s) asks for more lines "
                                        "than the data file holds (%zu lines)",
                                        static_cast<long long>(s), static_cast<long long>(l),
                                        fromEnd ? "EndFile" : "BeginFile", Lines.size()));
  };
  int64_t dropFront = 0, keep = static_cast<int64_t>(Lines.size());
  if (s >= 1) {
    dropFront = s - 1;
    if (dropFront > keep) throw tooFew();
    keep -= dropFront;
  }
  if (l >= 1) {
    if (fromEnd) {
      if (l - 1 > keep) throw tooFew();
      keep -= l - 1;
    } else {
      const int64_t wanted = s >= 1 ? l - s + 1 : l;
      if (wanted < 0) throw tooFew();
      keep = std::min(keep, wanted);
    }
  }
  Lines.erase(Lines.begin(), Lines.begin() + dropFront);
  Lines.resize(static_cast<size_t>(keep));
}

// ---------------------------------------------------------------- the data file's own settings

void TWekCtrlImport::ReadGeneralFromData(std::span<const TWekLineStrings> LineList) {
  try {
    auto r = TWekImportCtrlReader::CreateForData(icf_DataFile, KeyTexts, Interpreter, DataSetNo, FileName, ks_DataFile);
    r->ReadGeneral(LineList);
    r->CheckLinesAndMarkers();
    r->CheckLogRange();
    r->MergeStates(*this);
    r->CopyGeneral(*this, false);
    // A log table described in the file itself is read as one described by a control file.
    r->CopyLogKeys(*this);
    if (r->IsKeyFromHere(wk_WantsDialog)) WantsDialog = r->WantsDialog;
    if (r->IsKeyFromHere(wk_WantsParameterDialog)) WantsParamDialog = r->WantsParamDialog;
    r->CopyFileInfo(*FileInfo);
    for (const std::string& m : r->Messages) AddMessage(m);
  } catch (const std::exception&) {
    throw Exception("Some error occured during interpretation of general settings in data file.");
  }
}

void TWekCtrlImport::ReadDataFromData(std::span<const TWekLineStrings> LineList) {
  try {
    auto r = TWekImportCtrlReader::CreateForData(icf_DataFile, KeyTexts, Interpreter, DataSetNo, FileName, ks_DataFile);
    r->ReadData(LineList);
    r->Check();
    r->MergeStates(*this);
    r->CopyData(*this, false);
    r->CopyDataScaling(*this, false);
    r->CopyCurveScaling(*this, false);
    r->CopyParams(*this, false);
    r->CopyGraph(*this, false);
    NormalizeScalingRecord(DataScaling);
    NormalizeScalingRecord(CurveScaling);
    FillCurveScalingDefaults();
    FillDataFromCurveScaling();
    for (const std::string& m : r->Messages) AddMessage(m);
    DeriveWantsDialog();
  } catch (const std::exception&) {
    throw Exception("Some error occured during interpretation of settings in data file.");
  }
}

// ---------------------------------------------------------------- other sources

void TWekCtrlImport::NormalizeDataSettings() { NormalizeDataRecord(Data); }

void TWekCtrlImport::ApplyBinarySetup(const TReaderSetup& Setup, int32_t DomainHint) {
  if (Setup.WantsDialog) WantsDialog = true;
  Data.Format = DataTypeToFormat(Setup.DataType);
  Data.AbscUnit = ValidUnitKind(Setup.AbscUnitKind);
  Data.BaseUnit = ValidUnitKind(Setup.ValueUnitKind);
  switch (Setup.LevelCode) {
    case 1: Data.DataKind.DBLevelType = dbl_SoundPressure; break;
    case 2: Data.DataKind.DBLevelType = dbl_Power; break;
    case 3: Data.DataKind.DBLevelType = dbl_SoundPower; break;
    default: Data.DataKind.DBLevelType = dbl_Peak; break;
  }
  int32_t& domain = Data.DataKind.Domain;
  if (DomainHint == 1)
    domain = dom_Time;
  else if (DomainHint == 2)
    domain = dom_Frequency;
  else
    domain = Data.AbscUnit == ut_Time ? dom_Time : (Data.AbscUnit == ut_Frequency ? dom_Frequency : dom_Other);
  if (domain == dom_Other && EqualText(ExtractFileExtNoDot(FileName), "tim")) {
    domain = dom_Time;
    Data.AbscUnit = ut_Time;
  }
  NormalizeDataSettings();
  Graph.BodeType = DisplayCodeToBodeType(Setup.DisplayType);
  TWekAxisViewRec& x = Graph.Axes[0];
  x.Units = Data.AbscUnit;
  x.Legend = Setup.AbscText.empty() ? UnitTypeName(x.Units) : Setup.AbscText;
  const bool typeSet = !ImportPrefs().Default_xRange_Enabled && Setup.XAxisType <= st_Date;
  if (typeSet) x.Type = Setup.XAxisType;
  TWekAxisViewRec& z = Graph.Axes[2];
  z.Units = Data.BaseUnit;
  z.Legend = Setup.ValueText;
  for (int32_t k : {wk_Data_Format, wk_Data_LevelType, wk_Data_Domain, wk_Graph_BodeType, wk_Graph_xAxis_Units,
                    wk_Graph_xAxis_Legend, wk_Graph_zAxis_Units, wk_Graph_zAxis_Legend})
    SetKeyState(k, ks_DataFile);
  if (Data.AbscUnit > 0) SetKeyState(wk_Data_AbscUnit, ks_DataFile);
  if (Data.BaseUnit > 0) SetKeyState(wk_Data_BaseUnit, ks_DataFile);
  if (typeSet) SetKeyState(wk_Graph_xAxis_Type, ks_DataFile);
  DeriveWantsDialog();
  FillCurveScalingDefaults();
}

void TWekCtrlImport::DeriveWantsDialog() {
  if (!IsKeyGiven(wk_WantsDialog)) WantsDialog = WantsDialog || !IsDataFormatGiven();
}

void TWekCtrlImport::SetDataKind(const TDataKindRec& DataKind, int32_t Format, int32_t GraphKind) {
  Data.DataKind = DataKind;
  SetKeyOverride(wk_Data_LevelType, true);
  SetKeyOverride(wk_Data_Domain, true);
  if (Format != 0) Data.Format = Format;
  SetKeyOverride(wk_Data_Format, Format != 0);
  if (GraphKind >= 1 && GraphKind <= 3) Graph.GraphType = GraphKind - 1;
  SetKeyOverride(wk_Graph_Type, GraphKind >= 1 && GraphKind <= 3);
  NormalizeDataSettings();
  FillCurveScalingDefaults();
}

void TWekCtrlImport::FillCurveParams(int32_t CurveIndex, TCurveExtParamRec& P, int32_t& AngularFormat) const {
  static const char* const kNames[CurveParamCount] = {"x1", "x2", "x3", "Drv", "Param", "Date"};
  P.YParamIndex = Graph.ParamAsYAxis;
  if (IsKeyGiven(wk_Param_Coord_Type)) P.CoordSystem = Params->CoordSystem;
  if (IsKeyGiven(wk_Param_Coord_Top)) P.TopDirection = Params->TopDirection;
  if (IsKeyGiven(wk_Param_Coord_Front)) P.FrontDirection = Params->FrontDirection;
  if (IsKeyGiven(wk_Param_Coord_AngularFormat)) AngularFormat = Params->AngularFormat;
  if (IsKeyGiven(wk_Param_DrvIsRms)) P.DrvIsRms = Params->DrvIsRms;
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    if (!IsParamKeyGiven(i)) continue;
    const TZahlVector& v = Params->Values[static_cast<size_t>(i)];
    double x = 0.0;
    if (v.size() < 2) {
      x = v.empty() ? 0.0 : v[0];
    } else {
      if (CurveIndex < 0 || static_cast<size_t>(CurveIndex) >= v.size())
        throw Exception(DecorateMessageFmt(-1, "Number of values in parameter %s does not fit number of curves in %s",
                                           kNames[i], SourceName().c_str()));
      x = v[static_cast<size_t>(CurveIndex)];
    }
    if (i == CurveParamDateIndex)
      P.Date = x;
    else
      P.ParamValues[static_cast<size_t>(i)] = x;
  }
  if (!IsParamKeyGiven(CurveParamDateIndex)) P.Date = FileInfo->Date;
}

int32_t TWekCtrlImport::GivenGraphKind() const {
  if (!IsKeyGiven(wk_Graph_Type)) return 0;
  switch (Graph.GraphType) {
    case gk_Cartesian: return 1;
    case gk_Polar: return 2;
    case gk_Contour: return 3;
    default: return 0;
  }
}

bool TWekCtrlImport::FormulaParser(std::unique_ptr<TNumParser>& Parser) const {
  if (Parser) return true;
  if (DataScaling.Formula.empty()) return false;
  auto p = std::make_unique<TNumParser>();
  p->DeclareConstants("z x");
  p->AddFormulaText(DataScaling.Formula, 0);
  Parser = std::move(p);
  return true;
}

void TWekCtrlImport::CopyCurveScaling(TCurveScalingRec& Dest) const {
  const TWekScalingRec& s = CurveScaling;
  if (s.X.Active) Dest.XScaling = TStretchShiftRec{true, s.X.Stretch(), s.X.Shift};
  if (s.V.Active) Dest.Amplification = TAmplificationRec{true, s.V.Stretch(), s.V.dB, s.V.Shift};
  if (s.Phase.Active)
    Dest.PhaseCorrection = TPhaseCorrectionRec{true, s.Phase.Conjugate, s.Phase.Delay, s.Phase.Distance, s.Phase.Angle};
}

void TWekCtrlImport::CopyCurveYScaling(TStretchShiftRec& Dest) const {
  if (CurveScaling.Y.Active) Dest = TStretchShiftRec{true, CurveScaling.Y.Stretch(), CurveScaling.Y.Shift};
}

}  // namespace kelo
