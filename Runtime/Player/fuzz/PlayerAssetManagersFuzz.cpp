// Fuzz target of the stored forms of the player settings, the start-up method lists and the
// resource manager, as "mainData" delivers them. Input: byte 0 picks the manager (0 player
// settings, 1 start-up method lists, 2 resource manager), byte 1 the read (0 native stream,
// 1 byte-swapped stream, 2 converting read over the class's own type tree); the rest is the
// stored data. After the read the manager is checked and used (the settings hand their default
// cursor to the cursor record).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/CursorState.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
void ExercisePlayerSettings(PlayerSettings& settings)
{
    VELTO_FUZZ_CHECK(settings.m_RenderingPath >= 0 && settings.m_RenderingPath <= 3, "rendering path clamped");
    VELTO_FUZZ_CHECK(settings.m_ActiveColorSpace == 0 || settings.m_ActiveColorSpace == 1, "colour space clamped");
    VELTO_FUZZ_CHECK(settings.targetResolution != 1 && settings.targetResolution != 2, "target resolution normalised");
    for (int i = 0; i < 4; ++i)
        settings.IsOrientationEnabled(i);
    const int request = settings.GetDefaultScreenOrientationRequest();
    VELTO_FUZZ_CHECK(request >= 0 && request <= 5, "orientation request in range");
    const int category = settings.GetAudioSessionCategory();
    VELTO_FUZZ_CHECK(category == 1 || category == 2 || category == 4, "audio category known");
    // The default cursor's hand-over: a stored reference names no texture here, so the record is
    // made and left empty whatever the hotspot holds.
    settings.SetDefaultCursor();
    VELTO_FUZZ_CHECK(HasCursorState() && !GetCursorState()->cursorSet, "a cursor without a texture was set");
    CleanupCursorState();
}

void ExerciseResources(ResourceManager& manager)
{
    const ResourceContainer& container = manager.GetContainer();
    for (size_t i = 1; i < container.size(); ++i)
        VELTO_FUZZ_CHECK(!(container[i].first < container[i - 1].first), "container sorted by key");
    const auto& records = manager.GetDependentAssets();
    for (size_t i = 1; i < records.size(); ++i)
        VELTO_FUZZ_CHECK(records[i - 1].m_Object.GetInstanceID() <= records[i].m_Object.GetInstanceID(),
                         "dependency records sorted");
    // Lookups of the first few stored paths find their entries again.
    for (size_t i = 0; i < container.size() && i < 8; ++i)
    {
        ResourceManager::range found = manager.GetPathRange(container[i].first.c_str());
        // A path from script code is a C string, so a key holding a NUL can never be asked for.
        const EngineString& key = container[i].first;
        const bool askable = key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == EngineString::npos &&
                             key.find('\0') == EngineString::npos;
        VELTO_FUZZ_CHECK(!askable || found.first != found.second, "a lower-case key is found");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Strong references, so the three registrations are linked whatever the calls below use.
    KeepRegistrationsLinked({&RegisterClass_PlayerSettings, &RegisterClass_RuntimeInitializeOnLoadManager,
                             &RegisterClass_ResourceManager});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int manager = data[0] % 3;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);

    static const int kClasses[] = {PlayerSettings::kClassID, RuntimeInitializeOnLoadManager::kClassID,
                                   ResourceManager::kClassID};
    Object* object = Object::Produce(kClasses[manager], 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the manager is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    object->Awake(kDidLoadFromDisk);

    if (manager == 0)
        ExercisePlayerSettings(*static_cast<PlayerSettings*>(object));
    else if (manager == 2)
        ExerciseResources(*static_cast<ResourceManager*>(object));
    // The start-up lists are only run against loaded scripts, which this target has none of;
    // ExecuteMethods is bounds-checked by its tests.
    DeleteObject(object);
    return 0;
}
