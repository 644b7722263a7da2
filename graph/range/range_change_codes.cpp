/*
 * Maps a range-change code to the bit of its axis, then sets or clears that bit by the parity of
 * the code.
 */
#include "graph/range/range_change_codes.h"

namespace kelo {

uint8_t RangeChangeCodeBit(int32_t Code) {
  switch (Code) {
    case 1: case 2: case 5: case 6: return rcf_X;
    case 3: case 4: return rcf_Y;
    case 7: case 8: return rcf_Value;
    case 9: case 10: return rcf_Left;
    case 11: case 12: return rcf_Right;
    default: return 0;
  }
}

void ApplyRangeChangeCode(int32_t Code, uint8_t& Flags) {
  const uint8_t bit = RangeChangeCodeBit(Code);
  if (bit == 0) return;
  // Code 4 turns Flags 1 into 3, and code 3 turns it back into 1.
  if (Code % 2 == 0) Flags = static_cast<uint8_t>(Flags | bit);
  else Flags = static_cast<uint8_t>(Flags & ~bit);
}

}  // namespace kelo
