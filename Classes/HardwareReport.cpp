// The hardware statistics report.
#include "Classes/HardwareReport.h"

#include <openssl/evp.h>

#include <cstdio>
#include <map>

#include "Classes/ScreenManager.h"
#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/PlayerPrefs.h"
#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellURL.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Web/WWW.h"

namespace
{
// The preference key of the once-only mark. With another text, installations that have already
// reported would send again.
const char kStatsDone[] = "StatsDone";

std::string MD5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two lowercase digits per byte, high half first: 0x3f becomes "3f", and the 16 bytes of an
    // MD5 digest give 32 characters.
    for (unsigned int i = 0; i < length; ++i)
    {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// Holds the player's own request from SendPlayerHardwareReport until ReleasePlayerHardwareReport;
// null when nothing was sent.
WWW* g_PlayerReport = nullptr;
} // namespace

std::string CutDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    size_t at = version.find(driver);
    // At position 0, at - 1 would wrap to the largest size_t and keep the whole text in front. In
    // "3.1 drv5 rel" the driver "drv5" is found at 4: three characters are kept before it and the
    // rest from position 8, which gives "3.1 rel".
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

int32_t HardwareReportFlags(bool depthTextures, bool shadowSamplers)
{
    // Collected unsigned because the top bit does not fit a positive int32_t. The base value
    // 0xC0000840 is sent as -1073739712; with both optional bits it is 0xC3000840, sent as
    // -1023408064.
    uint32_t flags = 0x40u | 0x800u | 0x40000000u | 0x80000000u;
    if (depthTextures)
        flags |= 0x1000000u;
    if (shadowSamplers)
        flags |= 0x2000000u;
    return int32_t(flags);
}

std::string BuildHardwareReportForm(const HardwareReportFacts& facts, const std::string& salt)
{
    const std::string version = CutDriverFromVersion(facts.gfxVersion, facts.gfxDriver);
    // The digest covers the raw values, before form escaping, joined without separators and with
    // the shortened version text. Changing the order, the set of values or the cut changes the
    // digest for the same device.
    const std::string hash = MD5Hex(salt + facts.uuid + facts.os + facts.cpu + facts.gfxName + facts.gfxVendor + version);
    char screen[64];
    // Two 32-bit numbers take at most 10 digits each, so the text always fits: 1136 and 640 give
    // "1136 x 640".
    snprintf(screen, sizeof(screen), "%u x %u", facts.screenWidth, facts.screenHeight);
    std::string form;
    form += "os=" + FormUrlEscape(facts.os);
    form += "&cpu=" + FormUrlEscape(facts.cpu);
    form += "&gfxname=" + FormUrlEscape(facts.gfxName);
    form += "&gfxvendor=" + FormUrlEscape(facts.gfxVendor);
    form += "&gfxversion=" + FormUrlEscape(version);
    form += "&gfxdriver=" + FormUrlEscape(facts.gfxDriver);
    form += "&cpucount=" + Decimal(facts.cpuCount);
    form += "&ram=" + Decimal(facts.ramMB);
    form += "&vram=" + Decimal(facts.vramMB);
    form += "&screen=" + FormUrlEscape(screen);
    form += "&platform=" + Decimal(facts.platform);
    form += "&flags=" + Decimal(HardwareReportFlags(facts.depthTextures, facts.shadowSamplers));
    // Hex digits, like the decimal numbers above, hold no character that needs escaping.
    form += "&hash=" + hash;
    form += "&appId=" + FormUrlEscape(facts.appId);
    // Escaped too: a value holding "&" or "=" would otherwise add form fields.
    form += "&uuid=" + FormUrlEscape(facts.uuid);
    form += "&model=" + FormUrlEscape(facts.model);
    form += "&velto=" + FormUrlEscape(facts.engineVersion);
    form += "&build=" + FormUrlEscape(facts.build);
    // The one field that is left out when empty; the others are sent with an empty value, and the
    // digest does not cover it.
    if (!facts.projectId.empty())
        form += "&projectId=" + FormUrlEscape(facts.projectId);
    return form;
}

void SendHardwareReport(WWW*& holder, const HardwareReportContext& context, const HardwareReportFacts& facts)
{
    if (!context.interactive || !context.submitAnalytics || context.endpoint.empty())
        return;
    // Checked after the conditions above, so a run with analytics off or without an endpoint
    // leaves the mark unset and a later run can still report.
    if (GetPrefBool(kStatsDone, false))
        return;
    // Marked first: a report lost to the network is not sent again.
    SetPrefBool(kStatsDone, true);
    const std::string form = BuildHardwareReportForm(facts, context.salt);
    std::map<std::string, std::string> headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // A request still in the holder is released first, or its reference would be lost when the
    // pointer is overwritten.
    ReleaseHardwareReport(holder);
    holder = WWW::Create(context.endpoint.c_str(), form.data(), int(form.size()), headers);
}

void ReleaseHardwareReport(WWW*& holder)
{
    if (holder)
        holder->Release();
    // Clearing the caller's pointer makes a second release do nothing.
    holder = nullptr;
}

void SendPlayerHardwareReport()
{
    HardwareReportContext context;
    context.interactive = IsInteractiveRun();
    PlayerSettings* settings = GetPlayerSettingsPtr();
    context.submitAnalytics = settings && settings->GetSubmitAnalytics();
    const ShellSettings& info = ShellBundle::Main().GetInfo();
    context.endpoint = info.GetString("HardwareReportURL");
    context.salt = info.GetString("HardwareReportSalt");
    // SendHardwareReport tests the same conditions, but here they also spare collecting the facts
    // and guard the settings pointer: with null settings submitAnalytics is false, so the uses of
    // settings below are never reached.
    if (!context.interactive || !context.submitAnalytics || context.endpoint.empty())
        return;

    HardwareReportFacts facts;
    const GfxCaps& caps = GetGfxCaps();
    facts.os = GetOperatingSystemDescription();
    facts.cpu = GetProcessorTypeName();
    facts.gfxName = caps.rendererName;
    facts.gfxVendor = caps.vendorName;
    facts.gfxVersion = caps.versionName;
    facts.gfxDriver = caps.driverName;
    facts.cpuCount = ShellGetCPUCount();
    facts.ramMB = GetPhysicalMemoryMB();
    facts.vramMB = int(caps.videoMemoryMB);
    facts.screenWidth = unsigned(GetScreenManager().GetWidth());
    facts.screenHeight = unsigned(GetScreenManager().GetHeight());
    facts.platform = GetRuntimePlatform();
    // Reported only when the device has both render-to-texture and packed depth-stencil.
    facts.depthTextures = caps.hasRenderToTexture && caps.hasPackedDepthStencil;
    facts.shadowSamplers = caps.hasNativeShadowMaps;
    facts.appId = settings->bundleIdentifier.c_str();
    facts.uuid = ShellGetDeviceUniqueIdentifier();
    facts.model = ShellGetDeviceModel();
    facts.engineVersion = kEngineVersionValue;
    // Without build settings the field keeps its default, "0.0.0".
    if (BuildSettings* build = GetBuildSettingsPtr())
        facts.build = build->m_Version;
    facts.projectId = settings->cloudProjectId.c_str();
    SendHardwareReport(g_PlayerReport, context, facts);
}

void ReleasePlayerHardwareReport() { ReleaseHardwareReport(g_PlayerReport); }
