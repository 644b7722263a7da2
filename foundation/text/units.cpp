/*
 * Turns values held in base units into text with an SI prefix or an exponent, and reads typed text
 * back into base units. Both directions rest on one constant table indexed by quantity kind:
 * output takes the symbol from it, input uses its unit list as a gate. FormatValueWithUnit picks a
 * special unit or a power of 1000 and leaves the digits to PlainWriter. ParseValueWithUnit cleans
 * the text, splits the number from the unit and multiplies by UnitFactor, which checks the list
 * before ConvertUnit works out a factor. Numbers go through to_chars and from_chars, so the
 * process locale has no influence.
 */
#include "foundation/text/units.h"

#include "foundation/text/strings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/core/errors.h"

namespace kelo {

namespace {

// One row per quantity kind, found by using the kind as the index, so rows must keep the order of
// the ut_ constants used in the switches below.
struct KindInfo {
  const char* Name;
  const char* Symbol;
  // Comma-joined without blanks, because items are compared whole. The order matters at the end of
  // the list: the last item matches in any case, so for distance "FT" passes while "IN" does not.
  const char* Units;
};

// Kind order as TUnitTypes.
constexpr std::array<KindInfo, UnitTypeCount> kKinds = {{
    {"", "", ""},
    {"", "", "T,G,M,k,m,u,n,p"},
    {"Distance", "m", "cm,m,dm,mm,um,nm,pm,km,in,ft"},
    {"Area", "m2", "cm2,m2,dm2,mm2,um2,nm2,pm2,km2,in2,ft2"},
    {"Volume", "m3", "L,Liter,m3,dm3,cm3,mm3,um3,nm3,pm3,in3,ft3"},
    {"Time", "s", "s,ms,us,ns,ps"},
    {"Frequency", "Hz", "Hz,kHz,MHz,GHz,mHz,THz"},
    {"Force", "N", "N,kN,mN,uN,MN,GN,nN,pN"},
    {"Pressure", "Pa", "Pa,kPa,mPa,uPa,GPa,TPa,MPa,nPa,pPa"},
    {"Power", "W", "W,kW,mW,uW,MW,nW,pW"},
    {"Voltage", "V", "V,mV,uV,nV,pV,kV,MV"},
    {"Current", "A", "A,mA,uA,nA,pA,kA"},
    {"Level", "dB", "dB,mdB,ndB,pdB,kdB"},
    {"Resistance", "ohm", "ohm,kohm,Mohm,mohm,Gohm,uohm,Tohm,nohm,pohm"},
    {"Conductance", "S", "S,kS,mS,MS,GS,TS,uS,nS,pS"},
    {"Capacitance", "F", "uF,nF,pF,mF,F,kF"},
    {"Inductance", "H", "mH,uH,nH,pH,H,kH"},
    {"Mass mech", "kg", "kg,g,mg,ug,ng,pg,t"},
    {"Percent", "%", "pc"},
    {"Degree", "deg", "deg"},
    {"Velocity", "m/s", "m/s"},
    {"Acceleration", "m/s2", "m/s2"},
    {"Compliance mech", "m/N", "m/N,mm/N,um/N"},
    {"Resistance mech", "Ns/m", "Ns/m,mks"},
    {"Mass acou", "kg/m4", "kg/m4"},
    {"Compliance acou", "m3/Pa", "m5/N,m3/Pa"},
    {"Resistance acou", "Pas/m3", "Ns/m5,Pas/m3"},
    {"Force factor piezo", "N/V", "N/V"},
    {"Force factor dyn", "N/A", "N/A,Tm"},
    {"Density", "kg/m3", "kg/m3,g/m3"},
    {"Viscosity", "m2/s", "m2/s"},
    {"Mach", "mach", "mach"},
    {"Volume velocity", "m3/s", "m3/s"},
    {"Power VA", "W", "W"},
    {"Intensity", "W/m2", "W/m2"},
    {"Density elec", "J/m3", "J/m3"},
    {"Rigidity bending", "Nm", "Nm"},
    {"Density areal", "kg/m2", "kg/m2,g/m2,gsm"},
    {"Temperature", "C", "C"},
    {"Stiffness mech", "N/m", "N/m"},
}};

// Guards the indexing of kKinds, since kinds arrive as plain integers and may be negative or too
// large.
bool ValidKind(int32_t kind) { return kind >= 0 && kind < UnitTypeCount; }

// 1-based index of Text in the Sep-joined List, 0 when absent. Items compare with or without
// case as CaseSensitive says; the last item always compares without case.
int ListItemIndexLocal(std::string_view text, std::string_view list, char sep, bool caseSensitive) {
  if (text.empty() || list.empty()) return 0;
  int index = 1;
  size_t start = 0;
  for (;;) {
    // Walks the list item by item without copying: "kHz" in "Hz,kHz,MHz" fails on the first item,
    // moves start behind the comma and returns 2.
    const size_t end = list.find(sep, start);
    const bool last = end == std::string_view::npos;
    const std::string_view item = list.substr(start, last ? std::string_view::npos : end - start);
    const bool equal = (caseSensitive && !last) ? item == text : EqualText(item, text);
    if (equal) return index;
    if (last) return 0;
    start = end + 1;
    ++index;
  }
}

// Powers of ten as the compiler reads them: exact decades compare equal to typed values.
constexpr std::array<double, 33> kPow10 = {
    1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6,
    1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,  1e3,  1e4,  1e5,
    1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13, 1e14, 1e15, 1e16};
// Slot of 1e0 in kPow10, so exponent 3 reads slot 19. It must change together with the table if
// decades are added in front.
constexpr int kPow10Offset = 16;

// Within the table the result is the literal itself, which the equality test in TruncatedDecade
// depends on; std::pow serves the exponents outside it.
double Pow10(int e) {
  if (e >= -kPow10Offset && e <= kPow10Offset) return kPow10[static_cast<size_t>(e + kPow10Offset)];
  return std::pow(10.0, e);
}

// log10(v) truncated toward zero, exact at powers of ten (v > 0 and finite).
int TruncatedDecade(double v) {
  // The logarithm gives a first guess that may be one too low or too high next to a decade; the
  // two comparisons below settle it.
  int d = static_cast<int>(std::floor(std::log10(v)));
  // The library log can miss by one ulp next to a power of ten: correct against the table.
  if (Pow10(d + 1) <= v) ++d;
  else if (Pow10(d) > v) --d;
  // d = floor(log10 v). Truncation differs from floor only below 1 and off an exact decade.
  if (v < 1.0 && Pow10(d) != v) return d + 1;
  // For v >= 1 and for exact decades the floor stands. So 0.05 has floor -2 but gives -1, while
  // 0.01 gives -2.
  return d;
}

// Integer division truncates toward zero, so negative values are shifted first: -4 becomes -((4 +
// 2) / 3) = -2, where -4 / 3 would give -1.
int FloorDiv3(int t) { return t >= 0 ? t / 3 : -((-t + 2) / 3); }

// Guard against absurd digit counts from callers or stored formats.
constexpr int32_t kMaxDigits = 40;

// A negative count is used by its magnitude, so -3 means 3 decimals. The widening to 64 bits comes
// first because the magnitude of the smallest int32 does not fit in an int32.
int32_t CleanDigits(int32_t digits) {
  const int64_t d = std::llabs(static_cast<int64_t>(digits));
  return static_cast<int32_t>(d > kMaxDigits ? kMaxDigits : d);
}

std::string FixedText(double n, int32_t digits) {
  char buf[128];
  // to_chars reports an error instead of writing past the buffer; the caller then gets "xxx"
  // rather than a cut-off number.
  const auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return "xxx";
  std::string s(buf, r.ptr);
  // The sign goes when nothing but zeros and the point follow it: -0.001 with two decimals gives
  // "-0.00" and is returned as "0.00".
  if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
    s.erase(0, 1);  // no "-0.00" for a value that rounds to zero
  return s;
}

// Carries the number style of one formatting call, so that each branch of FormatValueWithUnit
// supplies just the scaled value and its unit.
struct PlainWriter {
  int32_t Digits;
  bool Blank;
  bool KeepZeros;

  std::string operator()(double n, const char* unit) const {
    std::string s = FixedText(n, Digits);
    // Stripping needs a decimal point to stop at: with 0 digits "100" would shrink to "1". One
    // decimal is left as it is, so 5 gives "5.0" with Digits 1 but "5" with Digits 2.
    if (!KeepZeros && Digits > 1) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (unit != nullptr && *unit != '\0') {
      if (Blank) s += ' ';
      s += unit;
    }
    return s;
  }
};

// Covers the exponents from -12 to 12 that are multiples of three. The empty default also serves
// 0; FormatValueWithUnit switches to exponent text beyond 12, so a larger scale is not silently
// dropped.
const char* OutputPrefix(int e) {
  switch (e) {
    case 12: return "T";
    case 9: return "G";
    case 6: return "M";
    case 3: return "k";
    case -3: return "m";
    case -6: return "u";
    case -9: return "n";
    case -12: return "p";
    default: return "";
  }
}

struct InputPrefix {
  const char* Text;
  double Factor;
};
// Holds more prefixes than OutputPrefix, because "cm" or "dm2" may be typed. Which combinations a
// kind accepts is decided by its unit list, not here.
constexpr std::array<InputPrefix, 11> kInputPrefixes = {{{"", 1.0},
                                                          {"c", 0.01},
                                                          {"m", 0.001},
                                                          {"k", 1000.0},
                                                          {"u", 1e-6},
                                                          {"M", 1e6},
                                                          {"d", 0.1},
                                                          {"n", 1e-9},
                                                          {"p", 1e-12},
                                                          {"G", 1e9},
                                                          {"T", 1e12}}};

// Prefix + base compared with case; the prefix factor raised to p. 0 when nothing matches.
double PrefixedFactor(const std::string& u, const char* base, int p) {
  for (const auto& pre : kInputPrefixes) {
    // The whole text must match, so "m" with base "m" is the plain metre and "mm" the milli form.
    // The power applies to the prefix too: "cm2" with p = 2 gives 0.01 squared, 1e-4.
    if (u == std::string(pre.Text) + base) return std::pow(pre.Factor, p);
  }
  return 0.0;
}

constexpr const char* kDegreeSignUtf8 = "\xC2\xB0";

bool IsDegreeSign(std::string_view s) { return s == kDegreeSignUtf8 || s == "\xB0"; }

// Conversion of a unit text that passed the gate, by kind.
double ConvertUnit(const std::string& u, int32_t kind) {
  struct Named {
    const char* Text;
    double Factor;
  };
  // Exact, case-sensitive lookup for units that take no systematic prefix; 0 means no match, as in
  // PrefixedFactor.
  auto pick = [&u](std::initializer_list<Named> names) -> double {
    for (const auto& n : names)
      if (u == n.Text) return n.Factor;
    return 0.0;
  };
  switch (kind) {
    case ut_Eng:
      return PrefixedFactor(u, "", 1);
    case ut_Distance:
      if (EqualText(u, "in")) return 0.0254;
      if (EqualText(u, "ft")) return 0.3048;
      return PrefixedFactor(u, "m", 1);
    case ut_Area:
      if (EqualText(u, "in2")) return 0.0006452;
      if (EqualText(u, "ft2")) return 0.09290304;
      return PrefixedFactor(u, "m2", 2);
    case ut_Volume:
      if (EqualText(u, "in3")) return 0.00001639;
      if (EqualText(u, "ft3")) return 0.028316846592;
      // The first letter is enough because the gate lets no other volume unit starting with L
      // through than "L" and "Liter".
      if (!u.empty() && (u[0] == 'L' || u[0] == 'l')) return 0.001;
      return PrefixedFactor(u, "m3", 3);
    case ut_Time: return PrefixedFactor(u, "s", 1);
    case ut_Frequency: return PrefixedFactor(u, "Hz", 1);
    case ut_Force: return PrefixedFactor(u, "N", 1);
    case ut_Pressure: return PrefixedFactor(u, "Pa", 1);
    case ut_Power: return PrefixedFactor(u, "W", 1);
    case ut_Voltage: return PrefixedFactor(u, "V", 1);
    case ut_Current: return PrefixedFactor(u, "A", 1);
    case ut_Level: return PrefixedFactor(u, "dB", 1);
    case ut_Resistance: return PrefixedFactor(u, "ohm", 1);
    case ut_Conductance: return PrefixedFactor(u, "S", 1);
    case ut_Capacitance: return PrefixedFactor(u, "F", 1);
    case ut_Inductance: return PrefixedFactor(u, "H", 1);
    // The base unit kg already carries a prefix, so PrefixedFactor with base "g" would be off by
    // 1000; the factors are listed relative to kg instead.
    case ut_MechMass:
      if (u == "t") return 1000.0;
      if (EqualText(u, "kg")) return 1.0;
      return pick({{"g", 0.001}, {"mg", 1e-6}, {"ug", 1e-9}, {"ng", 1e-12}, {"pg", 1e-15}});
    case ut_Prozent: return pick({{"%", 1.0}});
    case ut_Degree: return (EqualText(u, "Deg") || IsDegreeSign(u)) ? 1.0 : 0.0;
    case ut_Velocity: return pick({{"m/s", 1.0}});
    case ut_Acceleration: return pick({{"m/s2", 1.0}});
    case ut_MechCompliance: return pick({{"m/N", 1.0}, {"mm/N", 0.001}, {"um/N", 1e-6}});
    case ut_MechResistance: return pick({{"Ns/m", 1.0}, {"mks", 1.0}});
    case ut_AcouMass: return pick({{"kg/m4", 1.0}});
    case ut_AcouCompliance: return pick({{"m5/N", 1.0}, {"m3/Pa", 1.0}});
    case ut_AcouResistance: return pick({{"Ns/m5", 1.0}, {"Pas/m3", 1.0}});
    case ut_PiezoFactor: return pick({{"N/V", 1.0}});
    case ut_ForceFactor: return (EqualText(u, "Tm") || u == "N/A") ? 1.0 : 0.0;
    case ut_MassDensity: return pick({{"kg/m3", 1.0}, {"g/m3", 0.001}});
    case ut_Viscosity: return pick({{"m2/s", 1.0}});
    case ut_Mach: return EqualText(u, "mach") ? 1.0 : 0.0;
    case ut_VolVelocity: return pick({{"m3/s", 1.0}});
    case ut_VAPower: return pick({{"VA", 1.0}});
    case ut_Intensity: return pick({{"W/m2", 1.0}});
    case ut_EDensity: return pick({{"J/m3", 1.0}});
    case ut_BendingRigidity: return pick({{"Nm", 1.0}});
    case ut_MassAreaDensity: return pick({{"kg/m2", 1.0}, {"g/m2", 0.001}, {"gsm", 0.001}});
    case ut_Temperature: {
      if (EqualText(u, "C") || EqualText(u, "DegC")) return 1.0;
      for (const char* sign : {kDegreeSignUtf8, "\xB0"}) {
        const std::string withC = std::string(sign) + "C";
        if (EqualText(u, withC)) return 1.0;
      }
      return 0.0;
    }
    case ut_MechStiffness: return pick({{"N/m", 1.0}});
    default: return 0.0;
  }
}

// Strict decimal grammar: [sign] digits [. digits] [e [sign] digits], at least one digit
// in the mantissa. Returns the length of the longest such prefix of s (0: none).
size_t NumberPrefixLength(std::string_view s, bool allowSign) {
  size_t i = 0;
  if (allowSign && i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // A lone "." or sign is no number, whereas ".5" and "5." both count.
  if (digits == 0) return 0;
  // The exponent is taken over only when digits follow it. For "2e3m" the prefix is "2e3"; for
  // "2em" it is "2", and "em" is left to be judged as a unit.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

// Reads a whole text as a finite number; false for anything else (also overflow).
bool ReadWholeNumber(std::string_view s, double& out) {
  // The grammar check comes first because from_chars would also take texts such as "inf" and
  // "nan".
  if (s.empty() || NumberPrefixLength(s, true) != s.size()) return false;
  // from_chars accepts a leading minus but no plus.
  if (s[0] == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no number.
    const size_t e = s.find_first_of("eE");
    // Both directions report the same error code, so the sign of the exponent tells them apart:
    // "1e-400" becomes 0, "1e400" is refused.
    if (e != std::string_view::npos && s.find('-', e) != std::string_view::npos) {
      out = 0.0;
      return true;
    }
    return false;
  }
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

std::string TrimSeparatorsLocal(const std::string& s) {
  // The cast keeps bytes from 0x80 up out of the control-character test where char is signed;
  // otherwise UTF-8 text would be trimmed.
  auto isSep = [](char c) { return static_cast<unsigned char>(c) < '!' || c == ',' || c == ';' || c == '|'; };
  size_t b = 0, e = s.size();
  while (b < e && isSep(s[b])) ++b;
  while (e > b && isSep(s[e - 1])) --e;
  return s.substr(b, e - b);
}

struct DateParts {
  int64_t Year, Month, Day, Hour, Minute, Second, Milli;
};

// Days since 30 December 1899; the time of day is the fraction's magnitude, also before
// that day (-1.25 is 29 December 1899, 06:00).
DateParts DecodeDateTime(double t) {
  // NaN and infinities count as day 0, and the clamp keeps the conversion to int64 and the date
  // arithmetic below in range.
  if (!std::isfinite(t)) t = 0.0;
  t = std::fmax(std::fmin(t, 1e9), -1e9);
  double whole = 0.0;
  const double frac = std::modf(t, &whole);
  int64_t days = static_cast<int64_t>(whole);
  int64_t msOfDay = static_cast<int64_t>(std::round(std::fabs(frac) * 86400000.0));
  // Rounding to milliseconds can fill a whole day: 2.9999999999 yields 86400000 ms and becomes day
  // 3 at 00:00, not hour 24.
  if (msOfDay >= 86400000) {
    msOfDay = 0;
    days += t < 0 ? -1 : 1;
  }
  // Civil date from days; 1899-12-30 lies 25569 days before 1970-01-01.
  const int64_t z = days - 25569 + 719468;
  // 146097 is the number of days in 400 Gregorian years. Subtracting 146096 first makes the
  // division round down for negative z, so doe stays within 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years are counted from 1 March here, which puts the leap day last; mp 0 is March. Day 0 gives
  // era 4, yoe 299, doy 304, mp 9, hence 30 December 1899.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  if (m <= 2) ++y;
  return {y, m, d, msOfDay / 3600000, (msOfDay / 60000) % 60, (msOfDay / 1000) % 60, msOfDay % 1000};
}

}  // namespace

std::string UnitTypeName(int32_t Kind) {
  // The one kind lookup here that raises; UnitTypeSymbol and UnitTypeUnits answer an unknown kind
  // with an empty text.
  if (!ValidKind(Kind)) throw Exception("List index out of bounds (" + std::to_string(Kind) + ")");
  return Kind > ut_Eng ? kKinds[static_cast<size_t>(Kind)].Name : "";
}

std::string UnitTypeSymbol(int32_t Kind) {
  return ValidKind(Kind) ? kKinds[static_cast<size_t>(Kind)].Symbol : "";
}

std::string UnitTypeUnits(int32_t Kind) {
  return ValidKind(Kind) ? kKinds[static_cast<size_t>(Kind)].Units : "";
}

std::string UnitSymbolText(int32_t Kind, bool IsDate, int32_t Style) {
  const std::string symbol = IsDate ? std::string("Date") : UnitTypeSymbol(Kind);
  // A kind without a symbol yields nothing at all, so styles 2 and 3 never produce empty brackets.
  if (symbol.empty()) return "";
  switch (Style) {
    case 1: return symbol;
    case 2: return "(" + symbol + ")";
    case 3: return "[" + symbol + "]";
    default: return "";
  }
}

int32_t UnitTypeFromSymbol(const std::string& Text, bool RaiseOnError) {
  if (Text.empty() || EqualText(Text, "SCI") || EqualText(Text, "ENG")) return ut_SCI;
  for (int32_t k = 0; k < UnitTypeCount; ++k) {
    const std::string_view symbol = kKinds[static_cast<size_t>(k)].Symbol;
    // The lowest kind wins where symbols repeat: "W" gives ut_Power, so ut_VAPower does not
    // survive a round trip through its symbol.
    if (!symbol.empty() && EqualText(symbol, Text)) return k;
  }
  if (RaiseOnError) throw Exception("Formatting error units");
  return ut_SCI;
}

// Depends on the numbering of the kinds: a kind inserted between ut_Eng and ut_MechMass would get
// prefixes as well.
bool UnitTypeUsesPrefixes(int32_t Kind) { return Kind >= ut_Eng && Kind <= ut_MechMass; }

std::string FormatValueWithUnit(int32_t Digits, int32_t Kind, bool Blank, double Value, bool KeepZeros) {
  if (std::isnan(Value)) return "NaN";
  const double v = std::fabs(Value);
  // Zero and tiny values return before the logarithm is taken, which needs v > 0. They carry no
  // unit.
  if (v < 1e-15) return "0";
  if (v > 1e15) return "xxx";

  // A starting point by kind; the switch may still force exponents for kinds in the prefix range.
  bool expMode = !UnitTypeUsesPrefixes(Kind);
  const PlainWriter plain{CleanDigits(Digits), Blank, KeepZeros};

  switch (Kind) {
    case ut_SCI:
      expMode = true;
      // Limits such as 0.0009999999 lie just beside the round value so that 0.001 with binary
      // noise still lands in the intended branch. Here 1000 prints as "1000", not "1e3", and 0
      // digits prints any size in full.
      if (plain.Digits == 0 || (v >= 0.0009999999 && v < 1000.001)) return plain(Value, nullptr);
      break;
    case ut_Distance:
      // Centimetres fill the gap between the prefix steps: 0.25 gives "25cm", while 0.005 falls
      // through and becomes "5mm".
      if (v >= 0.009999999 && v < 1) return plain(Value * 100, "cm");
      break;
    case ut_Area:
      if (v >= 9.999999e-8 && v < 9.999999e-5) return plain(Value * 1e6, "mm2");
      if (v >= 9.999999e-5 && v < 1) return plain(Value * 1e4, "cm2");
      // A prefix before a squared unit is squared as well: 2000 m2 written as "2km2" would be read
      // back as 2e6. Large areas therefore use an exponent, "2e3m2"; volumes follow the same rule.
      expMode = true;
      break;
    case ut_Volume:
      if (v >= 9.999999e-11 && v < 9.999999e-7) return plain(Value * 1e9, "mm3");
      if (v >= 9.999999e-7 && v < 0.0009999999) return plain(Value * 1e6, "cm3");
      if (v >= 0.0009999999 && v < 1) return plain(Value * 1e3, "L");
      expMode = true;
      break;
    case ut_Time:
      // Prefixes serve fractions of a second only; 5000 gives "5e3s", and the unit list of the
      // time kind has no "ks" either.
      if (v >= 1) expMode = true;
      break;
    case ut_MechMass:
      // Masses are scaled by hand because a prefix cannot be put before "kg": 0.25 gives "250g",
      // 1500 gives "1.5e3kg".
      if (v >= 9.999999e-10 && v < 1e-6) return plain(Value * 1e9, "ug");
      if (v >= 1e-6 && v < 0.001) return plain(Value * 1e6, "mg");
      if (v >= 0.001 && v < 1) return plain(Value * 1e3, "g");
      expMode = true;
      break;
    case ut_MassDensity:
      if (v >= 1 && v < 10000) return plain(Value, "kg/m3");
      expMode = true;
      break;
    case ut_MassAreaDensity:
      if (v >= 0.001 && v < 10000) return plain(Value, "kg/m2");
      expMode = true;
      break;
    default:
      break;
  }

  // The exponent is a multiple of three: 47000 has decade 4, so e = 3 and the mantissa is 47.
  // Because the decade is truncated toward zero, values below 1 can keep a mantissa under 1:
  // 0.0005 has decade -3 and gives 0.5 with e = -3.
  const int e = 3 * FloorDiv3(TruncatedDecade(v));
  std::string s = plain(Value / Pow10(e), nullptr);
  // Values up to 1e15 and down to 1e-15 reach this point, so e can be 15 or -15, for which there
  // is no prefix. The blank follows the exponent, as in "1.5e3 kg", but precedes a prefix, as in
  // "47 kHz".
  if (expMode || std::abs(e) > 12) {
    if (e != 0) s += "e" + std::to_string(e);
    if (Blank) s += ' ';
  } else {
    if (Blank) s += ' ';
    s += OutputPrefix(e);
  }
  s += UnitTypeSymbol(Kind);
  return s;
}

std::string FormatValueWithUnitRec(const TValueFormatRec& Rec, bool Blank, bool KeepZeros, double Value) {
  return FormatValueWithUnit(Rec.Digits, Rec.UnitType, Blank, Value, KeepZeros);
}

std::string FormatValueSci(int32_t Digits, double Value) {
  return FormatValueWithUnit(Digits, ut_SCI, false, Value, false);
}

std::string FormatRangeWithUnit(const TRange& Range, int32_t Digits, int32_t Kind, bool CheckValid, bool Blank) {
  // Each end chooses its own scale, so 0.5 to 2 metres reads "50cm...2m".
  const std::string lo = FormatValueWithUnit(Digits, Kind, Blank, Range.Min, false);
  // The comparison is negated so that a NaN at either end also counts as invalid.
  if (CheckValid && !(Range.Max - 1e-30 > Range.Min)) return lo;
  return lo + (Blank ? " ... " : "...") + FormatValueWithUnit(Digits, Kind, Blank, Range.Max, false);
}

std::string FormatRangeWithUnitRec(const TRange& Range, const TValueFormatRec& Rec, bool CheckValid, bool Blank) {
  return FormatRangeWithUnit(Range, Rec.Digits, Rec.UnitType, CheckValid, Blank);
}

std::string FormatComplexWithUnit(const TComplex& Z, int32_t Digits, int32_t Kind, bool Blank) {
  if (Z.Re == 0.0 && Z.Im == 0.0) return "0";
  // The parts are written with ut_SCI, hence with exponents and no prefixes, since the one unit at
  // the end applies to both.
  const std::string re = Z.Re != 0.0 ? FormatValueSci(Digits, Z.Re) : std::string();
  std::string im;
  // The sign is written before the j, so the magnitude is formatted. A zero part is left out, and
  // brackets appear only when both parts and a unit are present.
  if (Z.Im > 0.0) im = "+j" + FormatValueSci(Digits, Z.Im);
  else if (Z.Im < 0.0) im = "-j" + FormatValueSci(Digits, std::fabs(Z.Im));
  else if (std::isnan(Z.Im)) im = "+jNaN";
  const std::string unit = UnitTypeSymbol(Kind);
  if (unit.empty()) return re + im;
  const std::string space = Blank ? " " : "";
  if (re.empty() || im.empty()) return re + im + space + unit;
  return "(" + re + im + ")" + space + unit;
}

std::string FloatToStrGeneral(bool Precise, double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INF" : "-INF";
  if (X == 0.0) return "0";
  const int precision = Precise ? 15 : 7;
  char buf[64];
  // Scientific form yields exactly the wanted number of significant digits, already rounded, plus
  // the exponent; the rest of the method only rearranges these characters. 1234.5 gives digits
  // "12345" and exponent 3.
  const auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::scientific, precision - 1);
  const std::string sci(buf, r.ptr);
  const size_t ePos = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  std::string mantissa = sci.substr(0, ePos);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  const int pointPos = exponent + 1;  // digits before the decimal point
  // Fixed notation reaches down to 1e-4, where pointPos is -3 and three zeros follow the point;
  // 1e-5 becomes "1E-5". Without Precise, 1234567 stays fixed and 12345678 turns into
  // "1.234568E7".
  if (pointPos > precision || pointPos < -3) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (pointPos <= 0) {
    out += "0." + std::string(static_cast<size_t>(-pointPos), '0') + digits;
  } else if (static_cast<size_t>(pointPos) >= digits.size()) {
    // Restores zeros dropped from the integer part: 1200 arrives as "12" with pointPos 4.
    out += digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(pointPos)) + "." + digits.substr(static_cast<size_t>(pointPos));
  }
  return out;
}

std::string FloatToStrFixed(int32_t Digits, double X) {
  if (!std::isfinite(X) || std::fabs(X) >= 1e15) return FloatToStrGeneral(true, X);
  const int32_t decimals = Digits < 0 ? 0 : (Digits > 18 ? 18 : Digits);
  // At most 15 significant digits: further decimals are zeros, not binary noise.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(X), std::chars_format::scientific, 14);
  const std::string sci(buf, r.ptr);
  const size_t ePos = sci.find('e');
  const int pointPos = std::atoi(sci.c_str() + ePos + 1) + 1;  // digits before the point
  // Within 15 significant digits the direct conversion is exact enough. Otherwise the digits are
  // taken from sci and zeros appended: 0.1 with 18 decimals gives 0.1 followed by 17 zeros.
  if (pointPos + decimals <= 15) return FixedText(X, decimals);
  std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
  std::string out = X < 0 ? "-" : "";
  std::string fraction;
  if (pointPos > 0) {
    out += digits.substr(0, static_cast<size_t>(pointPos));
    fraction = digits.substr(static_cast<size_t>(pointPos));
  } else {
    out += "0";
    fraction = std::string(static_cast<size_t>(-pointPos), '0') + digits;
  }
  // On this path more decimals are wanted than the 15 digits supply, so the resize pads and does
  // not cut.
  fraction.resize(static_cast<size_t>(decimals), '0');
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

std::string FormatRealPair(const TRange& Pair, bool Precise) {
  return FloatToStrGeneral(Precise, Pair.Min) + "," + FloatToStrGeneral(Precise, Pair.Max);
}

std::string DurationText(double Earlier, double Later) {
  const DateParts a = DecodeDateTime(Earlier);
  const DateParts b = DecodeDateTime(Later);
  std::string s;
  auto add = [&s](int64_t n, const char* suffix) {
    if (n > 0) s += std::to_string(n) + suffix + ", ";
  };
  // Components are compared one at a time without borrowing, so 31 January to 1 February gives
  // "1m, 30d". The year difference keeps its sign and vanishes when negative; the others are
  // magnitudes. Equal times give an empty text.
  add(b.Year - a.Year, "y");
  add(std::llabs(b.Month - a.Month), "m");
  add(std::llabs(b.Day - a.Day), "d");
  add(std::llabs(b.Hour - a.Hour), "h");
  add(std::llabs(b.Minute - a.Minute), "min");
  add(std::llabs(b.Second - a.Second), "s");
  add(std::llabs(b.Milli - a.Milli), "ms");
  return TrimSeparatorsLocal(s);
}

double StrToFloatOrInvalid(const std::string& Text, bool Safe) {
  size_t b = 0, e = Text.size();
  while (b < e && (Text[b] == ' ' || Text[b] == '\t')) ++b;
  while (e > b && (Text[e - 1] == ' ' || Text[e - 1] == '\t')) --e;
  double value = 0.0;
  // Unlike ParseValueWithUnit this takes the text as typed: a decimal comma, inner blanks or a
  // unit make it invalid.
  if (ReadWholeNumber(std::string_view(Text).substr(b, e - b), value)) return value;
  if (Safe) return InvalidNumberValue;
  throw EConvertError("'" + Text + "' is not a valid floating point value");
}

int32_t NormalizeNumberText(std::string& P) {
  std::string out;
  out.reserve(P.size());
  for (char c : P)
    if (c != ' ' && c != '\t') out += c;
  // P is rewritten even when 3 or 4 is returned, and the length limit counts the characters left
  // after blanks are removed.
  P = std::move(out);
  if (P.empty()) return 3;
  if (P.size() > 40) return 4;
  const size_t comma = P.find(',');
  // Later commas stay and fail in the parser: "1,234,5" becomes "1.234,5", whose remainder ",5" is
  // no unit.
  if (comma != std::string::npos) P[comma] = '.';
  return 0;
}

int32_t ParseValueWithUnit(const std::string& Text, int32_t Kind, bool UnitRequired, double& Value) {
  std::string p = Text;
  const int32_t code = NormalizeNumberText(p);
  if (code != 0) return code;
  // These two spellings of zero pass even when a unit is required.
  if (p == "0" || p == "0.0") {
    Value = 0.0;
    return 0;
  }
  std::string_view s = p;
  double sign = 1.0;
  auto signFollows = [&s]() { return s.empty() || s[0] == '-' || s[0] == '+'; };
  if (s[0] == '-') {
    sign = -1.0;
    s.remove_prefix(1);
    // Refuses "--5", "-+5" and a lone sign; it also ensures that s is not empty when s[0] is read
    // next.
    if (signFollows()) return 4;
  }
  if (s[0] == '+') {
    s.remove_prefix(1);
    if (signFollows()) return 4;
  }
  // UnitFactor returns 1 for ut_SCI whatever the unit text, so "5abc" would pass as 5. As ut_Eng
  // the text must be a known prefix: "5k" gives 5000.
  if (Kind == ut_SCI) {
    Kind = ut_Eng;
    UnitRequired = false;
  }
  const size_t numberLength = NumberPrefixLength(s, false);
  const std::string_view numberText = s.substr(0, numberLength);
  const std::string rest(s.substr(numberLength));
  double number = 0.0;
  if (numberText.empty() || !ReadWholeNumber(numberText, number)) return 4;
  if (rest.empty()) {
    if (UnitRequired) return 4;
    Value = sign * number;
    return 0;
  }
  const double factor = UnitFactor(rest, Kind, UnitRequired);
  // 0 is the refusal mark of UnitFactor, not a usable factor.
  if (factor == 0.0) return 4;
  const double v = sign * factor * number;
  // Number and factor can each be finite and their product still overflow. Value is assigned after
  // this check, so the caller's variable is untouched on failure.
  if (!std::isfinite(v)) return 4;
  Value = v;
  return 0;
}

double UnitFactor(const std::string& UnitText, int32_t Kind, bool Strict) {
  if (UnitText.empty() || Kind == ut_SCI) return 1.0;
  if (!ValidKind(Kind)) return 0.0;
  // Without Strict a bare prefix is enough: "k" for a voltage gives 1000. Distance is left out
  // because "m" means metre there, and mass so that "G" is not read as giga.
  if (!Strict && Kind != ut_Distance && Kind != ut_MechMass &&
      ListItemIndexLocal(UnitText, kKinds[ut_Eng].Units, ',', true) > 0) {
    Kind = ut_Eng;
  } else if (ListItemIndexLocal(UnitText, kKinds[static_cast<size_t>(Kind)].Units, ',', true) == 0) {
    return 0.0;
  }
  return ConvertUnit(UnitText, Kind);
}

}  // namespace kelo
