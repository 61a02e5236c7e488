/*
 * Pins down the order, the de-duplication and the combined hash of the sorted hash containers.
 * Additions only set flags; the next read sorts and drops duplicates, and the hash is then chained
 * over the sorted keys. Several checks therefore depend on which reads and changes came before
 * them.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/SortedHash128Set.h"

namespace
{
Hash128 H(uint64_t a, uint64_t b) { return Hash128(a, b); }
}

TEST(SortedHash128SetTest, SortsByFirstThenSecondHalfAndDropsDuplicates)
{
    SortedHash128Set<Hash128> set;
    // Top bit set in the first half: the order is unsigned.
    for (Hash128 h : {H(~0ull, 1), H(2, 9), H(2, 3), H(2, 9), H(1, ~0ull)})
        set.Add(h);
    EXPECT_TRUE(set.NeedsSort());
    // This refers to the set's own storage, so its element addresses can be compared with the
    // LowerBound results below.
    const dynamic_array<Hash128>& items = set.Sorted();
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ(H(1, ~0ull), items[0]);
    EXPECT_EQ(H(2, 3), items[1]);
    EXPECT_EQ(H(2, 9), items[2]);
    EXPECT_EQ(H(~0ull, 1), items[3]);
    EXPECT_FALSE(set.NeedsSort());
    // (2, 4) is absent and falls between (2, 3) and (2, 9), so the search gives the first key not
    // below it, at index 2.
    EXPECT_EQ(&items[2], set.LowerBound(H(2, 4)));
    EXPECT_EQ(&items[2], set.LowerBound(H(2, 9)));
    EXPECT_EQ(set.End(), set.LowerBound(H(~0ull, 2)));
}

TEST(SortedHash128SetTest, CombinedHashIgnoresOrderDuplicatesAndValues)
{
    SortedHash128Set<Hash128> a, b, once;
    SortedHash128Set<Hash128WithTwoWords> valued;
    a.Add(H(1, 2));
    a.Add(H(3, 4));
    a.Add(H(1, 2));
    b.Add(H(3, 4));
    b.Add(H(1, 2));
    once.Add(H(1, 2));
    once.Add(H(3, 4));
    valued.Add({H(3, 4), {7, 8}});
    valued.Add({H(1, 2), {9, 10}});
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(a.Equals(once));
    EXPECT_TRUE(valued.Equals(a));

    // The combined hash is SpookyHash chained over the sorted keys.
    uint64_t h1 = 0, h2 = 0;
    // The two words are both seed and result, so the second call continues from the first and the
    // order of the keys matters.
    SpookyHash128(H(1, 2).Bytes(), 16, &h1, &h2);
    SpookyHash128(H(3, 4).Bytes(), 16, &h1, &h2);
    EXPECT_EQ(Hash128(h1, h2), a.GetHash());

    b.Add(H(5, 6));
    EXPECT_FALSE(a.Equals(b));

    // Once changed, a set hashes its contents as they are at every request, also after an
    // assignment that marked nothing.
    EXPECT_TRUE(a.HashChanged());
    const Hash128 before = b.GetHash();
    // Already sorted and unique, which matters: the comparison above sorted b and cleared its sort
    // flag, and Assign does not set it again.
    const Hash128 replaced[2] = { H(1, 2), H(3, 4) };
    b.Assign(replaced, replaced + 2);
    EXPECT_NE(before, b.GetHash());
    EXPECT_TRUE(b.Equals(a));

    // A set never changed keeps its stored value.
    SortedHash128Set<Hash128> untouched;
    // Assign leaves the changed flag off, so the hash stays at its initial zero although the set
    // now holds two items.
    untouched.Assign(replaced, replaced + 2);
    EXPECT_EQ(Hash128(), untouched.GetHash());
}

TEST(SortedHash128SetTest, NewAndEmptiedSetsHashToZero)
{
    SortedHash128Set<Hash128WithInt> fresh, emptied;
    EXPECT_EQ(Hash128(), fresh.GetHash());
    EXPECT_EQ(fresh.End(), fresh.LowerBound(H(1, 1)));
    emptied.Add({H(1, 1), 5});
    EXPECT_NE(Hash128(), emptied.GetHash());
    emptied.Clear();
    EXPECT_EQ(Hash128(), emptied.GetHash());
    EXPECT_TRUE(fresh.Equals(emptied));
}

TEST(SortedHash128SetTest, AssignedItemsCountOnceMarkedChanged)
{
    SortedHash128Set<Hash128> set, expected;
    set.Add(H(9, 9));
    // Unsorted, with (2, 0) twice: three items go in and two remain.
    Hash128 run[] = {H(2, 0), H(1, 0), H(2, 0)};
    set.Assign(run, run + 3);
    set.MarkChanged();
    expected.AddRange(run, run + 3);
    EXPECT_EQ(2u, set.Size());
    EXPECT_TRUE(set.Equals(expected));
}

TEST(SortedHash128VectorTest, InsertKeepsOrderAndRefusesDuplicates)
{
    SortedHash128Vector vector;
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((std::pair<size_t, bool>(0, true)), vector.Insert(H(5, 0)));
    EXPECT_EQ((std::pair<size_t, bool>(0, true)), vector.Insert(H(1, 0)));
    EXPECT_EQ((std::pair<size_t, bool>(1, true)), vector.Insert(H(1, 1)));
    // The two smaller keys have moved (5, 0) from position 0 to 2, and the refused insertion
    // reports where it is now.
    EXPECT_EQ((std::pair<size_t, bool>(2, false)), vector.Insert(H(5, 0)));
    ASSERT_EQ(3u, vector.Items().size());
    EXPECT_EQ(H(5, 0), vector.Items()[2]);
}
