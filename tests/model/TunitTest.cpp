#include "Tunit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Errors.h"

namespace {

std::unique_ptr<TUnit> MakeUnit(std::string baseId, std::string customId = "") {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(baseId);
  unit->IsCustom = !customId.empty();
  unit->CustomId = std::move(customId);
  return unit;
}

template <class Action>
void ExpectListError(Action action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const kestrin::EListError& error) {
    EXPECT_EQ(error.what(), message);
  }
}

}  // namespace

TEST(TUnit, MissingPropertyReadsAsZeroAndCannotBeSet) {
  TUnit unit;
  unit.AddProperty("unam", "Footman");
  for (const char* id : {"uhpm", "UNAM", "unam ", "una", ""}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(unit.FindProperty(id).has_value());
    EXPECT_EQ(unit.GetValue(id), "0");
    EXPECT_EQ(unit.GetStandardValue(id), "0");
    EXPECT_FALSE(unit.IsPropertyModified(id));
    unit.SetValue(id, "5");
  }
  EXPECT_EQ(unit.Properties.size(), 1u);
  EXPECT_FALSE(unit.IsModified());
}

TEST(TUnit, DuplicateIdsReachOnlyTheFirstButAllCountAsModified) {
  TUnit unit;
  unit.AddProperty("uhpm", "A");
  unit.AddProperty("uhpm", "B");
  EXPECT_EQ(unit.GetValue("uhpm"), "A");
  unit.SetValue("uhpm", "C");
  EXPECT_EQ(unit.Properties[0].Value, "C");
  EXPECT_EQ(unit.Properties[1].Value, "B");
  EXPECT_TRUE(unit.IsModified());
  unit.Reset();
  EXPECT_FALSE(unit.IsModified());
  EXPECT_EQ(unit.GetValue("uhpm"), "A");

  // Only IsModified sees the second record; a lookup never does.
  unit.Properties.SetValue(1, "changed");
  EXPECT_FALSE(unit.IsPropertyModified("uhpm"));
  EXPECT_TRUE(unit.IsModified());
}

TEST(TUnit, ModifiedComparesTextsNotNumbers) {
  TUnit unit;
  unit.AddProperty("uhpm", "1");
  unit.SetValue("uhpm", "1.0");
  EXPECT_TRUE(unit.IsPropertyModified("uhpm"));
  EXPECT_TRUE(unit.IsModified());
  EXPECT_EQ(unit.GetStandardValue("uhpm"), "1");
  unit.SetValue("uhpm", "1");
  EXPECT_FALSE(unit.IsPropertyModified("uhpm"));
  EXPECT_FALSE(unit.IsModified());
}

// Enough ids to grow the index several times, each given twice, and beyond the 65,535 positions
// that 16-bit slots hold: every lookup must still land on the first record, and ids that were
// never added must stay missing.
TEST(TUnit, IndexKeepsFirstPositionsAcrossGrowth) {
  TUnit unit;
  constexpr int kIds = 40000;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kIds; ++i) {
      unit.AddProperty("f" + std::to_string(i), std::to_string(round * kIds + i));
      // Looking up in between makes the index grow while records are being added.
      if (round == 0 && i % 7 == 0) {
        ASSERT_EQ(unit.GetValue("f" + std::to_string(i)), std::to_string(i));
      }
    }
  }
  unit.AddProperty("late", "found");
  for (int i = 0; i < kIds; ++i) {
    const std::string id = "f" + std::to_string(i);
    ASSERT_EQ(unit.Properties.FirstPosition(id), i) << id;
    ASSERT_EQ(unit.GetValue("g" + std::to_string(i)), "0");
  }
  EXPECT_EQ(unit.Properties.FirstPosition("late"), 2 * kIds);
  EXPECT_EQ(unit.GetValue("late"), "found");
}

namespace {

// Texts of every length class the store encodes differently, edited over and over (which makes
// it rewrite its buffer many times), set from the unit's own texts, set back to the standard and
// reset: every property must read exactly as a plain record of three strings would. The unit
// takes its standard texts from store when one is given.
void ValuesReadBackExactlyThroughEditsAndRewrites(std::shared_ptr<TUnitStore> store) {
  struct Plain {
    std::string id, value, standard;
  };
  const std::string lengths[] = {"",
                                 "7",
                                 std::string(127, 'a'),
                                 std::string(128, 'b'),
                                 std::string(16384, 'c'),
                                 std::string("nul\0inside", 10)};
  TUnit unit;
  unit.Properties.UseStore(std::move(store));
  std::vector<Plain> plain;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "p" + std::to_string(i % 30);  // the last ten are duplicates
    const std::string& value = lengths[static_cast<std::size_t>(i) % std::size(lengths)];
    unit.AddProperty(id, value);
    plain.push_back({id, value, value});
  }
  auto expectSame = [&](int step) {
    ASSERT_EQ(unit.Properties.size(), plain.size());
    bool anyModified = false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const TUnitProperty property = unit.Properties[i];
      ASSERT_EQ(property.Id, plain[i].id) << "step " << step << ", property " << i;
      ASSERT_EQ(property.Value, plain[i].value) << "step " << step << ", property " << i;
      ASSERT_EQ(property.StandardValue, plain[i].standard) << "step " << step << ", property " << i;
      ASSERT_EQ(unit.Properties.IsModified(i), plain[i].value != plain[i].standard);
      anyModified |= plain[i].value != plain[i].standard;
    }
    ASSERT_EQ(unit.IsModified(), anyModified) << "step " << step;
  };

  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t target = random() % plain.size();
    switch (random() % 3) {
      case 0: {  // one of the unit's own texts, passed as a view into its storage
        const std::size_t source = random() % plain.size();
        const bool standard = random() % 2 == 0;
        const TUnitProperty from = unit.Properties[source];
        unit.Properties.SetValue(target, standard ? from.StandardValue : from.Value);
        plain[target].value = standard ? plain[source].standard : plain[source].value;
        break;
      }
      case 1:
        unit.Properties.SetValue(target, plain[target].standard);
        plain[target].value = plain[target].standard;
        break;
      default:
        plain[target].value = lengths[random() % std::size(lengths)] + std::to_string(step);
        unit.Properties.SetValue(target, plain[target].value);
    }
    if (step % 500 == 499) {
      unit.Reset();
      for (Plain& p : plain) p.value = p.standard;
    }
    expectSame(step);
  }
}

}  // namespace

TEST(TUnit, ValuesReadBackExactlyThroughEditsAndRewrites) {
  ValuesReadBackExactlyThroughEditsAndRewrites(nullptr);
}

// A unit made by a load keeps its records and standard texts in the load's store, and falls back
// on its own memory when the store has no room left: records beyond those the store was made
// for, texts beyond its 4 KiB here.
TEST(TUnit, UnitsOfAStoreReadBackExactlyThroughEditsAndRewrites) {
  for (const std::size_t textBytes : {std::size_t{8} << 20, std::size_t{4096}}) {
    SCOPED_TRACE(textBytes);
    std::shared_ptr<TUnitStore> store = MakeUnitStore(std::size_t{1} << 18, textBytes);
    ASSERT_NE(store, nullptr);
    ValuesReadBackExactlyThroughEditsAndRewrites(store);
    // Many units share the store; each one's values are its own.
    std::vector<std::unique_ptr<TUnit>> units;
    for (int u = 0; u < 300; ++u) {
      auto& unit = units.emplace_back(std::make_unique<TUnit>());
      unit->Properties.UseStore(store);
      unit->Properties.reserve(u % 7 == 0 ? 0 : 3);
      for (int p = 0; p < 5; ++p) unit->AddProperty("p" + std::to_string(p), std::to_string(u * p));
    }
    for (int u = 0; u < 300; ++u) {
      units[u]->SetValue("p1", "edited");
      for (int p = 0; p < 5; ++p)
        ASSERT_EQ(units[u]->GetStandardValue("p" + std::to_string(p)), std::to_string(u * p));
      ASSERT_EQ(units[u]->GetValue("p1"), "edited");
      units[u]->Reset();
      ASSERT_EQ(units[u]->GetValue("p1"), std::to_string(u));
    }
  }
}

TEST(TUnitList, PositionsAndIndexErrors) {
  TUnitList units;
  EXPECT_EQ(units.Add(MakeUnit("hfoo")), 0);
  EXPECT_EQ(units.Add(MakeUnit("hkni")), 1);
  TUnit* first = units.Items(0);

  for (const int bad : {-1, 2}) {
    const std::string message = "List index out of bounds (" + std::to_string(bad) + ")";
    ExpectListError([&] { units.Items(bad); }, message);
    ExpectListError([&] { units.Delete(bad); }, message);
    ExpectListError([&] { units.Extract(bad); }, message);
  }
  // Insert may also go right after the last unit; a unit refused stays with the caller.
  for (const int bad : {-1, 3}) {
    auto unit = MakeUnit("hmpr");
    ExpectListError([&] { units.Insert(bad, std::move(unit)); },
                    "List index out of bounds (" + std::to_string(bad) + ")");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->BaseId, "hmpr");
  }
  ASSERT_EQ(units.Count(), 2);
  EXPECT_EQ(units.Items(0), first);
  EXPECT_EQ(units.FindUnit("hmpr"), nullptr);

  TUnit stranger;
  stranger.BaseId = "hfoo";
  EXPECT_EQ(units.IndexOf(&stranger), -1);
  EXPECT_EQ(units.IndexOf(units.Items(1)), 1);
}

TEST(TUnitList, FindUnitComparesBaseIdExactlyAndTakesTheFirst) {
  TUnitList units;
  units.Add(MakeUnit("hfoo"));
  units.Add(MakeUnit("hfoo"));
  units.Add(MakeUnit("hfoo", "h000"));
  EXPECT_EQ(units.FindUnit("hfoo"), units.Items(0));
  EXPECT_EQ(units.FindUnit("HFOO"), nullptr);
  EXPECT_EQ(units.FindUnit("hfoo "), nullptr);
  EXPECT_EQ(units.FindUnit("h000"), nullptr);  // a CustomId is never looked at

  units.Add(MakeUnit("h000"));
  EXPECT_EQ(units.FindUnit("h000"), units.Items(3));
}

TEST(TUnitList, FindUnitFollowsDeletes) {
  TUnitList units;
  units.Add(MakeUnit("hfoo"));
  units.Add(MakeUnit("ogru"));
  units.Add(MakeUnit("hfoo", "h000"));
  units.Add(MakeUnit("hfoo", "h001"));
  TUnit* secondFoo = units.Items(2);
  TUnit* thirdFoo = units.Items(3);

  units.Delete(3);  // not the first of its BaseId: the lookup is unchanged
  EXPECT_EQ(units.FindUnit("hfoo"), units.Items(0));
  units.Add(std::unique_ptr<TUnit>());  // a null slot is kept and ignored
  units.Delete(0);                      // the first: the next one in list order takes over
  EXPECT_EQ(units.FindUnit("hfoo"), secondFoo);
  units.Delete(1);
  EXPECT_EQ(units.FindUnit("hfoo"), nullptr);
  EXPECT_EQ(units.FindUnit("ogru"), units.Items(0));
  EXPECT_EQ(units.IndexOf(thirdFoo), -1);

  units.Add(MakeUnit("hfoo"));
  EXPECT_EQ(units.FindUnit("hfoo"), units.Items(2));
}

// The lookup must agree with a scan in list order through growth, collisions, and deletes of
// units that are first of their BaseId, with and without a later unit to take over.
TEST(TUnitList, FindUnitAgreesWithAScanThroughManyAddsAndDeletes) {
  TUnitList units;
  std::mt19937 random(7);
  constexpr unsigned kIds = 200;
  auto idOf = [](unsigned n) { return "u" + std::to_string(n % kIds); };
  auto scan = [&units](const std::string& id) -> TUnit* {
    for (const auto& unit : units)
      if (unit && unit->BaseId == id) return unit.get();
    return nullptr;
  };
  for (int round = 1; round <= 2000; ++round) {
    if (units.Count() > 0 && random() % 3 == 0)
      units.Delete(static_cast<int>(random() % static_cast<unsigned>(units.Count())));
    else
      units.Add(MakeUnit(idOf(random())));
    if (round % 100 != 0) continue;
    for (unsigned n = 0; n < kIds; ++n)
      ASSERT_EQ(units.FindUnit(idOf(n)), scan(idOf(n))) << "round " << round << ", " << idOf(n);
  }
  units.ReleaseRemoved();
}

// Units taken out and put back anywhere, also before the first unit of their BaseId and into an
// empty list: the lookup must agree with a scan in list order all the way.
TEST(TUnitList, FindUnitAgreesWithAScanThroughExtractsAndInserts) {
  TUnitList units;
  std::vector<std::unique_ptr<TUnit>> out;
  std::mt19937 random(11);
  constexpr unsigned kIds = 50;
  auto idOf = [](unsigned n) { return "u" + std::to_string(n % kIds); };
  auto scan = [&units](const std::string& id) -> TUnit* {
    for (const auto& unit : units)
      if (unit && unit->BaseId == id) return unit.get();
    return nullptr;
  };
  for (int round = 1; round <= 800; ++round) {
    const unsigned choice = random() % 4;
    if (choice == 0 && units.Count() > 0) {
      out.push_back(
          units.Extract(static_cast<int>(random() % static_cast<unsigned>(units.Count()))));
    } else if (choice == 1 && !out.empty()) {
      const std::size_t which = random() % out.size();
      units.Insert(static_cast<int>(random() % static_cast<unsigned>(units.Count() + 1)),
                   std::move(out[which]));
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(which));
    } else {
      units.Add(MakeUnit(idOf(random())));
    }
    for (unsigned n = 0; n < kIds; ++n)
      ASSERT_EQ(units.FindUnit(idOf(n)), scan(idOf(n))) << "round " << round << ", " << idOf(n);
  }
}

// The tree and the selection may still point at a unit after it left the list.
TEST(TUnitList, DeletedUnitStaysUsableUntilReleased) {
  TUnitList units;
  units.Add(MakeUnit("hfoo", "h000"));
  TUnit* selected = units.Items(0);
  selected->AddProperty("unam", "Captain");
  units.Delete(0);
  EXPECT_EQ(units.Count(), 0);
  EXPECT_EQ(selected->GetValue("unam"), "Captain");
  selected->SetValue("unam", "Major");
  EXPECT_TRUE(selected->IsModified());
  units.ReleaseRemoved();
}
