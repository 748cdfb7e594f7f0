#include "ZvkTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

TFileBytes& TFileBytes::I32(std::int32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
  return *this;
}

TFileBytes& TFileBytes::F32(float value) {
  std::int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return I32(bits);
}

TFileBytes& TFileBytes::Id(const std::string& text) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes_.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  return *this;
}

TFileBytes& TFileBytes::Str(const std::string& text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  return *this;
}

TFileBytes& TFileBytes::Raw(const TBytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::uint32_t PackedId(const std::string& text) {
  const TBytes bytes = TFileBytes().Id(text).Bytes();
  std::uint32_t id;
  std::memcpy(&id, bytes.data(), sizeof id);
  return id;
}

TScratchDir::TScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zvk-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path_))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

void LoadBytes(TZvkFile& file, const TBytes& bytes, const std::string& name) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.Seek(0);
  stream.FileName = name;
  file.LoadFromStream(stream);
}

TUnitParams& AddParams(TUnitEntry& entry, const std::string& id, std::int32_t varType) {
  auto* params = new TUnitParams;
  entry.Params.Add(params);
  params->ModId = PackedId(id);
  params->VarType = varType;
  return *params;
}
