/*
 * Builds the message of the internal error and throws the abort exception with its fixed text.
 */
#include "foundation/core/errors.h"

namespace kelo {

EYDSystem::EYDSystem(int32_t code)
    : Exception("System error at \"" + std::to_string(code) + "\""), Code(code) {}

const char* const SProcessAborted = "The process has been aborted";

void RaiseProcessAborted() { throw Exception(SProcessAborted); }

}  // namespace kelo
