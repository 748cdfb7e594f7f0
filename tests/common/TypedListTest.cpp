/*
 * Tests TTypedList with Counted, which tracks how many instances exist. A list built with true
 * deletes its items on Delete, on Clear and when it is destroyed; one built with false never does.
 * Out-of-range indexes raise EListError and remove nothing, and IndexOf compares pointers, not
 * values.
 */
#include "TypedList.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances, so a test sees exactly which items a list destroyed.
struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static inline int alive = 0;
};

class TypedListTest : public ::testing::Test {
 protected:
  // alive is static and shared by every test, so each test restarts the count at zero.
  void SetUp() override { Counted::alive = 0; }
};

TEST_F(TypedListTest, OwningListDestroysOnDeleteClearAndDestruction) {
  {
    TTypedList<Counted> list(true);
    for (int i = 0; i < 4; ++i) list.Add(new Counted);
    list.Delete(1);
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(Counted::alive, 0);
    // Items added after Clear are still owned, so the list frees them when it ends at the closing
    // brace.
    list.Add(new Counted);
    list.Add(new Counted);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(TypedListTest, NonOwningListNeverDestroys) {
  // These items live on the stack; if the list deleted them, alive would drop below three.
  Counted items[3];
  {
    TTypedList<Counted> list(false);
    for (Counted& item : items) list.Add(&item);
    list.Delete(0);
    EXPECT_EQ(list.Items(0), &items[1]);
    list.Clear();
    list.Add(&items[2]);
  }
  EXPECT_EQ(Counted::alive, 3);
}

TEST_F(TypedListTest, IndexOutsideTheListRaisesWithTheIndex) {
  TTypedList<Counted> list(true);
  list.Add(new Counted);
  list.Add(new Counted);
  const auto message = [](auto&& action) -> std::string {
    try {
      action();
    } catch (const kestrin::EListError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { list.Items(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(message([&] { list.Items(2); }), "List index out of bounds (2)");
  EXPECT_EQ(message([&] { list.Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(message([&] { list.Delete(2); }), "List index out of bounds (2)");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Counted::alive, 2);
}

TEST_F(TypedListTest, IndexOfFindsTheVeryObjectFirst) {
  struct Value {
    int number;
  };
  // All three hold the same number, so only pointer identity tells them apart. first appears
  // twice, and IndexOf gives its lower index, 0.
  Value first{7}, twin{7}, absent{7};
  TTypedList<Value> list(false);
  list.Add(&first);
  list.Add(&twin);
  list.Add(&first);
  EXPECT_EQ(list.IndexOf(&first), 0);
  EXPECT_EQ(list.IndexOf(&twin), 1);
  EXPECT_EQ(list.IndexOf(&absent), -1);
}

}  // namespace
