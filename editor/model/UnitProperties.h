// A unit's properties, stored compactly: the game data gives some twelve million values for
// fifty thousand units, so a property costs twelve bytes besides its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The memory of the units that one load of the game data makes (UnitProperties.cpp).
class TUnitStore;

// A store with room for `records` property records and `textBytes` bytes of standard texts, for
// the units of one load; null for a load too small to gain from one (under 2 MiB), or when the
// system cannot give one. Its memory is mapped in one piece and asked to be backed by large
// pages: where every fresh small page is dear (a virtual machine), the units of a large game are
// written far faster into it than into the heap's small pages. It is released when the last unit
// that uses it is destroyed.
std::shared_ptr<TUnitStore> MakeUnitStore(std::size_t records, std::size_t textBytes);

// The number under which every unit of the program stores the field id: each id is interned once,
// on first use.
uint32_t InternFieldId(std::string_view id);

// One field of one unit: the field id, the current value and the value the game data gave. The
// texts are views into the unit's storage, valid until the unit next changes (a property added, a
// value set, the unit reset).
struct TUnitProperty {
  std::string_view Id;
  std::string_view Value;
  std::string_view StandardValue;
};

// The properties of one unit in the order they were added. A property is three 32-bit numbers:
// its field id, interned once for the whole program (every unit has the same few hundred), and
// where its two texts lie: in the unit's own text buffer, or a standard text in the store of the
// load that made the unit. The current value shares the standard value's text until it is
// edited, and is the same text again whenever it is set back to it, so "modified" is a comparison
// of two numbers.
class TPropertyList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TUnitProperty;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TUnitProperty;

    const_iterator() = default;
    const_iterator(const TPropertyList* list, std::size_t position)
        : list_(list), position_(position) {}
    TUnitProperty operator*() const { return (*list_)[position_]; }
    const_iterator& operator++() {
      ++position_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++position_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return position_ == other.position_; }

   private:
    const TPropertyList* list_ = nullptr;
    std::size_t position_ = 0;
  };

  TPropertyList() = default;
  TPropertyList(const TPropertyList&) = delete;
  TPropertyList& operator=(const TPropertyList&) = delete;

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.size() == 0; }
  std::size_t capacity() const { return records_.capacity(); }
  // Room for count properties, so that adding them moves nothing.
  void reserve(std::size_t count) { records_.reserve(count, store_.get()); }
  // Takes the records and standard texts of the properties added from now on from store, while
  // it has room; the list keeps the store alive.
  void UseStore(std::shared_ptr<TUnitStore> store) { store_ = std::move(store); }
  // The property at position, which must be below size().
  TUnitProperty operator[](std::size_t position) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, records_.size()}; }

  // Appends a property whose value and standard value are both value, without looking for an
  // existing one.
  void Add(std::string_view id, std::string_view value);
  // The same, for a field id already interned (InternFieldId).
  void AddField(uint32_t fieldNumber, std::string_view value);
  // Position of the first property with id, or -1 when there is none.
  int64_t FirstPosition(std::string_view id) const;
  // Sets the current value of the property at position.
  void SetValue(std::size_t position, std::string_view value);
  bool IsModified(std::size_t position) const;
  bool AnyModified() const { return modified_ != 0; }
  // Sets every current value back to its standard value.
  void ResetAll();

 private:
  // A text's offset: in texts_, or with kInStore set in the store's texts.
  struct TRecord {
    uint32_t FieldId;
    uint32_t Value;  // offset of the current text; an edited value's is always in texts_
    uint32_t Standard;
  };

  // The records in one block: the list's own, or a piece of the store that it never frees.
  class TRecords {
   public:
    TRecords() = default;
    ~TRecords();
    TRecords(const TRecords&) = delete;
    TRecords& operator=(const TRecords&) = delete;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    TRecord& operator[](std::size_t i) { return block_[i]; }
    const TRecord& operator[](std::size_t i) const { return block_[i]; }
    TRecord* begin() const { return block_; }
    TRecord* end() const { return block_ + size_; }
    // Moves the records to a block of count, from store while it has room.
    void reserve(std::size_t count, TUnitStore* store);
    void push_back(const TRecord& record, TUnitStore* store);

   private:
    TRecord* block_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    bool ownsBlock_ = false;
  };

  std::string_view TextAt(uint32_t offset) const;
  uint32_t AppendText(std::string_view text);
  // Stops referring to an edited current value, whose text becomes garbage.
  void DropEditedValue(TRecord& record);
  // Rewrites the text buffer without the texts of values edited since.
  void CompactWhenWasteful();

  void SyncIndex() const;
  void RebuildIndex(std::size_t slots) const;
  void IndexRecord(uint32_t position) const;
  // Position of the first record of a field, or -1.
  int64_t FindIndexed(uint32_t fieldId) const;

  // The bytes of a unit's texts. A plain block rather than a std::string: appending is the inner
  // step of loading, and the block grows by half rather than doubling.
  class TTextBuffer {
   public:
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    void reserve(std::size_t capacity);
    // Where the next bytes go, with room for at least `room` of them; Commit then counts those
    // actually written.
    char* RoomAtEnd(std::size_t room);
    void Commit(std::size_t written) { size_ += static_cast<uint32_t>(written); }
    void Truncate(std::size_t size) { size_ = static_cast<uint32_t>(size); }
    void swap(TTextBuffer& other) noexcept;

   private:
    std::unique_ptr<char[]> bytes_;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
  };

  // Declared before what lives in it, so that it goes last.
  std::shared_ptr<TUnitStore> store_;
  TRecords records_;
  // Every text is its length (7 bits a byte, low bits first; most texts need one byte) and its
  // bytes. Standard texts never change; an edited value is appended and its old text left
  // behind until the garbage is worth a rewrite.
  // Standard texts of a unit made by a load are in the store instead, written there once.
  TTextBuffer texts_;
  std::size_t garbage_ = 0;   // bytes of texts_ that no record refers to
  uint32_t standardEnd_ = 0;  // where the last standard text in texts_ ends
  // Records whose value differs from their standard: the tree asks every unit whether it is
  // modified each time it is rebuilt.
  std::size_t modified_ = 0;

  // Open addressing over field ids, holding first positions + 1 (0 = empty slot), with room for
  // every record. Built at the first lookup, as loading adds every property before it asks for
  // one; 16-bit slots while the positions fit, since the table then costs half as much.
  mutable std::vector<uint16_t> narrowIndex_;
  mutable std::vector<uint32_t> wideIndex_;
  mutable uint32_t indexed_ = 0;  // records_[0 .. indexed_) are in the table
};
