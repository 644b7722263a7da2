/*
 * Builds link objects, drawing an identifier only when none is supplied.
 */
#include "foundation/core/numobj.h"

#include "foundation/core/global.h"

namespace kelo {

TELIDObj::TELIDObj(int32_t Number, uint64_t ID) : TNumberClass(Number), ID(ID == 0 ? NextUniqueId() : ID) {}

}  // namespace kelo
