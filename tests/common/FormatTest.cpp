/*
 * Checks that Format fills each %s and %d with the next argument in turn and turns %% into one
 * percent sign. It copies argument text without scanning it again.
 */
#include "Format.h"

#include <gtest/gtest.h>

namespace {

using kestrin::Format;

TEST(Format, FillsPlaceholdersInOrder) {
  EXPECT_EQ(Format("Cannot open file %s", std::string("/data/a b.txt")),
            "Cannot open file /data/a b.txt");
  EXPECT_EQ(Format("List index out of bounds (%d)", -1), "List index out of bounds (-1)");
  EXPECT_EQ(Format("%s at %d of %s", "x", 12, std::string_view("f")), "x at 12 of f");
  EXPECT_EQ(Format("100%% of %s", "it"), "100% of it");
  EXPECT_EQ(Format("'%s' is not a valid integer value", ""), "'' is not a valid integer value");
}

TEST(Format, ArgumentTextIsNotScannedForPlaceholders) {
  EXPECT_EQ(Format("'%s' and %s", "%s%d", "b"), "'%s%d' and b");
}

TEST(Format, PlaceholdersBeyondTheArgumentsStayAsWritten) {
  // With only one argument, %d has nothing left to take and is copied as written, as is a lone %
  // at the end.
  EXPECT_EQ(Format("%s then %d", "a"), "a then %d");
  EXPECT_EQ(Format("trailing %", "a"), "trailing %");
}

}  // namespace
