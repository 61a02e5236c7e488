/*
 * Gives the service classes one way to write to the engine's log and one test for an open pausing
 * pop-up.
 */
#include "Game/Services/ServiceSupport.h"
#include "Game/GameUnit.h"

#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/UIManager.h"
#include "ScriptApi/Application/Application.h"

namespace Golf::ServiceSupport
{

void Log(const std::string& line) { VeltoEngine::Debug::Log(Ref<ManagedObject>(ManagedStringNew(line.c_str()))); }

bool PausingPopupCurrent()
{
    GameManager* game = GameManager::instance.Get();
    UIManager* ui = game ? game->uiManager.Get() : nullptr;
    if (!ui)
        return false;
    // The number alone does not decide: 3 with popupOpen false still answers false.
    const int32_t popup = ui->currentPopup;
    return ui->popupOpen && (popup == 0 || popup == 3 || popup == 9);
}
} // namespace Golf::ServiceSupport

VELTO_GAME_UNIT(ServiceSupport)
