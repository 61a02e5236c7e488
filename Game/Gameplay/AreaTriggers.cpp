#include "Game/Gameplay/AreaTriggers.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

// Every slot that enters is reported, also while the store is hidden: the store decides what to show.
void CenterArea::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    RoundEventArgs args;
    args.object = other->get_gameObject();
    RaiseRoundEvent(RoundEvent::StoreCentered, args);
}

// The checker hides itself after the burst, so a cloud bursts once until it is shown again.
void CloudChecker::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    if (!other->get_gameObject()->CompareTag(ManagedStringNew(GameLiterals::kTagBall)))
        return;
    cloud->Burst();
    get_gameObject()->SetActive(false);
}

namespace
{
using namespace GameLiterals;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CenterArea, MonoBehaviour> s_CenterArea(kGameImage, "", "CenterArea", [](ManagedClassBuilder<CenterArea>& c) {
    c.Method("OnTriggerEnter2D", &CenterArea::OnTriggerEnter2D);
});
ManagedClassRegistration<CloudChecker, MonoBehaviour> s_CloudChecker(kGameImage, "", "CloudChecker",
                                                                     [](ManagedClassBuilder<CloudChecker>& c) {
    c.Field("cloud", &CloudChecker::cloud).Method("OnTriggerEnter2D", &CloudChecker::OnTriggerEnter2D);
});
} // namespace

VELTO_GAME_UNIT(AreaTriggers)
