#pragma once
// Exceptions of the program. Errors carry their user-visible message text.
#include <cstdint>
#include <exception>
#include <string>

namespace kelo {

// Base of every error the program raises with a message for the user.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// The memory limit of the preferences leaves no room for what is asked: readers that take a damaged
// part for lost pass this one on.
class EMemoryLimit : public Exception {
 public:
  using Exception::Exception;
};

// Internal consistency error, carrying a code unique to the raising place.
class EYDSystem : public Exception {
 public:
  explicit EYDSystem(int32_t code);
  static EYDSystem CreateCode(int32_t code) { return EYDSystem(code); }
  int32_t Code;
};

// An integer result left the 32-bit range.
class EIntOverflow : public Exception {
 public:
  EIntOverflow() : Exception("Arithmetic overflow") {}
};

// A value or index left its allowed range.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
};

extern const char* const SProcessAborted;  // "The process has been aborted"

[[noreturn]] void RaiseProcessAborted();

}  // namespace kelo
