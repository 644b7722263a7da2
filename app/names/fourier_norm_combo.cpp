/*
 * Fills a combo box with norming choices and translates between its selection and their codes,
 * which travel as item data because the list order 3, 0, 1, 2 differs from them.
 */
#include "app/names/fourier_norm_combo.h"

#include <QComboBox>

namespace kelo {

void FillFourierNormCombo(QComboBox* Combo) {
  struct Entry {
    const char* Text;
    int32_t Value;
  };
  static constexpr Entry kEntries[] = {{"Natural   a=dt      -->  A=df", 3},
                                       {"Harmonic  a=1/N     -->  A=1", 0},
                                       {"Delta     a=1       -->  A=1/N", 1},
                                       {"Unitary   a=1/N^0.5 -->  A=1/N^0.5", 2}};
  Combo->clear();
  for (const Entry& e : kEntries) Combo->addItem(QString::fromLatin1(e.Text), e.Value);
}

void SelectFourierNorm(QComboBox* Combo, int32_t Value) {
  const int i = Combo->findData(Value);
  if (i >= 0) Combo->setCurrentIndex(i);
  else if (Combo->count() > 0) Combo->setCurrentIndex(0);
}

int32_t GetFourierNorm(const QComboBox* Combo) {
  // Without a selection the QVariant is invalid and toInt would give 0, the harmonic code, hence
  // the check.
  const QVariant v = Combo->currentData();
  return v.isValid() ? v.toInt() : 3;
}

}  // namespace kelo
