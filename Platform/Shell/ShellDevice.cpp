#include "Platform/Shell/ShellDevice.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

namespace
{
// Process-wide caches, filled by the first lookup that finds a value and never freed.
char* g_VendorIdentifier;
char* g_SystemName;
char* g_SystemVersion;
char* g_DeviceModel;
char* g_UniqueIdentifier;
int g_DeviceGeneration;
float g_ScreenDPI = -1.0f;

const char* KeepSetting(char*& cache, const char* key, const std::string& fallback)
{
    if (cache)
        return cache;
    const std::string value = ShellBundle::Main().GetInfo().GetString(key, fallback);
    if (!value.empty())
        cache = strdup(value.c_str());
    return cache;
}

std::string MachineName()
{
    utsname name;
    return uname(&name) == 0 ? std::string(name.machine) : std::string();
}

// The machine's identifier is not handed out as it is: a digest of it with the bundle identifier
// gives each application its own, stable, identifier (as a vendor identifier is), grouped as a UUID.
std::string MachineUUID()
{
    FILE* file = std::fopen("/etc/machine-id", "r");
    if (file == nullptr)
        return std::string();
    char digits[33] = {};
    const size_t got = std::fread(digits, 1, 32, file);
    std::fclose(file);
    if (got != 32)
        return std::string();
    for (int i = 0; i < 32; ++i)
        if (!std::isxdigit((unsigned char)digits[i]))
            return std::string();
    const std::string keyed = std::string(digits, 32) + ":" + ShellBundle::Main().GetBundleIdentifier();
    uint64_t hash[2] = {};
    SpookyHash128(keyed.data(), keyed.size(), &hash[0], &hash[1]);
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%04X-%012llX", unsigned(hash[0] >> 32),
                  unsigned((hash[0] >> 16) & 0xFFFF), unsigned(hash[0] & 0xFFFF), unsigned(hash[1] >> 48),
                  (unsigned long long)(hash[1] & 0xFFFFFFFFFFFFull));
    return text;
}

bool HasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

const char* ShellGetVendorIdentifier()
{
    return KeepSetting(g_VendorIdentifier, "DeviceIdentifierForVendor", MachineUUID());
}

const char* ShellGetSystemName()
{
    return KeepSetting(g_SystemName, "DeviceSystemName", "Linux");
}

const char* ShellGetSystemVersion()
{
    return KeepSetting(g_SystemVersion, "DeviceSystemVersion", "8.2");
}

const char* ShellGetDeviceModel()
{
    return KeepSetting(g_DeviceModel, "DeviceModel", MachineName());
}

const char* ShellGetDeviceUniqueIdentifier()
{
    if (g_UniqueIdentifier)
        return g_UniqueIdentifier;
    const char* vendor = ShellGetVendorIdentifier();
    if (vendor)
        g_UniqueIdentifier = strdup(vendor);
    return g_UniqueIdentifier;
}

int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    struct Row
    {
        const char* prefix;
        bool exact;
        // The row applies when the number after the prefix is in [low, high).
        int low, high;
        int generation;
    };
    static const Row rows[] = {
        {"iPhone2,1", true, 0, 0, 3},      {"iPhone3,", false, -1, -1, 8},  {"iPhone4,", false, -1, -1, 11},
        {"iPhone5,", false, -2147483647, 3, 13}, {"iPhone5,", false, 3, 2147483647, 17},
        {"iPhone6,", false, -1, -1, 18},  {"iPhone7,2", false, -1, -1, 21}, {"iPhone7,1", false, -1, -1, 22},
        {"iPod4,1", true, 0, 0, 9},       {"iPod5,", false, -1, -1, 14},
        {"iPad2,", false, -2147483647, 5, 10}, {"iPad2,", false, 5, 2147483647, 15},
        {"iPad3,", false, -2147483647, 4, 12}, {"iPad3,", false, 4, 2147483647, 16},
        {"iPad4,", false, -2147483647, 4, 19}, {"iPad4,", false, 4, 7, 20}, {"iPad4,", false, 7, 2147483647, 23},
        {"iPad5,", false, 3, 2147483647, 24},
        {"iPhone", false, -1, -1, 10001}, {"iPad", false, -1, -1, 10002}, {"iPod", false, -1, -1, 10003},
    };
    for (const Row& row : rows)
    {
        if (row.exact ? std::strcmp(model, row.prefix) != 0 : !HasPrefix(model, row.prefix))
            continue;
        if (row.low == -1 && row.high == -1)
            return row.generation;
        if (row.exact)
            return row.generation;
        const int number = std::atoi(model + std::strlen(row.prefix));
        if (number >= row.low && number < row.high)
            return row.generation;
    }
    return 0;
}

float ScreenDPIForGeneration(int generation, float fallback)
{
    switch (generation)
    {
    case 3: case 15:
        return 163.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 10001: case 10003:
        return 326.0f;
    case 10:
        return 132.0f;
    case 12: case 16: case 19: case 24: case 10002:
        return 264.0f;
    case 22:
        return 401.0f;
    default:
        return fallback;
    }
}

int ShellGetDeviceGeneration()
{
    if (g_DeviceGeneration != 0)
        return g_DeviceGeneration;
    // 0 is not kept, so an unknown model is asked again.
    g_DeviceGeneration = DeviceGenerationForModel(ShellGetDeviceModel());
    return g_DeviceGeneration;
}

float ShellGetScreenDPI()
{
    if (g_ScreenDPI >= 0.0f)
        return g_ScreenDPI;
    g_ScreenDPI = ScreenDPIForGeneration(ShellGetDeviceGeneration(), g_ScreenDPI);
    return g_ScreenDPI;
}

void ShellComputeTargetResolution(int setting, int generation, int screenWidth, int screenHeight, int& width,
                                  int& height)
{
    float scale = 1.0f;
    switch (setting)
    {
    case 3:
        scale = generation == 8 ? 0.6f : 0.75f;
        break;
    case 4:
        scale = generation == 8 ? 0.8f : 1.0f;
        break;
    case 5:
        width = 320;
        height = 480;
        return;
    case 6:
        width = 640;
        height = 960;
        return;
    case 7:
        width = 768;
        height = 1024;
        return;
    default:
        break;
    }
    width = int(double(screenWidth) * double(scale));
    height = int(double(screenHeight) * double(scale));
}

int GetInstallMode()
{
    return 0;
}

int CompareVersionStrings(const char* a, const char* b)
{
    // Runs of digits compare as numbers, everything else byte by byte.
    while (*a || *b)
    {
        if (std::isdigit((unsigned char)*a) && std::isdigit((unsigned char)*b))
        {
            while (*a == '0')
                ++a;
            while (*b == '0')
                ++b;
            size_t lengthA = 0, lengthB = 0;
            while (std::isdigit((unsigned char)a[lengthA]))
                ++lengthA;
            while (std::isdigit((unsigned char)b[lengthB]))
                ++lengthB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            const int order = std::strncmp(a, b, lengthA);
            if (order != 0)
                return order < 0 ? -1 : 1;
            a += lengthA;
            b += lengthB;
            continue;
        }
        if (*a != *b)
            return (unsigned char)*a < (unsigned char)*b ? -1 : 1;
        ++a;
        ++b;
    }
    return 0;
}

ShellVersionFlags ComputeShellVersionFlags(const char* systemVersion)
{
    const char* version = systemVersion ? systemVersion : "";
    return ShellVersionFlags{CompareVersionStrings(version, "7.0") >= 0, CompareVersionStrings(version, "8.0") >= 0,
                             CompareVersionStrings(version, "8.1") >= 0, CompareVersionStrings(version, "8.2") >= 0};
}

void ShellResetDeviceInfoForTests()
{
    for (char** cache : {&g_VendorIdentifier, &g_SystemName, &g_SystemVersion, &g_DeviceModel, &g_UniqueIdentifier})
    {
        std::free(*cache);
        *cache = nullptr;
    }
    g_DeviceGeneration = 0;
    g_ScreenDPI = -1.0f;
}
