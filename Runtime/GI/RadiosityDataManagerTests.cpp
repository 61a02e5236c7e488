/*
 * Checks how GI data is loaded, looked up and cleared, using real files in a temporary folder. The
 * helpers write small containers and word files under a hash, a manager loads them by that hash,
 * and the tests then look at the records, the sets of loaded hashes and the captured console text.
 * Each manager is local to its test, so state carries over only between the calls within one test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/GI/GIRuntimeTestSupport.h"
#include "Runtime/GI/RadiosityDataManager.h"

namespace
{
using gitest::Words;

// A container of the kind whose blocks all hold 4 bytes; the header starts with the albedo size.
std::vector<uint8_t> Container(GIKit::DataKind kind, int32_t width = 4, int32_t height = 2)
{
    // Zero initialisation leaves the rest of the header at zero, so containers differ only in
    // their kind and the two sizes copied in below.
    GIKit::DataObject object{};
    object.kind = kind;
    memcpy(object.header, &width, 4);
    memcpy(object.header + 4, &height, 4);
    return gitest::BlocksOfFourBytes(object);
}

// A GI folder with the files of the kinds given for each hash.
struct GIFolder
{
    TemporaryDirectory dir;
    std::string Path() const { return dir / "GI/Level"; }
    void Put(const Hash128& hash, const char* kind, const std::vector<uint8_t>& bytes)
    {
        gitest::PutGIDataFile(Path(), hash, kind, bytes);
    }
    // Writes the six files of one system. Each flag spoils one of them: withRsc false leaves the
    // core file out, goodEcm false writes a chart map that fails to load.
    void PutSystem(const Hash128& hash, bool withRsc = true, bool goodEcm = true)
    {
        Put(hash, "iws", Container(GIKit::kInputWorkspaceKind));
        Put(hash, "vis", Words({4, 7}));
        if (withRsc)
            Put(hash, "rsc", Container(GIKit::kRadSystemCoreKind));
        Put(hash, "taw", Container(GIKit::kTextureAlbedoWorkspaceKind));
        // Two sizes of 1, then a single texel of 9, which the first test reads back as texels[0].
        Put(hash, "rnt", Words({1, 1, 9}));
        // The bad map claims 3 by 3 but has only one word after its sizes, so reading it comes up
        // short; 1 by 1 is satisfied by that word.
        Put(hash, "ecm", goodEcm ? Words({1, 1, 0}) : Words({3, 3, 0}));
    }
};
}  // namespace

TEST(RadiosityDataManagerTest, WholeSystemLoadsAndItsImagesStartZeroed)
{
    GIFolder folder;
    const Hash128 hash(0x1234, 0x5678);
    folder.PutSystem(hash);
    RadiosityDataManager store;
    TestConsoleCapture console;
    store.LoadSystemsData(folder.Path(), {hash});
    EXPECT_TRUE(console.Empty()) << console.Text();
    ASSERT_EQ(1u, store.LoadedSystems().Size());
    RadiosityData* data = store.FindSystemData(hash);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->inputWorkspace);
    EXPECT_NE(nullptr, data->inputWorkspace->blocks[3].data);  // the bit-2 block
    EXPECT_EQ(nullptr, data->inputWorkspace->blocks[1].data);
    EXPECT_NE(nullptr, data->radiosityCore);
    EXPECT_EQ(nullptr, data->radiosityCore->blocks[1].data);  // only the first block
    EXPECT_NE(nullptr, data->albedoWorkspace);
    EXPECT_NE(nullptr, data->visibility);
    EXPECT_EQ(9u, data->normalTexture->texels[0]);
    EXPECT_EQ(1, data->chartMap->width);
    // The lookup goes by the key alone, so the value 3 beside it makes no difference and the same
    // record comes back.
    EXPECT_EQ(store.FindSystemData(Hash128WithInt{hash, 3}), data);

    // Loading makes no images. Asking for the emission image makes the albedo image as well.
    EXPECT_EQ(nullptr, data->albedoImage);
    uint8_t* emission = store.GetEmissionImage(*data);
    ASSERT_NE(nullptr, emission);
    ASSERT_NE(nullptr, data->albedoImage);
    // The default header is 4 wide and 2 high, which at 4 bytes a texel gives 32 bytes. The OR is
    // zero only when both images hold zero at that byte.
    for (int i = 0; i < 4 * 2 * 4; ++i)
        ASSERT_EQ(0, emission[i] | data->albedoImage[i]);
    EXPECT_EQ(data->albedoImage, store.GetAlbedoImage(*data));
    // Releasing drops the images but leaves the loaded data in place.
    store.ReleaseAlbedoAndEmissionImages();
    EXPECT_EQ(nullptr, data->albedoImage);
    EXPECT_NE(nullptr, data->radiosityCore);
}

TEST(RadiosityDataManagerTest, FailedSystemsKeepOnlyWhatTheRuleLeaves)
{
    GIFolder folder;
    const Hash128 noCore(1, 0), badCharts(2, 0);
    folder.PutSystem(noCore, false);
    folder.PutSystem(badCharts, true, false);
    RadiosityDataManager store;
    TestConsoleCapture console;
    store.LoadSystemsData(folder.Path(), {noCore, badCharts});
    // Neither hash counts as loaded, yet both still have a record that can be found below.
    EXPECT_EQ(0u, store.LoadedSystems().Size());
    EXPECT_EQ(1, console.CountContaining(
                     ("Failed loading system data for hash: 0x" + Hash16ToHexString(noCore.Bytes())).c_str()));
    EXPECT_EQ(1, console.CountContaining(
                     ("Failed loading system data for hash: 0x" + Hash16ToHexString(badCharts.Bytes())).c_str()));
    // One message for each cause: the absent rsc file cannot be opened, while the short ecm file
    // opens but cannot be read in full.
    EXPECT_EQ(1, console.CountContaining("Failed opening GI file"));
    EXPECT_EQ(1, console.CountContaining("Failed reading from"));

    // Without its core the other kinds stay.
    RadiosityData* data = store.FindSystemData(noCore);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->inputWorkspace);
    EXPECT_NE(nullptr, data->visibility);
    EXPECT_NE(nullptr, data->albedoWorkspace);
    EXPECT_EQ(nullptr, data->radiosityCore);
    EXPECT_EQ(nullptr, store.GetAlbedoImage(*data));  // no core, no size

    // A bad chart map takes the record with it; the albedo workspace loaded after it is all left.
    data = store.FindSystemData(badCharts);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->albedoWorkspace);
    EXPECT_EQ(nullptr, data->inputWorkspace);
    EXPECT_EQ(nullptr, data->visibility);
    EXPECT_EQ(nullptr, data->radiosityCore);
    EXPECT_EQ(nullptr, data->normalTexture);
}

TEST(RadiosityDataManagerTest, ProbeSetsMergeOnceAndClearingMarksEverySetChanged)
{
    GIFolder folder;
    const Hash128 probes(7, 7), missing(8, 8);
    folder.Put(probes, "rpc", Container(GIKit::kRadProbeSetCoreKind));
    RadiosityDataManager store;
    // Both sets are new, so both hash to zero and compare equal.
    EXPECT_TRUE(store.LoadedProbeSets().Equals(store.NewlyLoadedProbeSets()));
    {
        TestConsoleCapture console;
        store.LoadProbeSetsData(folder.Path(), {probes, missing});
        // This hash is already loaded, so the repeat adds no second member and leaves the newly
        // loaded set empty.
        store.LoadProbeSetsData(folder.Path(), {probes});
    }
    EXPECT_EQ(1u, store.LoadedProbeSets().Size());
    EXPECT_EQ(0u, store.NewlyLoadedProbeSets().Size());
    GIKit::RadProbeSetCore* core = store.FindProbeSetData(probes);
    ASSERT_NE(nullptr, core);
    EXPECT_NE(nullptr, core->blocks[4].data);
    EXPECT_EQ(nullptr, store.FindProbeSetData(missing));
    // The same hash finds nothing here, as a loaded probe set does not answer a cube map lookup.
    EXPECT_EQ(nullptr, store.FindCubeMapData(probes));

    store.ClearAll();
    EXPECT_TRUE(store.ProbeSets().empty());
    EXPECT_EQ(Hash128(), store.LoadedProbeSets().GetHash());

    // A new set starts with its changed flag off, so on a manager that never loaded anything the
    // flags seen below can only come from ClearAll.
    RadiosityDataManager empty;
    empty.ClearAll();
    EXPECT_TRUE(empty.Systems().empty());
    EXPECT_TRUE(empty.LoadedSystems().HashChanged());
    EXPECT_TRUE(empty.LoadedProbeSets().HashChanged());
    EXPECT_TRUE(empty.NewlyLoadedProbeSets().HashChanged());
    EXPECT_TRUE(empty.CubeMapsWanted().HashChanged());
    // Marked as changed, the set hashes anew, and no members still give zero.
    EXPECT_EQ(Hash128(), empty.LoadedSystems().GetHash());
}
