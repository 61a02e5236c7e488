// Stand-in for the video-ads kit (network 0 of the video switcher): support test, initialise,
// placement readiness and show, whose result callback gets 0 (failed), 1 (skipped) or 2
// (finished) once.
#pragma once

#include <functional>
#include <string>

#include "Platform/Services/GameServiceFakes.h"

namespace VideoAdsKit
{
enum ShowResult
{
    kFailed = 0,
    kSkipped = 1,
    kFinished = 2
};

bool IsSupported();
void Initialize(const std::string& gameId, bool testMode);
bool IsReady(const std::string& placementId);
// A null callback stands for show options not given.
void Show(const std::string& placementId, std::function<void(int)> resultCallback);

// Test controls: supported (default true; false stands for an absent kit), ready (default true),
// the result the next shows answer (default finished) and when (default later).
void SetSupported(bool supported);
void SetReady(bool ready);
void SetShowResult(int result, GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later);
} // namespace VideoAdsKit
