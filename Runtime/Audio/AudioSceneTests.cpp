// A written scene played through the loader: its source plays its Ogg clip on awake, and the
// clip's samples reach the null output at the source's volume.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Gives each test a temporary folder as the current directory, so a scene can be written and
// loaded by its bare name, and clears away what the load created.
class AudioSceneTest : public AudioKitFixture
{
protected:
    void SetUp() override
    {
        AudioKitFixture::SetUp();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-audio-scene-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder.c_str());
        CreateAsyncReadManager();
        CreatePersistentManager();
        InitializeBatchDelete();
        ResetLevelState(0);
        // The level load sets the manager slots by class from the managers that exist.
        InitializeManagerClassIDs();
        // Remembers which managers exist before any load, so TearDown can tell them from those the
        // load makes.
        for (int slot = 0; slot < kManagerCount; ++slot)
            m_Managers[slot] = GetManagerByIndex(slot);
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        // Collects IDs instead of pointers, because destroying one object may take others in the
        // list with it; an ID that no longer resolves is passed over.
        std::vector<int32_t> gameObjects;
        Object::FindInstanceIDsOfType(GameObject::kClassID, &gameObjects, false);
        for (int32_t instanceID : gameObjects)
            if (Object* object = PPtrToObject(instanceID))
                DestroyObjectWithRules(object, true);
        // Clips go after the game objects, so no source is left pointing at a deleted clip.
        std::vector<Object*> clips;
        Object::FindObjectsOfType(AudioClip::kClassID, &clips, false);
        for (Object* clip : clips)
            DeleteObject(clip);
        // The managers the load made from code go with the level.
        for (int slot = 0; slot < kManagerCount; ++slot)
            if (GameManager* made = GetManagerByIndex(slot); made && made != m_Managers[slot])
            {
                // The earlier manager, or null, goes back into the slot before the delete, so the
                // slot never holds a dead pointer.
                SetManagerPtrByIndex(slot, m_Managers[slot]);
                DeleteObject(made);
            }
        CleanupBatchDelete();
        CleanupPersistentManager();
        ResetLevelState(-1);
        // Leaves the temporary folder before it is removed.
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        // With an error code, remove_all reports failure without throwing, so a leftover folder
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        AudioKitFixture::TearDown();
    }

    // Returns the first game object with exactly this name, or null if there is none.
    static GameObject* FindGameObject(const char* name)
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(GameObject::kClassID, &gameObjects, false);
        for (Object* object : gameObjects)
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }

    std::string m_Folder;
    std::string m_PreviousDirectory;
    GameManager* m_Managers[kManagerCount] = {};
};

// Builds the scene in memory, writes it and destroys the originals, then loads it back, so what is
// heard can come only from the written data.
TEST_F(AudioSceneTest, AWrittenSceneWhoseSourcePlaysOnAwakeIsHeardAtItsVolume)
{
    const float kVolume = 0.4f;
    const float kToneAmplitude = 0.5f; // the generated tone is written at half scale
    {
        TestConsoleCapture quiet;
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->SetName("tone");
        clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.ogg";
        // The rate and channel count are set by hand to agree with the 48 kHz mono file named
        // above.
        clip->m_Frequency = 48000;
        clip->m_Channels = 1;
        clip->m_Length = 1.0f;
        clip->m_CompressionFormat = 1;
        GameObject& speaker = CreateGameObjectWithComponents("Speaker", "Transform", "AudioSource", nullptr);
        AudioSource* source = speaker.QueryComponent<AudioSource>();
        source->SetAudioClip(clip);
        source->SetVolume(kVolume);
        source->SetPlayOnAwake(true);
        // Stopped before writing, so the playing checked later is started by the load.
        source->Stop(true);

        SerializedFileWriter writer;
        // The source refers to its game object and clip, so all four objects go into the same
        // file, each under its own ID.
        writer.AddObject(1, speaker);
        writer.AddObject(2, *speaker.FindTransform());
        writer.AddObject(3, *source);
        writer.AddObject(4, *clip);
        ASSERT_TRUE(writer.WriteToFile(m_Folder + "/level0"));
        // With the original gone, the later search for "Speaker" can find only the loaded one.
        DestroyObjectWithRules(&speaker, true);
        DeleteObject(clip);
    }

    TestConsoleCapture console;
    ResetLevelState(0);
    LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets0.assets", 0, kLoadSceneFirst, true);
    // This single call has to finish the whole load, as the next check requires. The operation is
    // released only after it has been asked whether it is done.
    GetPreloadManager().UpdatePreloading();
    ASSERT_TRUE(load->IsDone());
    load->Release();
    GameObject* speaker = FindGameObject("Speaker");
    ASSERT_NE(nullptr, speaker);
    AudioSource* source = speaker->QueryComponent<AudioSource>();
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, source->GetAudioClip());
    EXPECT_TRUE(source->IsPlaying()) << console.Text();

    m_Manager->Update();
    // Mixes by direct call, so the result does not depend on real time. At 48000 Hz, 4800 frames
    // are a tenth of a second, well inside the one-second clip, and the peak is taken over the
    // same 4800.
    ASSERT_EQ(AudioKit::kOK, Kit()->mixFrames(4800));
    const float peak = PeakOfLastFrames(4800);
    // 0.4 times 0.5 gives an expected peak of 0.2, so 0.18 to 0.22 passes; a source that ignored
    // its volume would reach about 0.5 and fail.
    EXPECT_NEAR(kVolume * kToneAmplitude, peak, 0.02f);
}
} // namespace
