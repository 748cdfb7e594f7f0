// Reads of the loader that must get every byte they ask for. Every bounds check of loading lives
// here, so a file that ends too early always gets the same error, naming the file and the offset
// of the item that does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "MemoryStream.h"

namespace zvk_internal {

// A read position over the bytes of a stream, from the stream's position to its end. Reading
// moves only the cursor: the stream moves when the caller commits what was read (Commit), so a
// failed load leaves it where it was. The checks are a comparison each; the error, with its
// message, is built out of line and only when it is raised. The raising functions get values,
// never the cursor itself, so that the compiler can keep a cursor in registers throughout a loop
// that writes through char pointers.
class TRecordCursor {
 public:
  explicit TRecordCursor(const TMemoryStream& stream)
      : stream_(&stream),
        start_(stream.Position()),
        at_(stream.Remaining() ? stream.Memory() + stream.Position() : nullptr),
        begin_(at_),
        end_(at_ + stream.Remaining()) {}

  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - at_); }
  // The offset in the stream of the next byte.
  std::size_t Offset() const { return start_ + static_cast<std::size_t>(at_ - begin_); }

  // The next sizeof(T) bytes as a T, as they lie in the file (little-endian).
  template <class T>
  requires std::is_trivially_copyable_v<T> T Read(const char* what) {
    if (Remaining() < sizeof(T)) [[unlikely]]
      ThrowShort(*stream_, Offset(), Remaining(), sizeof(T), what);
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }

  // The bytes up to the next zero byte, however far it is; the zero byte is consumed too. The view
  // points into the stream's buffer.
  std::string_view ReadZeroTerminated(const char* what) {
    const void* zero = at_ ? std::memchr(at_, 0, Remaining()) : nullptr;
    if (!zero) [[unlikely]]
      ThrowUnterminated(*stream_, Offset(), what);
    const char* text = reinterpret_cast<const char*>(at_);
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at_);
    at_ += length + 1;
    return {text, length};
  }

  // Raises the end-of-data error unless count records of at least minSize bytes each fit into
  // what remains, so that a hostile count is refused before anything is allocated for it. A count
  // of zero or below means no records and always fits.
  void CheckRecordsFit(std::int32_t count, std::size_t minSize, const char* what) const {
    // 64-bit arithmetic: 2^31 - 1 records of a few bytes each cannot overflow it.
    if (count > 0 && static_cast<std::uint64_t>(count) * minSize > Remaining()) [[unlikely]]
      ThrowTooMany(*stream_, Offset(), Remaining(), count, minSize, what);
  }

  // Moves the stream to the cursor.
  void Commit(TMemoryStream& stream) const { stream.Seek(Offset()); }

 private:
  [[noreturn, gnu::cold]] static void ThrowShort(const TMemoryStream& stream, std::size_t offset,
                                                 std::size_t remaining, std::size_t needed,
                                                 const char* what);
  [[noreturn, gnu::cold]] static void ThrowUnterminated(const TMemoryStream& stream,
                                                        std::size_t offset, const char* what);
  [[noreturn, gnu::cold]] static void ThrowTooMany(const TMemoryStream& stream, std::size_t offset,
                                                   std::size_t remaining, std::int32_t count,
                                                   std::size_t minSize, const char* what);

  const TMemoryStream* stream_;
  std::size_t start_;
  const std::uint8_t* at_;
  const std::uint8_t* begin_;
  const std::uint8_t* end_;
};

}  // namespace zvk_internal
