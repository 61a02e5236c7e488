// Stand-in for the second video network (network 1 of the video switcher): configure, zone
// readiness and play, after which one finished-with-info notification carries the ad record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Services/GameServiceFakes.h"

namespace SecondVideoNetwork
{
struct AdRecord
{
    bool shown = false;
    std::string zoneId;
};

void Configure(const std::string& appVersion, const std::string& appId, const std::vector<std::string>& zoneIds);
bool IsZoneReady(const std::string& zoneId);
void PlayVideo(const std::string& zoneId);
int SubscribeVideoFinishedWithInfo(std::function<void(const AdRecord&)> handler);
void UnsubscribeVideoFinishedWithInfo(int token);

// Test controls: the zone becomes ready after that many unready checks (default 0: ready at
// once; -1: never), whether a played video counts as shown (default true), when the finished
// notification comes (default later). Fire sends a finished notification as the network would.
void SetReadyAfterChecks(int checks);
void SetShown(bool shown, GameServiceFakes::Timing timing = GameServiceFakes::Timing::Later);
void FireVideoFinishedWithInfo(const AdRecord& record);
int FinishedSubscriberCount();
} // namespace SecondVideoNetwork
