#include "transfer/core/spice_export.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <system_error>

#include "foundation/text/strings.h"
#include "platform/codepage.h"

namespace kelo {

namespace {

std::string_view Trim(std::string_view T) {
  while (!T.empty() && static_cast<unsigned char>(T.front()) <= 32) T.remove_prefix(1);
  while (!T.empty() && static_cast<unsigned char>(T.back()) <= 32) T.remove_suffix(1);
  return T;
}

bool StartsWithLower(std::string_view S, std::string_view Lower) {
  if (S.size() < Lower.size()) return false;
  for (size_t i = 0; i < Lower.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != static_cast<unsigned char>(Lower[i])) return false;
  return true;
}

bool EndsWithLower(std::string_view S, std::string_view Lower) {
  return S.size() >= Lower.size() && StartsWithLower(S.substr(S.size() - Lower.size()), Lower);
}

// The cells of a tab row, blanks around each taken off; an empty cell after a last tab is none.
std::vector<std::string_view> TabCells(std::string_view Row) {
  std::vector<std::string_view> cells;
  for (size_t b = 0;;) {
    const size_t tab = Row.find('\t', b);
    cells.push_back(Trim(Row.substr(b, tab == std::string_view::npos ? std::string_view::npos : tab - b)));
    if (tab == std::string_view::npos) break;
    b = tab + 1;
  }
  if (cells.size() > 1 && cells.back().empty()) cells.pop_back();
  return cells;
}

// A part of a cell as the tokeniser then reads it alone: one word, whether a number or not
// ("-1.#INF" is a mark of no value).
bool IsWord(std::string_view T) {
  return !T.empty() && T.find_first_of(" \t,()") == std::string_view::npos;
}

// A number written whole ("1.00000000000000e+001", "-0.5").
bool IsWholeNumber(std::string_view T) {
  if (!StartsNumber(T)) return false;
  const char* b = T.data() + (T.front() == '+' ? 1 : 0);
  const char* const e = T.data() + T.size();
  double v = 0.0;
  const auto r = std::from_chars(b, e, v);
  return r.ptr == e && (r.ec == std::errc() || r.ec == std::errc::result_out_of_range);
}

bool HasExponent(std::string_view T) { return T.find_first_of("eE") != std::string_view::npos; }

// The digits of a number's exponent ("1.0e+001": 3); 0 without one.
size_t ExponentDigits(std::string_view T) {
  const size_t e = T.find_first_of("eE");
  if (e == std::string_view::npos) return 0;
  size_t i = e + 1;
  if (i < T.size() && (T[i] == '+' || T[i] == '-')) ++i;
  const size_t from = i;
  while (i < T.size() && std::isdigit(static_cast<unsigned char>(T[i]))) ++i;
  return i - from;
}

// A value of a cell: a number, or a mark of none ("nan", "inf", "-1.#INF"), not what is left of
// a number ("-", "1e-").
bool IsValuePart(std::string_view T) {
  if (!IsWord(T)) return false;
  if (IsWholeNumber(T) || T.find('#') != std::string_view::npos) return true;
  double v = 0.0;
  const auto r = std::from_chars(T.data() + (T.front() == '+' ? 1 : 0), T.data() + T.size(), v);
  return r.ec == std::errc() && r.ptr == T.data() + T.size();
}

// A polar cell "(-19.1dB,143.1°)": its level and phase. The degree sign may be UTF-8, Latin-1
// (Windows files), the masculine ordinal keyboards give for it, a replacement character where a
// conversion lost it, or missing.
bool PolarCell(std::string_view Cell, std::string_view& Level, std::string_view& Phase) {
  if (Cell.size() < 2 || Cell.front() != '(' || Cell.back() != ')') return false;
  const std::string_view in = Cell.substr(1, Cell.size() - 2);
  const size_t comma = in.find(',');
  if (comma == std::string_view::npos || in.find(',', comma + 1) != std::string_view::npos) return false;
  std::string_view l = Trim(in.substr(0, comma)), p = Trim(in.substr(comma + 1));
  if (!EndsWithLower(l, "db")) return false;
  l = Trim(l.substr(0, l.size() - 2));
  for (bool cut = true; cut;) {
    cut = false;
    for (const std::string_view mark : {"\xC2\xB0", "\xC2\xBA", "\xEF\xBF\xBD", "\xB0", "\xBA", "?", "deg"})
      if (EndsWithLower(p, mark)) {
        p = Trim(p.substr(0, p.size() - mark.size()));
        cut = true;
        break;
      }
  }
  if (!IsValuePart(l) || !IsValuePart(p)) return false;
  Level = l;
  Phase = p;
  return true;
}

// A Cartesian cell "-0.121,0.983": its real and imaginary part.
bool CartesianCell(std::string_view Cell, std::string_view& Re, std::string_view& Im) {
  const size_t comma = Cell.find(',');
  if (comma == std::string_view::npos || Cell.find(',', comma + 1) != std::string_view::npos) return false;
  Re = Trim(Cell.substr(0, comma));
  Im = Trim(Cell.substr(comma + 1));
  return IsValuePart(Re) && IsValuePart(Im);
}

// The kind of an LTspice trace: 'V' for a voltage ("V(out)", "V(a,b)", "V(a)-V(b)"), 'I' for a
// current ("I(R1)", "Ix(U1:1)", "Ib(Q1)"), 'X' for any other expression of them ("V(out)/V(in)",
// "2*I(R1)"), 0 for a name that holds none ("SPL (dB)").
char TraceKind(std::string_view Name) {
  char kind = 0;
  bool other = false;
  for (size_t i = 0; i < Name.size();) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[i])));
    const bool wordStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(Name[i - 1])) || Name[i - 1] == '_');
    size_t open = i + 1;
    // the pin currents of devices: Ix(U1:1), Ib(Q1), Ic, Ie, Id(M1), Ig, Is
    if (wordStart && c == 'I' && open + 1 < Name.size() && Name[open + 1] == '(' &&
        std::string_view("xbcedgsXBCEDGS").find(Name[open]) != std::string_view::npos)
      ++open;
    if (wordStart && (c == 'V' || c == 'I') && open < Name.size() && Name[open] == '(') {
      int depth = 0;
      size_t j = open;
      for (; j < Name.size(); ++j) {
        if (Name[j] == '(') ++depth;
        if (Name[j] == ')' && --depth == 0) break;
      }
      if (j == Name.size()) return 0;
      other = other || (kind != 0 && kind != c);
      kind = c;
      i = j + 1;
      continue;
    }
    // sums and differences keep the unit
    other = other || !(Name[i] == ' ' || Name[i] == '+' || Name[i] == '-');
    ++i;
  }
  return kind == 0 ? 0 : other ? 'X' : kind;
}

}  // namespace

bool IsSpiceStepLine(std::string_view Line, std::string* Step) {
  constexpr std::string_view head = "step information:";
  const std::string_view t = Trim(Line);
  if (!StartsWithLower(t, head)) return false;
  if (Step) {
    std::string_view s = Trim(t.substr(head.size()));
    // "(Run: 1/3)" counts the runs; the step is what goes before it
    for (size_t at = s.find('('); at != std::string_view::npos; at = s.find('(', at + 1))
      if (StartsWithLower(Trim(s.substr(at + 1)), "run")) {
        s = Trim(s.substr(0, at));
        break;
      }
    *Step = IsValidUtf8(s) ? std::string(s) : Windows1252ToUtf8(s);
  }
  return true;
}

std::vector<std::pair<int32_t, std::string>> SpiceStepLines(const TWekTextLines& Lines) {
  std::vector<std::pair<int32_t, std::string>> out;
  std::string step;
  for (const TWekTextLine& l : Lines)
    if (IsSpiceStepLine(l.Text, &step)) out.emplace_back(l.Id, step);
  return out;
}

TSpiceExport SpiceExportToColumns(std::vector<std::string>& Lines) {
  TSpiceExport out;
  size_t head = 0;
  while (head < Lines.size() && Trim(Lines[head]).empty()) ++head;
  if (head == Lines.size()) return out;
  std::string_view h = Lines[head];
  if (h.substr(0, 3) == "\xEF\xBB\xBF") h.remove_prefix(3);  // a UTF-8 byte-order mark
  h = Trim(h);
  if (h.find('\t') == std::string_view::npos) return out;
  const std::vector<std::string_view> names = TabCells(h);
  if (names.size() < 2 || StartsNumber(names[0]) ||
      std::any_of(names.begin(), names.end(), [](std::string_view N) { return N.empty(); }))
    return out;
  // The first row tells the form.
  size_t first = head + 1;
  while (first < Lines.size() && (Trim(Lines[first]).empty() || IsSpiceStepLine(Lines[first]))) ++first;
  if (first == Lines.size() || !StartsNumber(Trim(Lines[first]))) return out;
  const std::vector<std::string_view> cells = TabCells(Trim(Lines[first]));
  if (cells.size() != names.size()) return out;
  const bool traces = std::all_of(names.begin() + 1, names.end(), [](std::string_view N) { return TraceKind(N) != 0; });
  const auto valueCells = [&cells](const auto& Is) { return std::all_of(cells.begin() + 1, cells.end(), Is); };
  std::string_view a, b;
  if (valueCells([&](std::string_view C) { return PolarCell(C, a, b) && StartsNumber(a) && StartsNumber(b); })) {
    out.Form = sf_Polar;
  } else if (valueCells([&](std::string_view C) {
               // (a decimal comma between tabs, "85,3", or thousands grouped, "1,034.91", are no such cells)
               return CartesianCell(C, a, b) && IsWholeNumber(a) && IsWholeNumber(b) &&
                      ((HasExponent(a) && HasExponent(b)) ||
                       (traces && a.find_first_of(".eE") != std::string_view::npos &&
                        b.find_first_of(".eE") != std::string_view::npos));
             })) {
    out.Form = sf_Cartesian;
  } else if (traces && valueCells(IsWholeNumber)) {
    out.Form = sf_Plain;
  } else {
    return out;
  }
  out.Traces.assign(names.begin() + 1, names.end());
  bool voltages = true, currents = true;
  for (const std::string& t : out.Traces) {
    const char k = TraceKind(t);
    voltages = voltages && k == 'V';
    currents = currents && k == 'I';
  }
  out.Unit = voltages ? ut_Voltage : currents ? ut_Current : ut_SCI;
  if (out.Form == sf_Plain) {
    out.Heading = std::string(h);
    return out;
  }
  // Each trace over both its columns, so that the level (or the real part) names the curve.
  out.Heading = std::string(names[0]);
  for (const std::string& t : out.Traces) out.Heading += "\t" + t + "\t" + t;
  Lines[head] = out.Heading;
  const bool polar = out.Form == sf_Polar;
  // A file cut off in its last number may leave a shorter number ("-9.6e-0" of "-9.6e-03"): the
  // exporter writes every exponent as wide as the first row's.
  CartesianCell(cells[1], a, b);
  const size_t exponent = polar ? 0 : ExponentDigits(a);
  size_t last = Lines.size();
  while (last > head + 1 && !StartsNumber(Trim(Lines[last - 1]))) --last;
  std::string row;
  for (size_t i = head + 1; i < Lines.size(); ++i) {
    const std::string_view t = Trim(Lines[i]);
    if (!StartsNumber(t)) continue;
    const std::vector<std::string_view> c = TabCells(t);
    row.assign(c[0]);
    // a row cut off in a cell, or before it, keeps its columns: its point goes with a note
    for (size_t k = 1; k < std::max(c.size(), names.size()); ++k) {
      const bool whole = k < c.size() && (polar ? PolarCell(c[k], a, b) : CartesianCell(c[k], a, b)) &&
                         (i + 1 != last || polar || (ExponentDigits(a) == exponent && ExponentDigits(b) == exponent));
      if (!whole) a = b = "N/A";
      row.append("\t").append(a).append("\t").append(b);
    }
    Lines[i] = row;
  }
  return out;
}

void TakeSpiceHeading(const TSpiceExport& Export, THeadingKind& Heading) {
  THeadingKind& k = Heading;
  k.Impedance = k.Phase = k.PhaseRadian = k.RealImaginary = k.GroupDelay = k.Coherence = false;
  k.IndexColumn = k.AngleAbscissa = k.Decibel = k.RmsValues = false;
  k.Angles.clear();
  k.LevelType = -1;
  k.ValueUnit = Export.Unit;
  k.NamedColumns = true;
  if (Export.Form == sf_Polar || Export.Form == sf_Cartesian) {
    // an AC analysis, whatever its abscissa is called
    k.FrequencyAbscissa = true;
    k.TimeAbscissa = false;
    k.AbscissaScale = 1.0;
    k.Phase = k.Decibel = Export.Form == sf_Polar;
    k.RealImaginary = !k.Phase;
    // The dB of volts or amperes are dBV (dB re 1 A), the level kind of a column headed "dBV";
    // those of a ratio ("V(out)/V(in)") a plain level.
    k.LevelType = Export.Unit == ut_SCI ? dbl_Peak : dbl_Rms;
    k.RmsValues = Export.Unit != ut_SCI;
  }
  auto texts = std::make_shared<THeadingKind::TTexts>();
  texts->Line = Export.Heading;
  k.Texts = std::move(texts);
}

}  // namespace kelo
