/*
 * Builds small shaders from text and checks what the shader layer makes of them: support and the
 * default data, lookup by name, fallbacks and shared passes, shadow casters, storage and scheduled
 * changes. Two helpers write the text, one with programs in its pass and one with an empty pass,
 * so a test picks a supported or an unsupported shader by the helper it calls. Shaders under test
 * are listed in the fixture's m_Objects, so a test that deletes one itself clears that list
 * afterwards. Messages are read from a console capture, or from a ShaderErrors list when the text
 * is built without a Shader object.
 */
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

using namespace Prismor;

namespace
{
// The pass is declared as "base" in lower case, which the UsePass test relies on. The passes text
// lands inside the same SubShader, the tail after its closing brace, where Fallback and Dependency
// go.
std::string Simple(const std::string& name, const std::string& passes = "", const std::string& tail = "")
{
    return "Shader \"" + name + "\" { SubShader { Pass { Name \"base\" " + GlesPrograms() + " } " + passes + " } " +
           tail + " }";
}
// A pass without programs needs fixed-function support, so this shader is unsupported while that
// capability is off, unless the tail names a fallback that supplies a sub-shader.
std::string Unsupported(const std::string& name, const std::string& tail = "")
{
    return "Shader \"" + name + "\" { SubShader { Pass { } } " + tail + " }";
}

class ShaderAssetTest : public ShaderTest
{
};
} // namespace

TEST_F(ShaderAssetTest, UnsupportedShaderUsesTheDefault)
{
    // The capture has to exist before the shader is made, because the warning is logged during the
    // build.
    TestConsoleCapture console;
    Shader* s = MakeShader(Unsupported("Asset/Unsupported"));
    EXPECT_FALSE(s->IsSupported());
    // The data is borrowed, not copied: both pointers are the same, while the name stays the
    // shader's own.
    EXPECT_EQ(s->GetShaderData(), Shader::GetDefaultShaderData());
    EXPECT_STREQ(s->GetName(), "Asset/Unsupported");
    EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Asset/Unsupported' - Setting to default shader.\n"));
    // Destroying it leaves the default alone.
    DeleteObject(s);
    // The list still holds the pointer just deleted; clearing it keeps the fixture from using it
    // again.
    m_Objects.clear();
    ASSERT_NE(Shader::GetDefaultShaderData(), nullptr);
    EXPECT_FALSE(Shader::GetDefaultShaderData()->subShaders.empty());
}

TEST_F(ShaderAssetTest, ErrorShaderIsLoadedOnce)
{
    Shader* error = Shader::GetErrorShader();
    EXPECT_EQ(Shader::GetErrorShader(), error);
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    EXPECT_EQ(error->GetShaderData(), Shader::GetDefaultShaderData());
    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(Shader::GetClearShader(), clear);
    EXPECT_TRUE(clear->IsSupported());
}

// The engine's own shaders are never collected; if the error shader goes all the same, the
// unsupported shaders that borrowed its data move to the new one's and free neither.
TEST_F(ShaderAssetTest, ErrorShaderIsKeptAndItsReplacementTakesOverTheBorrowedData)
{
    EXPECT_EQ(Shader::GetErrorShader()->GetHideFlags() & 32, 32);
    EXPECT_EQ(Shader::GetClearShader()->GetHideFlags() & 32, 32);

    TestConsoleCapture console;
    Shader* first = MakeShader(Unsupported("Asset/BorrowsA"));
    Shader* second = MakeShader(Unsupported("Asset/BorrowsB"));
    // The error shader goes while both borrowers still point at its data. After the next
    // GetErrorShader they must point at the data of the new one.
    DeleteObject(Shader::GetErrorShader());
    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Shader::GetDefaultShaderData(), error->GetShaderData());
    EXPECT_EQ(first->GetShaderData(), error->GetShaderData());
    EXPECT_EQ(second->GetShaderData(), error->GetShaderData());
    // Having valid data again does not make a borrower supported.
    EXPECT_FALSE(first->IsSupported());
    DeleteObject(first);
    DeleteObject(second);
    m_Objects.clear();
    ASSERT_NE(Shader::GetDefaultShaderData(), nullptr);
    EXPECT_FALSE(Shader::GetDefaultShaderData()->subShaders.empty());
}

TEST_F(ShaderAssetTest, NameRegistryWithLegacyAliases)
{
    // Here and in the fallback and UsePass tests, the shaders that are looked up by name are made
    // with true as the second argument.
    Shader* diffuse = MakeShader(Simple("Legacy Shaders/Diffuse"), true);
    EXPECT_EQ(ScriptMapper::FindShaderByName("Legacy Shaders/Diffuse"), diffuse);
    // No shader is registered under the short name; it is found through its legacy alias, and a
    // leading space does not prevent that.
    EXPECT_EQ(ScriptMapper::FindShaderByName("Diffuse"), diffuse);
    EXPECT_EQ(ScriptMapper::FindShaderByName(" Diffuse"), diffuse);
    // Lookup is case-sensitive, for aliases too.
    EXPECT_EQ(ScriptMapper::FindShaderByName("diffuse"), nullptr);
    EXPECT_EQ(ScriptMapper::FindShaderByName("Asset/NoSuchShader"), nullptr);
    // An alias is not always the old name with a prefix: here the last part changes, while the
    // next one only gains "Legacy Shaders/".
    EXPECT_STREQ(FindLegacyShaderAlias("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"),
                 "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass");
    EXPECT_STREQ(FindLegacyShaderAlias("Transparent/Cutout/Bumped Diffuse"),
                 "Legacy Shaders/Transparent/Cutout/Bumped Diffuse");
}

TEST_F(ShaderAssetTest, NameRegistryPrefersLaterVisibleEntries)
{
    NameToObjectMap map;
    Shader* first = MakeShader(Simple("Asset/Twice"));
    Shader* second = MakeShader(Simple("Asset/Twice"));
    map.Add(first, "Asset/Twice");
    map.Add(second, "Asset/Twice");
    // Two objects share one name, so the name side must keep an entry for each object instead of
    // one for each name.
    EXPECT_EQ(map.GetNameToObject().size(), map.GetObjectToName().size());
    // The higher instance ID wins, whatever the order of the Add calls, so the test compares the
    // IDs and does not assume which way they grow.
    Shader* later = first->GetInstanceID() < second->GetInstanceID() ? second : first;
    Shader* earlier = later == first ? second : first;
    EXPECT_EQ(map.Find("Asset/Twice"), later);
    // With these flags the later shader is passed over by the lookup without being removed from
    // the map, and the earlier one answers.
    later->SetHideFlags(61);
    EXPECT_EQ(map.Find("Asset/Twice"), earlier);
}

TEST_F(ShaderAssetTest, StoredRegistryIsSkippedUnlessPreloading)
{
    ScriptMapper* written = Object::Produce<ScriptMapper>();
    Shader* s = MakeShader(Simple("Asset/Stored"));
    written->AddShader(s, "Asset/Stored");
    written->m_PreloadShaders = true;
    std::vector<uint8_t> bytes = FuzzWriteObject(*written);

    ScriptMapper* read = Object::Produce<ScriptMapper>();
    FuzzStreamInto<StreamRead>(*read, bytes.data(), bytes.size());
    EXPECT_EQ(read->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(read->GetShaders().GetNameToObject().size(), 1u);
    EXPECT_EQ(read->FindShader("Asset/Stored"), s);
    EXPECT_TRUE(read->m_PreloadShaders);

    // Under the preload flag a fresh manager reads only the flag byte.
    ScriptMapper* fresh = Object::Produce<ScriptMapper>();
    // The registry still holds its shader here, so the empty map checked below comes from the
    // transfer and not from an empty source.
    written->m_PreloadShaders = false;
    std::vector<uint8_t> flagOnly = FuzzWriteObject(*written);
    FuzzReadBlocks blocks(flagOnly.data(), flagOnly.size());
    StreamRead transfer(0x2000000);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, flagOnly.size());
    fresh->Transfer(transfer);
    transfer.GetCachedReader().End();
    EXPECT_TRUE(fresh->GetShaders().GetObjectToName().empty());
    // These three were never added to m_Objects, so the test deletes them itself.
    DeleteObject(written);
    DeleteObject(read);
    DeleteObject(fresh);
}

TEST_F(ShaderAssetTest, FallbackToItselfWarnsAndKeepsItsOwnSubShaders)
{
    ShaderErrors errors;
    ShaderDependencyList deps;
    ParserShader* parsed = nullptr;
    const std::string text = Simple("Asset/Self", "", "Fallback \"Asset/Self\"");
    // This builds without a Shader object, so the test owns both the returned data and the
    // parser's result and deletes them at the end.
    ShaderData* data = BuildShaderFromText(text.data(), text.size(), deps, false, parsed, errors,
                                           kGfxRendererOpenGLES3x, nullptr);
    ASSERT_NE(data, nullptr);
    // A count of 1 shows that the shader's own sub-shaders were not appended to themselves; a
    // followed fallback would have given 2.
    EXPECT_EQ(data->subShaders.size(), 1u);
    EXPECT_TRUE(data->fallbackName.empty());
    bool warned = false;
    // Refusing the fallback is a warning and not an error, so the flag is checked along with the
    // text.
    for (const ShaderError& e : errors.GetErrors())
        warned |= e.warning && e.message == "can't fallback to the same shader name 'Asset/Self'";
    EXPECT_TRUE(warned);
    delete data;
    delete parsed;
}

TEST_F(ShaderAssetTest, FallbackAndDependenciesAreResolvedAndRecorded)
{
    // Both targets must exist before the shader that names them, since its names are resolved
    // while it is built.
    Shader* base = MakeShader(Simple("Asset/FallbackBase"), true);
    Shader* dep = MakeShader(Simple("Asset/Dependency"), true);
    Shader* s = MakeShader(Unsupported("Asset/WithFallback",
                                       "Fallback \"Asset/FallbackBase\" Dependency \"Extra\" = \"Asset/Dependency\""));
    EXPECT_TRUE(s->IsSupported());
    // Its own empty pass is unusable, so the one sub-shader left has to be the fallback's.
    ASSERT_EQ(s->GetShaderData()->subShaders.size(), 1u);
    // The fallback's sub-shader is a copy that shares its passes.
    EXPECT_EQ(s->GetShaderData()->subShaders[0]->passes[0], base->GetShaderData()->subShaders[0]->passes[0]);
    // The fallback is recorded first, then the named dependency.
    ASSERT_EQ(s->GetDependencies().size(), 2u);
    EXPECT_EQ(s->GetDependencies()[0].GetInstanceID(), base->GetInstanceID());
    EXPECT_EQ(s->GetDependencies()[1].GetInstanceID(), dep->GetInstanceID());

    // A baked shader resolves names only among its dependencies and keeps the list.
    Shader* baked = Object::Produce<Shader>(MemoryLabel::Shader);
    m_Objects.push_back(baked);
    // The flag and the list have to be in place before the text is set, because setting the text
    // builds the shader.
    baked->SetBaked(true);
    baked->GetDependencies().push_back(PPtr<Shader>(dep));
    baked->SetScriptText(EngineString(Unsupported("Asset/Baked", "Fallback \"Asset/FallbackBase\"").c_str()));
    // The fallback is registered and could be found by name, but the list holds only
    // "Asset/Dependency", so it stays unresolved.
    EXPECT_FALSE(baked->IsSupported());
    EXPECT_EQ(baked->GetDependencies().size(), 1u);

    TestConsoleCapture console;
    MakeShader(Unsupported("Asset/MissingFallback", "Fallback \"Asset/Nowhere\""));
    EXPECT_TRUE(console.Contains("Shader 'Asset/MissingFallback': fallback shader 'Asset/Nowhere' not found"));
}

TEST_F(ShaderAssetTest, UsePassSharesPassesByExactName)
{
    Shader* other = MakeShader(Simple("Asset/UseSource"), true);
    // The last slash splits the path into shader "Asset/UseSource" and pass "BASE". The pass
    // declared as "base" answers to the upper-case spelling only, as the lower-case request below
    // shows.
    Shader* user = MakeShader("Shader \"Asset/User\" { SubShader { UsePass \"Asset/UseSource/BASE\" } }");
    ASSERT_TRUE(user->IsSupported());
    EXPECT_EQ(user->GetShaderData()->subShaders[0]->passes[0], other->GetShaderData()->subShaders[0]->passes[0]);

    Shader* lower = MakeShader("Shader \"Asset/UserLower\" { SubShader { UsePass \"Asset/UseSource/base\" } }");
    EXPECT_FALSE(lower->IsSupported());

    ShaderErrors errors;
    ShaderDependencyList deps;
    ParserShader* parsed = nullptr;
    // The first sub-shader loses its only pass and is dropped; the valid second one lets the build
    // still answer data, with one sub-shader of the two.
    const std::string text = "Shader \"Asset/NoSlash\" { SubShader { UsePass \"NoSlash\" } SubShader { Pass { " +
                             GlesPrograms() + " } } }";
    ShaderData* data = BuildShaderFromText(text.data(), text.size(), deps, false, parsed, errors,
                                           kGfxRendererOpenGLES3x, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->subShaders.size(), 1u);
    bool found = false;
    for (const ShaderError& e : errors.GetErrors())
        found |= e.message == "UsePass: unable to separate shader/passname part in 'NoSlash'";
    EXPECT_TRUE(found);
    delete data;
    delete parsed;
}

TEST_F(ShaderAssetTest, ShadowCasterFoundInALaterSubShaderInAnyCase)
{
    // The caster is the second pass of the second sub-shader, so both expected indices are 1 and
    // cannot be confused with a default of 0.
    Shader* s = MakeShader("Shader \"Asset/Casters\" { SubShader { Pass { " + GlesPrograms() +
                           " } } SubShader { Pass { " + GlesPrograms() + " } Pass { Tags { \"LightMode\"=\"ShadowCaster\" } " +
                           GlesPrograms() + " } } }");
    ASSERT_NE(s->GetShadowCasterPass(), nullptr);
    EXPECT_EQ(s->GetShadowCasterPass(), s->GetShaderData()->subShaders[1]->passes[1]);
    // The index counts within the caster's sub-shader; counted over the whole shader it would be
    // 2.
    EXPECT_EQ(s->GetShadowCasterPassIndex(), 1u);
    // The first sub-shader has none of its own, so it uses the shader-wide one.
    EXPECT_EQ(s->GetShadowCasterPassToUse(0).first, s->GetShadowCasterPass());
}

TEST_F(ShaderAssetTest, WrittenShadersAreBaked)
{
    Shader* s = MakeShader(Simple("Asset/Write"));
    EXPECT_FALSE(s->IsBaked());
    std::vector<uint8_t> bytes = FuzzWriteObject(*s);
    Shader* copy = Object::Produce<Shader>(MemoryLabel::Shader);
    m_Objects.push_back(copy);
    FuzzStreamInto<StreamRead>(*copy, bytes.data(), bytes.size());
    // The read alone sets the baked flag; name and support are checked only after Awake.
    EXPECT_TRUE(copy->IsBaked());
    copy->Awake(0);
    EXPECT_STREQ(copy->GetName(), "Asset/Write");
    EXPECT_TRUE(copy->IsSupported());
}

TEST_F(ShaderAssetTest, ScheduledChangesAndReload)
{
    Shader* keeps = MakeShader(Simple("Asset/Keeps"));
    Shader* switches = MakeShader(Simple("Asset/Switches"));
    // Scheduling only queues the work. A recheck leaves a shader the device can run as it is,
    // while a default switch makes even a runnable one unsupported.
    Shader::ScheduleSupportRecheck(keeps);
    Shader::ScheduleDefaultSwitch(switches);
    // A null shader is accepted and does not disturb the queued ones.
    Shader::ScheduleDefaultSwitch(nullptr);
    Shader::ApplyScheduledChanges();
    EXPECT_TRUE(keeps->IsSupported());
    EXPECT_FALSE(switches->IsSupported());

    // A shader whose first build failed is built again by a reload, once the device can run it.
    GetGfxCaps().fixedFunctionSupported = true;
    // These passes have no programs, so the capability at build time decides: this one is built
    // with it on, the next with it off.
    Shader* later = MakeShader("Shader \"Asset/Later\" { SubShader { Pass { ZWrite Off } } }");
    GetGfxCaps().fixedFunctionSupported = false;
    Shader* fixed = MakeShader("Shader \"Asset/LaterToo\" { SubShader { Pass { ZWrite Off } } }");
    EXPECT_TRUE(later->IsSupported());
    EXPECT_FALSE(fixed->IsSupported());
    GetGfxCaps().fixedFunctionSupported = true;
    Shader::ReloadAllShaders();
    EXPECT_TRUE(fixed->IsSupported());
    // The reload builds this one from its own text again, which undoes the forced switch.
    EXPECT_TRUE(switches->IsSupported());
    // The capabilities are global, and other tests need this one off for an empty pass to count as
    // unsupported.
    GetGfxCaps().fixedFunctionSupported = false;
}
