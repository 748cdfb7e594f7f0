#include "FirstIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CollidingIds.h"

namespace {

using kestrin::TFirstIndex;
using kestrin::TLetterCase;

TEST(TFirstIndex, TheFirstValueOfAKeyStays) {
  TFirstIndex<int> exact;
  EXPECT_TRUE(exact.Add("hfoo", 1).second);
  EXPECT_FALSE(exact.Add("hfoo", 2).second);
  EXPECT_EQ(exact.Add("hfoo", 3).first, 1);
  EXPECT_TRUE(exact.Add("HFOO", 4).second);
  EXPECT_EQ(*exact.Find("hfoo"), 1);
  EXPECT_EQ(*exact.Find("HFOO"), 4);
  EXPECT_EQ(exact.Find("hfoo "), nullptr);
  exact.Erase("hfoo");
  EXPECT_EQ(exact.Find("hfoo"), nullptr);
  EXPECT_TRUE(exact.Add("hfoo", 5).second);
  EXPECT_EQ(exact.Size(), 2u);

  TFirstIndex<int, TLetterCase::Ignored> caseFree;
  caseFree.Add("Count", 1);
  caseFree.Add("COUNT", 2);
  EXPECT_EQ(*caseFree.Find("count"), 1);
  EXPECT_EQ(caseFree.Find("count "), nullptr);
  // Only ASCII letters fold; other bytes compare as they are.
  caseFree.Add("\xC4", 3);
  EXPECT_EQ(caseFree.Find("\xE4"), nullptr);
  // Long names are hashed in pieces; letter case still does not matter across them.
  const std::string longName(200, 'n');
  caseFree.Add(longName + "X", 4);
  EXPECT_EQ(*caseFree.Find(std::string(200, 'N') + "x"), 4);
  EXPECT_EQ(caseFree.Find(longName + "y"), nullptr);
}

// Ids that share their FNV-1a hash would all start their search in one slot of a table with a
// fixed hash, and each id added would pass every one before it: quadratic work. The index must
// find each of them with (almost) no search beyond its first group of slots, for 1,024 ids as
// for 4,096.
template <class Index>
std::size_t ProbesForAll(const std::vector<std::string>& ids) {
  Index index;
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_TRUE(index.Add(ids[i], i).second);
  std::size_t probes = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(*index.Find(ids[i]), i);
    probes += index.ProbesOf(ids[i]);
  }
  return probes;
}

TEST(TFirstIndex, IdsBuiltToCollideDoNotPileUp) {
  for (const int rounds : {10, 12}) {
    const std::vector<std::string> ids = FnvCollidingIds(rounds);
    ASSERT_EQ(ids.size(), std::size_t{1} << rounds);
    for (const std::string& id : ids) ASSERT_EQ(Fnv1a32(id), Fnv1a32(ids[0]));
    SCOPED_TRACE(ids.size());
    EXPECT_LE(ProbesForAll<TFirstIndex<std::size_t>>(ids), ids.size() / 8);
    EXPECT_LE((ProbesForAll<TFirstIndex<std::size_t, TLetterCase::Ignored>>(ids)), ids.size() / 8);
  }
}

}  // namespace
