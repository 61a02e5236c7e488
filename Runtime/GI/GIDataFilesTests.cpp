/*
 * Tests GI data files by writing small files into a temporary directory and reading them back
 * through real file streams. Helpers build the bytes, either as plain 32-bit words or as a
 * complete GIKit container, and FileFixture keeps the file open while a reader runs. Good input is
 * checked for its contents, and damaged input for a refusal. For the refusals a counting allocator
 * is installed in GIKit to show that nothing stays allocated or, where a size is impossible, that
 * nothing was allocated at all. It has to be uninstalled before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileTestSupport.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/VeltoGeoStream.h"

namespace
{
void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The relative paths include folders that do not exist yet in a new temporary directory.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Lays the words out in the machine's own byte order, which is how the readers take them in.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

// An object of the kind with every block filled: block i holds i + 1 bytes of value i.
std::vector<uint8_t> FullContainer(GIKit::DataKind kind, int layoutOfFirst = 5)
{
    const GIKit::DataKindLayout& layout = GIKit::GetDataKindLayout(kind);
    GIKit::DataObject object{};
    object.kind = kind;
    memset(object.header, 0x5A, sizeof(object.header));
    // Owns the bytes that the object's blocks point to, so it must live until the object has been
    // written.
    std::vector<std::vector<uint8_t>> data(layout.blockCount);
    for (int i = 0; i < layout.blockCount; ++i)
    {
        data[i].assign(i + 1, uint8_t(i));
        object.blocks[i] = { data[i].data(), int32_t(i + 1), uint16_t(100 + i), uint16_t(i == 0 ? layoutOfFirst : 0) };
    }
    // The first call, without a buffer, returns the size needed; the second fills the vector made
    // to that size.
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}

// Opens the bytes as a file and runs the reader over a stream of it.
struct FileFixture
{
    TemporaryDirectory dir;
    FileAccessor file;
    explicit FileFixture(const std::vector<uint8_t>& bytes)
    {
        Save(dir / "data", bytes);
        file.Open((dir / "data").c_str(), FileOpenMode::Read);
    }
    // The file is closed here, before the member dir is destroyed.
    ~FileFixture() { file.Close(); }
};
}  // namespace

TEST(GIDataFilesTest, TagsPathsAndExtensions)
{
    struct Case
    {
        int index;
        const char* tag;
    };
    // Covers both ways to "neo", the table's own "nil" at 2, and the indices just outside the
    // range on either side.
    for (Case c : {Case{-1, "neo"}, Case{5, "neo"}, Case{6, "nil"}, Case{-2, "nil"}, Case{2, "nil"}, Case{0, "ref"},
                   Case{3, "ps3"}})
        EXPECT_STREQ(c.tag, GetGIPlatformTag(c.index)) << c.index;
    EXPECT_STREQ("ref", GetGIPlatformTag(static_cast<const GIKit::DataObject*>(nullptr)));

    // The low byte of each word comes first, so 0x0a3f... ends the first half of the name as
    // "3f0a" and 0x11 opens the second half.
    Hash128 hash(0x0a3f000000000000ull, 0x11);
    EXPECT_EQ("00/0000000000003f0a1100000000000000.rscneo", GetGIDataFilePath(hash, "rscneo"));
    EXPECT_EQ("rscneo", GetGIDataFileExtension("rsc"));
    EXPECT_EQ("rpcneo", GetGIDataFileExtension("rpc"));
    EXPECT_EQ("taw", GetGIDataFileExtension("taw"));
}

TEST(GIDataFilesTest, OpeningFallsBackToLightmapsOnlyInsideArchives)
{
    TemporaryDirectory dir;
    const std::string relative = GetGIDataFilePath(Hash128(1, 2), "vis");
    Save(dir / ("Scenes/GI/Level1/" + relative), Words({0}));
    Save(dir / ("Lightmaps/" + relative), Words({0}));
    {
        FileAccessor file;
        EXPECT_TRUE(OpenGIDataFile(file, dir / "Scenes/GI/Level1", relative));
        file.Close();
    }
    {
        // A local folder is not retried under Lightmaps.
        TestConsoleCapture console;
        FileAccessor file;
        EXPECT_FALSE(OpenGIDataFile(file, dir / "Other/GI/Level1", relative));
        // The failure must be logged once, naming the relative path and not the full one.
        EXPECT_EQ(1, console.CountContaining(("Failed opening GI file: '" + relative + "'.").c_str()));
        file.Close();
    }
    AssetBundleFileSystem& archive = GetAssetBundleFileSystem();
    const std::string inArchive = "archive:/bundle/Lightmaps/" + relative;
    // Maps one path inside the archive to a file on disk, so the fallback can be tested without
    // building a bundle. No redirect exists for the GI/Level1 path, so the first attempt has
    // nothing to open.
    archive.SetRedirect(inArchive.c_str(), (dir / ("Lightmaps/" + relative)).c_str());
    {
        FileAccessor file;
        EXPECT_TRUE(OpenGIDataFile(file, "archive:/bundle/GI/Level1", relative));
        file.Close();
    }
    // The archive file system is not owned by this test, so the redirect is taken out before its
    // target directory disappears.
    archive.RemoveRedirect(inArchive.c_str());
}

TEST(GIDataFilesTest, KitContainersLoadTheMaskedBlocksAndEndAfterTheLast)
{
    struct Case
    {
        GIKit::DataKind kind;
        uint32_t mask;
        std::vector<int> loaded;
    };
    // Which mask bit selects which block depends on the kind. Mask 0 still loads block 0 of a
    // system core, and mask 4 loads blocks 0 and 3 of an input workspace, whereas a probe set core
    // with only bit 3 set loads block 1 and not block 0.
    const Case cases[] = {
        {GIKit::kRadSystemCoreKind, 0, {0}},
        {GIKit::kInputWorkspaceKind, 4, {0, 3}},
        {GIKit::kRadProbeSetCoreKind, 0xFFFFFFFF, {0, 1, 2, 3, 4}},
        {GIKit::kRadProbeSetCoreKind, 1 << 3, {1}},
        {GIKit::kTextureAlbedoWorkspaceKind, 1, {0, 1}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = FullContainer(c.kind);
        FileFixture fixture(bytes);
        VeltoGeoStream stream(fixture.file);
        GIKit::DataObject* object = GIKit::ReadDataObject(stream, c.kind, c.mask);
        ASSERT_NE(nullptr, object) << c.kind;
        // Blocks left out by the mask must still be stepped over, so the stream ends behind the
        // whole container whatever was loaded.
        EXPECT_EQ(bytes.size(), stream.GetPosition());
        for (int i = 0; i < GIKit::GetDataKindLayout(c.kind).blockCount; ++i)
        {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), i) != c.loaded.end();
            ASSERT_EQ(expected, object->blocks[i].data != nullptr) << c.kind << " block " << i;
            if (expected)
            {
                EXPECT_EQ(i + 1, object->blocks[i].length);
                EXPECT_EQ(100 + i, object->blocks[i].type);
                // Block i has i + 1 bytes, so index i is its last byte; a block cut short would
                // show here.
                EXPECT_EQ(uint8_t(i), static_cast<uint8_t*>(object->blocks[i].data)[i]);
            }
        }
        EXPECT_EQ(0x5A, object->header[0]);
        GIKit::DeleteDataObject(object);
    }
    // Layout 1 is stored in the first block, and its tag must come from the file rather than from
    // the running build.
    FileFixture tagged(FullContainer(GIKit::kRadSystemCoreKind, 1));
    VeltoGeoStream stream(tagged.file);
    GIKit::RadSystemCore* core = GIKit::ReadRadSystemCore(stream, 0);
    EXPECT_STREQ("sse", GetGIPlatformTag(core));
    GIKit::DeleteDataObject(core);
}

namespace
{
// Counts all allocations and those not yet freed, so a test can tell a refusal before allocating
// from one that cleaned up afterwards.
struct CountingAllocator : GIKit::IAllocator
{
    int allocations = 0, live = 0;
    void* Allocate(size_t size, size_t) override
    {
        ++allocations;
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
        // bytes become 32.
        return aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void Free(void* pointer) override
    {
        // Freeing null is allowed and must not lower the count.
        live -= pointer != nullptr;
        free(pointer);
    }
};
}  // namespace

TEST(GIDataFilesTest, BadContainersAreRefusedWithoutHalfMadeObjects)
{
    std::vector<uint8_t> good = FullContainer(GIKit::kInputWorkspaceKind);
    std::vector<uint8_t> badMagic = good, badVersion = good, shortFile = good, negative = good, tooLong = good;
    badMagic[0] ^= 1;
    badVersion[4] = 16;
    shortFile.pop_back();
    // Byte 28 holds the first block's length. The second block's length follows at 28 + 4 + 1 + 4
    // = 37: past that length, the block's single data byte and four bytes more.
    const size_t firstLength = 8 + 16 + 4;
    const int32_t minus = -1, huge = 0x7FFFFFF0;
    memcpy(&negative[firstLength], &minus, 4);
    memcpy(&tooLong[firstLength + 4 + 1 + 4], &huge, 4);  // the second block's length

    struct Case
    {
        const std::vector<uint8_t>* bytes;
        bool allocates;
    };
    // A wrong magic or version must be refused before any allocation. The other three fail later,
    // when memory has already been taken, and must give all of it back.
    for (Case c : {Case{&badMagic, false}, Case{&badVersion, false}, Case{&shortFile, true}, Case{&negative, true},
                   Case{&tooLong, true}})
    {
        SCOPED_TRACE(c.bytes == &tooLong ? "long" : c.bytes == &negative ? "negative" : "other");
        CountingAllocator counting;
        GIKit::InstallAllocator(&counting);
        FileFixture fixture(*c.bytes);
        VeltoGeoStream stream(fixture.file);
        EXPECT_EQ(nullptr, GIKit::ReadInputWorkspace(stream, 0xFFFFFFFF));
        GIKit::UninstallAllocator();
        EXPECT_EQ(c.allocates, counting.allocations > 0);
        EXPECT_EQ(0, counting.live);
    }
}

TEST(GIDataFilesTest, VisibilityNormalTextureAndChartMap)
{
    {
        // A length of 8 followed by the two words that make up those 8 bytes.
        FileFixture fixture(Words({8, 1, 2}));
        VeltoGeoStream stream(fixture.file);
        GIVisibilityData* vis = ReadPrecomputedVisibilityData(stream);
        ASSERT_NE(nullptr, vis);
        EXPECT_EQ(8, vis->length);
        EXPECT_EQ(2, static_cast<int32_t*>(vis->data)[1]);
        DestroyPrecomputedVisibilityData(vis);
    }
    {
        // 2 x 2 texels need 16 bytes and only 12 follow the size.
        FileFixture fixture(Words({2, 2, 1, 2, 3}));  // one texel short
        VeltoGeoStream stream(fixture.file);
        EXPECT_EQ(nullptr, ReadRadiosityNormalTexture(stream));
    }
    {
        FileFixture fixture(Words({2, 1, 7, 9}));
        VeltoGeoStream stream(fixture.file);
        RadiosityNormalTexture* rnt = ReadRadiosityNormalTexture(stream);
        ASSERT_NE(nullptr, rnt);
        // The texels sit directly behind the 16-byte record, so they are aligned only as long as
        // that size holds.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(rnt->texels) % 16);
        EXPECT_EQ(9u, rnt->texels[1]);
        DestroyRadiosityNormalTexture(rnt);
    }
    {
        // 0 x 5 has no texels: the read succeeds and leaves the null data as it was.
        FileFixture fixture(Words({0, 5}));
        VeltoGeoStream stream(fixture.file);
        GIEcmData* ecm = CreateGIEcmData(0, 0);
        EXPECT_TRUE(ReadGIEcmData(stream, *ecm));
        EXPECT_EQ(nullptr, ecm->data);
        DestroyGIEcmData(ecm);
    }
    // Sizes the rest of the file cannot hold fail before anything is allocated for them.
    for (std::vector<uint8_t> bytes : {Words({20, 1}), Words({-4}), Words({65536, 65536, 1}), Words({9, 2, 1}),
                                       Words({-2, -2, 1, 2, 3, 4})})
    {
        // Each input must fail in all three readers. 65536 x 65536 words are 2^34 bytes, which
        // 32-bit arithmetic would wrap to 0. The pair -2, -2 has the positive product 4 and enough
        // bytes behind it, so only the sign check can refuse it.
        CountingAllocator counting;
        GIKit::InstallAllocator(&counting);
        {
            FileFixture fixture(bytes);
            VeltoGeoStream a(fixture.file);
            EXPECT_EQ(nullptr, ReadPrecomputedVisibilityData(a));
            VeltoGeoStream b(fixture.file);
            EXPECT_EQ(nullptr, ReadRadiosityNormalTexture(b));
            VeltoGeoStream c(fixture.file);
            GIEcmData ecm;
            EXPECT_FALSE(ReadGIEcmData(c, ecm));
            // Released while the counting allocator is still installed, so that memory goes back
            // to the allocator it came from.
            GIKit::Free(ecm.data);
        }
        GIKit::UninstallAllocator();
        EXPECT_EQ(0, counting.allocations);
    }
}
