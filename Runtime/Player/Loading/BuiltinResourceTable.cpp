// BuiltinResourceTable: the built-in rows, the sorted lookup and lazy loading.
#include "Runtime/Player/Loading/BuiltinResourceTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/PersistentManager.h"

// Maps a built-in asset's name and class to an instance identifier in the default resource file
// and loads the object on first request. InitializeBuiltinResources fills the table and then
// checks that the file holds objects, logging a reason if it does not. Registration keeps the
// entries sorted by name and class, which the binary search in FindEntry depends on. GetResource
// ties lookup, live-object search, loading and the class check together. The table is a single
// global, created by static setup or by the first caller, whichever comes first.
const char* const kBuiltinResourcePath = "Library/velto default resources";

namespace
{
BuiltinResourceTable* g_Table = nullptr;
StaticSetupRegistration s_TableSetup(&CreateBuiltinResourceTable, &DestroyBuiltinResourceTable, 0, nullptr);

// Names that users ask for before the table is filled and that must then say why they failed.
const char* const kNamesLoggedBeforeReady[] = {"Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
                                               "UI/UI-Default.shader", "UI/UI-DefaultFont.shader",
                                               "Normal-Diffuse.shader"};

// One built-in asset: its identifier inside the resource file, the name users ask for, and the
// class name that RegisterResource turns into a class identifier.
struct BuiltinRow
{
    int64_t localIdentifier;
    const char* name;
    const char* className;
};

// Rows may stand in any order, since registration sorts them. A name may repeat with different
// classes: "Arial.ttf" is a Material, a Font and a Texture2D here. The identifier selects the
// object within the file, so it has to match the file's contents.
const BuiltinRow kRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {69, "Internal-Colored.shader", "Shader"},
    {70, "Internal-SplashShadowCaster.shader", "Shader"},
    {71, "Internal-SplashShadowBlur.shader", "Shader"},
    {72, "Internal-SplashShadowReceiver.shader", "Shader"},
    {73, "Internal-SplashShadowReceiverSimple.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    // The UI's default shaders, which its default materials are made from.
    {10770, "UI/UI-Default.shader", "Shader"},
    {10771, "UI/UI-DefaultFont.shader", "Shader"},
    // The realtime reflection probes' filters.
    {10780, "Internal-CubeCopy.shader", "Shader"},
    {10781, "Internal-CubeBlur.shader", "Shader"},
    {10782, "Internal-CubeBlend.shader", "Shader"},
    // The deferred shading path's light and final passes.
    {10783, "Internal-DeferredShading.shader", "Shader"},
    // The GI debug view's outline, texture and UV-layout shaders.
    {10790, "Unlit-Color.shader", "Shader"},
    {10791, "Internal-GIDebugTextureUV.shader", "Shader"},
    {10792, "Internal-GIDebugUV1sAsPositions.shader", "Shader"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
};

// Position decides the identifier: the first image gets 11001, "GameSkin/button.png" in sixth
// place gets 11006, and the 26th and last gets 11026. Inserting or reordering a name shifts the
// identifiers of those after it. The spellings are lookup keys and are matched exactly.
const char* const kSkinImages[] = {
    "GameSkin/box.png", "GameSkin/button active.png", "GameSkin/button hover.png", "GameSkin/button on hover.png",
    "GameSkin/button on.png", "GameSkin/button.png", "GameSkin/horizontal scrollbar thumb.png",
    "GameSkin/horizontal scrollbar.png", "GameSkin/horizontalslider.png", "GameSkin/slider thumb active.png",
    "GameSkin/slider thumb.png", "GameSkin/slidert humb hover.png", "GameSkin/toggle active.png",
    "GameSkin/toggle hover.png", "GameSkin/toggle on hover.png", "GameSkin/toggle on.png",
    "GameSkin/toggle on active.png", "GameSkin/toggle.png", "GameSkin/vertical scrollbar thumb.png",
    "GameSkin/vertical scrollbar.png", "GameSkin/verticalslider.png", "GameSkin/window on.png",
    "GameSkin/window.png", "GameSkin/textfield.png", "GameSkin/textfield on.png", "GameSkin/textfield hover.png",
};

const BuiltinRow kScriptRows[] = {
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Name byte-wise, then class identifier.
bool EntryLess(const BuiltinResourceEntry& a, const char* name, int classID)
{
    const int order = strcmp(a.name, name);
    return order < 0 || (order == 0 && a.classID < classID);
}

bool LoggedBeforeReady(const char* name)
{
    for (const char* logged : kNamesLoggedBeforeReady)
        if (strcmp(logged, name) == 0)
            return true;
    return false;
}

// Returns the object only if it is already in memory and never triggers a load. Identifier 0 means
// no object, and a null map means that nothing can be live yet.
Object* FindLiveObject(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    return map != nullptr && instanceID != 0 ? FindObjectInInstanceIDMap(map, instanceID) : nullptr;
}
} // namespace

BuiltinResourceTable::BuiltinResourceTable() : m_Entries(MemoryLabel::Resource), m_Ready(false) {}

void BuiltinResourceTable::InitializeResources()
{
    // Set before any row is registered, because RegisterResource combines this path with the local
    // identifier to get each instance identifier.
    m_ResourcePath = kBuiltinResourcePath;
    m_Ready = true;
    for (const BuiltinRow& row : kRows)
        RegisterResource(row.localIdentifier, row.name, row.className);
    // The images take consecutive identifiers from 11001, right after the skin's own 11000 and
    // below the first script row at 11998.
    int64_t localIdentifier = 11001;
    for (const char* image : kSkinImages)
        RegisterResource(localIdentifier++, image, "Texture2D");
    for (const BuiltinRow& row : kScriptRows)
        RegisterResource(row.localIdentifier, row.name, row.className);
}

void BuiltinResourceTable::RegisterResource(int64_t localIdentifier, const char* name, const char* className)
{
    BuiltinResourceEntry entry;
    // The pointer is kept, not the characters, so the name must live as long as the entry; the
    // built-in rows pass string literals.
    entry.name = name;
    entry.classID = Object::GetClassIDByName(className);
    entry.localIdentifier = localIdentifier;
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Without a persistent manager the entry is still added, but with identifier 0, which
    // GetResource treats as not loadable.
    entry.instanceID = persistent != nullptr ? persistent->InstanceIDForPathAndLocalID(m_ResourcePath, localIdentifier) : 0;
    // Inserted after every entry not greater, so the table stays in the order a stable sort of
    // the rows in registration order gives, and a row added later is found too.
    BuiltinResourceEntry* at = std::upper_bound(m_Entries.begin(), m_Entries.end(), entry,
                                                [](const BuiltinResourceEntry& key, const BuiltinResourceEntry& e) {
                                                    return EntryLess(key, e.name, e.classID);
                                                });
    // Kept as an index because push_back may reallocate the array and leave the pointer dangling.
    const size_t index = size_t(at - m_Entries.begin());
    m_Entries.push_back(entry);
    // Moves the new last element to its place and shifts the later ones up by one: with index 1, A
    // C D B becomes A B C D.
    std::rotate(m_Entries.begin() + index, m_Entries.end() - 1, m_Entries.end());
}

const BuiltinResourceEntry* BuiltinResourceTable::FindEntry(int classID, const char* name) const
{
    const BuiltinResourceEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                         [classID](const BuiltinResourceEntry& entry, const char* key) { return EntryLess(entry, key, classID); });
    // lower_bound gives the first entry not less than the key, which may be the end or a different
    // asset, so both name and class are compared again.
    if (found == m_Entries.end() || found->classID != classID || strcmp(found->name, name) != 0)
        return nullptr;
    return found;
}

int32_t BuiltinResourceTable::GetResourceInstanceID(int classID, const char* name) const
{
    const BuiltinResourceEntry* entry = FindEntry(classID, name);
    return entry != nullptr ? entry->instanceID : 0;
}

Object* BuiltinResourceTable::GetResource(int classID, const char* name)
{
    // Before the table is filled, most names fail silently with null. The listed ones go on to the
    // lookup, so a failure ends in the error message below.
    if (!m_Ready && !LoggedBeforeReady(name))
        return nullptr;
    const int32_t instanceID = GetResourceInstanceID(classID, name);
    // An object that is already loaded is reused; the file is read only when the identifier is
    // valid and nothing live has it.
    Object* object = FindLiveObject(instanceID);
    if (object == nullptr && instanceID != 0)
        object = LoadPersistentObject(instanceID);
    // The loaded object may be of the requested class or one derived from it. Any other class is
    // reported like a failed load and gives null.
    if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), classID))
        return object;
    ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

void BuiltinResourceTable::UnloadAllResources()
{
    // Deletes just the objects that are in memory now; entries never loaded, or with identifier 0,
    // yield null and are passed over. The entries are cleared afterwards because the loop reads
    // its identifiers from them.
    for (const BuiltinResourceEntry& entry : m_Entries)
        if (Object* object = FindLiveObject(entry.instanceID))
            DeleteObject(object);
    m_Entries.clear();
}

// Creates the table on demand, so code that runs before static setup can use it too. The later
// setup call then finds g_Table set and keeps that table with its contents.
BuiltinResourceTable& GetBuiltinResources()
{
    if (g_Table == nullptr)
        CreateBuiltinResourceTable();
    return *g_Table;
}

void CreateBuiltinResourceTable(void*)
{
    if (g_Table == nullptr)
        g_Table = VELTO_NEW(BuiltinResourceTable, MemoryLabel::Resource)();
}

void DestroyBuiltinResourceTable(void*)
{
    VELTO_DELETE(g_Table, MemoryLabel::Resource);
    g_Table = nullptr;
}

namespace
{
// Starts as true, so WasBuiltinResourceFileRead reports a failure only after
// InitializeBuiltinResources has found one.
bool g_BuiltinResourceFileRead = true;
}

bool InitializeBuiltinResources()
{
    BuiltinResourceTable& table = GetBuiltinResources();
    table.InitializeResources();
    g_BuiltinResourceFileRead = true;
    // Without its file every built-in shader and material is missing: the log says so once, here,
    // rather than leaving a magenta frame unexplained.
    PersistentManager* persistent = GetPersistentManagerPtr();
    // With no persistent manager there is no file to examine, so the table stays filled and the
    // result is true.
    if (persistent == nullptr)
        return true;
    dynamic_array<int64_t> locals(MemoryLabel::TempAlloc);
    persistent->GetLocalIDsInFile(kBuiltinResourcePath, locals);
    // One local identifier is enough to count the file as read; individual rows are not checked
    // against it.
    if (!locals.empty())
        return true;
    g_BuiltinResourceFileRead = false;
    // The checks run from the plainest cause to the least specific: missing, empty, the reason the
    // loader recorded, and last a file that loaded but contains nothing.
    const std::string file = persistent->RealPathForPath(kBuiltinResourcePath);
    std::string reason;
    if (!IsFileCreated(file.c_str()))
        reason = "the file is missing";
    else if (GetFileLength(file.c_str()) == 0)
        reason = "the file is empty";
    else
    {
        reason = persistent->GetLoadFailureReason(kBuiltinResourcePath);
        if (reason.empty())
            reason = "it holds no objects";
    }
    ErrorString(FormatString("The built-in resource file '%s' could not be read (%s): its shaders and materials are "
                             "missing.",
                             file.c_str(), reason.c_str()));
    return false;
}

bool WasBuiltinResourceFileRead()
{
    return g_BuiltinResourceFileRead;
}

// Takes name and class in the opposite order to GetResource, and returns null under the same
// conditions.
Object* LoadBuiltinResource(const char* name, int classID)
{
    return GetBuiltinResources().GetResource(classID, name);
}
