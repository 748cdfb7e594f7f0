/*
 * Builds byte images of unit data files, manages scratch folders and whole-file reads and writes,
 * and prints a loaded file object as one line per object so that tests compare trees as strings.
 * TTreeRecorder connects the streaming reader to the tree. The reader calls Header first, then
 * Entry, Modification and EntryEnd for each entry, with CustomTable between the two tables. AddTo
 * then rebuilds a TZvkFile from what was recorded. kLoaders lists the ways of reading a file, and
 * PlaceFor writes the bytes to disk only for loaders that read from a file, so one test body can
 * run against every loader.
 */
#include "ZvkTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// Emits the four bytes least significant first, whatever the host's byte order: 0x01020304 gives
// 04 03 02 01. Casting to unsigned before shifting makes the shift of a negative value well
// defined, so -1 gives four 0xFF bytes.
TFileBytes& TFileBytes::I32(std::int32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
  return *this;
}

// The float's bit pattern is copied into the integer, not converted by value, so 270.5f goes out
// as its bits rather than as 270.
TFileBytes& TFileBytes::F32(float value) {
  std::int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return I32(bits);
}

// Takes at most four characters and pads shorter texts with zero bytes; a longer text loses
// everything after its fourth character.
TFileBytes& TFileBytes::Id(const std::string& text) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes_.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  return *this;
}

// The terminating zero follows the text, so a text of n bytes writes n + 1 bytes, and an empty
// text writes only the zero.
TFileBytes& TFileBytes::Str(const std::string& text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  return *this;
}

TFileBytes& TFileBytes::Raw(const TBytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// Reuses Id's byte layout and reads the four bytes back as one integer in host order. The result
// therefore equals what a memcpy of the same file bytes yields on this host.
std::uint32_t PackedId(const std::string& text) {
  const TBytes bytes = TFileBytes().Id(text).Bytes();
  std::uint32_t id;
  std::memcpy(&id, bytes.data(), sizeof id);
  return id;
}

// mkdtemp replaces the trailing X characters in place and creates the folder, which is why the
// pattern is a mutable string passed through data(). Each object so gets a fresh, uniquely named
// folder.
TScratchDir::TScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zvk-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
// simply left behind.
TScratchDir::~TScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// directory_iterator yields names in no fixed order, so sorting makes the list comparable with a
// literal expected vector.
std::vector<std::string> TScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path_))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stream state is checked once, after writing, so a failed open and a failed write both end in
// runtime_error; trunc drops any earlier content.
void WriteBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// istreambuf_iterator copies every byte unformatted in binary mode, so the vector matches the file
// exactly.
TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Prints numeric ids alongside their text forms, so a mismatch in either one shows up. All three
// value fields are printed whatever VarType says, so a value left in an unused field also shows.
// The real value is printed as its raw bits, so values that print alike as floats still differ,
// for example 0 and -0.
std::string Describe(const TZvkFile& file) {
  std::ostringstream out;
  out << "file " << file.Version << ' ' << file.StandardCount << ' ' << file.CustomCount << '\n';
  for (const TUnitEntry* entry : file.Entries) {
    out << "entry " << entry->StandardId << " '" << entry->StandardIdText << "' " << entry->NewId
        << " '" << entry->NewIdText << "' " << entry->ModCount << ' ' << entry->IsCustom << '\n';
    for (const TUnitParams* p : entry->Params) {
      std::uint32_t realBits;
      std::memcpy(&realBits, &p->RealValue, sizeof realBits);
      out << "  mod " << p->ModId << " '" << p->ModIdText << "' " << p->VarType << ' '
          << p->IntValue << ' ' << realBits << " '" << p->StringValue << "' " << p->Trailer << '\n';
    }
  }
  return out.str();
}

TBytes SavedBytes(TZvkFile& file) {
  TMemoryStream stream;
  file.SaveToStream(stream);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Write leaves the position at the end, so the seek back to 0 is needed before loading. FileName
// is set first because it is the name that loading errors use.
void LoadBytes(TZvkFile& file, const TBytes& bytes, const std::string& name) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.Seek(0);
  stream.FileName = name;
  file.LoadFromStream(stream);
}

// Only ModId and VarType are set here; the caller fills the value field that matches the type
// through the returned reference.
TUnitParams& AddParams(TUnitEntry& entry, const std::string& id, std::int32_t varType) {
  auto* params = new TUnitParams;
  entry.Params.Add(params);
  params->ModId = PackedId(id);
  params->VarType = varType;
  return *params;
}

// ---- the streaming reader into a tree ----

void TTreeRecorder::Header(std::int32_t version, std::int32_t standardCount) {
  version_ = version;
  standardCount_ = standardCount;
  calls_ += "header " + std::to_string(version) + ' ' + std::to_string(standardCount) + '\n';
}

void TTreeRecorder::CustomTable(std::int32_t customCount) {
  customCount_ = customCount;
  calls_ += "custom table " + std::to_string(customCount) + '\n';
}

// Returning true accepts the entry's modifications, so the reader hands each of them to
// Modification.
bool TTreeRecorder::Entry(const TUnitEntryView& entry) {
  entries_.push_back({entry, {}});
  calls_ += "entry " + std::string(entry.StandardIdText()) + ' ' + std::string(entry.NewIdText()) +
            ' ' + std::to_string(entry.ModCount) + (entry.IsCustom ? " custom\n" : "\n");
  return true;
}

void TTreeRecorder::Modification(const TUnitParamsView& mod) {
  // The modification is attached to the last recorded entry, so Entry must have been called before
  // it. The string value is copied into the record, because AddTo runs after reading has finished.
  entries_.back().mods.push_back({mod, std::string(mod.StringValue)});
  calls_ += "  mod " + std::string(mod.ModIdText()) + ' ' + std::to_string(mod.VarType) + '\n';
}

void TTreeRecorder::EntryEnd() {
  calls_ += "end\n";
}

namespace {

// The target has room for five chars: a four-character id plus its terminating zero.
void CopyIdText(std::string_view text, char (&to)[5]) {
  std::memcpy(to, text.data(), text.size());
  to[text.size()] = 0;
}

}  // namespace

// Entries are rebuilt in recorded order. Only the value field that matches VarType is set: 0 sets
// the integer, 1 or 2 the real, 3 the text, and any other code sets none. Trailer is copied
// whatever the type.
void TTreeRecorder::AddTo(TZvkFile& file) const {
  for (const TEntry& recorded : entries_) {
    auto* entry = new TUnitEntry(recorded.view.IsCustom);
    file.Entries.Add(entry);
    entry->StandardId = recorded.view.StandardId;
    CopyIdText(recorded.view.StandardIdText(), entry->StandardIdText);
    entry->NewId = recorded.view.NewId;
    CopyIdText(recorded.view.NewIdText(), entry->NewIdText);
    entry->ModCount = recorded.view.ModCount;
    for (const TMod& mod : recorded.mods) {
      auto* params = new TUnitParams;
      entry->Params.Add(params);
      params->ModId = mod.view.ModId;
      CopyIdText(mod.view.ModIdText(), params->ModIdText);
      params->VarType = mod.view.VarType;
      if (mod.view.VarType == 0) params->IntValue = mod.view.IntValue;
      if (mod.view.VarType == 1 || mod.view.VarType == 2) params->RealValue = mod.view.RealValue;
      if (mod.view.VarType == 3) params->StringValue = mod.text;
      params->Trailer = mod.view.Trailer;
    }
  }
  // The header values are assigned after the entries and overwrite any values the file already
  // held.
  file.Version = version_;
  file.StandardCount = standardCount_;
  file.CustomCount = customCount_;
}

// ---- the loaders ----

namespace {

// One folder serves the whole test program; it is created at first use and removed when the static
// is destroyed at exit.
const TScratchDir& LoaderFolder() {
  static const TScratchDir folder;
  return folder;
}

// The bytes go straight to the reader from memory; name serves only as the label in error
// messages.
void ReadBytesThroughReader(TZvkFile& file, const TBytes& bytes, const std::string& name) {
  TTreeRecorder recorder;
  ReadZvk(bytes, name, recorder);
  recorder.AddTo(file);
}

// The bytes argument is unused, because the file at path already holds them. Small block sizes
// make records cross block edges at many different offsets.
template <std::size_t kBlockSize>
void ReadFileThroughReader(TZvkFile& file, const TBytes&, const std::string& path) {
  TTreeRecorder recorder;
  ReadZvk(path, recorder, kBlockSize);
  recorder.AddTo(file);
}

}  // namespace

// fromFile tells PlaceFor whether the bytes must first be written to a file, whose path is then
// passed as the source.
const TLoader kLoaders[5] = {
    {"LoadFromStream", false, LoadBytes},
    {"LoadFile", true,
     [](TZvkFile& file, const TBytes&, const std::string& path) { file.LoadFile(path); }},
    {"ReaderOnBytes", false, ReadBytesThroughReader},
    {"ReaderInBlocksOf5", true, ReadFileThroughReader<5>},
    {"ReaderInBlocksOf64", true, ReadFileThroughReader<64>},
};

// Memory loaders get name back unchanged. For file loaders only the last component of the name is
// kept, so a name that includes folders still lands in the scratch folder.
std::string PlaceFor(const TLoader& loader, const TBytes& bytes, const std::string& name) {
  if (!loader.fromFile) return name;
  const std::string path = LoaderFolder().Path(std::filesystem::path(name).filename().string());
  std::filesystem::remove(path);  // rewriting in place would wait for the disk each time
  WriteBytes(path, bytes);
  return path;
}
