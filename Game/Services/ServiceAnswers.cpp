/*
 * Registers the ServiceAnswers component with the script classes; its Update runs the answers
 * pending in GameServiceFakes, so their callbacks run inside that update.
 */
#include "Game/Services/ServiceAnswers.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Platform/Services/GameServiceFakes.h"

void Golf::ServiceAnswers::Update() { GameServiceFakes::RunPendingAnswers(); }

namespace
{
ManagedClassRegistration<Golf::ServiceAnswers, VeltoEngine::MonoBehaviour> s_ServiceAnswers(
    GameLiterals::kGameImage, "", "ServiceAnswers", [](auto& c) { c.Method("Update", &Golf::ServiceAnswers::Update); });
} // namespace

VELTO_GAME_UNIT(ServiceAnswers)
