// Tests of the player settings: defaults, the checked reads, the normalised and clamped stored
// values, the stored layout, the former field names and the default cursor's hand-over.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/CursorState.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// An older stored form: a few fields under their former names.
struct StoredOldSettings
{
    static const char* GetTypeString() { return "PlayerSettings"; }
    // The converting read must turn this 1 into 6, so the test covers the change of value as well
    // as the names.
    int32_t targetResolution = 1;
    std::string bundle = "com.example.golf";
    std::string version = "2.3";
    int32_t webWidth = 800;
    // The opposite of submitAnalytics' default of true, so a read that missed the former name
    // would show.
    bool statistics = false;

    // One template both describes the fields and writes them, so the tree and the bytes keep the
    // same order. targetResolution has its current name; the other four are former names of
    // bundleIdentifier, bundleVersion, defaultScreenWidthWeb and submitAnalytics.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetResolution, "targetResolution");
        transfer.Transfer(bundle, "iPhoneBundleIdentifier");
        transfer.Transfer(version, "iPhoneBundleVersion");
        transfer.Transfer(webWidth, "defaultWebScreenWidth");
        transfer.Transfer(statistics, "enableHWStatistics");
    }
};

// Each test gets its own settings object, which is in no manager slot until the test puts it
// there. The slot and the sRGB flag are global, so TearDown resets both for the next test.
class PlayerSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = Object::Produce<PlayerSettings>();
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is deleted, so it is not left pointing at freed
        // memory.
        SetManagerPtrByIndex(kPlayerSettingsSlot, nullptr);
        SetDeviceSupportsSRGBReadWrite(false);
        DeleteObject(m_Settings);
    }

    // Writes m_Settings and reads the bytes into the given object. The plain path also checks that
    // the read consumes exactly as many bytes as were written, which catches a field that only one
    // side handles. The swapped path reverses the bytes by the type tree, which tells how wide
    // each value is, and checks no length.
    void RoundTrip(PlayerSettings& into, bool swapped)
    {
        TypeTree tree;
        GenerateTypeTreeOfObject(*m_Settings, tree, 0);
        Bytes bytes = WriteToBytes(*m_Settings);
        if (swapped)
            ReadFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), into);
        else
            EXPECT_EQ(ReadFromBytes<StreamRead>(bytes, into), bytes.size());
    }

    PlayerSettings* m_Settings = nullptr;
};

TEST_F(PlayerSettingsTest, DefaultsAndSlot)
{
    EXPECT_STREQ(m_Settings->GetName(), "PlayerSettings");
    EXPECT_EQ(m_Settings->GetClassID(), 129);
    EXPECT_EQ(m_Settings->defaultScreenOrientation, 4);
    EXPECT_EQ(m_Settings->accelerometerFrequency, 60);
    EXPECT_EQ(m_Settings->defaultScreenWidth, 1024);
    EXPECT_EQ(m_Settings->defaultScreenHeightWeb, 600);
    EXPECT_EQ(m_Settings->iosShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(m_Settings->macFullscreenMode, 2);
    // These two lines join several flags, so a failure tells only that one of the group is wrong.
    EXPECT_TRUE(m_Settings->submitAnalytics && m_Settings->useOSAutorotation && m_Settings->psp2AcquireBGM);
    EXPECT_FALSE(m_Settings->disableDepthAndStencilBuffers || m_Settings->gpuSkinning);
    EXPECT_EQ(m_Settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(m_Settings->bundleVersion, "1.0");
    for (bool ratio : m_Settings->m_SupportedAspectRatios.enabled)
        EXPECT_TRUE(ratio);

    // SetUp leaves the slot empty, which the pointer accessor reports as null. The reference
    // accessor is used only once the slot is filled.
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
    SetManagerPtrByIndex(kPlayerSettingsSlot, m_Settings);
    EXPECT_EQ(&GetPlayerSettings(), m_Settings);
}

TEST_F(PlayerSettingsTest, OrientationsAndTheirRequests)
{
    // Switches off indices 1 and 3; indices 0 and 2 keep their defaults, which are on.
    m_Settings->allowedAutorotateToPortraitUpsideDown = false;
    m_Settings->allowedAutorotateToLandscapeLeft = false;
    TestConsoleCapture console;
    EXPECT_TRUE(m_Settings->IsOrientationEnabled(0));
    EXPECT_FALSE(m_Settings->IsOrientationEnabled(1));
    EXPECT_TRUE(m_Settings->IsOrientationEnabled(2));
    EXPECT_FALSE(m_Settings->IsOrientationEnabled(3));
    // A disabled orientation is an ordinary answer and logs nothing; only an index outside 0 to 3
    // does.
    EXPECT_TRUE(console.Empty());
    // The nearest values outside the range on either side. 4 is also the default of
    // defaultScreenOrientation, so that field cannot be passed here unchecked.
    for (int bad : {4, -1})
        EXPECT_FALSE(m_Settings->IsOrientationEnabled(bad));
    EXPECT_EQ(console.CountContaining("orientation out of range"), 2);

    // Pairs of stored orientation and expected request. The mapping is not a plain offset: 0 gives
    // 1 and 1 gives 2, but 2 gives 4 and 3 stays 3. Values outside 0 to 4, here 5 and -1, give 0.
    const int requests[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {5, 0}, {-1, 0}};
    for (const auto& r : requests)
    {
        m_Settings->defaultScreenOrientation = r[0];
        EXPECT_EQ(m_Settings->GetDefaultScreenOrientationRequest(), r[1]) << r[0];
    }
}

TEST_F(PlayerSettingsTest, ColourSpaceNeedsADeviceWithSRGB)
{
    m_Settings->m_ActiveColorSpace = 1;
    SetManagerPtrByIndex(kPlayerSettingsSlot, m_Settings);
    // The stored 1 is held back while the device lacks sRGB: both the member and the free function
    // report 0, though the field itself still holds 1.
    EXPECT_EQ(m_Settings->GetActiveColorSpace(), 0);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    SetDeviceSupportsSRGBReadWrite(true);
    EXPECT_EQ(m_Settings->GetActiveColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    SetManagerPtrByIndex(kPlayerSettingsSlot, nullptr);
    // With no settings in the slot the free function answers -1, even though the device flag is
    // still set, so callers can tell this from colour space 0.
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST_F(PlayerSettingsTest, AudioSessionCategory)
{
    // {override music, prepare for recording, category}
    const int cases[][3] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 4}, {1, 1, 4}};
    // Recording wins over the music override: with it on, the category is 4 whether the override
    // is 0 or 1. The override only chooses between 1 and 2 when recording is off.
    for (const auto& c : cases)
    {
        m_Settings->overrideIPodMusic = c[0] != 0;
        m_Settings->prepareIOSForRecording = c[1] != 0;
        EXPECT_EQ(m_Settings->GetAudioSessionCategory(), c[2]);
    }
}

TEST_F(PlayerSettingsTest, StoredFormRoundTripsInBothByteOrdersAndNormalisesTheTargetResolution)
{
    m_Settings->companyName = "Velto Games";
    m_Settings->productName = "Golf";
    m_Settings->defaultCursor.SetInstanceID(0);
    m_Settings->cursorHotspot = Vector2f(3.0f, 4.5f);
    m_Settings->m_MobileRenderingPath = 2;
    m_Settings->iosAppInBackgroundBehavior = -1;
    // 100 against a default of 60, and true against false on the next line, so a field left out of
    // the transfer shows up as its default.
    m_Settings->accelerometerFrequency = 100;
    m_Settings->disableDepthAndStencilBuffers = true;
    // Four different bytes with the top bit set, so a wrong byte order or a narrowed value cannot
    // compare equal.
    m_Settings->xboxSpeechDB = 0xDEADBEEF;
    m_Settings->m_SupportedAspectRatios.enabled[AspectRatios::k16x10] = false;
    m_Settings->cloudProjectId = "abc-123";
    m_Settings->cloudEnabled = true;
    struct Case
    {
        // Only the stored values 1 and 2 change when read, to 6 and 0; 0, 3, 6 and 7 come back as
        // they were.
        int32_t stored, read;
    } cases[] = {{0, 0}, {1, 6}, {2, 0}, {3, 3}, {6, 6}, {7, 7}};
    // Two byte orders times six cases make twelve round trips, each with the trace below to name
    // the failing pair.
    for (bool swapped : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << swapped << " " << c.stored);
            m_Settings->targetResolution = c.stored;
            // A new object for each case, so that no value can be left over from an earlier read.
            PlayerSettings* read = Object::Produce<PlayerSettings>();
            RoundTrip(*read, swapped);
            EXPECT_EQ(read->targetResolution, c.read);
            EXPECT_EQ(read->companyName, "Velto Games");
            EXPECT_EQ(read->productName, "Golf");
            EXPECT_EQ(read->cursorHotspot.y, 4.5f);
            EXPECT_EQ(read->m_MobileRenderingPath, 2);
            EXPECT_EQ(read->iosAppInBackgroundBehavior, -1);
            EXPECT_EQ(read->accelerometerFrequency, 100);
            EXPECT_TRUE(read->disableDepthAndStencilBuffers);
            EXPECT_EQ(read->xboxSpeechDB, 0xDEADBEEFu);
            // One ratio switched off and another left on show that the flags are stored singly and
            // not as one value.
            EXPECT_FALSE(read->m_SupportedAspectRatios.enabled[AspectRatios::k16x10]);
            EXPECT_TRUE(read->m_SupportedAspectRatios.enabled[AspectRatios::kOthers]);
            EXPECT_EQ(read->cloudProjectId, "abc-123");
            EXPECT_TRUE(read->cloudEnabled);
            DeleteObject(read);
        }
}

TEST_F(PlayerSettingsTest, CheckConsistencyClampsRenderingPathAndColourSpaceOnly)
{
    // Each row holds the rendering path and colour space before, then after. 7 and 5 come down to
    // the upper limits 3 and 1, -2 and -1 come up to 0, and the values 2 and 1, already in range,
    // stay.
    const int32_t cases[][4] = {{7, 5, 3, 1}, {-2, -1, 0, 0}, {2, 1, 2, 1}};
    for (const auto& c : cases)
    {
        m_Settings->m_RenderingPath = c[0];
        m_Settings->m_ActiveColorSpace = c[1];
        // 9 is set afresh in each round and must survive, since the check leaves the mobile path
        // alone even when it lies far above the limit of the other path.
        m_Settings->m_MobileRenderingPath = 9;
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->m_RenderingPath, c[2]);
        EXPECT_EQ(m_Settings->m_ActiveColorSpace, c[3]);
        EXPECT_EQ(m_Settings->m_MobileRenderingPath, 9);
    }
}

TEST_F(PlayerSettingsTest, TypeTreeNamesAndAlignsTheStoredFields)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Settings, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    // The stored version is part of the layout; a change to it has to be made here as well.
    EXPECT_EQ(root.GetNode().m_Version, 7);
    TypeTreeIterator first = root.Children();
    EXPECT_STREQ(first.Name(), "AndroidProfiler");
    EXPECT_TRUE(first.GetNode().m_MetaFlag & AlignAfter);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "defaultCursor").Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "cursorHotspot").Type(), "Vector2f");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "xboxSpeechDB").Type(), "unsigned int");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "Override IPod Music").Type(), "bool");
    // The path steps through the array node to its element node, so this checks the type of the
    // elements and not of the list.
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "preloadedAssets.Array.data").Type(), "PPtr<Object>");
    // Alignment belongs to chosen fields, not to every bool: this one is padded after, while
    // useOSAutorotation is followed directly by the next field.
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "disableDepthAndStencilBuffers").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_FALSE(FindTypeTreeNodeByPath(root, "useOSAutorotation").GetNode().m_MetaFlag & AlignAfter);
    TypeTreeIterator ratios = FindTypeTreeNodeByPath(root, "m_SupportedAspectRatios");
    EXPECT_STREQ(ratios.Type(), "AspectRatios");
    const char* const order[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
    int i = 0;
    for (TypeTreeIterator child = ratios.Children(); !child.IsNull(); child = child.Next(), ++i)
        EXPECT_STREQ(child.Name(), order[i]);
    // The loop compares only the children it finds, so a missing last ratio would pass it; this
    // count catches that.
    EXPECT_EQ(i, 5);
    // The last field.
    TypeTreeIterator last = root.Children();
    // The iterator only steps forward, so the last child is the one whose next is null.
    while (!last.Next().IsNull())
        last = last.Next();
    EXPECT_STREQ(last.Name(), "cloudEnabled");
}

TEST_F(PlayerSettingsTest, ConvertingReadTakesFormerNamesAndKeepsMissingDefaults)
{
    StoredOldSettings stored;
    TypeTree tree;
    GenerateTree(stored, tree);
    Bytes bytes = WriteToBytes(stored);
    BlockedByteStream stream(bytes);
    // The read is driven by the older tree, not by the current layout, and so can match each
    // stored field by name.
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    // The reader must be set on the bytes before the object is read; the stream stays in scope
    // until the read is done.
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(*m_Settings, transfer);
    // The stored 1 becomes 6 here too, as in the round trip above.
    EXPECT_EQ(m_Settings->targetResolution, 6);
    EXPECT_EQ(m_Settings->bundleIdentifier, "com.example.golf");
    EXPECT_EQ(m_Settings->bundleVersion, "2.3");
    EXPECT_EQ(m_Settings->defaultScreenWidthWeb, 800);
    EXPECT_FALSE(m_Settings->submitAnalytics);
    // The older form has no such field, nor accelerometerFrequency, so both keep the defaults 4
    // and 60.
    EXPECT_EQ(m_Settings->defaultScreenOrientation, 4);
    EXPECT_EQ(m_Settings->accelerometerFrequency, 60);
}
} // namespace

TEST_F(PlayerSettingsTest, WakingWithModeOneOrTwoAndADeviceHandsTheCursorOver)
{
    RecordingGfxDevice device;
    // {awake mode, device, record touched}
    const struct
    {
        int mode;
        bool device;
        // Both conditions are needed: modes 3 and 0 do nothing even with a device, and mode 1 does
        // nothing without one.
        bool touched;
    } cases[] = {{3, true, false}, {0, true, false}, {1, false, false}, {1, true, true}, {2, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.device ? " with device" : " without"));
        // The record is global and would stay from an earlier case, so it is dropped before each
        // Awake.
        CleanupCursorState();
        SetGfxDevice(c.device ? &device : nullptr);
        m_Settings->Awake(c.mode);
        EXPECT_EQ(HasCursorState(), c.touched);
    }
    // The device is a local of this test, so the global pointer must let go of it before the test
    // ends. The direct calls below therefore run with no device and still make a record: the
    // device test belongs to Awake, not to SetDefaultCursor.
    SetGfxDevice(nullptr);

    // A reference that names no object, or an object that is no texture, passes as no texture.
    m_Settings->cursorHotspot = Vector2f(4.0f, 8.0f);
    // The first number names no object; the second is the settings object itself, which exists but
    // is no texture.
    for (int32_t reference : {123456789, m_Settings->GetInstanceID()})
    {
        CleanupCursorState();
        m_Settings->defaultCursor.SetInstanceID(reference);
        m_Settings->SetDefaultCursor();
        // Fatal on failure, because the next lines read through the record's pointer.
        ASSERT_TRUE(HasCursorState());
        EXPECT_EQ(GetCursorState()->first.texture, 0);
        EXPECT_FALSE(GetCursorState()->cursorSet);
    }
    CleanupCursorState();
}
