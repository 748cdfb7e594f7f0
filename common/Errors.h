// The platform's errors. what() is the exact message the user sees.
#pragma once

#include <stdexcept>
#include <string>

#include "Format.h"

// Exception types cross the boundary of the shared library Zvk, so their type information must be
// visible to every module that catches them.
#define KESTRIN_VISIBLE __attribute__((visibility("default")))

namespace kestrin {

// Root of every error the system raises itself; handlers catch this to show its message.
struct KESTRIN_VISIBLE Exception : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Cannot open file %s"
struct KESTRIN_VISIBLE EFOpenError : Exception {
  explicit EFOpenError(const std::string& path) : Exception(Format("Cannot open file %s", path)) {}
};

// "Cannot create file %s"
struct KESTRIN_VISIBLE EFCreateError : Exception {
  explicit EFCreateError(const std::string& path)
      : Exception(Format("Cannot create file %s", path)) {}
};

// A write that the file system cut short; the message names the file.
struct KESTRIN_VISIBLE EWriteError : Exception {
  using Exception::Exception;
};

// "List index out of bounds (%d)"
struct KESTRIN_VISIBLE EListError : Exception {
  explicit EListError(long long index)
      : Exception(Format("List index out of bounds (%d)", index)) {}
};

// "'%s' is not a valid integer value" and "'%s' is not a valid floating point value".
struct KESTRIN_VISIBLE EConvertError : Exception {
  using Exception::Exception;
};

// Data in a file that breaks its format; the message names the file and the byte offset.
struct KESTRIN_VISIBLE EFormatError : Exception {
  using Exception::Exception;
};

}  // namespace kestrin
