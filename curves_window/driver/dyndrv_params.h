#pragma once
// The electro-dynamic loudspeaker driver model: one parameter record, four
// voice-coil models, the electrical input impedance, the derivation of the
// mechanical parameters (also by the added-mass method), the defaults and the
// names. All quantities are SI (ohm, H, Hz, kg, m/N, N s/m, T m). Plain C++.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

// The driver parameter record; a plain value. A 0 in Re, Le, fre, ExpoLe, Re2,
// Le2, fs, Qms or Qes means "not known": the start-value estimation fills it.
struct TDynDrvParams {
  double Bl = 0.0;              // motor constant, T m
  double Re = 0.0;              // DC resistance of the voice coil, ohm
  double Le = 0.0;              // inductance factor of the voice coil, H
  int32_t VoiceCoilModel = 0;   // 0..3, see VoiceCoilModelName
  double fre = 0.0;             // Re modifier corner frequency (Zeltor), Hz
  double ExpoRe = 0.0;          // Re modifier exponent (Zeltor)
  double ExpoLe = 0.0;          // Le modifier exponent (Zeltor)
  double Re2 = 0.0;             // resistance of the second branch (Klippel), ohm
  double Le2 = 0.0;             // inductance of the second branch (Klippel), H
  double Rg = 0.0;              // generator resistance during the measurement, ohm
  double Mms = 0.0;             // moving mass, kg
  double Cms = 0.0;             // mechanical compliance, m/N
  double Rms = 0.0;             // mechanical resistance, N s/m
  double fs = 0.0;              // fundamental resonance, Hz
  double Qms = 0.0;             // mechanical quality factor
  double Qes = 0.0;             // electrical quality factor
  double ZRes = 0.0;            // |Z| at resonance less Rg (estimation)
  double ZLevel = 0.0;          // sqrt(Re ZRes), the level of the bandwidth measurement
  double fLow = 0.0;            // lower end of the resonance fitting band, Hz
  double fMin = 0.0;            // impedance minimum above resonance, Hz
  double ZMin = 0.0;            // |Z| at fMin less Rg
  double Reserved = 0.0;        // kept for the stored format only
  friend bool operator==(const TDynDrvParams&, const TDynDrvParams&) = default;
};

// Voice-coil models.
enum : int32_t { vcm_Zeltor = 0, vcm_Klippel = 1, vcm_ZeltorKlippel = 2, vcm_LowFrequency = 3 };
constexpr int32_t VoiceCoilModelCount = 4;

// The fifteen user parameters by index (grid order, name table).
enum : int32_t {
  dp_Rg = 0, dp_Re, dp_Le, dp_fre, dp_ExpoRe, dp_ExpoLe, dp_Re2, dp_Le2,
  dp_fs, dp_Qms, dp_Qes, dp_Bl, dp_Mms, dp_Cms, dp_Rms
};
constexpr int32_t DynDrvParamCount = 15;

// How the mechanical parameters are obtained (one per window).
enum : int32_t { dm_None = 0, dm_FromBl = 1, dm_FromMms = 2, dm_FromCms = 3, dm_AddedMass = 4 };
struct TDynDrvDerivation {
  int32_t Mode = dm_None;
  double AddedMass = 0.0;  // kg attached in the added-mass measurement
  double Fs2 = 0.0;        // Hz, the resonance with the mass attached
  friend bool operator==(const TDynDrvDerivation&, const TDynDrvDerivation&) = default;
};

// All fields 0, then ResetVoiceCoilParams; with defaults a typical woofer
// (Re 5, Le 1 mH, fre 10 kHz, ExpoRe 0.6, ExpoLe 1.6, fs 50, Qms 2, Qes 0.5,
// Mms 70 g) with the mechanical parameters derived.
void InitDynDrvParams(TDynDrvParams& P, bool WithDefaults);
// Bl through Rg := 0, model 0, ExpoRe 1.0, ExpoLe 0 (not known).
void ResetVoiceCoilParams(TDynDrvParams& P);

// "Rg", "Re", ... by index; "" outside 0..14.
std::string DynDrvParamName(int32_t Index);
// The cell hint of a parameter; "" outside 0..14.
std::string DynDrvParamHint(int32_t Index);
// The quantity kind of a parameter (ut_SCI outside 0..14).
int32_t DynDrvParamUnit(int32_t Index);
// The record field of a parameter index; nullptr outside 0..14.
double* DynDrvParamField(TDynDrvParams& P, int32_t Index);
double DynDrvParamValue(const TDynDrvParams& P, int32_t Index);

// "Zeltor", "Klippel", "Zeltor+Klippel", "Low frequency"; "" for other numbers.
std::string VoiceCoilModelName(int32_t Model);
// Case-insensitive; any other text gives model 0.
int32_t VoiceCoilModelFromName(const std::string& Name);
// Which voice-coil parameters a model uses.
inline bool ModelUsesZeltor(int32_t Model) { return Model == vcm_Zeltor || Model == vcm_ZeltorKlippel; }
inline bool ModelUsesKlippel(int32_t Model) { return Model == vcm_Klippel || Model == vcm_ZeltorKlippel; }

// The voice-coil impedance and the whole driver's input impedance at the
// angular frequency Omega (rad/s). Re = 0 with Le > 0 in the Zeltor models
// gives a non-finite value (callers check with std::isfinite).
TComplex VoiceCoilImpedance(const TDynDrvParams& P, double Omega);
TComplex DriverImpedance(const TDynDrvParams& P, double Omega);

// Derivations: the result, or Default when a test fails.
double MmsFromCms(double fs, double Cms, double Default);
double CmsFromMms(double fs, double Mms, double Default);
double RmsFromQms(double Qms, double fs, double Cms, double Default);
double BlFromQes(double Qes, double fs, double Cms, double Re, double Default);
double MmsFromBl(double Bl, double fs, double Qes, double Re, double Default);
// The moving mass from the added mass m and the two resonances, in either order;
// 0 when a frequency is 0 or both are equal.
double AddedMassMms(double m, double fs, double fs2);

// Mms from Cms when Mms is 0, else Cms from Mms; then Rms and Bl. Inputs that
// fail a test leave the field as it was.
void DeriveMechanicalParams(TDynDrvParams& P);
// Mms, Cms, Rms and Bl by the derivation mode; mode 0 (or unknown) clears them.
void ApplyMechanicalDerivation(const TDynDrvDerivation& D, TDynDrvParams& P);

}  // namespace kelo
