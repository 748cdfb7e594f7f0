#include "UnitEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorRules.h"
#include "Errors.h"

namespace {

std::unique_ptr<TUnit> MakeUnit(std::string baseId, std::string customId,
                                std::initializer_list<std::pair<const char*, const char*>> values) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(baseId);
  unit->IsCustom = !customId.empty();
  unit->CustomId = std::move(customId);
  for (const auto& [field, value] : values) unit->AddProperty(field, value);
  return unit;
}

// Everything an undo must bring back about a unit: each property's texts and whether it and the
// unit count as modified.
std::string Describe(const TUnit& unit) {
  std::string text = unit.OwnId() + (unit.IsModified() ? " modified:" : ":");
  for (std::size_t i = 0; i < unit.Properties.size(); ++i) {
    const TUnitProperty property = unit.Properties[i];
    text += " " + std::string(property.Id) + "=" + std::string(property.Value) + "/" +
            std::string(property.StandardValue) + (unit.Properties.IsModified(i) ? "*" : "");
  }
  return text;
}

// The list in order, each unit by address and contents, and what FindUnit answers for every
// BaseId it holds.
struct TListState {
  std::vector<const TUnit*> units;
  std::vector<std::string> contents;
  std::vector<const TUnit*> found;
  bool operator==(const TListState&) const = default;
};

TListState StateOf(const TUnitList& units) {
  TListState state;
  for (const auto& unit : units) {
    state.units.push_back(unit.get());
    state.contents.push_back(Describe(*unit));
  }
  for (const auto& unit : units) state.found.push_back(units.FindUnit(unit->BaseId));
  return state;
}

// Two standard units, then custom units, two of them on one base and one on a base that no
// standard unit has, so that FindUnit's first match moves as units leave and come back.
void FillList(TUnitList& units) {
  units.Add(MakeUnit("hfoo", "", {{"unam", "Footman"}, {"uhpm", "420"}}));
  units.Add(MakeUnit("ogru", "", {{"unam", "Grunt"}, {"uhpm", "700"}}));
  units.Add(MakeUnit("zzzz", "z000", {{"unam", "Lost"}}));
  units.Add(MakeUnit("hfoo", "h000", {{"unam", "Knight"}, {"uhpm", "420"}}));
  units.Add(MakeUnit("zzzz", "z001", {{"unam", "Lost again"}}));
  units.Items(3)->SetValue("unam", "Captain");
}

}  // namespace

// Setting a value and setting it back restores the very texts, and "modified" with them: the
// store shares the standard text again when a value returns to it.
TEST(TValueEdit, RedoAndUndoBringBackTextsAndModified) {
  struct Case {
    const char* standard;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"420", "420", "500"},  // standard to edited
      {"420", "500", "420"},  // edited back to standard
      {"420", "500", "600"},  // edited to edited
      {"1", "1", "1.0"},      // the same number, another text
      {"", "", " "},         {"420", "", "420"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.standard) + " / " + c.before + " -> " + c.after);
    auto unit = MakeUnit("hfoo", "", {{"unam", "Footman"}, {"uhpm", c.standard}});
    unit->SetValue("uhpm", c.before);
    const std::string before = Describe(*unit);
    TValueEdit edit(*unit, "uhpm", c.before, c.after);
    for (int round = 0; round < 3; ++round) {
      edit.Redo();
      EXPECT_EQ(unit->GetValue("uhpm"), c.after);
      EXPECT_EQ(unit->IsPropertyModified("uhpm"), std::string(c.after) != c.standard);
      EXPECT_EQ(unit->IsModified(), std::string(c.after) != c.standard);
      edit.Undo();
      EXPECT_EQ(Describe(*unit), before);
    }
  }
}

// Like SetValue, an edit reaches only the first property of an id and changes nothing for an id
// the unit does not have.
TEST(TValueEdit, FirstPropertyOnlyAndMissingFieldsUntouched) {
  auto unit = MakeUnit("hfoo", "", {{"uhpm", "A"}, {"uhpm", "B"}});
  TValueEdit first(*unit, "uhpm", "A", "C");
  first.Redo();
  EXPECT_EQ(Describe(*unit), "hfoo modified: uhpm=C/A* uhpm=B/B");
  first.Undo();
  EXPECT_EQ(Describe(*unit), "hfoo: uhpm=A/A uhpm=B/B");

  TValueEdit missing(*unit, "umvs", "0", "270");
  missing.Redo();
  EXPECT_EQ(Describe(*unit), "hfoo: uhpm=A/A uhpm=B/B");
  missing.Undo();
  EXPECT_EQ(Describe(*unit), "hfoo: uhpm=A/A uhpm=B/B");
}

TEST(ResetFieldEdit, PutsTheGameValueBackAndUndoesToTheEditedOne) {
  auto unit = MakeUnit("hfoo", "", {{"unam", "Footman"}, {"uhpm", "420"}, {"umvs", "270"}});
  unit->SetValue("uhpm", "500");
  unit->SetValue("umvs", "300");

  TValueEdit reset = ResetFieldEdit(*unit, "uhpm");
  EXPECT_EQ(reset.Before(), "500");
  EXPECT_EQ(reset.After(), "420");
  reset.Redo();
  EXPECT_EQ(Describe(*unit), "hfoo modified: unam=Footman/Footman uhpm=420/420 umvs=300/270*");
  reset.Undo();
  EXPECT_EQ(Describe(*unit), "hfoo modified: unam=Footman/Footman uhpm=500/420* umvs=300/270*");

  // A field already at its game value, and one the unit does not have: nothing to change.
  for (const char* id : {"unam", "ubld"}) {
    const TValueEdit unchanged = ResetFieldEdit(*unit, id);
    EXPECT_EQ(unchanged.Before(), unchanged.After()) << id;
  }
}

TEST(TUnitResetEdit, ResetsEveryPropertyAndRestoresEachEditedOne) {
  auto unit = MakeUnit("hfoo", "h000", {{"unam", "Footman"}, {"uhpm", "420"}, {"uhpm", "1"}});
  unit->SetValue("unam", "Knight");
  unit->Properties.SetValue(2, "2");  // a second property of an id: only a reset reaches it
  const std::string edited = Describe(*unit);

  TUnitResetEdit reset(*unit);
  EXPECT_TRUE(reset.ChangesAnything());
  for (int round = 0; round < 3; ++round) {
    reset.Redo();
    EXPECT_EQ(Describe(*unit), "h000: unam=Footman/Footman uhpm=420/420 uhpm=1/1");
    reset.Undo();
    EXPECT_EQ(Describe(*unit), edited);
  }

  auto untouched = MakeUnit("ogru", "", {{"unam", "Grunt"}});
  EXPECT_FALSE(TUnitResetEdit(*untouched).ChangesAnything());
}

TEST(TUnitAddition, AppendsAndTakesBackTheSameUnit) {
  TUnitList units;
  FillList(units);
  const TListState before = StateOf(units);
  auto created = CreateCustomUnit(*units.Items(0), "h001", "Knight");
  TUnit* unit = created.get();

  TUnitAddition addition(units, std::move(created));
  for (int round = 0; round < 3; ++round) {
    addition.Redo();
    ASSERT_EQ(units.Count(), 6);
    EXPECT_EQ(units.Items(5), unit);
    EXPECT_TRUE(addition.IsInList());
    EXPECT_EQ(units.FindUnit("hfoo"), units.Items(0));
    addition.Undo();
    EXPECT_FALSE(addition.IsInList());
    EXPECT_EQ(StateOf(units), before);
    // The unit stays usable while it is out, as the selection may still show it.
    EXPECT_EQ(unit->GetValue("unam"), "Knight");
  }
}

// Each unit in turn, the first of its BaseId or not, the first in the list or the last.
TEST(TUnitRemoval, PutsTheUnitBackAtItsPlace) {
  for (int position = 0; position < 5; ++position) {
    SCOPED_TRACE(position);
    TUnitList units;
    FillList(units);
    const TListState before = StateOf(units);
    TUnit* unit = units.Items(position);

    TUnitRemoval removal(units, *unit);
    EXPECT_EQ(removal.Position(), position);
    for (int round = 0; round < 3; ++round) {
      removal.Redo();
      ASSERT_EQ(units.Count(), 4);
      EXPECT_EQ(units.IndexOf(unit), -1);
      EXPECT_FALSE(removal.IsInList());
      for (const auto& other : units) {
        TUnit* first = nullptr;
        for (const auto& candidate : units)
          if (!first && candidate->BaseId == other->BaseId) first = candidate.get();
        EXPECT_EQ(units.FindUnit(other->BaseId), first) << other->OwnId();
      }
      if (units.FindUnit(unit->BaseId) != nullptr) {
        EXPECT_NE(units.FindUnit(unit->BaseId), unit);
      }
      removal.Undo();
      EXPECT_EQ(StateOf(units), before);
    }
  }
}

TEST(TUnitRemoval, RefusesAUnitThatIsNotInTheList) {
  TUnitList units;
  FillList(units);
  auto stranger = MakeUnit("hfoo", "h009", {});
  try {
    TUnitRemoval removal(units, *stranger);
    ADD_FAILURE() << "no error";
  } catch (const kestrin::EListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
  }
  EXPECT_EQ(units.Count(), 5);
}

// The undo history applies edits of every kind in turn and takes them back in reverse order:
// every step back must give exactly the state before that edit, and redoing every step exactly
// the state after it.
TEST(UnitEdits, SeveralInARowUndoneAndRedoneInOrder) {
  TUnitList units;
  FillList(units);
  TUnit& footman = *units.Items(0);
  TUnit& captain = *units.Items(3);

  struct TStep {
    std::function<void()> redo;
    std::function<void()> undo;
  };
  std::vector<TStep> steps;
  std::vector<TListState> states{StateOf(units)};
  auto perform = [&](auto edit) {
    auto shared = std::make_shared<decltype(edit)>(std::move(edit));
    shared->Redo();
    steps.push_back({[shared] { shared->Redo(); }, [shared] { shared->Undo(); }});
    states.push_back(StateOf(units));
  };

  perform(TValueEdit(footman, "uhpm", "420", "500"));
  perform(TUnitAddition(units, CreateCustomUnit(captain, "h001", "Sergeant")));
  TUnit& sergeant = *units.Items(5);
  perform(TValueEdit(sergeant, "uhpm", "420", "abc"));
  perform(TUnitRemoval(units, *units.Items(2)));
  perform(ResetFieldEdit(footman, "uhpm"));
  perform(TUnitResetEdit(captain));
  perform(TUnitRemoval(units, sergeant));
  perform(TValueEdit(footman, "unam", "Footman", "Guard"));

  for (std::size_t i = steps.size(); i-- > 0;) {
    steps[i].undo();
    ASSERT_EQ(StateOf(units), states[i]) << "undoing step " << i;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].redo();
    ASSERT_EQ(StateOf(units), states[i + 1]) << "redoing step " << i;
  }
}
