#include "RecordReader.h"

#include <string>

#include "Errors.h"
#include "Format.h"

namespace zvk_internal {

namespace {

// "Unexpected end of data at offset <offset> in <file>: <detail>".
[[noreturn]] void ThrowEndOfData(const TMemoryStream& stream, std::size_t offset,
                                 const std::string& detail) {
  const std::string& file = stream.FileName.empty() ? std::string("memory") : stream.FileName;
  throw kestrin::EFormatError(
      kestrin::Format("Unexpected end of data at offset %d in %s: %s", offset, file, detail));
}

}  // namespace

void TRecordCursor::ThrowShort(const TMemoryStream& stream, std::size_t offset,
                               std::size_t remaining, std::size_t needed, const char* what) {
  ThrowEndOfData(stream, offset,
                 kestrin::Format("%s needs %d bytes; %d remain", what, needed, remaining));
}

void TRecordCursor::ThrowUnterminated(const TMemoryStream& stream, std::size_t offset,
                                      const char* what) {
  ThrowEndOfData(stream, offset,
                 std::string(what) + " has no terminating zero byte before the end");
}

void TRecordCursor::ThrowTooMany(const TMemoryStream& stream, std::size_t offset,
                                 std::size_t remaining, std::int32_t count, std::size_t minSize,
                                 const char* what) {
  ThrowEndOfData(
      stream, offset,
      kestrin::Format("the count of %s is %d, which needs at least %d bytes; %d remain", what,
                      count, static_cast<std::uint64_t>(count) * minSize, remaining));
}

}  // namespace zvk_internal
