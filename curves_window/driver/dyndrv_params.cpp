/*
 * Computes the input impedance of the driver model and converts between its electrical and
 * mechanical parameters. DriverImpedance takes the voice coil's share, generator resistance
 * included, from VoiceCoilImpedance and adds the motional resonance on top. The conversions all
 * rest on fs: Mms and Cms follow from each other, and Rms and Bl are then computed from Cms, so
 * Cms has to be settled before them. Names, hints, units and record fields are reached through one
 * shared parameter index.
 */
#include "curves_window/driver/dyndrv_params.h"

#include <cctype>
#include <cmath>
#include <numbers>

namespace kelo {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

struct TParamInfo {
  const char* Name;
  int32_t Unit;
  const char* Hint;
};

// Indexed directly by the dp_ values, so the rows must keep that order. A missing row would leave
// a null Name, from which no std::string can be built.
constexpr std::array<TParamInfo, DynDrvParamCount> ParamInfo{{
    {"Rg", ut_Resistance, "Generator resistance during measurement in ohm"},
    {"Re", ut_Resistance, "DC resistance of voice coil in ohm"},
    {"Le", ut_Inductance, "Inductance factor of voice coil in H"},
    {"fre", ut_Frequency, "Re modifier at HF in Hz (Zeltor method)"},
    {"ExpoRe", ut_SCI, "Re modifier at HF (Zeltor method)"},
    {"ExpoLe", ut_SCI, "Le modifier at HF (Zeltor method)"},
    {"Re2", ut_Resistance, "Re modifier at HF in ohm (Klippel method)"},
    {"Le2", ut_Inductance, "Le modifier at HFin H (Klippel method)"},
    {"fs", ut_Frequency, "Fundamental resonance in Hz"},
    {"Qms", ut_SCI, "Mechanical quality factor"},
    {"Qes", ut_SCI, "Electrical quality factor"},
    {"Bl", ut_ForceFactor, "Motor constant in Tm"},
    {"Mms", ut_MechMass, "Mass in kg"},
    {"Cms", ut_MechCompliance, "Mech compliance in m/N"},
    {"Rms", ut_MechResistance, "Mech resistance in Ns/m"},
}};

// Positions are the vcm_ numbers; VoiceCoilModelFromName returns the position it matched.
constexpr std::array<const char*, VoiceCoilModelCount> ModelNames{"Zeltor", "Klippel", "Zeltor+Klippel",
                                                                   "Low frequency"};

// Both texts must end together, so "Zeltor" does not match "Zeltor+Klippel": the loop stops after
// six characters and B still has a '+' there. The casts are needed because tolower is undefined
// for negative char values.
bool sameTextAscii(const std::string& A, const char* B) {
  size_t i = 0;
  for (; i < A.size() && B[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  return i == A.size() && B[i] == 0;
}

// R2 parallel to L2, or whichever of the two is given, in series.
void addSecondBranch(const TDynDrvParams& P, double Omega, TComplex& Z) {
  // The parallel case adds admittances and inverts the sum. With Re2 = 4 and Omega * Le2 = 4, g =
  // 0.25, b = -0.25 and d = 0.125, which adds 2 ohm to each part. Omega must be above 0 here,
  // since b divides by it.
  if (P.Re2 > 0.0 && P.Le2 > 0.0) {
    // 1 / (1/R2 - j/(w L2))
    const double g = 1.0 / P.Re2;
    const double b = -1.0 / (Omega * P.Le2);
    const double d = g * g + b * b;
    Z.Re += g / d;
    Z.Im += -b / d;
  } else if (P.Re2 > 0.0) {
    Z.Re += P.Re2;
  } else {
    Z.Im += Omega * P.Le2;
  }
}

}  // namespace

void ResetVoiceCoilParams(TDynDrvParams& P) {
  P.Bl = P.Re = P.Le = 0.0;
  // ExpoLe stays 0, "not known": the estimation derives it from the curve (a
  // fixed 1.6 let the model run far above any measured curve at the top).
  P.fre = P.ExpoRe = P.ExpoLe = P.Re2 = P.Le2 = P.Rg = 0.0;
  P.VoiceCoilModel = vcm_Zeltor;
  // Without effect while fre is 0, because VoiceCoilImpedance then uses Re unmodified.
  P.ExpoRe = 1.0;
}

void InitDynDrvParams(TDynDrvParams& P, bool WithDefaults) {
  P = TDynDrvParams{};
  ResetVoiceCoilParams(P);
  if (!WithDefaults) return;
  P.Re = 5.0;
  P.Le = 0.001;
  P.VoiceCoilModel = vcm_Zeltor;
  P.fre = 10000.0;
  P.ExpoRe = 0.6;
  P.ExpoLe = 1.6;
  P.fs = 50.0;
  P.Qms = 2.0;
  P.Qes = 0.5;
  P.Mms = 0.07;
  // Has to come last, as it reads fs, both Q factors, Re and Mms. These defaults give Cms of about
  // 0.000145 m/N, Rms of about 11 N s/m and Bl of about 14.8 T m.
  DeriveMechanicalParams(P);
}

std::string DynDrvParamName(int32_t Index) {
  return Index >= 0 && Index < DynDrvParamCount ? ParamInfo[Index].Name : "";
}

std::string DynDrvParamHint(int32_t Index) {
  return Index >= 0 && Index < DynDrvParamCount ? ParamInfo[Index].Hint : "";
}

int32_t DynDrvParamUnit(int32_t Index) {
  return Index >= 0 && Index < DynDrvParamCount ? ParamInfo[Index].Unit : ut_SCI;
}

// The pointer leads into the caller's record; writing through it changes that one field and
// derives nothing anew.
double* DynDrvParamField(TDynDrvParams& P, int32_t Index) {
  switch (Index) {
    case dp_Rg: return &P.Rg;
    case dp_Re: return &P.Re;
    case dp_Le: return &P.Le;
    case dp_fre: return &P.fre;
    case dp_ExpoRe: return &P.ExpoRe;
    case dp_ExpoLe: return &P.ExpoLe;
    case dp_Re2: return &P.Re2;
    case dp_Le2: return &P.Le2;
    case dp_fs: return &P.fs;
    case dp_Qms: return &P.Qms;
    case dp_Qes: return &P.Qes;
    case dp_Bl: return &P.Bl;
    case dp_Mms: return &P.Mms;
    case dp_Cms: return &P.Cms;
    case dp_Rms: return &P.Rms;
    default: return nullptr;
  }
}

double DynDrvParamValue(const TDynDrvParams& P, int32_t Index) {
  const double* f = DynDrvParamField(const_cast<TDynDrvParams&>(P), Index);
  return f ? *f : 0.0;
}

std::string VoiceCoilModelName(int32_t Model) {
  return Model >= 0 && Model < VoiceCoilModelCount ? ModelNames[Model] : "";
}

int32_t VoiceCoilModelFromName(const std::string& Name) {
  for (int32_t i = 0; i < VoiceCoilModelCount; ++i)
    if (sameTextAscii(Name, ModelNames[i])) return i;
  return vcm_Zeltor;
}

TComplex VoiceCoilImpedance(const TDynDrvParams& P, double Omega) {
  TComplex z{};
  switch (P.VoiceCoilModel) {
    case vcm_Zeltor:
    case vcm_ZeltorKlippel: {
      // A power written with exp and log: Re (1 + Omega / (2 pi fre))^ExpoRe. At the corner
      // frequency, Re 5 and ExpoRe 0.6 give 5 * 2^0.6, about 7.6 ohm.
      z.Re = P.fre > 0.0 ? P.Re * std::exp(P.ExpoRe * std::log(Omega / (TwoPi * P.fre) + 1.0)) : P.Re;
      const double x = Omega * P.Le;
      // The logarithm below needs x above 0; otherwise the reactance stays 0.
      if (x > 0.0) {
        // The ratio of reactance to Re blends the exponent from 1 to ExpoLe. At x = Re = 5, q is
        // 1, so ExpoLe 1.6 gives the exponent 1.3 and a reactance of about 8.1 ohm.
        const double r = x / P.Re;
        const double q = r * r;
        // Tends to x at low and to x^ExpoLe at high frequencies.
        z.Im = std::exp(std::log(x) * (P.ExpoLe * q + 1.0) / (q + 1.0));
      }
      if (P.VoiceCoilModel == vcm_ZeltorKlippel) addSecondBranch(P, Omega, z);
      break;
    }
    case vcm_Klippel:
      z = TComplex{P.Re, Omega * P.Le};
      addSecondBranch(P, Omega, z);
      break;
    case vcm_LowFrequency:
      z = TComplex{P.Re, Omega * P.Le};
      break;
    // An unknown model number leaves the coil at 0, so only Rg remains.
    default:
      break;
  }
  z.Re += P.Rg;
  return z;
}

TComplex DriverImpedance(const TDynDrvParams& P, double Omega) {
  TComplex z = VoiceCoilImpedance(P, Omega);
  // An fs or Qms of 0 means not known, and the result is then the voice coil alone. Once both are
  // set, Qes must be above 0 too, because n divides by it.
  if (P.fs > 0.0 && P.Qms > 0.0) {
    // j (a Re/Qes) / ((1 - a^2) + j a/Qms): Re (Qms/Qes) / (1 + j Qms (a - 1/a))
    const double a = Omega / (TwoPi * P.fs);
    // At resonance a = 1 and dr = 0, so the added part is purely real: Re Qms / Qes, or 20 ohm for
    // Re 5, Qms 2 and Qes 0.5. Below resonance the added imaginary part is positive, above it
    // negative.
    const double n = a * P.Re / P.Qes;
    const double dr = 1.0 - a * a;
    const double di = a / P.Qms;
    const double d = dr * dr + di * di;
    z.Re += n * di / d;
    z.Im += n * dr / d;
  }
  return z;
}

double MmsFromCms(double fs, double Cms, double Default) {
  // Written as a negated test so that NaN inputs also end in Default; the conversions below do the
  // same.
  if (!(fs > 0.0 && Cms > 0.0)) return Default;
  const double w = TwoPi * fs;
  return 1.0 / (w * w * Cms);
}

double CmsFromMms(double fs, double Mms, double Default) {
  if (!(fs > 0.0 && Mms > 0.0)) return Default;
  const double w = TwoPi * fs;
  return 1.0 / (w * w * Mms);
}

double RmsFromQms(double Qms, double fs, double Cms, double Default) {
  if (!(Qms > 0.0 && fs > 0.0 && Cms > 0.0)) return Default;
  return 1.0 / (TwoPi * fs * Qms * Cms);
}

double BlFromQes(double Qes, double fs, double Cms, double Re, double Default) {
  // Re may be 0 here, which gives Bl = 0, unlike in MmsFromBl, where Re is a divisor.
  if (!(Qes > 0.0 && fs > 0.0 && Cms > 0.0 && Re >= 0.0)) return Default;
  return std::sqrt(Re / (TwoPi * fs * Qes * Cms));
}

double MmsFromBl(double Bl, double fs, double Qes, double Re, double Default) {
  // Re = 0 would divide by zero: the value stays unknown then.
  if (!(Bl > 0.0 && fs > 0.0 && Qes > 0.0 && Re > 0.0)) return Default;
  // BlFromQes solved for the mass, with Cms replaced by 1 / (w^2 Mms).
  return Qes * Bl * Bl / (TwoPi * fs * Re);
}

double AddedMassMms(double m, double fs, double fs2) {
  if (fs == 0.0 || fs2 == 0.0 || fs == fs2) return 0.0;
  // The larger over the smaller frequency makes the order irrelevant. Resonance falls with the
  // square root of the mass, so r * r is the loaded mass over the bare one: m = 0.01 kg with 50
  // and 40 Hz gives 0.01 / 0.5625, about 0.0178 kg.
  const double r = fs > fs2 ? fs / fs2 : fs2 / fs;
  return m / (r * r - 1.0);
}

void DeriveMechanicalParams(TDynDrvParams& P) {
  // A nonzero Mms wins: a Cms already present is then overwritten.
  if (P.Mms == 0.0)
    P.Mms = MmsFromCms(P.fs, P.Cms, P.Mms);
  else
    P.Cms = CmsFromMms(P.fs, P.Mms, P.Cms);
  P.Rms = RmsFromQms(P.Qms, P.fs, P.Cms, P.Rms);
  P.Bl = BlFromQes(P.Qes, P.fs, P.Cms, P.Re, P.Bl);
}

void ApplyMechanicalDerivation(const TDynDrvDerivation& D, TDynDrvParams& P) {
  // Passes 0 as Default, unlike DeriveMechanicalParams, so no stale value survives. A Cms of 0
  // fails the next two tests, which clears Rms and Bl as well.
  auto fromMms = [&P] {
    P.Cms = CmsFromMms(P.fs, P.Mms, 0.0);
    P.Rms = RmsFromQms(P.Qms, P.fs, P.Cms, 0.0);
    P.Bl = BlFromQes(P.Qes, P.fs, P.Cms, P.Re, 0.0);
  };
  switch (D.Mode) {
    case dm_FromBl:
      // Bl is the given value in this mode and is left alone; Mms must come first, since Cms and
      // then Rms build on it.
      P.Mms = MmsFromBl(P.Bl, P.fs, P.Qes, P.Re, 0.0);
      P.Cms = CmsFromMms(P.fs, P.Mms, 0.0);
      P.Rms = RmsFromQms(P.Qms, P.fs, P.Cms, 0.0);
      break;
    case dm_FromMms:
      fromMms();
      break;
    case dm_FromCms:
      P.Mms = MmsFromCms(P.fs, P.Cms, 0.0);
      P.Rms = RmsFromQms(P.Qms, P.fs, P.Cms, 0.0);
      P.Bl = BlFromQes(P.Qes, P.fs, P.Cms, P.Re, 0.0);
      break;
    case dm_AddedMass:
      // Equal or zero resonances give Mms = 0, and fromMms then clears the other three.
      P.Mms = AddedMassMms(D.AddedMass, P.fs, D.Fs2);
      fromMms();
      break;
    default:
      P.Mms = P.Cms = P.Rms = P.Bl = 0.0;
      break;
  }
}

}  // namespace kelo
