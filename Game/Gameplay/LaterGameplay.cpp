/*
 * Gives the wind tutorial's start call a body that only writes its name to the call log.
 */
#include "Game/Gameplay/LaterGameplay.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"

using namespace Golf;

namespace
{
using GameCallLog::Record;
} // namespace

void WindTutorialManager::StartWindTutorial() { Record("WindTutorialManager.StartWindTutorial()"); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// The null builder callback means no field or method is listed for this class.
ManagedClassRegistration<WindTutorialManager, MonoBehaviour> s_WindTutorial(kGameImage, "", "WindTutorialManager", nullptr);
} // namespace

VELTO_GAME_UNIT(LaterGameplay)
