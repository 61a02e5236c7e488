// Script API bindings of VeltoEngine.Resources, AssetBundle, AssetBundleCreateRequest,
// AsyncOperation, TextAsset, LayerMask and Hash128.
#include "Runtime/Bindings/ResourcesBindings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/AssetBundles/AssetBundle.h"
#include "Runtime/Player/AssetBundles/AssetBundleCache.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "ScriptApi/Resources/Resources.h"

namespace
{
// Natives for loading assets, reading bundles and text assets, naming layers and querying the
// bundle cache. Most resolve a wrapper to its engine object, call the loading code and wrap the
// result. Bundle creation requests work differently: their wrapper holds a raw pointer to a native
// operation directly after the object header, which CreateOperationOf reads and InternalDestroy
// clears and releases. The cache calls all go through ScriptCache and fall back to 0, false or an
// empty array when it gives no cache.
ScriptingObjectPtr Load(ManagedStringArg path, ScriptingObjectPtr systemType)
{
    return ResourcesLoad(path.AsString().c_str(), systemType);
}

ScriptingObjectPtr GetMainAsset(ScriptingObjectPtr self)
{
    return GetScriptingObject(AssetBundleGetMainAsset(ScriptingObjectToNative<AssetBundle>(self)));
}
ScriptingObjectPtr LoadAssetInternal(ScriptingObjectPtr self, ManagedStringArg name, ScriptingObjectPtr type)
{
    AssetBundle& bundle = ScriptingObjectToNative<AssetBundle>(self);
    // The type is checked before the bundle is asked for anything. A null name is tolerated
    // instead and becomes an empty string on the next line.
    ScriptingNullCheck(type);
    return GetScriptingObject(AssetBundleLoadAsset(bundle, name.IsNull() ? std::string() : name.AsString(), type));
}
ScriptingArrayPtr LoadAssetWithSubAssetsInternal(ScriptingObjectPtr self, ManagedStringArg name, ScriptingObjectPtr type)
{
    AssetBundle& bundle = ScriptingObjectToNative<AssetBundle>(self);
    ScriptingNullCheck(type);
    const std::vector<Object*> assets =
        AssetBundleLoadAssetWithSubAssets(bundle, name.IsNull() ? std::string() : name.AsString(), type);
    // Wrappers are gathered in the order the bundle returned its assets, and the script array
    // keeps that order.
    std::vector<ScriptingObjectPtr> wrappers;
    wrappers.reserve(assets.size());
    for (Object* asset : assets)
        wrappers.push_back(GetScriptingObject(asset));
    // The element class is Object whatever type was asked for, so the script side has to convert
    // the elements itself.
    return MakeScriptingObjectArray(wrappers.data(), int(wrappers.size()), GetBuiltinScriptingClass("Object"));
}
void Unload(ScriptingObjectPtr self, ScriptingBool unloadAllLoadedObjects)
{
    UnloadAssetBundle(ScriptingObjectToNative<AssetBundle>(self), unloadAllLoadedObjects != 0);
}

// Reads the native pointer from the first field behind the managed header, so the script class
// must keep that field first. Nothing checks the operation's real type: pass only wrappers of
// bundle creation requests. The result is null for a null wrapper and after InternalDestroy has
// cleared the field.
AssetBundleCreateOperation* CreateOperationOf(ScriptingObjectPtr self)
{
    return self ? *reinterpret_cast<AssetBundleCreateOperation**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize)
                : nullptr;
}

ScriptingObjectPtr GetAssetBundle(ScriptingObjectPtr self)
{
    AssetBundleCreateOperation* operation = CreateOperationOf(self);
    // Identifier 0 means that no bundle has been created yet, so script gets null. The operation's
    // done flag is not consulted, so a finished request without a bundle also gives null.
    if (!operation || operation->GetBundleInstanceID() == 0)
        return nullptr;
    return InstanceIDToScriptingObject(operation->GetBundleInstanceID());
}

// Checks start switched on for each operation, and this only clears the flag; no binding here sets
// it again.
void DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    if (AssetBundleCreateOperation* operation = CreateOperationOf(self))
        operation->SetCompatibilityChecks(false);
}

// Gives back the wrapper's reference; the field is cleared so the finaliser cannot release twice.
void InternalDestroy(ScriptingObjectPtr self)
{
    // The operation is fetched before the field is cleared, because the field is the wrapper's way
    // to it. Release comes last, as the operation may not outlive it.
    AsyncOperation& operation = ScriptingHandleToNative<AsyncOperation>(self);
    *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize) = nullptr;
    operation.Release();
}

ScriptingStringPtr GetText(ScriptingObjectPtr self)
{
    // Read as a NUL-terminated text: a zero byte ends it.
    return ScriptingStringNew(ScriptingObjectToNative<TextAsset>(self).GetScriptText().c_str());
}

ScriptingArrayPtr GetBytes(ScriptingObjectPtr self)
{
    // Taken by reference and with its full size, so zero bytes are kept: for the five bytes a, b,
    // 0, c, d this returns all five, while GetText stops after "ab".
    const EngineString& bytes = ScriptingObjectToNative<TextAsset>(self).GetScriptText();
    return MakeScriptingValueArray(bytes.data(), bytes.size(), 1, GetScriptingClassFromImage(GetCorlibImage(), "System", "Byte"));
}

ScriptingStringPtr LayerToName(int32_t layer)
{
    // Layers run from 0 to 31. Both -1 and 32 log the error and give an empty name, without
    // reaching the tag manager.
    if (layer < 0 || layer > 31)
    {
        ErrorString("Layer index out of bounds");
        return ScriptingStringNew("");
    }
    TagManager* tags = GetTagManagerPtr();
    // Without a tag manager the name is empty, with no error logged. The pointer from c_str is
    // used within this one expression, so even a string returned by value lives long enough.
    return ScriptingStringNew(tags ? tags->LayerToString(layer).c_str() : "");
}

int32_t NameToLayer(ManagedStringArg name)
{
    TagManager* tags = GetTagManagerPtr();
    // A null name must be caught before AsString below. Here -1 means no layer, and nothing is
    // logged.
    if (name.IsNull() || !tags)
        return -1;
    return tags->StringToLayer(name.AsString());
}

ScriptingStringPtr Hash128ToText(const Hash128& hash) { return ScriptingStringNew(Hash16ToHexString(hash.Bytes()).c_str()); }

// The bundle cache from script: the one cache ("Shared"), opened on first use.
AssetBundleCache* ScriptCache() { return GetCachingManager().GetCurrentCache(); }

// Squeezes a 64-bit figure into a 32-bit script field without wrapping: 3000000000 becomes
// 2147483647, and -5 becomes 0.
int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, INT32_MAX)); }

ScriptingArrayPtr CachingGetIndex()
{
    std::vector<VeltoEngine::CacheIndex> entries;
    // The values are given by position, so their order must follow the fields of CacheIndex: name,
    // bytes used, expiry. The list holds one entry, or none without a cache.
    if (AssetBundleCache* cache = ScriptCache())
        entries.push_back({ScriptingStringNew(cache->GetName().c_str()), ClampToInt32(cache->GetBytesUsed()),
                           ClampToInt32(cache->GetExpiry())});
    // Entries are handed over as raw values of this size, so the native CacheIndex must have the
    // same layout as the managed struct.
    return MakeScriptingValueArray(entries.data(), entries.size(), int32_t(sizeof(VeltoEngine::CacheIndex)),
                                   ManagedClassOf<VeltoEngine::CacheIndex>());
}

ScriptingBool CachingGetReady()
{
    // Fetched before the manager is asked whether it is ready, since this is the call that opens
    // the cache on first use.
    AssetBundleCache* cache = ScriptCache();
    return GetCachingManager().IsReady() && cache && cache->IsIndexReady();
}

int64_t CachingGetSpaceOccupied() { return ScriptCache() ? ScriptCache()->GetBytesUsed() : 0; }

int64_t CachingGetSpaceFree()
{
    AssetBundleCache* cache = ScriptCache();
    // Usage can exceed the limit, for instance after the limit was lowered: with a maximum of 100
    // and 130 in use the answer is 0, not -30.
    return cache ? std::max<int64_t>(cache->GetMaximumBytes() - cache->GetBytesUsed(), 0) : 0;
}

int64_t CachingGetMaximum() { return ScriptCache() ? ScriptCache()->GetMaximumBytes() : 0; }

void CachingSetMaximum(int64_t bytes)
{
    // A negative limit is refused before the cache is touched, so the old limit stays. Zero is
    // accepted.
    if (bytes < 0)
    {
        ErrorString("Caching.maximumAvailableDiskSpace cannot be negative");
        return;
    }
    if (AssetBundleCache* cache = ScriptCache())
        cache->SetMaximumBytes(bytes);
}

ScriptingBool CachingIsVersionCached(ManagedStringArg url, const Hash128* version)
{
    AssetBundleCache* cache = ScriptCache();
    // The tests run from left to right, so the url is converted and the version dereferenced only
    // once both are known to be there. Anything absent counts as not cached.
    return !url.IsNull() && version && cache && cache->IsVersionCached(url.AsString(), *version);
}

ScriptingBool CachingCleanCache()
{
    AssetBundleCache* cache = ScriptCache();
    // False means either that there is no cache or that CleanCache itself reported failure; the
    // caller cannot tell which.
    return cache && cache->CleanCache();
}
}

void RegisterBindings_Resources()
{
    // Several script names differ from the native ones, such as LoadAsset_Internal and
    // LoadAssetInternal. Script binds by the text, so a native function can be renamed freely but
    // its string cannot.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Resources::Load", &Load),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::get_mainAsset", &GetMainAsset),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::LoadAsset_Internal", &LoadAssetInternal),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::LoadAssetWithSubAssets_Internal", &LoadAssetWithSubAssetsInternal),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::Unload", &Unload),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundleCreateRequest::get_assetBundle", &GetAssetBundle),
        VELTO_INTERNAL_CALL("VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks", &DisableCompatibilityChecks),
        VELTO_INTERNAL_CALL("VeltoEngine.AsyncOperation::InternalDestroy", &InternalDestroy),
        VELTO_INTERNAL_CALL("VeltoEngine.TextAsset::get_text", &GetText),
        VELTO_INTERNAL_CALL("VeltoEngine.TextAsset::get_bytes", &GetBytes),
        VELTO_INTERNAL_CALL("VeltoEngine.LayerMask::LayerToName", &LayerToName),
        VELTO_INTERNAL_CALL("VeltoEngine.LayerMask::NameToLayer", &NameToLayer),
        VELTO_INTERNAL_CALL("VeltoEngine.Hash128::ToString", &Hash128ToText),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::get_index", &CachingGetIndex),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::get_ready", &CachingGetReady),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::get_spaceOccupied", &CachingGetSpaceOccupied),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::get_spaceFree", &CachingGetSpaceFree),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::get_maximumAvailableDiskSpace", &CachingGetMaximum),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::set_maximumAvailableDiskSpace", &CachingSetMaximum),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::INTERNAL_CALL_IsVersionCached", &CachingIsVersionCached),
        VELTO_INTERNAL_CALL("VeltoEngine.Caching::CleanCache", &CachingCleanCache),
    };
    RegisterInternalCallList(kCalls);
}
