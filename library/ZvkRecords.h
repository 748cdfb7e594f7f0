// The records of a unit data file as plain views: what the streaming reader hands out
// (ZvkReader.h) and what the direct writer takes (ZvkWriter.h). A view owns nothing: its text
// points into bytes that belong to someone else.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Ids are kept as they lie in the file, so the bytes of an id in memory are its characters in
// reading order only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "Zvk files are little-endian");

namespace zvk_detail {
// The bytes of id up to the first zero byte, at most four; the view points into id itself.
inline std::string_view IdBytesText(const std::uint32_t& id) {
  const char* bytes = reinterpret_cast<const char*>(&id);
  std::size_t length = 0;
  while (length < 4 && bytes[length] != '\0') ++length;
  return {bytes, length};
}
}  // namespace zvk_detail

// One unit entry record without its modifications.
struct TUnitEntryView {
  std::uint32_t StandardId = 0;
  std::uint32_t NewId = 0;
  std::int32_t ModCount = 0;  // as the record holds it; 0 or below means no modifications
  bool IsCustom = false;      // the record lies in the custom table

  // The text forms of the ids, as loading sets TUnitEntry's; they point into this view.
  std::string_view StandardIdText() const { return zvk_detail::IdBytesText(StandardId); }
  std::string_view NewIdText() const { return zvk_detail::IdBytesText(NewId); }
};

// One modification record. Only the value that belongs to VarType means anything: 0 IntValue,
// 1 and 2 RealValue, 3 StringValue (without its terminating zero byte); other codes carry none.
struct TUnitParamsView {
  std::uint32_t ModId = 0;
  std::int32_t VarType = 0;
  std::int32_t IntValue = 0;
  float RealValue = 0;
  std::string_view StringValue;
  std::uint32_t Trailer = 0;

  std::string_view ModIdText() const { return zvk_detail::IdBytesText(ModId); }
};
