// A whole round trip on the bundled sample game data: edit, build, save, reset, load, apply.
#include <gtest/gtest.h>

#include <vector>

#include "ExchangeTestSupport.h"
#include "GameData.h"
#include "TempDir.h"

namespace {

bool IsInteger(int code) {
  return code == 0;
}
bool IsReal(int code) {
  return code == 1 || code == 2;
}
bool IsText(int code) {
  return code == 3;
}

struct Edit {
  std::string ownId;
  bool isCustom;
  std::string id;
  std::string text;      // set before saving
  std::string expected;  // found again after loading
};

class SampleDataRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    NullProgressSink sink;
    LoadGameData(strings, catalogue, units, sink, KESTRIN_SAMPLE_DATA_DIR);
    ASSERT_GT(units.Count(), 1);
    ASSERT_FALSE(catalogue.Items.empty());
  }

  // The first catalogue field of unit whose type code is wanted, or null. Chosen at run time, so
  // the test follows whatever fields the sample data holds.
  const TMeta* FieldOf(const TUnit& unit, bool (*wanted)(int)) const {
    for (const TMeta& field : catalogue.Items)
      if (wanted(catalogue.TypeCodeOf(field.Id)) && unit.FindProperty(field.Id).has_value())
        return &field;
    return nullptr;
  }

  // The first unit from position from on that has fields of every type code; -1 when none has.
  int UnitWithEveryType(int from) const {
    for (int i = from; i < units.Count(); ++i) {
      const TUnit& unit = *units.Items(i);
      if (FieldOf(unit, IsInteger) && FieldOf(unit, IsReal) && FieldOf(unit, IsText)) return i;
    }
    return -1;
  }

  void Change(TUnit& unit, bool (*wanted)(int), const std::string& text,
              const std::string& expected) {
    const TMeta* field = FieldOf(unit, wanted);
    ASSERT_NE(field, nullptr);
    unit.SetValue(field->Id, text);
    edits.push_back({unit.OwnId(), unit.IsCustom, field->Id, text, expected});
  }

  const TUnit* Find(const Edit& edit) const {
    for (const auto& unit : units)
      if (unit->IsCustom == edit.isCustom && unit->OwnId() == edit.ownId) return unit.get();
    return nullptr;
  }

  int ModifiedCount() const {
    int count = 0;
    for (const auto& unit : units) count += unit->IsModified() ? 1 : 0;
    return count;
  }

  kestrin::TStringList strings;
  TMetaData catalogue;
  TUnitList units;
  std::vector<Edit> edits;
};

TEST_F(SampleDataRoundTrip, FindsEveryChangedValueAgain) {
  const int first = UnitWithEveryType(0);
  ASSERT_GE(first, 0) << "the sample data needs a unit with fields of every type";
  TUnit& standard = *units.Items(first);
  Change(standard, IsInteger, "-12345", "-12345");
  Change(standard, IsReal, "12.5", "12.50");
  Change(standard, IsText, "Changed text", "Changed text");
  const int second = UnitWithEveryType(first + 1);
  if (second >= 0) Change(*units.Items(second), IsReal, "0.125", "0.13");

  units.Add(CustomOf(standard, "X000"));
  TUnit& custom = *units.Items(units.Count() - 1);
  Change(custom, IsInteger, "77", "77");
  Change(custom, IsReal, "-1234567.25", "-1234567.30");
  Change(custom, IsText, "Custom text", "Custom text");
  const int modified = ModifiedCount();

  TempDir folder;
  const std::string path = folder.Path() + "/round.zvk";
  BuildUnitFile(units, catalogue)->SaveFile(path);

  while (units.Items(units.Count() - 1)->IsCustom) units.Delete(units.Count() - 1);
  for (const auto& unit : units) unit->Reset();
  TZvkFile loaded;
  loaded.LoadFile(path);
  ApplyUnitFile(units, loaded);

  EXPECT_EQ(ModifiedCount(), modified);
  for (const Edit& edit : edits) {
    const TUnit* unit = Find(edit);
    ASSERT_NE(unit, nullptr) << edit.ownId;
    EXPECT_EQ(unit->GetValue(edit.id), edit.expected)
        << edit.ownId << ' ' << edit.id << " set to " << edit.text;
  }
}

}  // namespace
