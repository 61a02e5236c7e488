// The running player's cursor record: graphics start-up made it from the player settings, and
// the settings hand it their texture's identifier with the hotspot.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CursorState.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

TEST(DefaultCursorTest, TheSettingsHandTheirTextureToTheCursorRecord)
{
    // The bundle names no cursor: start-up made the record and left it empty.
    ASSERT_TRUE(HasCursorState());
    EXPECT_FALSE(GetCursorState()->cursorSet);

    PlayerSettings& settings = GetPlayerSettings();
    const PPtr<Texture2DReference> before = settings.defaultCursor;
    const Vector2f hotspotBefore = settings.cursorHotspot;
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    settings.defaultCursor.SetInstanceID(texture->GetInstanceID());
    settings.cursorHotspot = Vector2f(4.0f, 8.0f);
    settings.SetDefaultCursor();
    const CursorState& state = *GetCursorState();
    for (const CursorEntry* entry : {&state.first, &state.second})
    {
        EXPECT_EQ(entry->kind, 0);
        EXPECT_EQ(entry->texture, texture->GetInstanceID());
        EXPECT_EQ(entry->hotspotX, 4.0f);
        EXPECT_EQ(entry->hotspotY, 8.0f);
    }
    EXPECT_TRUE(state.cursorSet);

    settings.defaultCursor = before;
    settings.cursorHotspot = hotspotBefore;
    DeleteObject(texture);
}
