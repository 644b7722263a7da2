#pragma once
// Number objects: a tag number with a value, kept in owning lists
// (TObjList<TNumberClass> or a list of one of the kinds).
#include <array>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class TNumberClass {
 public:
  explicit TNumberClass(int32_t Number) : Number(Number) {}
  virtual ~TNumberClass() = default;
  int32_t Number;  // free tag chosen by the user (an index, a kind)
};

class TZahl : public TNumberClass {
 public:
  TZahl(int32_t Number, double Value) : TNumberClass(Number), Value(Value) {}
  double Value;
};

// Complex number object (the value record of the same name is TComplex).
class TComplexObj : public TNumberClass {
 public:
  TComplexObj(int32_t Number, double Re, double Im) : TNumberClass(Number), Re(Re), Im(Im) {}
  double Re;
  double Im;
};

// Three corners of a triangle.
using TTriVectors = std::array<T3Vector, 3>;

class TTriObj : public TNumberClass {
 public:
  TTriObj(int32_t Number, const TTriVectors& Tri) : TNumberClass(Number), Tri(Tri) {}
  TTriVectors Tri;
};

// A 64-bit link identifier; an ID of 0 is replaced by a fresh NextUniqueId.
class TELIDObj : public TNumberClass {
 public:
  TELIDObj(int32_t Number, uint64_t ID);
  uint64_t ID;
};

}  // namespace kelo
