/*
 * Exercises procedural materials and textures from queueing through linking, generation and upload
 * to stored form. The fixture gives a test its own substance system, a hand-moved clock, a
 * two-graph package and a recording device, so results are read back as queue counts, kit call
 * counts, log messages and recorded uploads. Without the worker thread a test drives the work
 * itself: RunWorkerPass links and generates, then Update on the main side integrates the results.
 * Materials and textures point at each other, so what a test makes is kept in one list that
 * TearDown destroys with materials ahead of their outputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Procedural/PackSubstances.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

using namespace ProceduralKit;

namespace
{
// Stands in for the clock that SubstanceSystem reads. It is a global that outlives the fixture, so
// a test that moves it has to put it back to 0.
double g_Time = 0.0;
double TestTime()
{
    return g_Time;
}

// The identifiers 10 and 30 are what MakeMaterial places in its textures' UIDs. If the two sides
// differ, linking cannot find the output and the material ends up broken.
const PackageOutputSpec kTileOutputs[] = {{10, kChannelColor, kPatternChecker}};
const PackageOutputSpec kNoiseOutputs[] = {{30, kChannelGray, kPatternNoise}};
// Identifiers 20 and 21 are repeated in MakeMaterial for the inputs of the same names, which ties
// the stored inputs to those of the package.
const PackageInputSpec kTileInputs[] = {
    {20, "scale", kInputFloat1, 1, 64, {2, 0, 0, 0}},
    {21, "$time", kInputFloat1, 0, 100000, {0, 0, 0, 0}},
};

std::vector<uint8_t> TwoGraphPackage()
{
    // Both graphs sit in one package so that a test can link different prototypes, or the same one
    // twice, from a single archive and count the pushes.
    const PackageGraphSpec graphs[] = {{"tiles", kTileOutputs, 1, kTileInputs, 2},
                                       {"noise", kNoiseOutputs, 1, nullptr, 0}};
    return WritePackage(graphs, 2);
}

template<class T>
T* Make()
{
    // The object is produced and reset but not awakened. The caller fills in its fields first and
    // then calls Awake, which acts on them.
    T* object = Object::Produce<T>(T::GetClassIDStatic() == ProceduralTexture::kClassID ? MemoryLabel::Texture
                                                                                       : MemoryLabel::BaseObject);
    object->Reset();
    return object;
}

// Sets the first scalar and leaves the other components at their defaults, which is enough for the
// one-component inputs. The two-component "$outputsize" case also changes just its first value.
SubstanceInput MakeInput(const char* name, int internalType, uint32_t identifier, float value)
{
    SubstanceInput input;
    input.name = name;
    input.internalType = internalType;
    input.internalIdentifier = identifier;
    input.value.scalar[0] = value;
    return input;
}

class ProceduralTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Passing false leaves out the worker thread, so nothing is generated until a test calls
        // RunWorkerPass and the counts stay predictable. The system comes before any object is
        // made because awakening a material puts it in this system's queues.
        SetSubstanceSystem(new SubstanceSystem(false));
        SetSubstanceTimeSource(&TestTime);
        ClearFailures();
        // Failures and call counts belong to the kit rather than to the fixture, so they are
        // cleared here to keep one test's settings out of the next.
        ResetCallCounts();
        package = Make<SubstanceArchive>();
        package->SetPackageData(TwoGraphPackage());
    }
    void TearDown() override
    {
        // Objects go while the system still exists, because destroying an output calls
        // RemoveMaterial on it. Materials stand at the front of the list and are destroyed before
        // their textures, and the package they refer to goes last.
        for (Object* o : made)
            DeleteObject(o);
        DeleteObject(package);
        ClearFailures();
        SetSubstanceSystem(nullptr);
        SetSubstanceTimeSource(nullptr);
    }
    SubstanceSystem& System() { return *GetSubstanceSystem(); }

    // Awake uploads a placeholder for the empty texture, so a call adds one entry to the recorded
    // uploads. Tests that count uploads or read the last one must allow for it.
    ProceduralTexture* MakeTexture(uint32_t packageId, int format = 1)
    {
        ProceduralTexture* t = Make<ProceduralTexture>();
        // The package's output identifier sits in the upper 32 bits of the UID: output 10 is
        // stored as 0xA00000000.
        t->m_SubstanceTextureUID = uint64_t(packageId) << 32;
        t->m_Format = format;
        t->Awake(kDidLoadFromDisk);
        made.push_back(t);
        return t;
    }
    // A material of the "tiles" graph with one raw output, as loaded (awake queues it).
    ProceduralMaterial* MakeMaterial(const char* prototype = "tiles", int behaviour = 1, uint32_t flags = 0)
    {
        ProceduralMaterial* m = Make<ProceduralMaterial>();
        m->SetName(prototype);
        m->m_PrototypeName = prototype;
        m->m_SubstancePackage = package;
        m->m_LoadingBehavior = behaviour;
        m->m_Flags = flags;
        // Sizes are exponents of two: 3 gives 8 pixels on a side, the width the generation tests
        // read back.
        m->m_Width = m->m_Height = 3;
        m->m_GenerateMipmaps = false;
        const bool tiles = std::string(prototype) == "tiles";
        // The output has to match the graph, 10 for "tiles" and 30 for "noise". The "noise" graph
        // has no inputs, so such a material starts with an empty input list that tests can fill
        // freely.
        m->m_Textures.push_back(MakeTexture(tiles ? 10 : 30));
        if (tiles)
        {
            m->m_Inputs.push_back(MakeInput("scale", kInputFloat1, 20, 2));
            m->m_Inputs.push_back(MakeInput("$time", kInputFloat1, 21, 0));
        }
        // Runs after the fields are set because it acts on the loading behaviour. With 1 the
        // material waits in the load queue; with 0 it stays out of the queues and a test links it
        // directly.
        m->Awake(kDidLoadFromDisk);
        // Goes in at the front, while MakeTexture appends, so that TearDown reaches the material
        // before its output.
        made.insert(made.begin(), m);
        return m;
    }
    ProceduralMaterial* MakeLinked(uint32_t flags = 0)
    {
        // Behaviour 0 keeps the material out of the load queue, so the direct pack call is what
        // links it and the request counts start from zero.
        ProceduralMaterial* m = MakeMaterial("tiles", 0, flags);
        PackSubstances({m});
        // An EXPECT rather than an ASSERT, since the fatal form needs a function that returns
        // void.
        EXPECT_TRUE(m->IsLinked());
        return m;
    }

    // A member, so the recording device is in place before SetUp runs and remains until after
    // TearDown, when destroyed textures still ask it to delete their uploads.
    TextureDeviceScope devices;
    SubstanceArchive* package = nullptr;
    // Holds what TearDown must delete. A test that destroys an object itself has to erase it from
    // here first, or it would be deleted twice.
    std::vector<Object*> made;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Queues

TEST_F(ProceduralTest, PendingValuesLastOneFrameUnlessARequestTakesThem)
{
    ProceduralMaterial* m = MakeLinked();
    const float two[4] = {4, 0, 0, 0};
    m->SetInputValue("scale", two);
    EXPECT_EQ(1u, System().GetPendingInputCount());
    // No request took the value, so the frame's update drops it from the pending list.
    System().Update(false);
    EXPECT_EQ(0u, System().GetPendingInputCount());

    m->SetInputValue("scale", two);
    System().QueueSubstance(m);
    // Queueing the same material again joins the waiting request instead of adding a second one.
    // That request has also absorbed the pending value, so the pending count returns to 0.
    System().QueueSubstance(m);
    EXPECT_EQ(1u, System().GetRequestCount());
    ASSERT_NE(nullptr, System().FindRequest(m));
    EXPECT_EQ(1u, System().FindRequest(m)->inputValues.count("scale"));
    EXPECT_EQ(0u, System().GetPendingInputCount());
    // A value set while the request waits joins it.
    const float three[4] = {3, 0, 0, 0};
    m->SetInputValue("scale", three);
    EXPECT_EQ(3.0f, System().FindRequest(m)->inputValues.at("scale").scalar[0]);
    System().Update(true);
    EXPECT_EQ(0u, System().GetRequestCount());
}

TEST_F(ProceduralTest, AValueForAMaterialWaitingToLoadIsStoredAtOnce)
{
    ProceduralMaterial* m = MakeMaterial();
    EXPECT_EQ(1u, System().GetLoadQueueCount());
    const float five[4] = {5, 0, 0, 0};
    // The material is still in the load queue and has no generated result to update, so the value
    // goes straight into its input and nothing is left pending.
    m->SetInputValue("scale", five);
    EXPECT_EQ(5.0f, m->FindInput("scale")->value.scalar[0]);
    EXPECT_EQ(0u, System().GetPendingInputCount());
}

TEST_F(ProceduralTest, FinishedRecordsIntegrateFortyOneAFrame)
{
    // An update integrates at most 41 finished records. Of 50, the first call leaves 50 - 41 = 9
    // and the second takes those.
    for (int i = 0; i < 50; ++i)
        System().AppendFinished(new SubstanceRecord());
    System().Update(false);
    EXPECT_EQ(9u, System().GetFinishedCount());
    System().Update(false);
    EXPECT_EQ(0u, System().GetFinishedCount());
}

TEST_F(ProceduralTest, BatchesRemovalAndAnimation)
{
    ProceduralMaterial* m = MakeMaterial("tiles", 1, kProceduralAnimated);
    EXPECT_FALSE(System().IsBatchDone());
    // Starting the batch is enough for IsBatchDone to turn true, although no worker pass has run.
    // The animated list then holds the material, which gives the removal below something to take
    // out.
    System().BeginLoadBatch();
    EXPECT_TRUE(System().IsBatchDone());
    EXPECT_EQ(1u, System().GetAnimatedCount());
    // Removal both marks the material and takes it out of the load and animated queues, so later
    // updates have no pointer to an object that may be going away.
    System().RemoveMaterial(m);
    EXPECT_TRUE(m->m_Flags & kProceduralRemoved);
    EXPECT_EQ(0u, System().GetLoadQueueCount());
    EXPECT_EQ(0u, System().GetAnimatedCount());
    // Removed materials are not put back by a second removal or kept by the queues.
    System().RemoveMaterial(m);
}

TEST_F(ProceduralTest, TimeUpdatesOnlyAfterTheRateHasPassed)
{
    ProceduralMaterial* m = MakeLinked(kProceduralAnimated);
    System().AddAnimated(m);
    ASSERT_EQ(1u, System().GetAnimatedCount());
    // Neither 0.0 nor 0.03 seconds is enough for a new request, while 0.05 is. The update rate
    // therefore lies between the last two, and the request carries the clock's value as "$time".
    for (double t : {0.0, 0.03})
    {
        g_Time = t;
        System().Update(false);
        EXPECT_EQ(nullptr, System().FindRequest(m)) << t;
    }
    g_Time = 0.05;
    System().Update(false);
    ASSERT_NE(nullptr, System().FindRequest(m));
    EXPECT_FLOAT_EQ(0.05f, System().FindRequest(m)->inputValues.at("$time").scalar[0]);
    // Quitting drops requests and does not animate.
    System().Update(true);
    g_Time = 1.0;
    System().Update(true);
    EXPECT_EQ(0u, System().GetRequestCount());
    // Later tests share this clock and expect it to begin at 0.
    g_Time = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Inputs

TEST_F(ProceduralTest, ApplyInputValueNormalisesByTypeRangeAndItems)
{
    // Uses "noise" for its empty input list and behaviour 0 so that no queue is involved:
    // ApplyInputValue alone decides what is stored.
    ProceduralMaterial* m = MakeMaterial("noise", 0);
    struct Case
    {
        int internalType;
        int type;
        uint32_t flags;
        float minimum, maximum;
        float given, stored;
    };
    // Integers gain a half and are then truncated: 2.5 becomes 3, and -1.7 becomes -1.2 and then
    // -1. Flag 0x10 turns on the range, whose integer limits are truncated as well, so 0.9 to 5.9
    // acts as 0 to 5 and 7.2 is stored as 5. For an enum with items 2 and 4, a value between them
    // takes the lower one, 3.9 to 2, and 4.7 above the last item stays as given.
    const Case cases[] = {
        {kInputInt1, 1, 0, 0, 0, 2.5f, 3.0f},         {kInputInt1, 1, 0, 0, 0, -1.7f, -1.0f},
        {kInputFloat1, 1, 0x10, 0, 1, -0.5f, 0.0f},   {kInputFloat1, 1, 0x10, 0, 1, 1.5f, 1.0f},
        {kInputInt1, 1, 0x10, 0.9f, 5.9f, 7.2f, 5.0f}, {kInputInt1, 1, 0x10, 0.9f, 5.9f, -3.0f, 0.0f},
        {kInputInt1, 7, 0, 0, 0, 3.9f, 2.0f},          {kInputInt1, 7, 0, 0, 0, 4.7f, 4.7f},
    };
    for (const Case& c : cases)
    {
        // Replaces the whole list, so the reference taken below is good just for this pass of the
        // loop.
        m->m_Inputs.assign(1, MakeInput("v", c.internalType, 1, 0));
        SubstanceInput& input = m->m_Inputs[0];
        input.type = c.type;
        input.flags = c.flags;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        if (c.type == 7)
            input.enumValues = {{2, "two"}, {4, "four"}};
        SubstanceValue v;
        v.scalar[0] = c.given;
        m->ApplyInputValue("v", v);
        EXPECT_EQ(c.stored, input.value.scalar[0]) << c.given;
    }
    // The same float twice changes the input once; a texture counts every time.
    m->m_Inputs.assign(1, MakeInput("v", kInputFloat1, 1, 0));
    SubstanceValue v;
    v.scalar[0] = 0.25f;
    m->ApplyInputValue("v", v);
    EXPECT_TRUE(m->m_Inputs[0].flags & kSubstanceInputChanged);
    // The mark is cleared by hand so that the next call shows whether an equal value sets it
    // again.
    m->m_Inputs[0].flags = 0;
    m->ApplyInputValue("v", v);
    EXPECT_FALSE(m->m_Inputs[0].flags & kSubstanceInputChanged);
    // Type 8 is the texture case. The value given is the same as before, yet the input is marked
    // changed, since equal scalars say nothing about a texture's contents.
    m->m_Inputs[0].type = 8;
    m->ApplyInputValue("v", v);
    EXPECT_TRUE(m->m_Inputs[0].flags & kSubstanceInputChanged);
    // There is no assertion: an unknown name has to be ignored, and returning normally is the
    // result.
    m->ApplyInputValue("no such input", v);
}

TEST_F(ProceduralTest, CloneFlagsAndItsFirstRebuildMakesItsOwnTextures)
{
    // The source has the constant-size flag so that its loss can be seen. The clone keeps the
    // animated flag, drops the constant one and gains the two that give it its own outputs and
    // keep its linked data in the package.
    ProceduralMaterial* m = MakeLinked(kProceduralConstantSizeAndSeed | kProceduralAnimated);
    ProceduralMaterial* copy = m->Clone();
    made.insert(made.begin(), copy);
    EXPECT_EQ(uint32_t(kProceduralCloneOutputs | kProceduralKeepLinkedInPackage | kProceduralAnimated), copy->m_Flags);
    EXPECT_EQ(m->m_Textures[0].GetInstanceID(), copy->m_Textures[0].GetInstanceID());
    copy->RebuildTextures();
    // Fatal on purpose: if the clone still shared the texture, the line that adds it to the list
    // would cause a double deletion. Until the rebuild both materials refer to the same output.
    ASSERT_NE(m->m_Textures[0].GetInstanceID(), copy->m_Textures[0].GetInstanceID());
    made.push_back(copy->GetTextures()[0]);
    EXPECT_EQ(copy, copy->GetTextures()[0]->m_Material);
    // The rebuild leaves the clone waiting in exactly one of the two queues. The sum is tested so
    // that it does not matter which.
    EXPECT_EQ(1u, System().GetLoadQueueCount() + System().GetRequestCount());
}

// ---------------------------------------------------------------------------------------------
// Textures

TEST_F(ProceduralTest, DeviceFormatFollowsTheOutputFormat)
{
    // Indexed by the stored output format. Formats 1 and 3 both give plain RGBA32, while 0 and 2
    // give the two PVRTC kinds.
    const int expected[] = {kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, kTexFormatPVRTC_RGB4, kTexFormatRGBA32};
    for (int format = 0; format < 4; ++format)
        EXPECT_EQ(expected[format], MakeTexture(10, format)->GetDeviceFormat()) << format;
    // Made without MakeTexture because the usage mode has to be set before Awake, whose format
    // step turns usage 3 into 4.
    ProceduralTexture* t = Make<ProceduralTexture>();
    made.push_back(t);
    t->SetUsageMode(3);
    t->Awake(kDidLoadFromDisk);
    EXPECT_EQ(4, t->GetUsageMode());
    // The placeholder is one red texel that the device may read later.
    const RecordedUpload& placeholder = devices.device->uploads.back();
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0, 0, 0xFF}), placeholder.bytes);
    EXPECT_EQ(uint32_t(kUploadKeepsPointer), placeholder.flags);
}

TEST_F(ProceduralTest, IntegrationUploadsTheChainAndUpdatesInPlaceAtTheSameSize)
{
    ProceduralTexture* t = MakeTexture(10, 1);
    // The buffer covers the whole chain because IntegrateOutput passes the device the size of all
    // its levels. The larger side runs 256, 128, 64 and so on down to 1, which makes 9 levels.
    std::vector<uint8_t> pixels(size_t(CalculateMipChainSize(256, 128, kTexFormatRGBA32, 9)), 7);
    SubstanceTextureOutput output;
    output.pixels = pixels.data();
    output.width = 256;
    output.height = 128;
    // Zero asks IntegrateOutput to work out the level count, which it also writes back into the
    // output.
    output.mipCount = 0;
    const size_t deletedBefore = devices.device->deleted.size();
    t->IntegrateOutput(output);
    EXPECT_EQ(9, output.mipCount);
    EXPECT_EQ(9, devices.device->uploads.back().mipCount);
    EXPECT_EQ(uint32_t(kUploadCreate), devices.device->uploads.back().flags);
    EXPECT_EQ(deletedBefore + 1, devices.device->deleted.size()); // the placeholder
    output.mipCount = 9;
    // Size, level count and format match the previous upload, so the device texture is updated
    // with flags 0 and nothing is deleted.
    t->IntegrateOutput(output);
    EXPECT_EQ(0u, devices.device->uploads.back().flags);
    EXPECT_EQ(deletedBefore + 1, devices.device->deleted.size());
    EXPECT_EQ(kProceduralTextureGenerated, t->GetState());
    // Changing the width and level count forces the old texture out and a new one in, which
    // accounts for the second deletion.
    output.width = 128;
    output.mipCount = 1;
    t->IntegrateOutput(output);
    EXPECT_EQ(uint32_t(kUploadCreate), devices.device->uploads.back().flags);
    EXPECT_EQ(deletedBefore + 2, devices.device->deleted.size());
}

TEST_F(ProceduralTest, GetPixels32NeedsARawReadableOutput)
{
    TextureLogCapture log;
    // The readable flag makes IntegrateOutput keep a copy of the pixels in m_BakedData, the source
    // that GetPixels32 reads from.
    ProceduralMaterial* m = MakeMaterial("noise", 0, kProceduralReadable);
    ProceduralTexture* t = m->GetTextures()[0];
    std::vector<uint8_t> pixels(4 * 4 * 4);
    // A different value in each byte lets the comparison catch a swapped channel or a shifted row.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    SubstanceTextureOutput output{pixels.data(), 4, 4, 0, 1};
    t->IntegrateOutput(output);
    EXPECT_EQ(pixels, t->m_BakedData);
    std::vector<Color32> read(16);
    ASSERT_TRUE(t->GetPixels32(read.data()));
    EXPECT_EQ(0, std::memcmp(read.data(), pixels.data(), pixels.size()));

    // The output format is checked before the material's flags, so this refusal gives the RAW
    // message. It is set back to 1 below to let the call reach the readable check.
    t->m_Format = 0;
    EXPECT_FALSE(t->GetPixels32(read.data()));
    EXPECT_TRUE(log.Contains("Substance noise should be set to RAW in order to use GetPixels32 on its texture outputs."));
    t->m_Format = 1;
    m->m_Flags &= ~uint32_t(kProceduralReadable);
    EXPECT_FALSE(t->GetPixels32(read.data()));
    EXPECT_TRUE(log.Contains("The isReadable property of Substance noise should be set to true"));
    // A texture that was never baked has nothing to upload again.
    const size_t uploads = devices.device->uploads.size();
    // The new texture has no baked width, so UploadToGfxDevice returns before it tries either the
    // kept bytes or a reload from disk.
    MakeTexture(10)->UploadToGfxDevice();
    EXPECT_EQ(uploads + 1, devices.device->uploads.size()); // only the new texture's placeholder
}

TEST_F(ProceduralTest, BlockFormatOutputsAreEncodedOrUploadedUncompressedNeverBlank)
{
    TextureLogCapture log;
    // Scale 2 over 8 pixels: cells of 4, dark first.
    const auto lit = [](int x, int y) { return ((x / 4 + y / 4) & 1) != 0; };

    // A DXT device format: the upload is the encoded checker.
    ProceduralMaterial* dxt = MakeMaterial();
    // Set after Awake, which would otherwise compute the format again. None of the stored output
    // formats leads to DXT5, so this is the way for the test to reach the encoder.
    dxt->GetTextures()[0]->m_DeviceFormat = kTexFormatDXT5;
    // The worker pass links the material and generates the pixels; the update that follows hands
    // them to the texture and uploads them. The last recorded upload is therefore the generated
    // image.
    System().RunWorkerPass();
    System().Update(false);
    ASSERT_EQ(kProceduralTextureGenerated, dxt->GetTextures()[0]->GetState());
    const RecordedUpload encoded = devices.device->uploads.back();
    ASSERT_EQ(int(kTexFormatDXT5), encoded.format);
    // DXT5 stores 16 bytes for a block of 4 x 4 pixels, so 8 x 8 pixels take four blocks, 64
    // bytes.
    ASSERT_EQ(size_t(CalculateImageSize(8, 8, kTexFormatDXT5)), encoded.bytes.size());
    std::vector<uint8_t> decoded(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT5, 8, 8, encoded.bytes.data(), 8, 8, decoded.data()));
    // Block compression loses some precision, hence the tolerance of 8. The uncompressed case
    // further down is compared exactly.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(lit(x, y) ? 255 : 0, int(decoded[(y * 8 + x) * 4]), 8) << x << ", " << y;
    EXPECT_FALSE(log.Contains("has no encoder here"));

    // PVRTC (Format 0) has no encoder here: RGBA32 pixels of the pattern, one warning for any
    // number of generations, and the second upload updates in place.
    ProceduralMaterial* pvrtc = MakeMaterial("tiles", 1, kProceduralReadable);
    ProceduralTexture* t = pvrtc->GetTextures()[0];
    t->SetName("Tiles Diffuse");
    t->m_Format = 0;
    // Called by hand because Awake has already run with the earlier format.
    t->ComputeDeviceFormat();
    ASSERT_EQ(int(kTexFormatPVRTC_RGBA4), t->GetDeviceFormat());
    for (int generation = 0; generation < 2; ++generation)
    {
        // The first generation comes from the load queue that awakening filled; the second needs a
        // rebuild to be queued again.
        if (generation == 1)
            pvrtc->RebuildTextures();
        System().RunWorkerPass();
        System().Update(false);
        const RecordedUpload& upload = devices.device->uploads.back();
        ASSERT_EQ(int(kTexFormatRGBA32), upload.format);
        // The first output differs in shape from what the texture last recorded and creates a
        // device texture. The second matches it in size, levels and format, so it carries no
        // create flag.
        EXPECT_EQ(generation == 0 ? uint32_t(kUploadCreate) : 0u, upload.flags);
        ASSERT_EQ(size_t(8 * 8 * 4), upload.bytes.size());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(lit(x, y) ? 255 : 0, int(upload.bytes[(y * 8 + x) * 4])) << x << ", " << y;
    }
    EXPECT_EQ(kProceduralTextureGenerated, t->GetState());
    // Counting messages rather than looking for one shows that the warning is given once per
    // texture, however often it generates. The message names the device format, 33, that could not
    // be encoded.
    EXPECT_EQ(1, std::count_if(log.Messages().begin(), log.Messages().end(), [](const std::string& m) {
                  return m.find("Procedural texture 'Tiles Diffuse' of format 33 has no encoder here") != std::string::npos;
              }));
}

TEST_F(ProceduralTest, DestroyingAnOutputRemovesItsMaterial)
{
    ProceduralMaterial* m = MakeMaterial();
    ProceduralTexture* t = m->GetTextures()[0];
    // Taken off the list first because the test deletes the texture itself.
    made.erase(std::find(made.begin(), made.end(), t));
    // Cleanup of the output passes its material to RemoveMaterial: a material that has lost an
    // output must not stay queued for generation.
    DeleteObject(t);
    EXPECT_TRUE(m->m_Flags & kProceduralRemoved);
    EXPECT_EQ(0u, System().GetLoadQueueCount());
}

TEST_F(ProceduralTest, AMaterialAndItsOutputsForgetEachOtherWhicheverGoesFirst)
{
    ProceduralMaterial* m = MakeMaterial();
    ProceduralTexture* t = m->GetTextures()[0];
    made.erase(std::find(made.begin(), made.end(), m));
    // The material goes first here and has to clear its outputs' back pointers, or the texture's
    // own cleanup in TearDown would follow a dangling one.
    DeleteObject(m);
    EXPECT_EQ(nullptr, t->m_Material);

    ProceduralMaterial* other = MakeMaterial();
    ProceduralTexture* output = other->GetTextures()[0];
    made.erase(std::find(made.begin(), made.end(), output));
    // The opposite order: the texture clears its slot in the material's cache but leaves the slot
    // in place, so the list keeps its length and holds a null.
    DeleteObject(output);
    EXPECT_EQ(nullptr, other->GetTextures()[0]);
    // The gap breaks the material instead of reaching the destroyed output.
    PackSubstances({other});
    EXPECT_TRUE(other->m_Flags & kProceduralBroken);
}

// ---------------------------------------------------------------------------------------------
// Stored form

TEST_F(ProceduralTest, StoredRecordsReadWithTheirFixUps)
{
    // The flags carry bits that should not survive storage, so the masks can be followed by
    // number: with the removed mark the value is 0x14025 before writing.
    ProceduralMaterial* m = MakeMaterial("tiles", 2, 0x10025);
    // An empty prototype name is filled from the material's own name, "tiles", during the
    // transfer.
    m->m_PrototypeName.clear();
    m->m_Inputs[0].flags = 0x14;
    m->m_Inputs[0].alteredTexturesUID = {9, 3};
    m->m_Flags |= kProceduralRemoved;
    std::vector<uint8_t> bytes = FuzzWriteObject(*m);
    EXPECT_EQ(0x4025u, m->m_Flags); // written unchanged, then the stale bit is cleared
    m->m_Flags &= ~uint32_t(kProceduralRemoved);
    EXPECT_EQ("tiles", m->m_PrototypeName);

    ProceduralMaterial* copy = MakeMaterial("noise", 0);
    // Reading takes 0x4025 down to 0x24, dropping bit 0x1 as well as the removed mark 0x4000. The
    // input's flags change from 0x14 to 0x18, with bit 0x04 replaced by 0x08.
    FuzzReadInto(*copy, 0, bytes.data(), bytes.size());
    // The removed mark is not taken from stored data.
    EXPECT_EQ(0x24u, copy->m_Flags);
    EXPECT_EQ(2, copy->m_LoadingBehavior);
    ASSERT_EQ(2u, copy->m_Inputs.size());
    EXPECT_EQ(0x18u, copy->m_Inputs[0].flags);
    EXPECT_EQ((std::set<uint32_t>{3, 9}), copy->m_Inputs[0].alteredTexturesUID);

    // Without a stored loading behaviour the legacy bit decides it.
    TypeTree tree;
    GenerateTypeTreeOfObject(*m, tree, 0);
    TypeTreeIterator behaviour = FindChildNode(tree.Root(), "m_LoadingBehavior");
    ASSERT_FALSE(behaviour.IsNull());
    // Gives the node the name of the tree's first child, so the converting reader finds no
    // m_LoadingBehavior. The behaviour then comes out as 1 instead of the stored 2.
    EditableNode(behaviour).m_NameStrOffset = EditableNode(tree.Root().Children()).m_NameStrOffset;
    ProceduralMaterial* converted = MakeMaterial("noise", 0);
    FuzzConvertInto(*converted, tree, bytes.data(), bytes.size());
    EXPECT_EQ(0x24u, converted->m_Flags);
    EXPECT_EQ(1, converted->m_LoadingBehavior);
}

TEST_F(ProceduralTest, StoredTextureClampsItsFormatAndAlignsItsFlags)
{
    ProceduralTexture* t = MakeTexture(10, 1);
    // The transfer clamps after passing the field on, so 7 reaches the bytes while the object in
    // memory ends at 0. Reading those bytes therefore tests the clamp on the reading side too.
    t->m_Format = 7;
    std::vector<uint8_t> bytes = FuzzWriteObject(*t);
    EXPECT_EQ(0, t->m_Format);
    ProceduralTexture* copy = MakeTexture(10, 1);
    copy->m_Format = 5;
    FuzzReadInto(*copy, 0, bytes.data(), bytes.size());
    EXPECT_EQ(0, copy->m_Format);
    // A two-character input name: length, two bytes, two bytes of padding.
    SubstanceInput input;
    input.name = "ab";
    Bytes written = WriteToBytes(input);
    // The length is a four-byte integer with its low byte first: 2 is written as 02 00 00 00. The
    // two letters end at byte 6, and two zero bytes bring the next field to a multiple of four.
    EXPECT_EQ(0, std::memcmp(written.data(), "\x02\0\0\0ab\0\0", 8));
}

// ---------------------------------------------------------------------------------------------
// Linking

TEST_F(ProceduralTest, AMaterialLinkedAgainLetsItsEarlierShareGo)
{
    ProceduralMaterial* a = MakeMaterial("tiles", 0);
    ProceduralMaterial* b = MakeMaterial("tiles", 0);
    // Materials of one prototype packed in the same call share one linked data block, counted by
    // shares: 2 here.
    PackSubstances({a, b});
    ASSERT_TRUE(a->IsLinked());
    SubstanceLinkedData* shared = a->m_LinkedData;
    ASSERT_EQ(2, shared->shares);
    // Packing a by itself gives it a new block with one share. The old block must drop from 2 to
    // 1, since b still uses it and would otherwise hold it alive with a share that nobody returns.
    PackSubstances({a});
    ASSERT_TRUE(a->IsLinked());
    EXPECT_NE(shared, a->m_LinkedData);
    EXPECT_EQ(1, a->m_LinkedData->shares);
    EXPECT_EQ(shared, b->m_LinkedData);
    EXPECT_EQ(1, shared->shares) << "a's earlier share is given back";
}

TEST_F(ProceduralTest, OnePackagePushesOncePerPrototypeAndTwiceForARepeatedOne)
{
    ProceduralMaterial* a = MakeMaterial("tiles", 0);
    ProceduralMaterial* b = MakeMaterial("tiles", 0);
    PackSubstances({a, b});
    // A prototype that appears twice needs its assembly pushed a second time, so that the two
    // materials have outputs and inputs of their own inside the one linked result.
    EXPECT_EQ(2, GetCallCount(kCallPushAssembly));
    ASSERT_TRUE(a->IsLinked() && b->IsLinked());
    EXPECT_EQ(a->m_LinkedData, b->m_LinkedData);
    EXPECT_EQ(2, a->m_LinkedData->shares);
    // The second push renamed b's output and inputs through the callback.
    EXPECT_NE(a->GetTextures()[0]->m_ShuffleSource, b->GetTextures()[0]->m_ShuffleSource);
    EXPECT_NE(a->m_Inputs[0].linkedIdentifier, b->m_Inputs[0].linkedIdentifier);

    ResetCallCounts();
    ProceduralMaterial* c = MakeMaterial("tiles", 0);
    ProceduralMaterial* d = MakeMaterial("noise", 0);
    // Two different prototypes from the same package are served by a single push, as neither one
    // repeats.
    PackSubstances({c, d});
    EXPECT_EQ(1, GetCallCount(kCallPushAssembly));
    EXPECT_TRUE(c->IsLinked() && d->IsLinked());

    // Only broken or baked-only materials: a linker is made and nothing attached.
    ResetCallCounts();
    // Behaviour 3 is the baked-only case: the material is skipped, so the linker handle is created
    // and no assembly follows.
    ProceduralMaterial* baked = MakeMaterial("tiles", 3);
    PackSubstances({baked});
    EXPECT_EQ(1, GetCallCount(kCallHandleCreate));
    EXPECT_EQ(0, GetCallCount(kCallPushAssembly));
    EXPECT_FALSE(baked->IsLinked());
}

TEST_F(ProceduralTest, AKeptCloneLinksOnceThenReusesThePackageData)
{
    // With the keep flag the linked data is stored in the package under the prototype's name as
    // well as being held by the material.
    ProceduralMaterial* m = MakeMaterial("tiles", 0, kProceduralKeepLinkedInPackage);
    PackSubstances({m});
    ASSERT_TRUE(package->HasLinkedData("tiles"));
    EXPECT_EQ(1, GetCallCount(kCallLink));
    EXPECT_NE(0u, GetLastEngineHandleSize());
    // Letting go of the material's share leaves the package's copy. The next pack finds it there,
    // so the link count stays at 1, and the last engine handle size reads 0 instead of the nonzero
    // size of the first run.
    m->ReleaseLinkedData();
    PackSubstances({m});
    EXPECT_EQ(1, GetCallCount(kCallLink));
    EXPECT_EQ(0u, GetLastEngineHandleSize());
    EXPECT_TRUE(m->IsLinked());
}

TEST_F(ProceduralTest, ChannelLayoutOfANormalMapInARGB)
{
    ProceduralMaterial* m = MakeMaterial("noise", 0);
    ProceduralTexture* t = m->GetTextures()[0];
    // Usage and device format are set after Awake, which would otherwise reset the format to the
    // one computed from the output format.
    t->SetUsageMode(4);
    t->m_DeviceFormat = kTexFormatARGB32;
    PackSubstances({m});
    ASSERT_TRUE(m->IsLinked());
    const Shuffle layout = GetLastShuffle();
    const uint32_t u = t->m_ShuffleSource;
    EXPECT_EQ(1, layout.levelsFlag);
    // Entries follow the device's byte order, so alpha, channel 3, comes first. Levels 0 to 1 pass
    // a channel through and 1 to 0 invert it; here green alone is inverted.
    const ShuffleEntry expected[4] = {{u, 3, 0, 1}, {u, 0, 0, 1}, {u, 1, 1, 0}, {u, 2, 0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(expected[k].outputId, layout.entries[k].outputId) << k;
        EXPECT_EQ(expected[k].channel, layout.entries[k].channel) << k;
        EXPECT_EQ(expected[k].level0, layout.entries[k].level0) << k;
        EXPECT_EQ(expected[k].level1, layout.entries[k].level1) << k;
    }
}

// The other usages and alpha modes, in RGBA order: levels invert only where asked.
TEST_F(ProceduralTest, ChannelLayoutOfEachUsageAndAlphaMode)
{
    // Every entry reads the output's own source; only the channel and levels differ.
    struct Entry
    {
        uint32_t channel;
        float level0, level1;
    };
    struct Case
    {
        int usage;
        bool inverted, grayscale;
        int levels;
        Entry rgba[4];
    };
    // Usage 3 spreads inverted green over the colour channels and puts red in alpha. For usage 0
    // the alpha comes from channel 3, or from channel 0 when the source is grey, and inversion
    // flips alpha alone. When no channel needs inverting, the levels flag is 0 and both levels
    // stay 0.
    const Case cases[] = {
        {3, false, false, 1, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}}},
        {0, false, false, 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {0, false, true, 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}}},
        {0, true, false, 1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 1, 0}}},
        {0, true, true, 1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        ProceduralMaterial* m = MakeMaterial("noise", 0);
        ProceduralTexture* t = m->GetTextures()[0];
        // Set after Awake so that usage 3 reaches the linker as it is: the texture's format step
        // would turn it into 4.
        t->SetUsageMode(c.usage);
        t->m_DeviceFormat = kTexFormatRGBA32;
        t->m_AlphaSourceIsInverted = c.inverted;
        t->m_AlphaSourceIsGrayscale = c.grayscale;
        PackSubstances({m});
        ASSERT_TRUE(m->IsLinked()) << c.usage;
        const Shuffle layout = GetLastShuffle();
        EXPECT_EQ(c.levels, layout.levelsFlag) << c.usage << c.inverted << c.grayscale;
        for (int k = 0; k < 4; ++k)
        {
            const std::string where = std::to_string(c.usage) + (c.inverted ? " inverted" : "") +
                                      (c.grayscale ? " gray" : "") + " channel " + std::to_string(k);
            EXPECT_EQ(t->m_ShuffleSource, layout.entries[k].outputId) << where;
            EXPECT_EQ(c.rgba[k].channel, layout.entries[k].channel) << where;
            EXPECT_EQ(c.rgba[k].level0, layout.entries[k].level0) << where;
            EXPECT_EQ(c.rgba[k].level1, layout.entries[k].level1) << where;
        }
    }
}

TEST_F(ProceduralTest, EachKitFailureLogsItsMessageAndBreaksTheMaterial)
{
    struct Case
    {
        Call call;
        const char* message;
    };
    // The failing calls are listed in the order a pack goes through them, which shows that a
    // failure at any of these steps ends with a message and an unlinked material.
    const Case cases[] = {
        {kCallContextCreate, "Failed to initialize substance linker"},
        {kCallHandleCreate, "Failed to initialize substance linker"},
        {kCallPushAssembly, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {kCallCreateOutput, "Failed to pack substance (ShuffleOutputs, 7)"},
        {kCallSelectOutputs, "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {kCallLink, "Failed to pack substances (substanceLinkerHandleLink)"},
        {kCallEngineHandleInit, "Failed to pack substances (substanceHandleInit)"},
        {kCallGetInputDesc, "Failed to pack substances (SubstanceInputDesc)"},
    };
    for (const Case& c : cases)
    {
        // A new material for each case, since the broken mark stays on the one that failed. The
        // log is new as well, because two cases share a message and an old entry could satisfy the
        // later one.
        ProceduralMaterial* m = MakeMaterial("tiles", 0);
        TextureLogCapture log;
        // The kit call is made to return 7, the number that appears in the ShuffleOutputs message.
        // Failures are cleared right after packing so that the next case fails at its own step.
        SetFailure(c.call, 7);
        PackSubstances({m});
        ClearFailures();
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_TRUE(m->m_Flags & kProceduralBroken) << c.message;
        EXPECT_FALSE(m->IsLinked()) << c.message;
    }
    // A graph naming an output the package lacks gets the layout message, not a crash.
    ProceduralMaterial* m = MakeMaterial("tiles", 0);
    // The package has outputs 10 and 30, so 99 cannot be matched. Code 3 in the message is for the
    // missing output, unlike the 7 forced above.
    m->GetTextures()[0]->m_SubstanceTextureUID = uint64_t(99) << 32;
    TextureLogCapture log;
    PackSubstances({m});
    EXPECT_TRUE(log.Contains("Failed to pack substance (ShuffleOutputs, 3)"));
}

TEST_F(ProceduralTest, AConstantSizeInputRelinksOnceWhenChanged)
{
    ProceduralMaterial* m = MakeMaterial("tiles", 0, kProceduralConstantSizeAndSeed);
    // Identifier 77 is not in the package. While size and seed are constants the linker can do
    // without a matching input, so the material links.
    m->m_Inputs.push_back(MakeInput("$outputsize", kInputInt2, 77, 3));
    PackSubstances({m});
    ASSERT_TRUE(m->IsLinked()); // the package has no such input: tolerated as a constant
    ResetCallCounts();
    SubstanceValue v;
    v.scalar[0] = 4;
    // A changed constant needs a new link. The flag is dropped on the way, so the relink treats
    // "$outputsize" as ordinary, fails to find it and breaks the material.
    m->ApplyInputValue("$outputsize", v);
    EXPECT_EQ(1, GetCallCount(kCallLink));
    EXPECT_FALSE(m->m_Flags & kProceduralConstantSizeAndSeed);
    // Now an ordinary input the package lacks.
    EXPECT_TRUE(m->m_Flags & kProceduralBroken);
    v.scalar[0] = 5;
    // The constant flag is gone, so this change is handled as a normal input and the link count
    // stays at 1.
    m->ApplyInputValue("$outputsize", v);
    EXPECT_EQ(1, GetCallCount(kCallLink));
}

// ---------------------------------------------------------------------------------------------
// Generation end to end

TEST_F(ProceduralTest, AQueuedMaterialGeneratesItsCheckerAndReadsItBack)
{
    ProceduralMaterial* m = MakeMaterial("tiles", 1, kProceduralReadable);
    System().RunWorkerPass();
    ASSERT_TRUE(m->IsLinked());
    System().Update(false);
    ProceduralTexture* t = m->GetTextures()[0];
    ASSERT_EQ(kProceduralTextureGenerated, t->GetState());
    EXPECT_EQ(8, t->GetDataWidth());
    std::vector<Color32> pixels(64);
    ASSERT_TRUE(t->GetPixels32(pixels.data()));
    // Scale 2 over 8 pixels: 4 x 4 cells, dark first.
    EXPECT_EQ(0, pixels[0].r);
    EXPECT_EQ(255, pixels[4].r);
    EXPECT_EQ(255, pixels[4 * 8].g);
    EXPECT_EQ(0, pixels[4 * 8 + 4].b);
    // Alpha comes from the output's own red (a grey alpha source).
    EXPECT_EQ(0, pixels[0].a);
    EXPECT_EQ(255, pixels[4].a);

    // A changed value travels with the request and changes the pixels.
    const float half[4] = {0.5f, 0, 0, 0};
    // The value waits as pending until RebuildTextures makes the request that takes it. An update
    // between the two calls would drop it. With "$time" at 0.5 the first cell turns from dark to
    // lit.
    m->SetInputValue("$time", half);
    m->RebuildTextures();
    System().RunWorkerPass();
    System().Update(false);
    ASSERT_TRUE(t->GetPixels32(pixels.data()));
    EXPECT_EQ(255, pixels[0].r);
}

TEST_F(ProceduralTest, TheWorkerThreadFinishesABatch)
{
    // Registered before the worker starts so that checks for the main thread can tell the two
    // apart.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    // Replaces the system from SetUp before the material is made, so that awakening queues it on
    // the one that owns a thread.
    SetSubstanceSystem(new SubstanceSystem(true));
    ProceduralMaterial* m = MakeMaterial("noise", 1, kProceduralReadable);
    // Blocks until the worker has finished the batch. The output is already integrated when it
    // returns, so no Update call is needed before the state is read.
    System().WaitFinished();
    EXPECT_TRUE(System().IsBatchDone());
    ASSERT_TRUE(m->IsLinked());
    EXPECT_EQ(kProceduralTextureGenerated, m->GetTextures()[0]->GetState());
}
