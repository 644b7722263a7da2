// Writes sample measurement files for trying the program: the frequency
// response of a small two-way loudspeaker (sound pressure level in dB SPL and
// phase in degrees, log-spaced from 20 Hz to 20 kHz) as a text file, the same
// loudspeaker's sine sweep with its distortion as a CLIO 10 file for the import
// plug-in, the impedance of a woofer (magnitude in ohm and phase, 10 Hz to 20 kHz) as a
// text file, and the loudspeaker's directivity balloon (the level on a 15 degree grid of
// directions, 100 Hz to 10 kHz), a text file that opens as a balloon.
// Usage: kelo_make_sample <folder>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

using cplx = std::complex<double>;

std::string num(double V, int Digits) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, Digits);
  return std::string(buf, r.ptr);
}

// Second-order sections on s = j f / f0.
cplx highPass2(double F, double F0, double Q) {
  const cplx s(0.0, F / F0);
  return s * s / (s * s + s / Q + 1.0);
}
cplx lowPass2(double F, double F0, double Q) {
  const cplx s(0.0, F / F0);
  return 1.0 / (s * s + s / Q + 1.0);
}
cplx peak(double F, double F0, double Q, double GainDb) {
  const cplx s(0.0, F / F0);
  const double a = std::pow(10.0, GainDb / 40.0);
  return (s * s + s * (a / Q) + 1.0) / (s * s + s / (a * Q) + 1.0);
}

// The loudspeaker at 1 m, 2.83 V: a closed box, a baffle step, the cone's
// break-up tamed by the crossover, a tweeter roll-off and a small delay.
cplx response(double F) {
  cplx h = highPass2(F, 58.0, 0.78) * peak(F, 420.0, 0.5, 3.5) * peak(F, 2400.0, 3.0, -2.0) *
           peak(F, 6800.0, 4.0, 2.5) * lowPass2(F, 28000.0, 0.7);
  const double delay = 0.00012;  // acoustic centre behind the reference point
  h *= std::polar(1.0, -2.0 * std::numbers::pi * F * delay);
  return h * std::pow(10.0, 84.0 / 20.0);
}

bool writeResponse(const std::filesystem::path& File) {
  std::ofstream out(File, std::ios::binary);
  if (!out) return false;
  out << "; Sample measurement: two-way loudspeaker, on axis, 1 m, 2.83 V\n"
         "; Columns: frequency in Hz, level in dB SPL, phase in degrees\n"
         "Data_Format=LeveldB_Phase\n"
         "Data_Domain=Frequency\n"
         "Graph_BodeType=LeveldB\n";
  const int points = 400;
  for (int i = 0; i < points; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / double(points - 1));
    const cplx h = response(f);
    out << num(f, 3) << ' ' << num(20.0 * std::log10(std::abs(h)), 3) << ' '
        << num(std::arg(h) * 180.0 / std::numbers::pi, 2) << '\n';
  }
  return static_cast<bool>(out);
}

// The level in one direction (spherical, degrees): the on-axis response times the
// far-field directivity of a 0.2 m x 0.1 m piston facing +z.
double balloonLevel(double F, double ThetaDeg, double PhiDeg) {
  const double t = ThetaDeg * std::numbers::pi / 180.0, p = PhiDeg * std::numbers::pi / 180.0;
  const double k = 2.0 * std::numbers::pi * F / 343.3;
  auto sinc = [](double X) { return std::fabs(X) < 1e-9 ? 1.0 : std::sin(X) / X; };
  double d = sinc(k * 0.1 * std::sin(t) * std::cos(p)) * sinc(k * 0.05 * std::sin(t) * std::sin(p));
  if (t > std::numbers::pi / 2) d *= 0.5 + 0.5 * std::cos(t);  // less radiated to the rear
  return 20.0 * std::log10(std::max(1e-4, std::fabs(d)) * std::abs(response(F)));
}

bool writeBalloon(const std::filesystem::path& File) {
  std::ofstream out(File, std::ios::binary);
  if (!out) return false;
  std::string r, theta, phi;
  int columns = 0;
  for (int th = 0; th <= 180; th += 15)
    for (int ph = 0; ph < 360; ph += 15) {
      if ((th == 0 || th == 180) && ph > 0) continue;  // each pole once
      r += std::string(columns ? "," : "") + "1";
      theta += std::string(columns ? "," : "") + std::to_string(th);
      phi += std::string(columns ? "," : "") + std::to_string(ph);
      ++columns;
    }
  out << "; Sample balloon: the two-way loudspeaker's level in " << columns << " directions, 15 degree grid\n"
         "; Columns: frequency in Hz, then the level in dB SPL per direction\n"
         "Data_Format=LeveldB\n"
         "Data_Domain=Frequency\n"
         "Graph_Type=Balloon\n"
         "Graph_BodeType=LeveldB\n"
         "Param_Coord_Type=Spherical\n"
         "Param_Coord_x1=" << r << "\n"
         "Param_Coord_x2=" << theta << "\n"
         "Param_Coord_x3=" << phi << "\n";
  const int points = 61;
  for (int i = 0; i < points; ++i) {
    const double f = 100.0 * std::pow(100.0, i / double(points - 1));
    out << num(f, 2);
    for (int th = 0; th <= 180; th += 15)
      for (int ph = 0; ph < 360; ph += 15) {
        if ((th == 0 || th == 180) && ph > 0) continue;
        out << ' ' << num(balloonLevel(f, th, ph), 2);
      }
    out << '\n';
  }
  return static_cast<bool>(out);
}

// A 6.5" woofer in free air, measured through 0.2 ohm of leads: the voice coil
// with its rising resistance and lossy inductance, the motional resonance.
cplx impedance(double F) {
  const double w = 2.0 * std::numbers::pi * F;
  const double re = 5.6, le = 0.0006, fre = 5000.0, expoRe = 0.7, expoLe = 0.8;
  const double fs = 42.0, qms = 3.5, qes = 0.45;
  const double x = w * le, q = (x / re) * (x / re);
  cplx z(re * std::pow(1.0 + F / fre, expoRe), std::pow(x, (expoLe * q + 1.0) / (q + 1.0)));
  const double a = F / fs;
  z += re * (qms / qes) / (1.0 + cplx(0.0, qms * (a - 1.0 / a)));
  return z + 0.2;
}

bool writeImpedance(const std::filesystem::path& File) {
  std::ofstream out(File, std::ios::binary);
  if (!out) return false;
  out << "; Sample measurement: impedance of a 6.5\" woofer in free air, 0.2 ohm of leads\n"
         "; Columns: frequency in Hz, impedance in ohm, phase in degrees\n"
         "Data_Format=Ampl_Phase\n"
         "Data_Domain=Frequency\n"
         "Data_LevelType=Impedance20\n"
         "Graph_BodeType=Ampl\n";
  const int points = 500;
  for (int i = 0; i < points; ++i) {
    const double f = 10.0 * std::pow(2000.0, i / double(points - 1));
    // A little measurement noise of its own, the same in every build.
    const double n = 1.0 + 0.002 * std::sin(i * 12.9898) * std::cos(i * 78.233);
    const cplx z = impedance(f) * n;
    out << num(f, 3) << ' ' << num(std::abs(z), 4) << ' ' << num(std::arg(z) * 180.0 / std::numbers::pi, 2)
        << '\n';
  }
  return static_cast<bool>(out);
}

void put32(std::ofstream& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.put(static_cast<char>(V >> (8 * i)));
}
void putFloat(std::ofstream& Out, double V) { put32(Out, std::bit_cast<uint32_t>(static_cast<float>(V))); }

// A CLIO 10 sinusoidal file: channel A the pressure at 1 m in Pa, channel B the voltage at the
// terminals; blocks of the response, Rub & Buzz, THD and the 2nd to 4th harmonics.
bool writeClio10(const std::filesystem::path& File) {
  std::ofstream out(File, std::ios::binary);
  if (!out) return false;
  static const unsigned char signature[28] = {0x0B, 'A', 'U', 'D', 'I', 'O', 'M', 'A', 'T', 'I', 'C', 'A', 0x04, 'C',
                                              'L',  'I', 'O', 0,   0,   0,   0,   0x05, '1', '0', '.', '0', '0', 0};
  std::string head(960, '\0');
  std::copy(std::begin(signature), std::end(signature), head.begin());
  head[790] = 2;   // both channels
  head[813] = 3;   // channel A: pressure
  head[868] = 1;   // a Rub & Buzz block
  head[869] = 1;   // distortion blocks
  head[870] = 0;   // channel B: voltage
  const int points = 241;
  for (int i = 0; i < 4; ++i) head[956 + i] = static_cast<char>(static_cast<uint32_t>(points) >> (8 * i));
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const double drive = 2.83;
  for (int block = 0; block < 6; ++block) {
    for (int i = 0; i < points; ++i) {
      const double f = 20.0 * std::pow(1000.0, i / double(points - 1));
      const cplx p = response(f) * 20e-6;  // Pa from the level re 20 uPa
      // Distortion rises towards the bass, where the cone moves most.
      const double excursion = 1.0 / (1.0 + std::pow(f / 90.0, 2.0));
      cplx a = p, b = drive;
      if (block == 1) a = p * (0.0004 + 0.003 * excursion * excursion);           // Rub & Buzz
      if (block == 2) a = p * (0.002 + 0.06 * excursion);                         // THD
      if (block >= 3) a = p * (0.0015 + 0.05 * excursion) / double(block - 2);    // harmonics 2, 3, 4
      for (double v : {f, a.real(), a.imag(), b.real(), b.imag()}) putFloat(out, v);
    }
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / "loudspeaker_response.txt";
  if (!writeResponse(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const std::filesystem::path balloon = dir / "loudspeaker_balloon.txt";
  if (!writeBalloon(balloon)) {
    std::fprintf(stderr, "cannot write %s\n", balloon.c_str());
    return 1;
  }
  // The name's last two numbers are the measuring angles in hundredths of a degree.
  const std::filesystem::path sweep = dir / "loudspeaker_sweep 9000 0.sin";
  if (!writeClio10(sweep)) {
    std::fprintf(stderr, "cannot write %s\n", sweep.c_str());
    return 1;
  }
  const std::filesystem::path driver = dir / "driver_impedance.txt";
  if (!writeImpedance(driver)) {
    std::fprintf(stderr, "cannot write %s\n", driver.c_str());
    return 1;
  }
  return 0;
}
