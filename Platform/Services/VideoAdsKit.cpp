/*
 * Answers video-ad calls from preset values and records the initialise, readiness and show calls.
 * Show passes the preset result to the caller's callback through GameServiceFakes::Answer; the
 * presets hold for later shows until changed or reset.
 */
#include "Platform/Services/VideoAdsKit.h"

#include <utility>

namespace VideoAdsKit
{
namespace
{
using GameServiceFakes::Record;

struct State
{
    bool supported = true;
    bool ready = true;
    int result = kFinished;
    GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later;
};

void ResetState();

State& Get()
{
    // The reset hook is registered on first use, just before the state is built; until then there
    // is nothing to reset.
    static State state = (GameServiceFakes::AddResetHook(&ResetState), State());
    return state;
}

void ResetState() { Get() = State(); }
} // namespace

bool IsSupported() { return Get().supported; }

void Initialize(const std::string& gameId, bool testMode)
{
    Record("VideoAds.Initialize(" + gameId + ", " + (testMode ? "true" : "false") + ")");
}

bool IsReady(const std::string& placementId)
{
    Record("VideoAds.IsReady(" + placementId + ")");
    return Get().supported && Get().ready;
}

void Show(const std::string& placementId, std::function<void(int)> resultCallback)
{
    Record("VideoAds.Show(" + placementId + (resultCallback ? ", options)" : ")"));
    if (!resultCallback)
        return;
    // Copied now, so a later SetShowResult does not change an answer still waiting. Without a
    // callback there is nothing to answer.
    const int result = Get().result;
    GameServiceFakes::Answer(Get().timing, [result, callback = std::move(resultCallback)] { callback(result); });
}

void SetSupported(bool supported) { Get().supported = supported; }
void SetReady(bool ready) { Get().ready = ready; }
void SetShowResult(int result, GameServiceFakes::Timing timing)
{
    Get().result = result;
    Get().timing = timing;
}
} // namespace VideoAdsKit
