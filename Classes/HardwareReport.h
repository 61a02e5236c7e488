// The hardware statistics report: once per installation, a form POST of the device's and the
// graphics driver's facts with a salted digest, sent during graphics start-up. The endpoint and
// the salt come from the bundle's settings ("HardwareReportURL", "HardwareReportSalt"); without
// an endpoint nothing is sent. Nobody reads the answer.
#pragma once

#include <cstdint>
#include <string>

class WWW;

struct HardwareReportFacts
{
    std::string os, cpu, gfxName, gfxVendor, gfxVersion, gfxDriver;
    int cpuCount = 0, ramMB = 0, vramMB = 0;
    unsigned screenWidth = 0, screenHeight = 0;
    int platform = 0;
    bool depthTextures = false, shadowSamplers = false;
    std::string appId, uuid, model, engineVersion, build = "0.0.0", projectId;
};

// The version text without the driver text and the character before it, when the driver text
// is found at position 2 or later.
std::string CutDriverFromVersion(const std::string& version, const std::string& driver);
// Always negative: the two top bits are set.
int32_t HardwareReportFlags(bool depthTextures, bool shadowSamplers);
// The form body in its fixed field order.
std::string BuildHardwareReportForm(const HardwareReportFacts& facts, const std::string& salt);

struct HardwareReportContext
{
    bool interactive = true;
    bool submitAnalytics = true;
    std::string endpoint, salt;
};
// Sends unless the run is not interactive, analytics are off, "StatsDone" is set or there is no
// endpoint; marks "StatsDone" before sending. The request stays in holder.
void SendHardwareReport(WWW*& holder, const HardwareReportContext& context, const HardwareReportFacts& facts);
void ReleaseHardwareReport(WWW*& holder);

// The player's own: the facts and settings of this run, the holder kept until player clean-up.
void SendPlayerHardwareReport();
void ReleasePlayerHardwareReport();
