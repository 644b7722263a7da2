#pragma once
// Range-change codes: a graph reports which axis a range dialog or a range button
// changed. Odd codes mean the user set the range (the axis stops following its
// data), even codes that an automatic range was chosen (the axis follows its data).
// A document window keeps one bit per axis and hands the byte to the graph's refresh.
#include <cstdint>

namespace kelo {

enum : uint8_t {
  rcf_X = 1,        // codes 1/2 and 5/6
  rcf_Y = 2,        // codes 3/4
  rcf_Left = 4,     // codes 9/10
  rcf_Right = 8,    // codes 11/12
  rcf_Value = 16    // codes 7/8: contour value axis, or both locked value axes
};

// The flag bit of a code; 0 for codes outside the table.
uint8_t RangeChangeCodeBit(int32_t Code);
// An even code sets its bit, an odd one clears it; other codes change nothing.
void ApplyRangeChangeCode(int32_t Code, uint8_t& Flags);

}  // namespace kelo
