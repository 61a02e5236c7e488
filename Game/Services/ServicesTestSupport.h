// Tests of the service glue: a game test with a time manager for Time.time, a started audio
// manager for the listener volume, and a probe whose methods the glue's callbacks call.
#pragma once

#include <string>
#include <vector>

#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Services/GameNetworkManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

// Declared by hand so that SetUp can take its address; it must stay at global scope, outside the
// namespace below.
void RegisterBindings_Audio();

namespace ServiceTesting
{
using Golf::S;
// Records what the glue's callbacks were called with.
struct ServiceProbe : ManagedObject
{
    // Static, so it outlasts a single probe; SetUp empties it for each test.
    static inline std::vector<std::string> heard;
    void Finished() { heard.push_back("finished"); }
    void Failed() { heard.push_back("failed"); }
    void Result(int32_t code) { heard.push_back("result " + std::to_string(code)); }
    void SignedIn(Ref<Golf::GameNetworkManager::SignInResult> result)
    {
        // A success without error text is recorded as "signed in true " with the separating space
        // kept, so an expected string needs it too.
        heard.push_back(std::string("signed in ") + (result->success ? "true" : "false") + " " + Golf::Cpp(result->errorText));
    }
};

class ServiceTest : public GameTesting::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Naming the registration functions keeps the linker from dropping them; the managers
        // produced below depend on their classes being registered.
        KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_AudioManager, &RegisterBindings_Audio});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        // The kit settings are global, so the whole set is saved before the changes below and put
        // back by TearDown.
        m_SavedKit = AudioKit::GetKitSettings();
        AudioKit::GetKitSettings().threadFree = true;
        // Chosen before the audio manager awakes, so that the tests need no sound device.
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        m_Audio = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Audio);
        m_Audio->Awake(kDidLoadFromDisk);
        ServiceProbe::heard.clear();
        m_Probe = ManagedNew<ServiceProbe>();
    }
    void TearDown() override
    {
        // Each manager leaves the table before it is deleted, so a lookup never finds a deleted
        // one. The audio manager goes while the test's kit settings still hold; they are restored
        // only after it.
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Audio);
        AudioKit::GetKitSettings() = m_SavedKit;
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        m_Probe = nullptr;
        GameTest::TearDown();
    }
    // Writes the time directly, so a test can jump to any moment without running frames.
    void SetGameTime(double seconds) { m_Time->activeTime.currentTime = seconds; }
    // Makes a script delegate on the probe from a method's name. The method's own parameters
    // choose the type: Finished and Failed take none and give a VeltoAction, while Result and
    // SignedIn take one and give a VeltoAction1. The name must be that of a registered probe
    // method, because the lookup's result is used at once.
    Ref<System::Delegate> Callback(const char* method)
    {
        ManagedMethod* found = ManagedClassFindMethod(m_Probe->m_Class, method, -1);
        ManagedClass* type = found->m_Parameters.empty() ? ManagedClassOf<VeltoEngine::Events::VeltoAction>()
                                                         : ManagedClassOf<VeltoEngine::Events::VeltoAction1>();
        return Ref<System::Delegate>(ManagedDelegateCreate(type, m_Probe.Get(), found));
    }
    static std::vector<std::string> Heard() { return ServiceProbe::heard; }
    static std::string PrefString(const std::string& key, const std::string& fallback)
    {
        return Golf::Cpp(VeltoEngine::PlayerPrefs::GetString(S(key), S(fallback)));
    }
    static int PrefInt(const std::string& key) { return VeltoEngine::PlayerPrefs::GetInt(S(key), 0); }
    // Compares the whole line; use CountLoggedWith to match a part of one.
    bool Logged(const std::string& call) const
    {
        for (const std::string& line : GameServiceFakes::Calls())
            if (line == call)
                return true;
        return false;
    }
    int CountLoggedWith(const std::string& part) const
    {
        int count = 0;
        // The comparison adds 0 or 1 per line, so a line that contains the text twice still counts
        // once.
        for (const std::string& line : GameServiceFakes::Calls())
            count += line.find(part) != std::string::npos;
        return count;
    }

    TimeManager* m_Time = nullptr;
    AudioManager* m_Audio = nullptr;
    AudioKit::KitSettings m_SavedKit;
    Ref<ServiceProbe> m_Probe;
};
} // namespace ServiceTesting
