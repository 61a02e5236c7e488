// ShellBundle: the main bundle: its folder (the root of "Data") and its information dictionary,
// read from the bundle's settings file ("Info.settings") on first use.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "Platform/Shell/ShellSettings.h"

class ShellBundle
{
public:
    static ShellBundle& Main();

    const std::string& GetPath();
    // The information dictionary; empty when the bundle has no settings file.
    const ShellSettings& GetInfo();
    // The values the engine reads from the settings by key: the bundle's identifier and its version.
    std::string GetBundleIdentifier();
    // "CFBundleVersion", else "CFBundleShortVersionString"; empty when neither is there.
    std::string GetVersion();
    // "<bundle>/<name>.<type>" when that file exists, else empty.
    std::string PathForResource(const std::string& name, const std::string& type);

    // Reads the folder and the dictionary again (after the bundle path changed), before any other
    // thread reads them.
    void Reload();
    // Puts a dictionary in place of the file's (tests, before other threads read it).
    void SetInfoForTests(const ShellSettings& info);

private:
    void EnsureLoaded();
    std::atomic<bool> m_Loaded{false};
    std::mutex m_LoadMutex;
    std::string m_Path;
    ShellSettings m_Info;
};
