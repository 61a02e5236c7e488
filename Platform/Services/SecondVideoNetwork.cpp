/*
 * Simulates a video network whose readiness and results a test sets in advance. Playing does not
 * check readiness; it sends one ad record to the subscribers through GameServiceFakes::Answer,
 * while configuring is only logged.
 */
#include "Platform/Services/SecondVideoNetwork.h"

#include <utility>

#include "Platform/Services/FakeEvent.h"

namespace SecondVideoNetwork
{
namespace
{
using GameServiceFakes::Record;

struct State
{
    int readyAfter = 0;
    int checks = 0;
    bool shown = true;
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
    GameServiceFakes::FakeEvent<const AdRecord&> finished;
};

void ResetState();

State& Get()
{
    static State state = (GameServiceFakes::AddResetHook(&ResetState), State());
    return state;
}

void ResetState() { Get() = State(); }
} // namespace

void Configure(const std::string& appVersion, const std::string& appId, const std::vector<std::string>& zoneIds)
{
    std::string zones;
    for (const std::string& zone : zoneIds)
        zones += (zones.empty() ? "" : ",") + zone;
    Record("SecondVideo.Configure(" + appVersion + ", " + appId + ", [" + zones + "])");
}

bool IsZoneReady(const std::string& zoneId)
{
    Record("SecondVideo.IsZoneReady(" + zoneId + ")");
    State& state = Get();
    if (state.readyAfter < 0)
        return false;
    // The count goes up after the comparison: with readyAfter 2 the first two checks compare 0 and
    // 1 and fail, the third compares 2 and succeeds, as do later ones. All zones share the count.
    return state.checks++ >= state.readyAfter;
}

void PlayVideo(const std::string& zoneId)
{
    Record("SecondVideo.PlayVideo(" + zoneId + ")");
    // Built at the call, so a SetShown before the answer arrives does not alter it.
    const AdRecord record{Get().shown, zoneId};
    GameServiceFakes::Answer(Get().timing, [record] { Get().finished.Fire(record); });
}

int SubscribeVideoFinishedWithInfo(std::function<void(const AdRecord&)> handler)
{
    return Get().finished.Subscribe(std::move(handler));
}
void UnsubscribeVideoFinishedWithInfo(int token) { Get().finished.Unsubscribe(token); }

void SetReadyAfterChecks(int checks)
{
    Get().readyAfter = checks;
    // Without this, checks made earlier would count towards the new limit.
    Get().checks = 0;
}
void SetShown(bool shown, GameServiceFakes::Timing timing)
{
    Get().shown = shown;
    // Leaving the timing out of the call sets it back to Later.
    Get().timing = timing;
}
void FireVideoFinishedWithInfo(const AdRecord& record) { Get().finished.Fire(record); }
int FinishedSubscriberCount() { return Get().finished.Count(); }
} // namespace SecondVideoNetwork
