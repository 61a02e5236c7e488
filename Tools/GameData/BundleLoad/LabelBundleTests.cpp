// The gift clock of the running game in the prize machine's scene, which holds none of the result's
// labels: a claimed gift starts the clock, the prize machine's label loads the machine, and there
// the clock ticks on without logging the countdown it has no label for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/PrizeMachine.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Tools/GameData/BundleLoad/BundleLoadSupport.h"

using namespace bundleload;

namespace
{
int Occurrences(const char* text, const char* part)
{
    int count = 0;
    for (const char* at = std::strstr(text, part); at; at = std::strstr(at + 1, part))
        ++count;
    return count;
}
} // namespace

TEST(LabelBundle, TheGiftClockTicksOnInThePrizeMachineWithoutLoggingTheCountdown)
{
    EnsurePlayScene();
    ASSERT_NE(Game(), nullptr) << "the play scene did not start";
    ASSERT_TRUE(Golf::LabelManager::instance);
    Golf::LabelManager& labels = *Golf::LabelManager::instance.Get();
    Game()->coins = 1200;
    labels.ClaimGift();
    ASSERT_TRUE(labels.giftTimer) << "the gift clock runs";
    Frames(5);

    TestConsoleCapture console;
    labels.GoToGacha();
    for (int i = 0; i < 600 && !Golf::GotchaManager::instance; ++i)
        Frames(1);
    ASSERT_TRUE(Golf::GotchaManager::instance) << "the prize machine's scene came up";
    ASSERT_FALSE(Golf::LabelInfo::instance) << "with none of the result's labels";
    const int64_t remaining = labels.giftRemaining.get_Ticks();
    Frames(400);
    EXPECT_LT(labels.giftRemaining.get_Ticks(), remaining) << "the clock ticks on";
    ASSERT_LT(std::strlen(console.Text()), 32000u) << "the capture holds the whole log";
    EXPECT_EQ(Occurrences(console.Text(), "The gift countdown could not be shown"), 0) << console.Text();
}
