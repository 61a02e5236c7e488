// The event hook on each button of the play scene: a finger going down on the button calls the
// screen controller's PointerDown with the button's fixed name, coming up calls PointerUp.
#pragma once

#include "Game/Screens/UIManager.h"
#include "UI/EventSystem/EventData.h"

namespace Golf
{
struct UIButtonRelay : VeltoEngine::MonoBehaviour
{
    Ref<UIManager> uiManager;
    Ref<ManagedString> buttonName;

    void OnPointerDown(Ref<VeltoEngine::EventSystems::PointerEventData> eventData);
    void OnPointerUp(Ref<VeltoEngine::EventSystems::PointerEventData> eventData);
};
} // namespace Golf
