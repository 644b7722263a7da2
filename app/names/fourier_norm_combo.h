#pragma once
// The Fourier norming choices of the processing dialogs: each entry carries
// its norming code as item data.
#include <cstdint>

class QComboBox;

namespace kelo {

// Natural (3), harmonic (0), delta (1), unitary (2), in this order.
void FillFourierNormCombo(QComboBox* Combo);
// Selects the entry of the code, else the first entry of a non-empty list.
void SelectFourierNorm(QComboBox* Combo, int32_t Value);
// The code of the selected entry (natural when nothing is selected).
int32_t GetFourierNorm(const QComboBox* Combo);

}  // namespace kelo
