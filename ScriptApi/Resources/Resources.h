// Script API: loading assets by path (Resources) and from asset bundles, the requests of
// background loads, text assets, layer names and masks (LayerMask's layout is with the value
// types), and the text form of a 128-bit hash.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoEngine
{
struct Resources : ManagedObject
{
    // A null type raises System.NullReferenceException "(null)".
    static Ref<Object> Load(Ref<ManagedString> path, Ref<System::Type> type);
    static Ref<Object> Load(Ref<ManagedString> path);
};

struct AssetBundle : Object
{
    Ref<Object> get_mainAsset();
    // A null name or type raises System.NullReferenceException, an empty name System.ArgumentException.
    Ref<Object> LoadAsset(Ref<ManagedString> name, Ref<System::Type> type);
    Ref<System::Array<Ref<Object>>> LoadAssetWithSubAssets_Internal(Ref<ManagedString> name, Ref<System::Type> type);
    void Unload(bool unloadAllLoadedObjects);
};

struct AssetBundleCreateRequest : AsyncOperation
{
    Ref<AssetBundle> get_assetBundle();
    void DisableCompatibilityChecks();
};

struct AssetBundleRequest : AsyncOperation
{
    Ref<AssetBundle> m_AssetBundle;
    Ref<ManagedString> m_Path;
    Ref<System::Type> m_Type;

    Ref<Object> get_asset();
    Ref<System::Array<Ref<Object>>> get_allAssets();
};

struct ResourceRequest : AsyncOperation
{
    Ref<ManagedString> m_Path;
    Ref<System::Type> m_Type;

    Ref<Object> get_asset();
};

struct TextAsset : Object
{
    Ref<ManagedString> get_text();
    Ref<System::Array<uint8_t>> get_bytes();
    Ref<ManagedString> ToString() { return get_text(); }
};

struct Hash128
{
    uint32_t m_u32_0, m_u32_1, m_u32_2, m_u32_3;

    Hash128() = default;
    Hash128(uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3)
        : m_u32_0(u32_0), m_u32_1(u32_1), m_u32_2(u32_2), m_u32_3(u32_3) {}
    // 32 lower-case hexadecimal digits, the 16 bytes in memory order.
    Ref<ManagedString> ToString();
};

// One disk cache of versioned bundle downloads: its name, the bytes its bundles take, and its
// expiry in seconds since the epoch.
struct CacheIndex
{
    Ref<ManagedString> name;
    int32_t bytesUsed;
    int32_t expires;
};

// The disk cache that versioned bundle downloads (WWW.CreateCached) go through.
struct Caching : ManagedObject
{
    static Ref<System::Array<CacheIndex>> get_index();
    // The cache is open and its index read.
    static bool get_ready();
    static int64_t get_spaceOccupied();
    static int64_t get_spaceFree();
    static int64_t get_maximumAvailableDiskSpace();
    // Eviction makes room within it for later downloads; a negative size is refused.
    static void set_maximumAvailableDiskSpace(int64_t bytes);
    static bool IsVersionCached(Ref<ManagedString> url, Hash128 version);
    static bool IsVersionCached(Ref<ManagedString> url, int32_t version) { return IsVersionCached(url, Hash128(0, 0, 0, uint32_t(version))); }
    // Deletes every cached bundle not in use; false when one stays.
    static bool CleanCache();
};
}
