// Reads of the loader that must get every byte they ask for. Every bounds check of loading lives
// here, so a file that ends too early always gets the same error, naming the file and the offset
// of the item that does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "MemoryStream.h"

namespace zvk_internal {

// Raises EFormatError: "Unexpected end of data at offset <offset> in <file>: <detail>".
[[noreturn]] void ThrowEndOfData(const TMemoryStream& stream, std::size_t offset,
                                 const std::string& detail);

// Copies the next count bytes to out, or raises the end-of-data error without moving.
inline void ReadExact(TMemoryStream& stream, void* out, std::size_t count, const char* what) {
  if (count == 0) return;
  if (stream.Remaining() < count)
    ThrowEndOfData(stream, stream.Position(),
                   std::string(what) + " needs " + std::to_string(count) + " bytes; " +
                       std::to_string(stream.Remaining()) + " remain");
  std::memcpy(out, stream.Memory() + stream.Position(), count);
  stream.Seek(stream.Position() + count);
}

// The next sizeof(T) bytes as a T, as they lie in the file (little-endian).
template <class T>
requires std::is_trivially_copyable_v<T> T ReadValue(TMemoryStream& stream, const char* what) {
  T value;
  ReadExact(stream, &value, sizeof value, what);
  return value;
}

// The bytes up to the next zero byte, however far it is; the zero byte is consumed too.
std::string ReadZeroTerminated(TMemoryStream& stream, const char* what);

// Raises the end-of-data error unless count records of at least minSize bytes each fit into what
// remains, so that a hostile count is refused before anything is allocated for it. A count of
// zero or below means no records and always fits.
void CheckRecordsFit(const TMemoryStream& stream, std::int32_t count, std::size_t minSize,
                     const char* what);

}  // namespace zvk_internal
