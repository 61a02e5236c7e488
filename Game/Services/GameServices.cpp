#include "Game/Services/GameServices.h"
#include "Game/GameUnit.h"

#include <memory>
#include <string>

#include "Game/GameLiterals.h"
#include "Platform/Services/GameServiceFakes.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Texture/Texture.h"

using namespace Golf;

namespace
{
using GameServiceFakes::Record;

} // namespace

void OPAnalytics::MarkPlayStart() { Record("Analytics.MarkPlayStart()"); }
void OPAnalytics::ResetSession() { Record("Analytics.ResetSession()"); }
void OPAnalytics::SendEvent(int32_t value) { Record("Analytics.SendEvent(" + std::to_string(value) + ")"); }
void OPAnalytics::SendGameOver(int32_t ground, int32_t wind, int32_t costume)
{
    Record("Analytics.SendGameOver(" + std::to_string(ground) + ", " + std::to_string(wind) + ", " +
           std::to_string(costume) + ", " + std::to_string(holeCount) + ", " + std::to_string(coinCount) + ")");
}
void OPAnalytics::SendPlayCount() { Record("Analytics.SendPlayCount()"); }
void OPAnalytics::SendPractice(int32_t stage) { Record("Analytics.SendPractice(" + std::to_string(stage) + ")"); }

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<OPAnalytics> s_Analytics(kGameImage, "", "OPAnalytics", [](auto& c) {
    c.StaticField("holeCount", &OPAnalytics::holeCount)
        .StaticField("coinCount", &OPAnalytics::coinCount)
        .Method("MarkPlayStart", &OPAnalytics::MarkPlayStart)
        .Method("ResetSession", &OPAnalytics::ResetSession)
        .Method("SendEvent", &OPAnalytics::SendEvent)
        .Method("SendGameOver", &OPAnalytics::SendGameOver)
        .Method("SendPlayCount", &OPAnalytics::SendPlayCount)
        .Method("SendPractice", &OPAnalytics::SendPractice);
});
} // namespace

VELTO_GAME_UNIT(GameServices)
