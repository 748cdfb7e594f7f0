// Building a unit data file from the modified units.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "Errors.h"
#include "ExchangeTestSupport.h"

namespace {

// Every test starts from a footman at index 0 and a peasant at index 1, both unmodified, and
// custom units are appended after them; the catalogue lists fields in an order unlike the
// footman's property order.
class BuildUnitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units.Add(Footman());
    units.Add(Peasant());
  }
  TUnit& footman() { return *units.Items(0); }
  TUnit& peasant() { return *units.Items(1); }
  // The copy carries the base's standard values, so it counts as unmodified until one of its
  // values is set.
  TUnit& AddCustom(TUnit& base, const std::string& customId) {
    units.Add(CustomOf(base, customId));
    return *units.Items(units.Count() - 1);
  }
  std::unique_ptr<TZvkFile> Build() { return BuildUnitFile(units, catalogue); }

  TMetaData catalogue = TestCatalogue();
  TUnitList units;
};

// Collects the packed field ids of an entry's modifications in their stored order, so a whole
// order can be compared in one assertion.
std::vector<uint32_t> ModIds(const TUnitEntry& entry) {
  std::vector<uint32_t> ids;
  for (const TUnitParams* params : entry.Params) ids.push_back(params->ModId);
  return ids;
}

TEST_F(BuildUnitFileTest, NoModifiedUnitGivesNoEntries) {
  EXPECT_EQ(Build()->Entries.Count(), 0);
}

// unam is left unchanged, so only five of the six catalogue fields appear, in catalogue order
// (uhpm, ua1b, ucol, usca, utip) rather than the order the values were set.
TEST_F(BuildUnitFileTest, WritesExactlyTheModifiedFieldsInCatalogueOrder) {
  footman().SetValue("utip", "Tip");
  footman().SetValue("uhpm", "250");
  footman().SetValue("usca", "1.25");
  footman().SetValue("ua1b", "3");
  footman().SetValue("ucol", "-0.5");

  const auto file = Build();
  ASSERT_EQ(file->Entries.Count(), 1);
  const TUnitEntry& entry = *file->Entries.Items(0);
  EXPECT_FALSE(entry.IsCustom);
  EXPECT_EQ(entry.StandardId, PackId("hfoo"));
  EXPECT_EQ(entry.NewId, 0u);
  EXPECT_STREQ(entry.StandardIdText, "");
  EXPECT_EQ(entry.ModCount, 5);
  EXPECT_EQ(ModIds(entry), (std::vector<uint32_t>{PackId("uhpm"), PackId("ua1b"), PackId("ucol"),
                                                  PackId("usca"), PackId("utip")}));

  const TTypedList<TUnitParams>& params = entry.Params;
  // Type codes follow the catalogue type: int and attackBits give 0 with IntValue, float gives 1
  // and ufloat gives 2 with RealValue, and string gives 3 with StringValue.
  EXPECT_EQ(params.Items(0)->VarType, 0);
  EXPECT_EQ(params.Items(0)->IntValue, 250);
  EXPECT_EQ(params.Items(1)->VarType, 0);
  EXPECT_EQ(params.Items(1)->IntValue, 3);
  EXPECT_EQ(params.Items(2)->VarType, 1);
  EXPECT_EQ(params.Items(2)->RealValue, -0.5f);
  EXPECT_EQ(params.Items(3)->VarType, 2);
  EXPECT_EQ(params.Items(3)->RealValue, 1.25f);
  EXPECT_EQ(params.Items(4)->VarType, 3);
  EXPECT_EQ(params.Items(4)->StringValue, "Tip");
  // Built modifications set only the packed id; Trailer stays zero and the id text stays empty.
  for (const TUnitParams* p : params) {
    EXPECT_EQ(p->Trailer, 0u);
    EXPECT_STREQ(p->ModIdText, "");
  }
}

// The custom entry records its base id as StandardId and its own id as NewId; h001 still holds
// only its base's values, so it gets no entry.
TEST_F(BuildUnitFileTest, StandardUnitsComeBeforeCustomUnitsAndUnchangedOnesAreLeftOut) {
  TUnit& knight = AddCustom(footman(), "h000");
  AddCustom(peasant(), "h001");  // a copy with its base's values only: not written
  knight.SetValue("unam", "Knight");
  peasant().SetValue("uhpm", "230");

  const auto file = Build();
  ASSERT_EQ(file->Entries.Count(), 2);
  const TUnitEntry& first = *file->Entries.Items(0);
  const TUnitEntry& second = *file->Entries.Items(1);
  EXPECT_FALSE(first.IsCustom);
  EXPECT_EQ(first.StandardId, PackId("hpea"));
  EXPECT_TRUE(second.IsCustom);
  EXPECT_EQ(second.StandardId, PackId("hfoo"));
  EXPECT_EQ(second.NewId, PackId("h000"));
  EXPECT_EQ(ModIds(second), std::vector<uint32_t>{PackId("unam")});
}

// The unit counts as modified even though no catalogue field changed, so an entry with zero
// modifications is still written.
TEST_F(BuildUnitFileTest, ChangeOutsideTheCatalogueGivesAnEntryWithoutModifications) {
  footman().SetValue("uxxx", "changed");
  const auto file = Build();
  ASSERT_EQ(file->Entries.Count(), 1);
  EXPECT_EQ(file->Entries.Items(0)->Params.Count(), 0);
  EXPECT_EQ(file->Entries.Items(0)->ModCount, 0);
}

// Building parses "0.50" to 0.5f but leaves the model's text, its modified flag and the untouched
// peasant as they were.
TEST_F(BuildUnitFileTest, LeavesTheModelAsItWas) {
  footman().SetValue("ucol", "0.50");
  const auto file = Build();
  EXPECT_EQ(file->Entries.Items(0)->Params.Items(0)->RealValue, 0.5f);
  EXPECT_EQ(footman().GetValue("ucol"), "0.50");
  EXPECT_TRUE(footman().IsPropertyModified("ucol"));
  EXPECT_FALSE(peasant().IsModified());
}

struct IntegerCase {
  const char* text;
  int32_t value;
};

// The texts that mean "no value" are written as 0; everything else must be a whole number.
const IntegerCase kIntegerTexts[] = {
    {"12", 12}, {"-7", -7}, {"  42", 42}, {"$10", 16}, {"2147483647", 2147483647},
    {"", 0},    {"-", 0},   {" - ", 0},
};

// Reset before each case leaves exactly one modified field, so Params.Items(0) is the field under
// test; each text is tried on both an int and an attackBits field.
TEST_F(BuildUnitFileTest, IntegerTextsThatAreNumbersOrNoValue) {
  for (const auto& c : kIntegerTexts) {
    for (const char* id : {"uhpm", "ua1b"}) {
      footman().Reset();
      footman().SetValue(id, c.text);
      const auto file = Build();
      const TUnitParams& params = *file->Entries.Items(0)->Params.Items(0);
      EXPECT_EQ(params.IntValue, c.value) << id << " \"" << c.text << '"';
    }
  }
}

struct RealTextCase {
  const char* text;
  float value;
};

// "3.4028235E+38" lies just above FLT_MAX but rounds down to it, and "1e-50" underflows to 0.
const RealTextCase kRealTexts[] = {
    {"2.5", 2.5f},
    {" -0.5 ", -0.5f},
    {"1e3", 1000.0f},
    {"0.1", 0.1f},  // the nearest float
    {"0.13", 0.13f},
    {"3.4028235E+38", FLT_MAX},  // beyond the largest float, but it still rounds to it
    {"-3.4028235E+38", -FLT_MAX},
    {"1e-50", 0.0f},
};

TEST_F(BuildUnitFileTest, RealTextsRoundToTheNearestFloat) {
  for (const auto& c : kRealTexts) {
    footman().SetValue("usca", c.text);
    const auto file = Build();
    EXPECT_EQ(file->Entries.Items(0)->Params.Items(0)->RealValue, c.value) << c.text;
  }
}

// Only the current separator is accepted: with a comma set, "2,5" reads as 2.5 and "2.5" raises
// EConvertError.
TEST_F(BuildUnitFileTest, RealTextsReadWithTheLocaleSeparator) {
  DecimalSeparatorScope comma(',');
  footman().SetValue("usca", "2,5");
  EXPECT_EQ(Build()->Entries.Items(0)->Params.Items(0)->RealValue, 2.5f);
  footman().SetValue("usca", "2.5");
  EXPECT_THROW(Build(), kestrin::EConvertError);
}

struct ErrorCase {
  const char* id;
  const char* text;
  const char* message;
};

// Integer fields reject fractions, trailing spaces and values beyond int32; float fields reject
// the empty and "-" texts that integer fields accept as 0, along with out-of-range values, NAN and
// a missing leading digit.
const ErrorCase kErrors[] = {
    {"uhpm", "12.5",
     "Footman (hfoo), field uhpm (Hit Points): '12.5' is not a valid integer value"},
    {"uhpm", "abc", "Footman (hfoo), field uhpm (Hit Points): 'abc' is not a valid integer value"},
    {"uhpm", "42 ", "Footman (hfoo), field uhpm (Hit Points): '42 ' is not a valid integer value"},
    {"uhpm", "2147483648",
     "Footman (hfoo), field uhpm (Hit Points): '2147483648' is not a valid integer value"},
    {"ua1b", "x", "Footman (hfoo), field ua1b (Attack Bits): 'x' is not a valid integer value"},
    {"ucol", "",
     "Footman (hfoo), field ucol (Collision Size): '' is not a valid floating point value"},
    {"ucol", "-",
     "Footman (hfoo), field ucol (Collision Size): '-' is not a valid floating point value"},
    {"usca", "abc",
     "Footman (hfoo), field usca (Scaling Value): 'abc' is not a valid floating point value"},
    {"usca", "1e39",
     "Footman (hfoo), field usca (Scaling Value): '1e39' is not a valid floating point value"},
    {"usca", "-3.5E+38",
     "Footman (hfoo), field usca (Scaling Value): '-3.5E+38' is not a valid floating point value"},
    {"usca", "NAN",
     "Footman (hfoo), field usca (Scaling Value): 'NAN' is not a valid floating point value"},
    {"usca", ".5",
     "Footman (hfoo), field usca (Scaling Value): '.5' is not a valid floating point value"},
};

// Returns the conversion message, or "no error" when building succeeds, so EXPECT_EQ can compare
// messages; other exception types propagate.
std::string BuildError(const TUnitList& units, const TMetaData& catalogue) {
  try {
    BuildUnitFile(units, catalogue);
  } catch (const kestrin::EConvertError& error) {
    return error.what();
  }
  return "no error";
}

// After each failure the bad text is still in the model, so building does not roll back or alter
// values.
TEST_F(BuildUnitFileTest, ValueTheFieldTypeCannotHoldRaisesNamingUnitAndField) {
  for (const auto& c : kErrors) {
    footman().Reset();
    footman().SetValue(c.id, c.text);
    EXPECT_EQ(BuildError(units, catalogue), c.message);
    EXPECT_EQ(footman().GetValue(c.id), c.text) << "the model stays as it was";
  }
}

// The peasant's valid entry comes first, yet building still fails; the custom unit is named by its
// own unam value and its id h000, not by its base hfoo.
TEST_F(BuildUnitFileTest, ErrorNamesACustomUnitByItsOwnId) {
  peasant().SetValue("uhpm", "230");  // a valid entry before the failing one
  TUnit& knight = AddCustom(footman(), "h000");
  knight.SetValue("unam", "Knight");
  knight.SetValue("uhpm", "lots");
  EXPECT_EQ(BuildError(units, catalogue),
            "Knight (h000), field uhpm (Hit Points): 'lots' is not a valid integer value");
}

}  // namespace
