#include "Game/Services/GameServices.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <memory>
#include <string>

#include "Game/GameLiterals.h"
#include "Platform/Services/GameServiceFakes.h"
#include "ScriptApi/Analytics/AnalyticsSession.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Texture/Texture.h"

using namespace Golf;

namespace
{
using GameServiceFakes::Record;

} // namespace

namespace
{
using VeltoEngine::Analytics::JsonObject;

// Every time reading goes through here, so a replaced clock affects the start and the end of a
// measurement alike.
System::DateTime Now() { return OPAnalytics::s_Now ? OPAnalytics::s_Now() : System::DateTime::get_Now(); }
Ref<ManagedString> Text(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }
Ref<ManagedObject> Number(int32_t value) { return ManagedBox(ManagedCorlib().int32, &value); }

void Send(const char* name, const Ref<JsonObject>& parameters)
{
    // The result only says whether a session took it; the game goes on either way.
    VeltoEngine::Analytics::Analytics::CustomEvent(ManagedStringNew(name), parameters);
}

// Must run before an event reads elapsed, which otherwise still holds the span of the event
// before.
void MarkEvent()
{
    OPAnalytics::lastEventTime = Now();
    OPAnalytics::elapsed = System::DateTime::op_Subtraction(OPAnalytics::lastEventTime, OPAnalytics::startTime);
}
} // namespace

int32_t OPAnalytics::ElapsedSecondsValue(System::TimeSpan span)
{
    // A tick is 100 nanoseconds, so 1e7 ticks make a second.
    const double seconds = double(span.get_Ticks()) / 1e7;
    // 3725.9 seconds leave 125.9 after the hour, 125 after truncation and 5 after the minute.
    // Taking the hour off first also keeps the value within int32_t for the cast.
    return int32_t(std::fmod(seconds, 3600.0)) % 60;
}

void OPAnalytics::MarkPlayStart()
{
    Record("Analytics.MarkPlayStart()");
    startTime = Now();
}

// Clears the holes and coins but not playCount, which goes on counting across sessions.
void OPAnalytics::ResetSession()
{
    Record("Analytics.ResetSession()");
    startTime = Now();
    holeCount = 0;
    coinCount = 0;
}

void OPAnalytics::SendEvent(int32_t value)
{
    Record("Analytics.SendEvent(" + std::to_string(value) + ")");
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(ManagedStringNew("value"), Text(std::to_string(value)));
    Send("Event", parameters);
}

void OPAnalytics::SendGameOver(int32_t ground, int32_t wind, int32_t costume)
{
    Record("Analytics.SendGameOver(" + std::to_string(ground) + ", " + std::to_string(wind) + ", " +
           std::to_string(costume) + ", " + std::to_string(holeCount) + ", " + std::to_string(coinCount) + ")");
    MarkEvent();
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(ManagedStringNew("stage"), Text("Stage " + std::to_string(ground)));
    parameters->set_Item(ManagedStringNew("holes"), Number(holeCount));
    parameters->set_Item(ManagedStringNew("coins"), Number(coinCount));
    // The wind argument travels under the key "count": 4 is sent as "Count 4". Labelled values go
    // as text, while holes, coins and seconds go as boxed numbers.
    parameters->set_Item(ManagedStringNew("count"), Text("Count " + std::to_string(wind)));
    parameters->set_Item(ManagedStringNew("seconds"), Number(ElapsedSecondsValue(elapsed)));
    parameters->set_Item(ManagedStringNew("costume"), Text("Costume " + std::to_string(costume)));
    Send("GameOver", parameters);
}

void OPAnalytics::SendPlayCount()
{
    Record("Analytics.SendPlayCount()");
    // Raised before the text is built, so the first play is sent as "Play 1".
    ++playCount;
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(ManagedStringNew("plays"), Text("Play " + std::to_string(playCount)));
    parameters->set_Item(ManagedStringNew("coins"), Number(coinCount));
    Send("PlayCount", parameters);
}

void OPAnalytics::SendPractice(int32_t stage)
{
    Record("Analytics.SendPractice(" + std::to_string(stage) + ")");
    MarkEvent();
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(ManagedStringNew("stage"), Text("Stage " + std::to_string(stage)));
    parameters->set_Item(ManagedStringNew("seconds"), Number(ElapsedSecondsValue(elapsed)));
    Send("Practice", parameters);
}

namespace
{
using GameLiterals::kGameImage;
// The two counters are registered as static fields because they are raised elsewhere; the code
// here only reads and clears them.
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
