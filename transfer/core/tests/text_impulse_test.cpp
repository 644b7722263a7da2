// Impulse responses that measurement programs export as text, from the file through the import to
// their frequency response: the samples of a known filter, written in the layouts those programs
// use, must each keep their time and give the filter's own magnitude at 48 kHz up to 24 kHz.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/fourier.h"
#include "transfer/core/ctrl_import.h"
#include "transfer/core/data_set.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

using test::ImportTextFile;

constexpr double kRate = 48000.0;

// The 2nd-order Butterworth high-pass at 100 Hz as a digital filter (bilinear transform): its
// impulse response by its difference equation, its magnitude in closed form.
struct HighPass {
  double B0, B1, B2, A1, A2;
  HighPass() {
    const double W = 2.0 * std::numbers::pi * 100.0 / kRate, Alpha = std::sin(W) / std::numbers::sqrt2;
    const double C = std::cos(W), A0 = 1.0 + Alpha;
    B0 = B2 = (1.0 + C) / 2.0 / A0;
    B1 = -(1.0 + C) / A0;
    A1 = -2.0 * C / A0;
    A2 = (1.0 - Alpha) / A0;
  }
  std::vector<double> Impulse(int N) const {
    std::vector<double> H;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
    for (int n = 0; n < N; ++n) {
      const double X = n == 0 ? 1.0 : 0.0, Y = B0 * X + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
      X2 = X1, X1 = X, Y2 = Y1, Y1 = Y;
      H.push_back(Y);
    }
    return H;
  }
  double Magnitude(double F) const {
    const std::complex<double> Z = std::polar(1.0, -2.0 * std::numbers::pi * F / kRate);
    return std::abs((B0 + Z * (B1 + Z * B2)) / (1.0 + Z * (A1 + Z * A2)));
  }
};

std::string Printf(const char* Format, double V) {
  char B[64];
  std::snprintf(B, sizeof B, Format, V);
  return B;
}

// A sample as a Java program prints a float: the shortest digits, plain from 0.001 to 10^7, else
// "1.2345E-5".
std::string JavaFloat(double V) {
  const float F = static_cast<float>(V);
  if (F == 0.0f) return "0.0";
  char B[64];
  const bool Plain = std::fabs(F) >= 1e-3f && std::fabs(F) < 1e7f;
  char* End = std::to_chars(B, B + sizeof B, F, Plain ? std::chars_format::fixed : std::chars_format::scientific).ptr;
  std::string S(B, End);
  const size_t E = S.find('e');
  std::string Mantissa = S.substr(0, E);
  if (Mantissa.find('.') == std::string::npos) Mantissa += ".0";
  if (E == std::string::npos) return Mantissa;
  return Mantissa + "E" + std::to_string(std::stoi(S.substr(E + 1)));
}

struct Layout {
  const char* Name;
  std::string Head;        // lines before the rows
  const char* TimeFormat;  // nullptr: the samples alone, the head names their interval
  double TimeUnit;         // seconds per printed unit
  const char* Separator;
  const char* ValueFormat;  // nullptr: as a Java float
  int Before;               // samples before t = 0
  int Count;
  bool DecimalComma = false;
};

std::string RewHead(int Before, int Count, const char* Eol) {
  const std::string e = Eol;
  return "* Impulse Response data saved by REW V5.20.13" + e + "* IR is not normalised" + e +
         "* IR window has not been applied" + e + "* IR is not the min phase version" + e +
         "* Source: Speakers, Line out" + e + "* Dated: 17-Dec-2026 10:12:05" + e + "* Measurement: woofer 1m" + e +
         "* Excitation: 1M Log Swept Sine, 1 sweep at -12.0 dBFS using an acoustic timing reference" + e +
         "* Response measured over: 2.0 to 24,000.0 Hz" + e + "0.98654 // Peak value before normalisation" + e +
         std::to_string(Before) + " // Peak index" + e + std::to_string(Count) + " // Response length" + e +
         "2.0833333333333333E-5 // Sample interval (seconds)" + e + Printf("%g", -Before / kRate) +
         " // Start time (seconds)" + e + "* Data start" + e;
}

std::string Text(const Layout& L, const std::vector<double>& H) {
  std::string T = L.Head;
  const char* Eol = L.Head.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  for (int k = 0; k < L.Count; ++k) {
    const double V = k < L.Before ? 0.0 : H[static_cast<size_t>(k - L.Before)];
    std::string Row;
    if (L.TimeFormat) Row = Printf(L.TimeFormat, (k - L.Before) / kRate / L.TimeUnit) + L.Separator;
    Row += L.ValueFormat ? Printf(L.ValueFormat, V) : JavaFloat(V);
    if (L.DecimalComma)
      for (char& c : Row)
        if (c == '.') c = ',';
    T += Row + Eol;
  }
  return T;
}

// Each layout read keeps every sample at its time, as a time signal; its transform (no window, the
// sum of the samples as the 0 Hz value) has the filter's magnitude at every bin up to 24 kHz. Times
// printed with too few digits were merged where they repeat (four decimals of seconds kept a fifth
// of the samples), or read as an uneven axis and resampled where rounding made their steps uneven
// (five decimals, four digits, or any time headed in ms, whose conversion to seconds added digits
// of its own): the transform then had the wrong length and bins, and folded its top band.
TEST(TextImpulse, ExportedImpulseResponsesTransformToTheFilterMagnitude) {
  const HighPass Filter;
  const std::vector<double> H = Filter.Impulse(8192);
  const Layout Layouts[] = {
      {"REW, Java floats, from -0.1 s", RewHead(4800, 8192, "\n"), nullptr, 1, "", nullptr, 4800, 8192},
      {"REW, CR LF, from 0", RewHead(0, 4096, "\r\n"), nullptr, 1, "", nullptr, 0, 4096},
      {"seconds to 6 decimals, tabs", "Time [s]\tAmplitude\n", "%.6f", 1, "\t", "%.9E", 0, 4096},
      {"seconds to 4 decimals, tabs (repeated)", "Time [s]\tAmplitude\n", "%.4f", 1, "\t", "%.9E", 0, 4096},
      {"seconds to 4 decimals from -2 ms, blanks (repeated)", "Time (s) Amplitude\n", "%.4f", 1, " ", "%.9E", 96,
       4096},
      {"seconds to 4 decimals from -2 ms, no heading (repeated)", "", "%.4f", 1, "\t", "%.9E", 96, 4096},
      {"seconds to 5 decimals, commas (uneven)", "Time (s),Amplitude\n", "%.5f", 1, ",", "%.9E", 0, 4096},
      {"seconds to 4 digits, tabs (uneven)", "Time [s]\tAmplitude\n", "%.3E", 1, "\t", "%.9E", 0, 4096},
      {"ms to 4 decimals from -1 ms, semicolons", "Time [ms];Amplitude\n", "%.4f", 1e-3, ";", "%.6e", 48, 4096},
      {"ms to 2 decimals, tabs (uneven)", "ms\tV\n", "%.2f", 1e-3, "\t", "%.9E", 0, 4096},
      {"ms to 1 decimal, tabs (repeated)", "Time [ms]\tAmplitude\n", "%.1f", 1e-3, "\t", "%.9E", 0, 4096},
      {"ms to 3 decimals, decimal commas, semicolons", "Time [ms];Amplitude\n", "%.3f", 1e-3, ";", "%.9E", 0, 4096,
       true},
  };
  // (each layout in a lambda of its own: a failed assertion ends its layout, not the others)
  for (const Layout& L : Layouts) [&] {
    SCOPED_TRACE(L.Name);
    const auto sets = ImportTextFile("ir.txt", Text(L, H));
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    ASSERT_EQ(s.Data.DataKind.Domain, dom_Time);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, L.Count);
    // from the head's interval and start, or within a third of a step of the printed grid
    const double Within = L.TimeFormat ? 0.3 / kRate : 1e-9 / kRate;
    for (int k = 0; k < L.Count; ++k)
      ASSERT_NEAR(d.AbscissaAt(k), (k - L.Before) / kRate, Within) << "sample " << k;
    // the sample at 0 stays there: off by a third of a step it turns the phase at 20 kHz by 40 degrees
    if (L.TimeFormat) {
      EXPECT_EQ(d.AbscissaAt(L.Before), 0.0);
    }

    // the curve as the import fills it into a graph
    TCurveDataGraph Curve(nullptr, d.PointCount, false, "IR");
    Curve.SetDomainLevelUnits(s.CurveScaling.DataKind, s.CurveScaling.AbscUnits, s.CurveScaling.BaseUnits);
    for (int32_t k = 0; k < d.PointCount; ++k) Curve.AddComplexPoint(d.CurveValue(k, 0), d.AbscissaAt(k));
    s.CopyCurveScaling(Curve.Scaling);
    Curve.UpdateXRange();

    TFourierParamRec P;
    P.Norming = fn_Delta;
    TCurveDataGraph Response(nullptr, 0, true, "FFT");
    TRange Out;
    FourierCurveTimeToFreq(P, Curve, Response, Out, {});
    const int32_t Bins = Response.GetPointCount();
    ASSERT_EQ(Bins, L.Count / 2);
    const double Df = kRate / L.Count;
    EXPECT_NEAR(Response.GetX(1), Df, 1e-4 * Df);
    EXPECT_LT(Response.GetX(Bins - 1), kRate / 2);
    EXPECT_GT(Response.GetX(Bins - 1), kRate / 2 - 2 * Df);
    for (int32_t k = 0; k < Bins; ++k) {
      TComplex V;
      Response.GetPoint(k, V);
      ASSERT_NEAR(std::hypot(V.Re, V.Im), Filter.Magnitude(k * Df), 1e-5) << k * Df << " Hz";
    }
  }();
}

}  // namespace
}  // namespace kelo
