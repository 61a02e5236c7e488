// A level whose assets hold a procedural material, loaded through the preload manager with the
// loading thread and the procedural worker running: the load starts a batch on the loading thread,
// and it completes only once the material's output is generated and integrated by the preload step
// (no player loop runs here).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kLogSize = 3; // 8 x 8 pixels
constexpr int kScale = 2;   // 2 x 2 cells of 4 pixels

// Gives each test its own temporary folder as current directory, its own read, persistent and
// batch-delete managers, and copies of the global callback tables. TearDown puts the tables and
// the directory back, so a change made by one test doesn't reach the next.
class ProceduralLevelLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array;
        // the result is copied into m_Folder because the array ends with this function.
        char pattern[] = "/tmp/proc2-procedural-level-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(nullptr, made);
        m_Folder = made;
        m_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(m_Folder.c_str());
        CreateAsyncReadManager();
        CreatePersistentManager();
        InitializeBatchDelete();
        ResetLevelState(0);
        // Copied before the camera services are installed, so that TearDown restores what was
        // there before.
        m_Loading = GetSceneLoadingCallbacks();
        m_Services = GetPlayerLoopServices();
        m_Hooks = GetProceduralLoadHooks();
        InstallCameraPlayerLoopServices();
    }
    void TearDown() override
    {
        // The preload manager goes first, while the objects and the persistent manager still
        // exist.
        DestroyPreloadManager();
        for (int classID : {ProceduralMaterial::kClassID, ProceduralTexture::kClassID, SubstanceArchive::kClassID})
        {
            std::vector<Object*> left;
            Object::FindObjectsOfType(classID, &left, false);
            for (Object* object : left)
                DeleteObject(object);
        }
        // IDs instead of pointers, because destroying one game object can take others with it; an
        // ID that no longer resolves is skipped.
        std::vector<int32_t> gameObjects;
        Object::FindInstanceIDsOfType(GameObject::kClassID, &gameObjects, false);
        for (int32_t instanceID : gameObjects)
            if (Object* object = PPtrToObject(instanceID))
                DestroyObjectWithRules(object, true);
        SetSubstanceSystem(nullptr);
        GetProceduralLoadHooks() = m_Hooks;
        GetPlayerLoopServices() = m_Services;
        GetSceneLoadingCallbacks() = m_Loading;
        CleanupBatchDelete();
        CleanupPersistentManager();
        ResetLevelState(-1);
        SetCurrentDirectory(m_PreviousDirectory.c_str());
        // With an error code the removal reports failure there instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // level0 holds one game object; its shared-assets file the package, the material and its
    // raw, readable checker output, generated when the material wakes.
    void WriteLevel()
    {
        using namespace ProceduralKit;
        // Identifier 10 comes back in the texture's UID and 20 in the material's input, and the
        // graph name is repeated in m_PrototypeName. These values tie the objects to the package.
        static const PackageOutputSpec outputs[] = {{10, kChannelColor, kPatternChecker}};
        static const PackageInputSpec inputs[] = {{20, "scale", kInputFloat1, 1, 64, {1, 0, 0, 0}}};
        const PackageGraphSpec graph{"tiles", outputs, 1, inputs, 1};

        SubstanceArchive* package = Object::Produce<SubstanceArchive>();
        package->Reset();
        package->SetName("Tiles Package");
        package->SetPackageData(WritePackage(&graph, 1));
        ProceduralMaterial* material = Object::Produce<ProceduralMaterial>();
        material->Reset();
        material->SetName("Tiles");
        ProceduralTexture* texture = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
        texture->Reset();
        texture->SetName("Tiles Diffuse");
        texture->m_SubstanceMaterial = material;
        // The output identifier sits in the upper 32 bits with zero below; the cast comes first
        // because shifting a 32-bit int by 32 is undefined.
        texture->m_SubstanceTextureUID = uint64_t(10) << 32;
        texture->m_Format = 1;
        texture->m_Mipmaps = 1;
        material->m_SubstancePackage = package;
        material->m_PrototypeName = "tiles";
        // Sizes are stored as powers of two: 3 stands for 1 << 3 = 8 pixels, the width the test
        // expects after loading.
        material->m_Width = material->m_Height = kLogSize;
        material->m_GenerateMipmaps = false;
        material->m_Textures = {texture};
        SubstanceInput scale;
        scale.name = "scale";
        scale.internalType = kInputFloat1;
        scale.internalIdentifier = 20;
        scale.value.scalar[0] = kScale;
        material->m_Inputs = {scale};
        material->m_LoadingBehavior = 1;
        material->m_Flags = kProceduralReadable;

        SerializedFileWriter shared;
        shared.AddObject(2, *package);
        shared.AddObject(3, *material);
        shared.AddObject(4, *texture);
        ASSERT_TRUE(shared.WriteToFile(m_Folder + "/sharedassets0.assets"));

        GameObject& holder = CreateGameObjectWithComponents("Holder", "Transform", nullptr);
        SerializedFileWriter scene;
        // 1 and 2 are identifiers within this file, so 2 does not clash with the package in the
        // shared assets.
        scene.AddObject(1, holder);
        scene.AddObject(2, *holder.FindTransform());
        ASSERT_TRUE(scene.WriteToFile(m_Folder + "/level0"));

        // The originals are destroyed once written, so that the single texture and single material
        // counted later can only be the loaded ones.
        DestroyObjectWithRules(&holder, true);
        DeleteObject(texture);
        DeleteObject(material);
        DeleteObject(package);
    }

    std::string m_Folder;
    std::string m_PreviousDirectory;
    SceneLoadingCallbacks m_Loading;
    PlayerLoopServices m_Services;
    ProceduralLoadHooks m_Hooks;
    TextureDeviceScope m_Devices;
};

TEST_F(ProceduralLevelLoadTest, TheLoadCompletesOnlyOnceItsMaterialIsGenerated)
{
    // Without a system nothing is held back.
    SetSubstanceSystem(nullptr);
    ASSERT_TRUE(IsProceduralLoadBatchDone());

    TestConsoleCapture console;
    WriteLevel();
    SubstanceSystem* system = GetSubstanceSystem();
    ASSERT_NE(nullptr, system) << "made by the first material";
    // Read after WriteLevel, so that anything the originals did to the counter is already in it
    // and the load accounts for the one step expected below.
    const int32_t batchBefore = system->GetLoadBatch();

    LoadSceneOperation* load = QueueLoadScene("level0", "sharedassets0.assets", 0, kLoadSceneAdditive, false);
    bool generatedWhenDone = false;
    // Frames of the preload step alone; bounded, but only against a hang.
    for (int frame = 0; frame < 60000 && !load->IsDone(); ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        if (load->IsDone())
        {
            // Sampled right where the load turns done, before another preload step could generate
            // the texture late and hide an early completion. The count check comes first and
            // guards textures[0].
            std::vector<Object*> textures;
            Object::FindObjectsOfType(ProceduralTexture::kClassID, &textures, false);
            generatedWhenDone = textures.size() == 1 &&
                                static_cast<ProceduralTexture*>(textures[0])->GetState() == kProceduralTextureGenerated;
        }
        else
            Thread::Sleep(0.001);
    }
    ASSERT_TRUE(load->IsDone()) << console.Text();
    load->Release();
    EXPECT_TRUE(generatedWhenDone) << console.Text();
    EXPECT_EQ(batchBefore + 1, system->GetLoadBatch()) << "the loading thread began one batch";
    EXPECT_TRUE(system->IsBatchDone());
    EXPECT_EQ(0u, system->GetFinishedCount());

    std::vector<Object*> materials;
    Object::FindObjectsOfType(ProceduralMaterial::kClassID, &materials, false);
    ASSERT_EQ(1u, materials.size());
    ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(materials[0]);
    // The loaded material carries the number of the batch that the load began.
    EXPECT_EQ(batchBefore + 1, material.m_LoadBatch);
    ASSERT_TRUE(material.IsLinked());
    ProceduralTexture& texture = *material.GetTextures()[0];
    // A fatal check, since the pixel buffer and the loops below are fixed to 8 x 8.
    ASSERT_EQ(8, texture.GetDataWidth());
    std::vector<Color32> pixels(64);
    ASSERT_TRUE(texture.GetPixels32(pixels.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // A pixel is lit when its cell column and row add up to an odd number: (5, 2) lies in
            // cell (1, 0), sum 1, and must read 255; (5, 6) lies in cell (1, 1), sum 2, and must
            // read 0.
            const bool lit = ((x / 4 + y / 4) & 1) != 0;
            EXPECT_EQ(lit ? 255 : 0, int(pixels[y * 8 + x].r)) << x << ", " << y;
        }
}
} // namespace
