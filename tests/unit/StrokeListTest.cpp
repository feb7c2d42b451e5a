/*
 * Tests StrokeList, a list of shared const strokes with a blockSize constant. Copies must stay
 * independent under push_back and replace, removeIf must keep order across blocks and still allow
 * appends after a rebuild, and equality must compare the stroke pointers rather than stroke
 * values. Test lists come from listOf, which appends n fresh default strokes.
 */
#include "overlay/StrokeList.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new stroke object, so no two strokes in a list share a pointer.
StrokePtr makeStroke() {
    return std::make_shared<const DrawingStroke>();
}

StrokeList listOf(std::size_t n) {
    StrokeList list;
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(makeStroke());
    return list;
}

} // namespace

TEST(StrokeList, CopiesDoNotSeeEachOthersChanges) {
    // The sizes sit around block edges: empty, one, one short of a block, exactly one block, and
    // three blocks plus seven.
    for (const std::size_t n : {std::size_t(0), std::size_t(1), StrokeList::blockSize - 1,
                                StrokeList::blockSize, 3 * StrokeList::blockSize + 7}) {
        const StrokeList original = listOf(n);
        StrokeList copy = original;
        const StrokePtr added = makeStroke();
        copy.push_back(added);
        ASSERT_EQ(original.size(), n);
        ASSERT_EQ(copy.size(), n + 1);
        EXPECT_EQ(copy.back(), added);
        // Replacing element 0 in the copy must leave the original's first stroke in place.
        if (n > 0) {
            const StrokePtr first = original[0];
            copy.replace(0, makeStroke());
            EXPECT_EQ(original[0], first) << n;
            EXPECT_NE(copy[0], first) << n;
        }
    }
}

TEST(StrokeList, RemoveIfKeepsOrderAcrossBlocks) {
    StrokeList list = listOf(2 * StrokeList::blockSize + 5);
    // Expected holds every stroke whose index is not a multiple of 3, in order.
    std::vector<StrokePtr> expected;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i % 3 != 0)
            expected.push_back(list[i]);
    }
    std::size_t index = 0;
    // The predicate counts its calls, so it removes strokes 0, 3, 6 and so on only if it is called
    // once per stroke, front to back; the equal comparison below proves both.
    list.removeIf([&](const StrokePtr &) { return index++ % 3 == 0; });
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin()));
    list.push_back(makeStroke()); // still appends after a rebuild
    EXPECT_EQ(list.size(), expected.size() + 1);
}

TEST(StrokeList, EqualityMeansTheSameStrokes) {
    const StrokeList a = listOf(StrokeList::blockSize + 1);
    StrokeList b = a;
    EXPECT_EQ(a, b);
    b.replace(StrokeList::blockSize,
              std::make_shared<const DrawingStroke>(*a.back())); // equal value, other stroke
    EXPECT_NE(a, b);
    // A list rebuilt from a's iterator range holds the same pointers and compares equal.
    EXPECT_EQ(a, StrokeList(a.begin(), a.end()));
}
