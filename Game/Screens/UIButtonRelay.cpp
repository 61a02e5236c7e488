/*
 * Passes finger-down and finger-up events on a button to the screen controller together with the
 * button's name, and keeps no state between the two.
 */
#include "Game/Screens/UIButtonRelay.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "UI/EventSystem/ExecuteEvents.h"

using namespace Golf;

void UIButtonRelay::OnPointerDown(Ref<VeltoEngine::EventSystems::PointerEventData>) { uiManager->PointerDown(buttonName); }
void UIButtonRelay::OnPointerUp(Ref<VeltoEngine::EventSystems::PointerEventData>) { uiManager->PointerUp(buttonName); }

namespace
{
ManagedClassRegistration<UIButtonRelay, VeltoEngine::MonoBehaviour> s_Relay(GameLiterals::kGameImage, "", "UIButtonRelay",
    [](ManagedClassBuilder<UIButtonRelay>& c) {
        // The struct itself derives only from MonoBehaviour, so the two pointer interfaces are
        // declared here, next to the methods that answer them.
        c.Implements<VeltoEngine::EventSystems::IPointerDownHandler>()
            .Implements<VeltoEngine::EventSystems::IPointerUpHandler>()
            .Field("uiManager", &UIButtonRelay::uiManager)
            .Field("buttonName", &UIButtonRelay::buttonName)
            .Method("OnPointerDown", &UIButtonRelay::OnPointerDown)
            .Method("OnPointerUp", &UIButtonRelay::OnPointerUp);
    });
} // namespace

VELTO_GAME_UNIT(UIButtonRelay)
