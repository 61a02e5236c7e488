// The round events' delivery: at once, by listener order whatever the order of subscription, and
// with each listener seeing the replies of those before it.
#include <gtest/gtest.h>

#include <string>

#include "Game/Gameplay/RoundEvents.h"

using namespace Golf;

namespace
{
std::string g_Heard;

void Tables(RoundEvent, RoundEventArgs& args)
{
    g_Heard += "tables ";
    args.coins = 7;
}
void SoundListener(RoundEvent, RoundEventArgs& args) { g_Heard += "sound(" + std::to_string(args.coins) + ") "; }
void ScreensA(RoundEvent event, RoundEventArgs&) { g_Heard += event == RoundEvent::Holed ? "screensA " : "other "; }
void ScreensB(RoundEvent, RoundEventArgs& args)
{
    g_Heard += "screensB";
    args.coins += 1;
}
} // namespace

TEST(RoundEventsTest, ListenersHearAnEventAtOnceInTheirFixedOrder)
{
    RoundEventBus bus;
    bus.Subscribe(RoundListenerOrder::Screens, &ScreensA);
    bus.Subscribe(RoundListenerOrder::Tables, &Tables);
    bus.Subscribe(RoundListenerOrder::Screens, &ScreensB);
    bus.Subscribe(RoundListenerOrder::Sound, &SoundListener);
    g_Heard.clear();
    RoundEventArgs args;
    bus.Raise(RoundEvent::Holed, args);
    // Same order: in subscription order; a later listener sees an earlier one's reply.
    EXPECT_EQ(g_Heard, "tables sound(7) screensA screensB");
    EXPECT_EQ(args.coins, 8) << "the raiser reads the replies once the raise returns";
}
