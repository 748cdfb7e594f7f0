/*
 * Implements the two ReadZvk entry points and the visitor's do-nothing defaults. Each wraps its
 * source in a TRecordCursor and hands it to ReadFileRecords, which drives the visitor. The file
 * form keeps the descriptor open for the call and reads it through TFileBlocks in blockSize
 * pieces.
 */
#include "ZvkReader.h"

#include "RecordReader.h"

using zvk_internal::TRecordCursor;

TZvkVisitor::~TZvkVisitor() = default;
void TZvkVisitor::Header(std::int32_t, std::int32_t) {}
void TZvkVisitor::CustomTable(std::int32_t) {}
bool TZvkVisitor::Entry(const TUnitEntryView&) {
  return true;
}
void TZvkVisitor::Modification(const TUnitParamsView&) {}
void TZvkVisitor::EntryEnd() {}

std::uint64_t ReadZvk(const std::string& path, TZvkVisitor& visitor, std::size_t blockSize) {
  std::uint64_t size = 0;
  const zvk_internal::TDescriptor file(zvk_internal::OpenForReading(path, size));
  zvk_internal::TFileBlocks blocks(file.Get(), size, blockSize, path);
  TRecordCursor cursor(blocks, path);
  zvk_internal::ReadFileRecords(cursor, visitor);
  return cursor.Offset();
}

std::uint64_t ReadZvk(std::span<const std::uint8_t> bytes, const std::string& name,
                      TZvkVisitor& visitor) {
  // Starting the offset at 0 makes both the returned offset and error offsets count from the first
  // byte of bytes.
  TRecordCursor cursor(bytes.data(), bytes.size(), 0, name);
  zvk_internal::ReadFileRecords(cursor, visitor);
  return cursor.Offset();
}
