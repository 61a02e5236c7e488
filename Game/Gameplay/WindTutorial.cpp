/*
 * Plays the wind tutorial's opening: a spotlight closes on the start point of the hole while the
 * dark around it deepens, then opens again and gives way to the tutorial popup. StartWindTutorial
 * prepares the state and starts CoWindTutorial, which moves one step per frame. Other popups are
 * held from the start until just before the tutorial's own popup is announced. The class is also
 * registered with the script runtime, with its fields and methods listed by name.
 */
#include "Game/Gameplay/WindTutorial.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/RoundEvents.h"

using namespace Golf;

namespace
{
using VeltoEngine::Vector3;

// Makes a new wait object at each call, for the coroutine to yield once per step.
Ref<ManagedObject> EndOfFrame() { return Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForEndOfFrame>().Get()); }
} // namespace

void WindTutorialManager::StartWindTutorial()
{
    // Held before the coroutine starts, so the hold also covers its first two-second wait.
    RaiseOn(uiManager.Get(), RoundEvent::PopupsHeld, 0, true);
    gameManager->windTutorialOpen = true;
    spotlightMaterial->set_color(VeltoEngine::Color(0, 0, 0, 0));
    // Must match the 40 that s starts from in the coroutine, because the loops test this scale but
    // set it from s.
    spotlight->set_localScale(Vector3(40, 1, 40));
    StartOn(this, CoWindTutorial());
}

ManagedCoroutine WindTutorialManager::CoWindTutorial()
{
    co_yield Wait(2.0f);
    // Read after the wait, and raised by 1.5 so that the light centres above the start point.
    spotPosition = stageManager->GetStartPosition() + Vector3(0, 1.5f, 0);
    spotlight->set_position(spotPosition);
    spotlightObject->SetActive(true);
    float s = 40.0f;
    // Closing onto the start point while the dark round it deepens.
    while (spotlight->get_localScale().x >= 5.0f)
    {
        s -= 0.5f;
        spotScale = Vector3(s, 1, s);
        spotlight->set_localScale(spotScale);
        spotColor.a += 0.01f;
        spotlightMaterial->set_color(spotColor);
        // One step per frame ties the speed to the frame rate: 71 steps take about 1.2 s at 60
        // frames per second.
        co_yield EndOfFrame();
    }
    co_yield Wait(1.5f);
    // s carries on from 4.5, and the last step goes from 40 to 40.5, which ends the loop.
    while (spotlight->get_localScale().x <= 40.0f)
    {
        s += 0.5f;
        spotScale = Vector3(s, 1, s);
        spotlight->set_localScale(spotScale);
        spotColor.a -= 0.01f;
        spotlightMaterial->set_color(spotColor);
        co_yield EndOfFrame();
    }
    co_yield Wait(0.2f);
    spotlightObject->SetActive(false);
    // The hold is lifted before the popup is announced, so the tutorial's own popup does not
    // arrive during it.
    RaiseOn(uiManager.Get(), RoundEvent::PopupsHeld, 0, false);
    RaiseOn(uiManager.Get(), RoundEvent::PopupOpened, POPUP_TYPE::WIND_TUTORIAL);
    co_yield nullptr;
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// The strings are the names under which the runtime knows these members, so renaming a C++ member
// does not change them.
ManagedClassRegistration<WindTutorialManager, MonoBehaviour> s_WindTutorial(
    kGameImage, "", "WindTutorialManager", [](ManagedClassBuilder<WindTutorialManager>& c) {
        c.Field("gameManager", &WindTutorialManager::gameManager)
            .Field("stageManager", &WindTutorialManager::stageManager)
            .Field("uiManager", &WindTutorialManager::uiManager)
            .Field("spotlightObject", &WindTutorialManager::spotlightObject)
            .Field("spotlight", &WindTutorialManager::spotlight)
            .Field("spotlightMaterial", &WindTutorialManager::spotlightMaterial)
            .Field("spotPosition", &WindTutorialManager::spotPosition)
            .Field("spotScale", &WindTutorialManager::spotScale)
            .Field("spotColor", &WindTutorialManager::spotColor)
            .Method("StartWindTutorial", &WindTutorialManager::StartWindTutorial)
            .Method("CoWindTutorial", &WindTutorialManager::CoWindTutorial);
    });
} // namespace

VELTO_GAME_UNIT(WindTutorial)
