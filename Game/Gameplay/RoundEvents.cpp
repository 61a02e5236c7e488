/*
 * Keeps listeners in a sorted vector and calls them directly, one after another, with the same
 * arguments object, so replies written by one reach the next and then the raiser.
 */
#include "Game/Gameplay/RoundEvents.h"
#include "Game/GameUnit.h"

#include <algorithm>

#include "Game/GameScript.h"

namespace Golf
{
void RoundEventBus::Subscribe(RoundListenerOrder order, RoundListener listener)
{
    // upper_bound lands after equal orders: a second Screens listener goes behind the first and
    // ahead of Snapshot.
    auto at = std::upper_bound(m_Subscriptions.begin(), m_Subscriptions.end(), order,
                               [](RoundListenerOrder o, const Subscription& s) { return o < s.order; });
    m_Subscriptions.insert(at, {order, listener});
}

void RoundEventBus::Raise(RoundEvent event, RoundEventArgs& args) const
{
    // A listener must not subscribe during a raise, since the insertion could invalidate this
    // loop's iterators.
    for (const Subscription& s : m_Subscriptions)
        s.listener(event, args);
}

namespace
{
// Built on first use: units subscribe from their static start-up, in any order.
RoundEventBus& GameBus()
{
    static RoundEventBus bus;
    return bus;
}
} // namespace

void SubscribeRoundEvents(RoundListenerOrder order, RoundListener listener) { GameBus().Subscribe(order, listener); }

void RaiseRoundEvent(RoundEvent event, RoundEventArgs& args) { GameBus().Raise(event, args); }

void Sound(Sfx id)
{
    RoundEventArgs args;
    args.value = static_cast<int32_t>(id);
    RaiseRoundEvent(RoundEvent::SoundCue, args);
}
} // namespace Golf

VELTO_GAME_UNIT(RoundEvents)
