// The built-in resource file written by the packing tool loads back: every packed shader by the
// local identifier the built-in resource table gives its file name, with its text's name, runnable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"

TEST(BuiltinShaderPacking, PackedShadersLoadBackByTheirTableIdentifiers)
{
    // The process ID in the folder name keeps test runs that overlap from sharing a file.
    const std::string folder =
        std::filesystem::temp_directory_path() / ("velto_shader_packing_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/velto default resources";
    std::string error;
    ASSERT_TRUE(WriteBuiltinShaderResourceFile(path, error)) << error;

    CreateAsyncReadManager();
    ASSERT_NE(CreatePersistentManager(), nullptr);
    BuiltinResourceTable& table = GetBuiltinResources();
    // The table is shared, so another test in the same process may have filled it already.
    if (!table.IsReady())
        table.InitializeResources();
    int packed = 0;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
    {
        // Zero stands for no match: a text whose resource name has no shader entry in the table is
        // skipped rather than failed.
        int64_t local = 0;
        for (const BuiltinResourceEntry& e : table.GetEntries())
            if (e.classID == Shader::kClassID && t.resourceName == e.name)
                local = e.localIdentifier;
        if (local == 0)
            continue;
        ++packed;
        // The ID is derived from the file path and the local identifier, and resolving it below is
        // what brings the shader in from the file.
        const int32_t id = GetPersistentManager().InstanceIDForPathAndLocalID(path, local);
        Shader* shader = PPtr<Shader>(id).Get();
        ASSERT_NE(shader, nullptr) << t.resourceName;
        EXPECT_EQ(shader->GetParsedName(), t.shaderName);
        EXPECT_TRUE(shader->IsBaked());
        EXPECT_EQ(std::string(shader->GetScriptText().c_str(), shader->GetScriptText().size()), t.text);
        DeleteObject(shader);
    }
    // Without this floor the test would pass even if the loop had skipped every text.
    EXPECT_GE(packed, 15);
    // Torn down in the reverse of the order of creation, and before the folder that holds the file
    // is removed.
    CleanupPersistentManager();
    DestroyAsyncReadManager();
    std::filesystem::remove_all(folder);
}
