// Feeds arbitrary text to the line cutter and to the metadata-table loader that builds the field
// catalogue. An input holding a form feed is a Strings table (before it) and a metadata table
// (after it); without one it is the metadata table alone.
//
// The lines must be exactly those of the text with its line breaks taken out, and the catalogue
// exactly the cells 0, 1, 4 and 6 of each data line, with the first entry of a field name or id
// found by the lookups. The only error the loader may raise is the list index error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Errors.h"
#include "FuzzCheck.h"
#include "MetaData.h"
#include "StringList.h"
#include "TextFile.h"

namespace {

const TScratchFile scratch("UnitMetaData.txt");

// The lines as the rule states them: CR LF and a lone CR become LF, the text ends at a NUL, and
// a break at the very end adds no empty line.
std::vector<std::string> LinesByRule(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string unified;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unified += text[i] == '\r' ? '\n' : text[i];
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = unified.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(unified.substr(start, end - start));
  if (start < unified.size()) lines.push_back(unified.substr(start));
  return lines;
}

void CheckSplitLines(std::string_view text) {
  const std::vector<std::string_view> lines = kestrin::SplitLines(text);
  const std::vector<std::string> expected = LinesByRule(text);
  FUZZ_CHECK(lines.size() == expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(lines[i] == expected[i]);
}

void CheckSplitText(std::string_view line, const std::vector<std::string_view>& cells) {
  FUZZ_CHECK(cells.size() ==
             static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
  std::string joined;
  for (std::size_t j = 0; j < cells.size(); ++j) {
    if (j > 0) joined += '\t';
    joined += cells[j];
  }
  FUZZ_CHECK(joined == line);
}

class TReports : public ProgressSink {
 public:
  void SetProgress(const std::string&, int32_t position, int32_t maximum) override {
    FUZZ_CHECK(position == ++count_);
    FUZZ_CHECK(position < maximum);
  }
  int32_t Count() const { return count_; }

 private:
  int32_t count_ = 0;
};

// Each entry against its data line, and each lookup against the first entry with that name.
void CheckCatalogue(const TMetaData& catalogue, const std::vector<std::string_view>& lines,
                    const kestrin::TStringList& strings) {
  std::unordered_map<std::string, const TMeta*> firstByField;
  std::unordered_map<std::string, const TMeta*> firstById;
  std::vector<std::string_view> cells;
  for (std::size_t i = 0; i < catalogue.Items.size(); ++i) {
    const TMeta& entry = catalogue.Items[i];
    SplitText(lines[i + 1], '\t', cells);
    CheckSplitText(lines[i + 1], cells);
    FUZZ_CHECK(cells.size() >= 7);
    FUZZ_CHECK(entry.Id == cells[0] && entry.Field == cells[1] && entry.TypeName == cells[6]);
    FUZZ_CHECK(entry.Caption == strings.Values(cells[4]));
    firstByField.try_emplace(entry.Field, &entry);
    firstById.try_emplace(entry.Id, &entry);
  }
  for (const auto& [field, entry] : firstByField)
    FUZZ_CHECK(catalogue.FieldToId(field) == entry->Id);
  for (const auto& [id, entry] : firstById) {
    FUZZ_CHECK(catalogue.TypeCodeOf(id) == TypeCodeOfTypeName(entry->TypeName));
    IsValidValue(entry->TypeName, entry->Caption);  // must not raise, whatever the texts
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view table = TextOf(data, size);
  CheckSplitLines(table);
  kestrin::TStringList strings;
  if (const std::size_t formFeed = table.find('\f'); formFeed != std::string_view::npos) {
    strings.SetText(table.substr(0, formFeed));
    table.remove_prefix(formFeed + 1);
  }

  TMetaData catalogue;
  TReports reports;
  bool failed = false;
  try {
    catalogue.LoadMetaData(scratch.Write(table), strings, reports);
  } catch (const kestrin::EListError&) {
    failed = true;
  }
  const std::vector<std::string_view> lines = kestrin::SplitLines(table);
  // One report per entry; a failure keeps the entries of the lines before the faulty one.
  FUZZ_CHECK(static_cast<std::size_t>(reports.Count()) == catalogue.Items.size());
  if (failed)
    FUZZ_CHECK(lines.empty() || catalogue.Items.size() + 1 < lines.size());
  else
    FUZZ_CHECK(catalogue.Items.size() + 1 == lines.size());
  CheckCatalogue(catalogue, lines, strings);
  return 0;
}
