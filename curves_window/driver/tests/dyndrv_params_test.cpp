/*
 * Checks the driver's electrical model and the arithmetic between its parameters. Impedances are
 * compared with a second formulation of the circuit in std::complex, over the models and across
 * the audio band, and with fixed numbers for the default driver. Other tests cover which fields a
 * model ignores, how mechanical values are derived from one another, and the lookup of parameters
 * and models by index or name. Most start from the default record and change only the fields in
 * question.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "curves_window/driver/dyndrv_params.h"

namespace kelo {
namespace {

using cd = std::complex<double>;
// The library functions take the angular frequency, so a frequency in Hz is multiplied by this
// before the call; circuit takes Hz and multiplies by itself.
constexpr double TwoPi = 2.0 * std::numbers::pi;

TDynDrvParams defaults() {
  TDynDrvParams p;
  InitDynDrvParams(p, true);
  return p;
}

TEST(DynDrvParams, DefaultsDeriveTheMechanicalParameters) {
  const TDynDrvParams p = defaults();
  // These follow from fs 50, Qms 2, Qes 0.5, Re 5 and Mms 0.07. With w = 314.159, Cms = 1 / (w²
  // Mms), Rms = w Mms / Qms = 10.9956 and Bl = sqrt(w Mms Re / Qes) = sqrt(219.91) = 14.829.
  EXPECT_NEAR(p.Cms, 1.4474454806048e-4, 1e-12 * 1.5e-4);
  EXPECT_NEAR(p.Rms, 10.99557428756, 1e-10);
  EXPECT_NEAR(p.Bl, 14.82941285934, 1e-10);
  EXPECT_DOUBLE_EQ(p.ExpoLe, 1.6);
  EXPECT_DOUBLE_EQ(p.ExpoRe, 0.6);
  EXPECT_EQ(p.VoiceCoilModel, vcm_Zeltor);

  // The real part is 5 · (1 + 50/10000)^0.6 = 5.015 from the voice coil plus 5 · 2 / 0.5 = 20 from
  // the resonance. The imaginary part comes from the coil alone, as the motional part is real at
  // fs.
  const TComplex z = DriverImpedance(p, TwoPi * 50.0);
  EXPECT_NEAR(z.Re, 25.01498503490, 1e-10);
  EXPECT_NEAR(z.Im, 0.31330220603, 1e-10);
  // At resonance the motional part adds exactly Re Qms / Qes.
  EXPECT_NEAR(z.Re - VoiceCoilImpedance(p, TwoPi * 50.0).Re, 20.0, 1e-12);

  TDynDrvParams blank;
  InitDynDrvParams(blank, false);
  EXPECT_EQ(blank.Re, 0.0);
  EXPECT_EQ(blank.ExpoRe, 1.0);
  EXPECT_EQ(blank.ExpoLe, 0.0);  // not known: the estimation derives it
  EXPECT_EQ(blank.Mms, 0.0);
}

// The circuit written out independently with std::complex.
cd circuit(const TDynDrvParams& p, double f) {
  const double w = TwoPi * f;
  cd z;
  // Model 2 takes both branches. Any number other than 0 to 2 gets the plain Re and Le here,
  // whereas the library leaves just Rg for an unknown model, so compare the two only for models 0
  // to 3.
  const bool zeltor = p.VoiceCoilModel == 0 || p.VoiceCoilModel == 2;
  const bool klippel = p.VoiceCoilModel == 1 || p.VoiceCoilModel == 2;
  if (zeltor) {
    const double re = p.fre > 0 ? p.Re * std::pow(1.0 + f / p.fre, p.ExpoRe) : p.Re;
    const double x = w * p.Le;
    const double q = (x / p.Re) * (x / p.Re);
    // The exponent slides from 1, where the reactance is small against Re, towards ExpoLe where it
    // is large. At x = Re, q is 1 and the exponent is halfway: 1.3 for an ExpoLe of 1.6.
    z = cd(re, x > 0 ? std::pow(x, (p.ExpoLe * q + 1.0) / (q + 1.0)) : 0.0);
  } else {
    z = cd(p.Re, w * p.Le);
  }
  if (klippel) {
    const cd jwl(0.0, w * p.Le2);
    // A zero Re2 or Le2 means that the element is absent, not a short circuit: the parallel
    // formula would give 0, so the other element is added alone. With both zero, jwl is 0 and
    // nothing is added.
    if (p.Re2 > 0 && p.Le2 > 0)
      z += p.Re2 * jwl / (p.Re2 + jwl);
    else if (p.Re2 > 0)
      z += p.Re2;
    else
      z += jwl;
  }
  z += p.Rg;
  // Both are needed: a zero fs would be divided by, and without Qms there is no resonance to add.
  if (p.fs > 0 && p.Qms > 0) {
    const double a = f / p.fs;
    z += p.Re * (p.Qms / p.Qes) / (1.0 + cd(0.0, p.Qms * (a - 1.0 / a)));
  }
  return z;
}

TEST(DynDrvParams, EveryModelMatchesTheCircuit) {
  struct Case {
    int32_t Model;
    double Re2, Le2, Rg;
  };
  // Columns are model, Re2, Le2 and Rg. The rows include a Klippel branch with one element absent,
  // and values given to models 0 and 3, which must ignore them.
  const Case cases[] = {{0, 0, 0, 0},    {0, 1.5, 3e-4, 0.3}, {1, 2.0, 5e-4, 0}, {1, 2.0, 0, 0.1},
                        {1, 0, 5e-4, 0}, {2, 2.5, 4e-4, 0.2}, {2, 0, 0, 0},      {3, 9.0, 9e-3, 0.4}};
  for (const Case& c : cases) {
    TDynDrvParams p = defaults();
    p.VoiceCoilModel = c.Model;
    p.Re2 = c.Re2;
    p.Le2 = c.Le2;
    p.Rg = c.Rg;
    p.ExpoLe = 1.35;
    for (double f = 1.0; f <= 20000.0; f *= 1.07) {
      const TComplex z = DriverImpedance(p, TwoPi * f);
      const cd r = circuit(p, f);
      // Relative to the magnitude of the whole impedance, since the imaginary part passes near
      // zero around resonance and a tolerance relative to it would shrink to nothing.
      const double tol = 1e-12 * std::abs(r);
      ASSERT_NEAR(z.Re, r.real(), tol) << "model " << c.Model << " f " << f;
      ASSERT_NEAR(z.Im, r.imag(), tol) << "model " << c.Model << " f " << f;
    }
  }
}

TEST(DynDrvParams, ModelsIgnoreTheFieldsTheyDoNotUse) {
  TDynDrvParams a = defaults(), b = defaults();
  b.fre = 123.0;
  b.ExpoRe = 2.5;
  b.ExpoLe = 0.2;
  b.Re2 = 7.0;
  b.Le2 = 0.01;
  a.VoiceCoilModel = b.VoiceCoilModel = vcm_LowFrequency;
  // Exact equality is intended: an unused field must not enter the calculation at all, not even
  // with a negligible effect.
  for (double f : {5.0, 500.0, 15000.0}) EXPECT_EQ(DriverImpedance(a, TwoPi * f), DriverImpedance(b, TwoPi * f));
  a = defaults();
  b = a;
  b.fre = 50.0;
  b.ExpoRe = 2.0;
  b.ExpoLe = 0.1;
  a.VoiceCoilModel = b.VoiceCoilModel = vcm_Klippel;
  for (double f : {5.0, 500.0, 15000.0}) EXPECT_EQ(DriverImpedance(a, TwoPi * f), DriverImpedance(b, TwoPi * f));

  // No resonance without fs or Qms; an unknown model leaves Rg alone.
  TDynDrvParams c = defaults();
  c.Qms = 0.0;
  EXPECT_EQ(DriverImpedance(c, 300.0), VoiceCoilImpedance(c, 300.0));
  c = defaults();
  c.fs = 0.0;
  EXPECT_EQ(DriverImpedance(c, 300.0), VoiceCoilImpedance(c, 300.0));
  c.VoiceCoilModel = 7;
  c.Rg = 0.5;
  EXPECT_EQ(VoiceCoilImpedance(c, 300.0), (TComplex{0.5, 0.0}));
  // Re = 0 with an inductance has no defined Zeltor reactance.
  c = defaults();
  // In the formula used by circuit, x / Re becomes infinite and the exponent infinity over
  // infinity, which is not a number. Callers must expect a non-finite result here.
  c.Re = 0.0;
  EXPECT_FALSE(std::isfinite(DriverImpedance(c, 300.0).Im));
}

TEST(DynDrvParams, Derivations) {
  // The mass is the added one divided by the squared frequency ratio less one: 0.01 / (1.5625 - 1)
  // = 0.01778. The order of the two frequencies does not matter, and equal or zero ones give 0
  // instead of a division by zero.
  EXPECT_NEAR(AddedMassMms(0.01, 50, 40), 0.01 / ((50.0 / 40.0) * (50.0 / 40.0) - 1.0), 1e-15);
  EXPECT_NEAR(AddedMassMms(0.01, 50, 40), 0.0177777777777778, 1e-13);
  EXPECT_EQ(AddedMassMms(0.01, 40, 50), AddedMassMms(0.01, 50, 40));
  EXPECT_EQ(AddedMassMms(0.01, 50, 50), 0.0);
  EXPECT_EQ(AddedMassMms(0.01, 0, 50), 0.0);

  // The last argument is returned unchanged when another input is zero or negative.
  EXPECT_EQ(MmsFromCms(0, 1e-4, 7.0), 7.0);
  EXPECT_EQ(CmsFromMms(50, 0, 7.0), 7.0);
  EXPECT_EQ(RmsFromQms(2, 50, 0, 7.0), 7.0);
  EXPECT_EQ(BlFromQes(0.5, 50, 1e-4, -1, 7.0), 7.0);
  EXPECT_EQ(MmsFromBl(0, 50, 0.5, 5, 7.0), 7.0);
  EXPECT_EQ(MmsFromBl(10, 50, 0.5, 0, 7.0), 7.0);  // no division by a zero Re

  // Each mode reproduces the default driver from the one value it is given.
  const TDynDrvParams ref = defaults();
  for (int32_t mode : {dm_FromBl, dm_FromMms, dm_FromCms}) {
    TDynDrvParams p = ref;
    // Clears the values that the mode has to derive, so a stale one cannot make the check pass.
    // From Bl, for instance, Mms = Bl² Qes / (w Re) = 219.91 · 0.5 / (314.159 · 5) = 0.07.
    if (mode != dm_FromBl) p.Bl = 0;
    if (mode != dm_FromMms) p.Mms = 0;
    if (mode != dm_FromCms) p.Cms = 0;
    p.Rms = 0;
    ApplyMechanicalDerivation(TDynDrvDerivation{mode, 0, 0}, p);
    EXPECT_NEAR(p.Mms, ref.Mms, 1e-12) << mode;
    EXPECT_NEAR(p.Cms, ref.Cms, 1e-16) << mode;
    EXPECT_NEAR(p.Rms, ref.Rms, 1e-9) << mode;
    EXPECT_NEAR(p.Bl, ref.Bl, 1e-9) << mode;
  }
  TDynDrvParams p = ref;
  // The added mass 0.01 lowers the resonance from fs = 50 to 40. The resulting Mms replaces the
  // 0.07 in the record, and Cms must follow the new value.
  ApplyMechanicalDerivation(TDynDrvDerivation{dm_AddedMass, 0.01, 40}, p);
  EXPECT_NEAR(p.Mms, 0.0177777777777778, 1e-13);
  EXPECT_NEAR(p.Cms, CmsFromMms(50, p.Mms, 0), 1e-18);

  p = ref;
  p.Bl = 0;
  ApplyMechanicalDerivation(TDynDrvDerivation{dm_FromBl, 0, 0}, p);
  // A missing source clears what depends on it, although the record still held a valid Mms, Cms
  // and Rms before the call.
  EXPECT_EQ(p.Mms, 0.0);
  EXPECT_EQ(p.Cms, 0.0);
  EXPECT_EQ(p.Rms, 0.0);
  // Without a mode, or with an unknown one, the four mechanical values are cleared while the
  // electrical ones stay.
  for (int32_t mode : {static_cast<int32_t>(dm_None), 9}) {
    p = ref;
    ApplyMechanicalDerivation(TDynDrvDerivation{mode, 0, 0}, p);
    EXPECT_EQ(p.Mms + p.Cms + p.Rms + p.Bl, 0.0);
    EXPECT_EQ(p.Re, ref.Re);
  }
}

TEST(DynDrvParams, Names) {
  EXPECT_EQ(DynDrvParamName(0), "Rg");
  EXPECT_EQ(DynDrvParamName(14), "Rms");
  EXPECT_EQ(DynDrvParamName(15), "");
  EXPECT_EQ(DynDrvParamHint(7), "Le modifier at HFin H (Klippel method)");
  TDynDrvParams p = defaults();
  for (int32_t i = 0; i < DynDrvParamCount; ++i) {
    *DynDrvParamField(p, i) = 100.0 + i;
    EXPECT_EQ(DynDrvParamValue(p, i), 100.0 + i);
  }
  // Inside the loop, two indices sharing one field would pass unnoticed. Checking named fields
  // afterwards ties indices 0, 8 and 14 to Rg, fs and Rms.
  EXPECT_EQ(p.Rg, 100.0);
  EXPECT_EQ(p.fs, 108.0);
  EXPECT_EQ(p.Rms, 114.0);
  EXPECT_EQ(VoiceCoilModelName(2), "Zeltor+Klippel");
  EXPECT_EQ(VoiceCoilModelFromName("low FREQUENCY"), 3);
  EXPECT_EQ(VoiceCoilModelFromName("klippel"), 1);
  // Case is ignored but a trailing space is not. An unmatched name gives 0, which is also the
  // Zeltor model, so a caller cannot tell the two apart.
  EXPECT_EQ(VoiceCoilModelFromName("Klippel "), 0);
  EXPECT_EQ(VoiceCoilModelFromName(""), 0);
}

}  // namespace
}  // namespace kelo
