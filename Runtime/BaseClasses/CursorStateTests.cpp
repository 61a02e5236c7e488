// Tests of the cursor record: creation on first use, the null texture, both entries set, and a
// fresh record after clean-up.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CursorState.h"

namespace
{
void ExpectZeroFilled(const CursorState& state)
{
    for (const CursorEntry* entry : {&state.first, &state.second})
    {
        EXPECT_EQ(entry->kind, 0);
        EXPECT_EQ(entry->texture, 0);
        EXPECT_EQ(entry->hotspotX, 0.0f);
        EXPECT_EQ(entry->hotspotY, 0.0f);
    }
    EXPECT_FALSE(state.cursorSet);
    EXPECT_TRUE(state.cursors.empty());
}

TEST(CursorState, ANullTextureCreatesTheRecordAndSetsNothing)
{
    CleanupCursorState();
    CursorState* state = SetCursorTexture(0, 4.0f, 8.0f);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(HasCursorState());
    ExpectZeroFilled(*state);
    EXPECT_EQ(GetCursorState(), state);
    CleanupCursorState();
}

TEST(CursorState, ATextureFillsBothEntriesAndCleanUpStartsAfresh)
{
    CursorState* state = SetCursorTexture(-1234, 4.0f, 8.0f);
    for (const CursorEntry* entry : {&state->first, &state->second})
    {
        EXPECT_EQ(entry->kind, 0);
        EXPECT_EQ(entry->texture, -1234);
        EXPECT_EQ(entry->hotspotX, 4.0f);
        EXPECT_EQ(entry->hotspotY, 8.0f);
    }
    EXPECT_TRUE(state->cursorSet);
    // A later null call leaves what was set.
    EXPECT_EQ(SetCursorTexture(0, 1.0f, 1.0f)->first.texture, -1234);
    state->cursors[1] = state->first; // the map's nodes go with the record

    CleanupCursorState();
    EXPECT_FALSE(HasCursorState());
    CleanupCursorState(); // twice is harmless
    ExpectZeroFilled(*GetCursorState());
    CleanupCursorState();
}
} // namespace
