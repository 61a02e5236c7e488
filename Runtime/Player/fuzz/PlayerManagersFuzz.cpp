// Fuzz target of the stored forms of the player's global managers, as "mainData" delivers them.
// Input: byte 0 picks the manager (0 time, 1 input, 2 build settings, 3 network), byte 1 the read (0 native
// stream, 1 byte-swapped stream, 2 converting read over the class's own type tree); the rest is
// the stored data. After the read the manager is checked, woken and used for a few frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
double g_FakeNow = 0.0;

double FakeClock()
{
    return g_FakeNow;
}

void ExerciseTime(TimeManager& time)
{
    SetRealtimeClock(&FakeClock);
    g_FakeNow = 10.0;
    time.ResetTime();
    // A frame moves game time by at most max(real, nominal) x scale; the steps follow from that.
    const double limit = 0.05 * double(time.timeScale) / double(time.fixedTime.deltaTime) + 2.0;
    for (int frame = 0; frame < 4; ++frame)
    {
        g_FakeNow += 0.05;
        time.Update();
        int steps = 0;
        while (time.StepFixedTime() && steps <= limit)
            ++steps;
        VELTO_FUZZ_CHECK(steps <= limit, "fixed steps of one frame stay bounded");
        VELTO_FUZZ_CHECK(!time.inFixedTimeStep, "the fixed loop ends outside a step");
    }
    SetRealtimeClock(nullptr);
}

void ExerciseInput(InputManager& input)
{
    input.SetKeyState(InputManager::StringToKey("right"), true);
    input.SetJoystickPosition(1, 0, 0.7f);
    input.mouseDelta = Vector2f(3.0f, -2.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        input.ProcessInput(0.02f);
        // Queries by name search every axis; a truncated list can hold thousands.
        for (size_t i = 0; i < input.m_Axes.size() && i < 8; ++i)
        {
            const InputAxis& axis = input.m_Axes[i];
            VELTO_FUZZ_CHECK(axis.nameHash == HashString(axis.m_Name.c_str()), "axis name hash follows the name");
            input.GetAxisRaw(axis.m_Name);
            input.GetButtonDown(axis.m_Name);
        }
        input.NewInputFrame();
    }
}

void ExerciseBuildSettings(BuildSettings& settings)
{
    VELTO_FUZZ_CHECK(!settings.scenes.empty(), "at least one scene after waking");
    VELTO_FUZZ_CHECK(settings.levelPaths.size() == settings.scenes.size(), "one level path per scene");
    VELTO_FUZZ_CHECK(settings.GetLevelPathName(0) == "mainData", "the first level is mainData");
    // Each lookup is a linear search; a truncated list can hold thousands of empty entries.
    const int checked = settings.GetLevelCount() < 8 ? settings.GetLevelCount() : 8;
    for (int i = -1; i <= checked; ++i)
    {
        const std::string name = settings.GetSceneName(i);
        const int32_t found = settings.GetSceneIndex(name);
        VELTO_FUZZ_CHECK(i < 0 || i >= settings.GetLevelCount() || (found >= 0 && found <= i),
                         "a scene is found by its own name");
    }
    // Read maps are sorted, and a key finds its first entry.
    const auto& classes = settings.runtimeClassHashes;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        VELTO_FUZZ_CHECK(i == 0 || classes[i - 1].first <= classes[i].first, "class hashes sorted");
        if (i == 0 || classes[i - 1].first != classes[i].first)
            VELTO_FUZZ_CHECK(settings.GetRuntimeClassHash(classes[i].first) == classes[i].second, "class hash found");
    }
    const auto& scripts = settings.scriptHashes;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        VELTO_FUZZ_CHECK(i == 0 || !ScriptHashLess(scripts[i].first, scripts[i - 1].first), "script hashes sorted");
        if (i == 0 || scripts[i - 1].first != scripts[i].first)
            VELTO_FUZZ_CHECK(settings.GetScriptHash(scripts[i].first) == scripts[i].second, "script hash found");
    }
}
void ExerciseNetwork(NetworkManager& network)
{
    // The stored map is ordered and free of repeats once read, and waking reverses every entry.
    const NetworkAssetToPrefab& map = network.m_AssetToPrefab;
    for (size_t i = 1; i < map.size(); ++i)
        VELTO_FUZZ_CHECK(map[i - 1].first < map[i].first, "asset map sorted without repeats");
    VELTO_FUZZ_CHECK(network.m_PrefabToAsset.size() == map.size(), "one reverse entry per asset");
    VELTO_FUZZ_CHECK(!network.GetPeer().IsActive(), "a loaded manager opens no socket");
    network.NetworkUpdate();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Strong references, so the four registrations are linked whatever the calls below use.
    KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_InputManager, &RegisterClass_BuildSettings,
                             &RegisterClass_NetworkManager});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int manager = data[0] % 4;
    const int kind = data[1] % 3;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);

    static const int kClasses[] = {TimeManager::kClassID, InputManager::kClassID, BuildSettings::kClassID,
                                   NetworkManager::kClassID};
    Object* object = Object::Produce(kClasses[manager], 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the manager is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    object->Awake(kDidLoadFromDisk);

    if (manager == 0)
        ExerciseTime(*static_cast<TimeManager*>(object));
    else if (manager == 1)
        ExerciseInput(*static_cast<InputManager*>(object));
    else if (manager == 2)
        ExerciseBuildSettings(*static_cast<BuildSettings*>(object));
    else
        ExerciseNetwork(*static_cast<NetworkManager*>(object));
    DeleteObject(object);
    return 0;
}
