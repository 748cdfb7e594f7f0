#include "RecordReader.h"

#include "Errors.h"
#include "Format.h"

namespace zvk_internal {

void ThrowEndOfData(const TMemoryStream& stream, std::size_t offset, const std::string& detail) {
  const std::string& file = stream.FileName.empty() ? std::string("memory") : stream.FileName;
  throw kestrin::EFormatError(
      kestrin::Format("Unexpected end of data at offset %d in %s: %s", offset, file, detail));
}

std::string ReadZeroTerminated(TMemoryStream& stream, const char* what) {
  const std::size_t remaining = stream.Remaining();
  const std::uint8_t* begin = remaining ? stream.Memory() + stream.Position() : nullptr;
  const void* zero = remaining ? std::memchr(begin, 0, remaining) : nullptr;
  if (!zero)
    ThrowEndOfData(stream, stream.Position(),
                   std::string(what) + " has no terminating zero byte before the end");
  const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - begin);
  std::string text(reinterpret_cast<const char*>(begin), length);
  stream.Seek(stream.Position() + length + 1);
  return text;
}

void CheckRecordsFit(const TMemoryStream& stream, std::int32_t count, std::size_t minSize,
                     const char* what) {
  if (count <= 0) return;
  // 64-bit arithmetic: 2^31 - 1 records of a few bytes each cannot overflow it.
  const std::uint64_t needed = static_cast<std::uint64_t>(count) * minSize;
  if (needed > stream.Remaining())
    ThrowEndOfData(
        stream, stream.Position(),
        kestrin::Format("the count of %s is %d, which needs at least %d bytes; %d remain", what,
                        count, needed, stream.Remaining()));
}

}  // namespace zvk_internal
