// Script API: Resources, AssetBundle and its requests, ResourceRequest, TextAsset, LayerMask,
// Hash128, and the bundle cache (Caching, CacheIndex).
#include "ScriptApi/Resources/Resources.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Load is static in script, so its pointer type has no receiver; for the instance methods below,
// the object is the first argument. The text in quotes lists script parameters alone and is not
// compared with the pointer type by the compiler.
ManagedInternalCall<Object* (*)(ManagedString*, System::Type*)> s_Load("VeltoEngine.Resources::Load(System.String,System.Type)");
ManagedInternalCall<Object* (*)(AssetBundle*)> s_GetMainAsset("VeltoEngine.AssetBundle::get_mainAsset()");
ManagedInternalCall<Object* (*)(AssetBundle*, ManagedString*, System::Type*)> s_LoadAssetInternal(
    "VeltoEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)");
// The call returns an untyped array, and the forwarder gives it its element type.
ManagedInternalCall<ManagedArray* (*)(AssetBundle*, ManagedString*, System::Type*)> s_LoadAssetWithSubAssets(
    "VeltoEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)");
ManagedInternalCall<void (*)(AssetBundle*, int32_t)> s_Unload("VeltoEngine.AssetBundle::Unload(System.Boolean)");
ManagedInternalCall<AssetBundle* (*)(AssetBundleCreateRequest*)> s_GetAssetBundle(
    "VeltoEngine.AssetBundleCreateRequest::get_assetBundle()");
ManagedInternalCall<void (*)(AssetBundleCreateRequest*)> s_DisableCompatibilityChecks(
    "VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()");
ManagedInternalCall<ManagedString* (*)(TextAsset*)> s_GetText("VeltoEngine.TextAsset::get_text()");
ManagedInternalCall<ManagedArray* (*)(TextAsset*)> s_GetBytes("VeltoEngine.TextAsset::get_bytes()");
ManagedInternalCall<ManagedString* (*)(int32_t)> s_LayerToName("VeltoEngine.LayerMask::LayerToName(System.Int32)");
ManagedInternalCall<int32_t (*)(ManagedString*)> s_NameToLayer("VeltoEngine.LayerMask::NameToLayer(System.String)");
// Hash128 is a value type, so the receiver is the address of the four words and not a managed
// object.
ManagedInternalCall<ManagedString* (*)(Hash128*)> s_HashToString("VeltoEngine.Hash128::ToString()");
// The name is used twice: pasted into the variable and turned into text. get_ready gives the cell
// s_Caching_get_ready for "VeltoEngine.Caching::get_ready()", so the macro argument must be
// spelled exactly like the internal call.
#define CACHING_CALL(type, name, signature) ManagedInternalCall<type> s_Caching_##name("VeltoEngine.Caching::" #name signature)
CACHING_CALL(ManagedArray* (*)(), get_index, "()");
CACHING_CALL(int32_t (*)(), get_ready, "()");
CACHING_CALL(int64_t (*)(), get_spaceOccupied, "()");
CACHING_CALL(int64_t (*)(), get_spaceFree, "()");
CACHING_CALL(int64_t (*)(), get_maximumAvailableDiskSpace, "()");
CACHING_CALL(void (*)(int64_t), set_maximumAvailableDiskSpace, "(System.Int64)");
// The hash goes by reference, and the INTERNAL_CALL_ prefix becomes part of the cell's name as
// well.
CACHING_CALL(int32_t (*)(ManagedString*, Hash128*), INTERNAL_CALL_IsVersionCached, "(System.String,VeltoEngine.Hash128&)");
CACHING_CALL(int32_t (*)(), CleanCache, "()");
#undef CACHING_CALL

// The script type of the engine's base Object, used as the filter that asks for no particular kind
// of asset.
Ref<System::Type> EngineObjectType() { return static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<Object>())); }
}

// Neither argument is checked here; a null type is left for the call to refuse.
Ref<Object> Resources::Load(Ref<ManagedString> path, Ref<System::Type> type) { return s_Load(path.Get(), type.Get()); }
Ref<Object> Resources::Load(Ref<ManagedString> path) { return Load(path, EngineObjectType()); }

Ref<Object> AssetBundle::get_mainAsset() { return s_GetMainAsset(this); }

// The arguments are checked in a fixed order: null name, empty name, null type. If both name and
// type are null, the exception is about the name.
Ref<Object> AssetBundle::LoadAsset(Ref<ManagedString> name, Ref<System::Type> type)
{
    if (!name)
        ManagedRaiseFormat("System", "NullReferenceException", "The input asset name cannot be null.");
    // Reading the length relies on the null test above having raised and left the method.
    if (name->m_Length == 0)
        ManagedRaiseArgument("The input asset name cannot be empty.");
    if (!type)
        ManagedRaiseFormat("System", "NullReferenceException", "The input type cannot be null.");
    // The bundle itself is first looked at here. A wrapper without a native bundle thus still
    // reports a bad name or type before it reports the lost bundle.
    return s_LoadAssetInternal(this, name.Get(), type.Get());
}

// Has none of LoadAsset's checks. An empty name is a valid request here and matches the entries of
// the whole bundle, so adding the same checks would break that use.
Ref<System::Array<Ref<Object>>> AssetBundle::LoadAssetWithSubAssets_Internal(Ref<ManagedString> name, Ref<System::Type> type)
{
    return static_cast<System::Array<Ref<Object>>*>(s_LoadAssetWithSubAssets(this, name.Get(), type.Get()));
}

// Tells the call whether the objects loaded from the bundle go too, as 1 or 0.
void AssetBundle::Unload(bool unloadAllLoadedObjects) { s_Unload(this, unloadAllLoadedObjects ? 1 : 0); }

// Null as long as the operation has no bundle identifier, and also after the request has released
// its operation.
Ref<AssetBundle> AssetBundleCreateRequest::get_assetBundle() { return s_GetAssetBundle(this); }
void AssetBundleCreateRequest::DisableCompatibilityChecks() { s_DisableCompatibilityChecks(this); }

// The load runs when the property is read, and the result is not stored in the request, so a
// second read looks the asset up again. It goes through LoadAsset, so a null or empty path raises
// here. m_AssetBundle must have been set.
Ref<Object> AssetBundleRequest::get_asset() { return m_AssetBundle->LoadAsset(m_Path, m_Type); }
Ref<System::Array<Ref<Object>>> AssetBundleRequest::get_allAssets()
{
    // Goes to the unchecked method, so unlike get_asset an empty path does not raise.
    return m_AssetBundle->LoadAssetWithSubAssets_Internal(m_Path, m_Type);
}

// Passes the stored type on as it is. A request with no type therefore raises, and does not fall
// back to the base Object as the overload with one parameter does.
Ref<Object> ResourceRequest::get_asset() { return Resources::Load(m_Path, m_Type); }

Ref<ManagedString> TextAsset::get_text() { return s_GetText(this); }
// The bytes are the full contents, while get_text ends at the first zero byte.
Ref<System::Array<uint8_t>> TextAsset::get_bytes() { return static_cast<System::Array<uint8_t>*>(s_GetBytes(this)); }

Ref<ManagedString> LayerMask::LayerToName(int32_t layer) { return s_LayerToName(layer); }
// Case matters, and a null or unknown name gives -1. GetMask builds on that value.
int32_t LayerMask::NameToLayer(Ref<ManagedString> layerName) { return s_NameToLayer(layerName.Get()); }

// Combines the bits of the named layers. With Ball on layer 8, Default on 0 and Water on 4, the
// mask is 256 | 16 = 272. An empty array gives 0.
int32_t LayerMask::GetMask(Ref<System::Array<Ref<ManagedString>>> layerNames)
{
    int32_t mask = 0;
    // There is no test for a null array; reading its length raises System.NullReferenceException.
    const int32_t count = layerNames->get_Length();
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t layer = NameToLayer((*layerNames)[i]);
        // Layer 0 adds no bit, so Default alone gives 0. The & 31 keeps the shift within the width
        // of the word: an unknown name is -1, -1 & 31 is 31, and the result is bit 31, 0x80000000.
        // The shift is done on an unsigned value because that bit is the sign bit of the returned
        // integer. The tests pin both results.
        if (layer != 0)
            mask |= int32_t(1u << (layer & 31));
    }
    return mask;
}

Ref<ManagedString> Hash128::ToString() { return s_HashToString(this); }

Ref<System::Array<CacheIndex>> Caching::get_index()
{
    // The cast fixes the element type, so the array that the call builds must hold elements laid
    // out like CacheIndex.
    return static_cast<System::Array<CacheIndex>*>(s_Caching_get_index());
}
bool Caching::get_ready() { return s_Caching_get_ready() != 0; }
int64_t Caching::get_spaceOccupied() { return s_Caching_get_spaceOccupied(); }
int64_t Caching::get_spaceFree() { return s_Caching_get_spaceFree(); }
int64_t Caching::get_maximumAvailableDiskSpace() { return s_Caching_get_maximumAvailableDiskSpace(); }
void Caching::set_maximumAvailableDiskSpace(int64_t bytes) { s_Caching_set_maximumAvailableDiskSpace(bytes); }
// The overload with an integer version ends up here too: version 7 arrives as the words 0, 0, 0,
// 7.
bool Caching::IsVersionCached(Ref<ManagedString> url, Hash128 version)
{
    // The hash is this method's own copy, so its address holds for the length of the call. A null
    // URL is passed on and answers false.
    return s_Caching_INTERNAL_CALL_IsVersionCached(url.Get(), &version) != 0;
}
bool Caching::CleanCache() { return s_Caching_CleanCache() != 0; }

namespace
{
// Load is overloaded, so its address is ambiguous until the cast picks one signature. Both are
// registered under the same name and differ by their parameters.
ManagedClassRegistration<Resources> s_Resources(kManagedEngineImageName, "VeltoEngine", "Resources", [](ManagedClassBuilder<Resources>& c) {
    c.Method("Load", static_cast<Ref<Object> (*)(Ref<ManagedString>, Ref<System::Type>)>(&Resources::Load))
        .Method("Load", static_cast<Ref<Object> (*)(Ref<ManagedString>)>(&Resources::Load));
});
ManagedClassRegistration<AssetBundle, Object> s_AssetBundle(
    kManagedEngineImageName, "VeltoEngine", "AssetBundle", [](ManagedClassBuilder<AssetBundle>& c) {
        c.Method("get_mainAsset", &AssetBundle::get_mainAsset)
            .Method("LoadAsset", &AssetBundle::LoadAsset)
            .Method("LoadAssetWithSubAssets_Internal", &AssetBundle::LoadAssetWithSubAssets_Internal)
            .Method("Unload", &AssetBundle::Unload);
    });
// The requests derive from AsyncOperation, whose m_Ptr refers to the native operation that these
// two methods work on.
ManagedClassRegistration<AssetBundleCreateRequest, AsyncOperation> s_AssetBundleCreateRequest(
    kManagedEngineImageName, "VeltoEngine", "AssetBundleCreateRequest", [](ManagedClassBuilder<AssetBundleCreateRequest>& c) {
        c.Method("get_assetBundle", &AssetBundleCreateRequest::get_assetBundle)
            .Method("DisableCompatibilityChecks", &AssetBundleCreateRequest::DisableCompatibilityChecks);
    });
// The three fields describe the load completely; the two getters read nothing else. They are
// registered as private under their C++ names, so a renamed member needs its string changed as
// well.
ManagedClassRegistration<AssetBundleRequest, AsyncOperation> s_AssetBundleRequest(
    kManagedEngineImageName, "VeltoEngine", "AssetBundleRequest", [](ManagedClassBuilder<AssetBundleRequest>& c) {
        c.Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, kManagedFieldPrivate)
            .Field("m_Path", &AssetBundleRequest::m_Path, kManagedFieldPrivate)
            .Field("m_Type", &AssetBundleRequest::m_Type, kManagedFieldPrivate)
            .Method("get_asset", &AssetBundleRequest::get_asset)
            .Method("get_allAssets", &AssetBundleRequest::get_allAssets);
    });
// No bundle field here: the path is looked up among the resources.
ManagedClassRegistration<ResourceRequest, AsyncOperation> s_ResourceRequest(
    kManagedEngineImageName, "VeltoEngine", "ResourceRequest", [](ManagedClassBuilder<ResourceRequest>& c) {
        c.Field("m_Path", &ResourceRequest::m_Path, kManagedFieldPrivate)
            .Field("m_Type", &ResourceRequest::m_Type, kManagedFieldPrivate)
            .Method("get_asset", &ResourceRequest::get_asset);
    });
ManagedClassRegistration<TextAsset, Object> s_TextAsset(kManagedEngineImageName, "VeltoEngine", "TextAsset", [](ManagedClassBuilder<TextAsset>& c) {
    // ToString is the inline method of the header and gives the same text as get_text, so it needs
    // no internal call.
    c.Method("get_text", &TextAsset::get_text).Method("get_bytes", &TextAsset::get_bytes).Method("ToString", &TextAsset::ToString);
});
// An extension adds methods to a class described elsewhere. It takes no image, namespace or class
// name and lists no fields.
ManagedClassExtension<LayerMask> s_LayerMask([](ManagedClassBuilder<LayerMask>& c) {
    c.Method("get_value", &LayerMask::get_value)
        .Method("set_value", &LayerMask::set_value)
        .Method("op_Implicit", static_cast<int32_t (*)(LayerMask)>(&LayerMask::op_Implicit))
        .Method("op_Implicit", static_cast<LayerMask (*)(int32_t)>(&LayerMask::op_Implicit))
        .Method("LayerToName", &LayerMask::LayerToName)
        .Method("NameToLayer", &LayerMask::NameToLayer)
        .Method("GetMask", &LayerMask::GetMask);
});
// Registered as a value type, so an array of it holds the structs themselves and not references.
// The fields carry no private flag, unlike those of the requests.
ManagedValueTypeRegistration<CacheIndex> s_CacheIndex(kManagedEngineImageName, "VeltoEngine", "CacheIndex",
                                                      [](ManagedClassBuilder<CacheIndex>& c) {
                                                          c.Field("name", &CacheIndex::name)
                                                              .Field("bytesUsed", &CacheIndex::bytesUsed)
                                                              .Field("expires", &CacheIndex::expires);
                                                      });
ManagedClassRegistration<Caching> s_Caching(kManagedEngineImageName, "VeltoEngine", "Caching", [](ManagedClassBuilder<Caching>& c) {
    c.Method("get_index", &Caching::get_index)
        .Method("get_ready", &Caching::get_ready)
        .Method("get_spaceOccupied", &Caching::get_spaceOccupied)
        .Method("get_spaceFree", &Caching::get_spaceFree)
        .Method("get_maximumAvailableDiskSpace", &Caching::get_maximumAvailableDiskSpace)
        .Method("set_maximumAvailableDiskSpace", &Caching::set_maximumAvailableDiskSpace)
        .Method("IsVersionCached", static_cast<bool (*)(Ref<ManagedString>, Hash128)>(&Caching::IsVersionCached))
        .Method("IsVersionCached", static_cast<bool (*)(Ref<ManagedString>, int32_t)>(&Caching::IsVersionCached))
        .Method("CleanCache", &Caching::CleanCache);
});
// The four 32-bit words are the whole value, 16 bytes in all, and ToString formats them from
// memory.
ManagedValueTypeRegistration<Hash128> s_Hash128(kManagedEngineImageName, "VeltoEngine", "Hash128", [](ManagedClassBuilder<Hash128>& c) {
    c.Field("m_u32_0", &Hash128::m_u32_0, kManagedFieldPrivate)
        .Field("m_u32_1", &Hash128::m_u32_1, kManagedFieldPrivate)
        .Field("m_u32_2", &Hash128::m_u32_2, kManagedFieldPrivate)
        .Field("m_u32_3", &Hash128::m_u32_3, kManagedFieldPrivate)
        .Method("ToString", &Hash128::ToString);
});
}
}

VELTO_SCRIPT_API_UNIT(Resources)
