// The snapshot picture: the share capture's rectangle, the preview's size and text, the pop-up's
// fades and tweens through the screen controller, and the render-texture copy on a headless device.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Screens/Snapshot.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/Graphics/Graphics.h"
#include "ScriptApi/Texture/Texture.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/RawImage.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/ExecuteEvents.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace GameTesting;
using namespace GameLiterals;

namespace
{
namespace VE = VeltoEngine;

// Runs the snapshot in the play scene with a time manager of its own, fixed at 1/60 s per frame,
// so the tweens and fades take a predictable number of frames.
class SnapshotTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        KeepRegistrationsLinked({&RegisterClass_TimeManager});
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->activeTime.deltaTime = 1.0f / 60.0f;
        // The coroutines read their delta through this slot, so it has to be filled before a test
        // starts a pop-up.
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        WBManager::CreateDefaultUserData();
        // Two known costumes, 0 and 1, let the tests tell a worn id that has a row from one that
        // has none.
        ASSERT_TRUE(WBManager::ParseTable("Id\tName\n0\tPlain\n1\tBlue", WBManager::costumeTable, kCostumeIdColumn));
    }
    void TearDown() override
    {
        // The table is static and would otherwise carry its rows into the next test.
        WBManager::costumeTable.clear();
        PlaySceneTest::TearDown();
        // The base tears the scene down while the time manager still exists; the slot is then
        // emptied before the object is deleted, so it never points at a freed manager.
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
    }
    TimeManager* m_Time = nullptr;
    float Alpha() { return snapshot->popupBackground->get_color().a; }
};
} // namespace

TEST_F(SnapshotTest, TheShareCaptureIsTheMiddleHalfWithAMargin)
{
    struct Case
    {
        int w, h;
        Snapshot::ScreenRect rect;
    };
    // The 640 x 1136 case divides evenly: 160 - 5 = 155 and 320 + 10 = 330. The 3 x 3 case fixes
    // what happens on a tiny screen: the quarter rounds to 0, so the origin is -5 and the size 1 +
    // 10 = 11, with no clamping.
    for (const Case& c : {Case{1125, 2436, {276, 604, 572, 1228}}, Case{640, 1136, {155, 279, 330, 578}}, Case{3, 3, {-5, -5, 11, 11}}})
    {
        const Snapshot::ScreenRect r = Snapshot::ShareRect(c.w, c.h);
        EXPECT_EQ(r.x, c.rect.x) << c.w;
        EXPECT_EQ(r.y, c.rect.y) << c.w;
        EXPECT_EQ(r.width, c.rect.width) << c.w;
        EXPECT_EQ(r.height, c.rect.height) << c.w;
    }
}

TEST_F(SnapshotTest, TheCaptureSizesThePreviewAndTheResultShowsTheWornCostume)
{
    ASSERT_TRUE(snapshot->sizeReference) << "the canvas wires the snapshot";
    snapshot->sizeReference->set_sizeDelta(VE::Vector2(800, 600));
    // ShowCapture copies the game's capture texture, so that texture has to exist first.
    game->CreateCaptureTexture();
    snapshot->ShowCapture(0.3f);
    // 800 x 600 at a scale of 0.3 gives 240 x 180.
    EXPECT_NEAR(snapshot->previewRect->get_sizeDelta().x, 240.0f, 1e-3f);
    EXPECT_NEAR(snapshot->previewRect->get_sizeDelta().y, 180.0f, 1e-3f);
    EXPECT_TRUE(snapshot->previewImage->get_texture());
    EXPECT_FALSE(snapshot->snapshotRoot->get_activeSelf()) << "the capture leaves the root as it is";

    WBManager::SetUserValue(UserRow::CostumeId, "1");
    game->bestScore = 7;
    snapshot->ShowBestSnapshot();
    EXPECT_TRUE(snapshot->snapshotRoot->get_activeSelf());
    EXPECT_EQ(std::string(ManagedStringToCpp(snapshot->snapshotText->get_text().Get()).c_str()), "Blue\nBEST 7");
    // A worn id with no costume row shows no name.
    WBManager::SetUserValue(UserRow::CostumeId, "9");
    // "9" passes the digit check but finds no row, so this covers the table lookup and not the
    // check on the text.
    snapshot->SetSnapshotText(3);
    EXPECT_EQ(std::string(ManagedStringToCpp(snapshot->snapshotText->get_text().Get()).c_str()), "\nBEST 3");
}

TEST_F(SnapshotTest, ThePopupHoldsTheBusyFlagUntilItsFadeAndShrinkEnd)
{
    ASSERT_TRUE(snapshot->popupBackground);
    // A starting alpha of 0.7 makes sure that the 0 expected below comes from the fade's own
    // reset.
    snapshot->popupBackground->set_color(VE::Color(1, 1, 1, 0.7f));
    ui->OpenPopup(POPUP_TYPE::SNAPSHOT);
    EXPECT_TRUE(ui->popupBusy);
    // 7 is the value of POPUP_TYPE::SNAPSHOT; the 8 expected after closing is POPUP_TYPE::NONE.
    EXPECT_EQ(ui->currentPopup, 7);
    EXPECT_EQ(Alpha(), 0.0f) << "the fade starts from clear whatever the colour was";
    EXPECT_TRUE(snapshot->popupBackground->get_gameObject()->get_activeSelf());
    // Closing at once is refused while busy.
    ui->ClosePopup();
    EXPECT_EQ(ui->currentPopup, 7);
    int frames = 0;
    // The limit of 40 frames turns a flag that is never released into a failure instead of an
    // endless loop.
    while (ui->popupBusy && frames < 40)
    {
        Frame();
        ++frames;
    }
    // Twenty steps of 0.05 should reach 1, but the rounded float sum may stop just short of it,
    // which costs one more frame.
    EXPECT_TRUE(frames == 20 || frames == 21) << frames;
    EXPECT_NEAR(Alpha(), 1.0f, 1e-4f);
    // The size tween runs for about a second, well past the end of the fade, so it needs this
    // extra time before its result is checked.
    Seconds(1.0f);
    EXPECT_NEAR(snapshot->previewRect->get_sizeDelta().x, snapshot->sizeReference->get_sizeDelta().x * 0.5f, 1.0f) << "grown";

    ui->ClosePopup();
    EXPECT_TRUE(ui->popupBusy);
    Seconds(1.0f);
    EXPECT_TRUE(ui->popupBusy) << "held a little over one second";
    EXPECT_EQ(ui->currentPopup, 7);
    // CoSize yields once more after its last step and clears the flag only when it resumes, hence
    // a few frames beyond the second.
    Frames(3);
    EXPECT_FALSE(ui->popupBusy);
    EXPECT_EQ(ui->currentPopup, 8);
    EXPECT_FALSE(snapshot->popupBackground->get_gameObject()->get_activeSelf());
    // The tween approaches its target without landing on it, so the width is compared with a
    // tolerance.
    EXPECT_NEAR(snapshot->previewRect->get_sizeDelta().x, snapshot->sizeReference->get_sizeDelta().x * 0.3f, 2.0f) << "shrunk";
}

namespace
{
// A press as the input module hands it: to the first object from here up that takes presses.
Ref<VE::GameObject> PressOn(const Ref<VE::GameObject>& go)
{
    Ref<VE::EventSystems::PointerEventData> pointer = ManagedNew<VE::EventSystems::PointerEventData>();
    using VE::EventSystems::ExecuteEvents;
    return ExecuteEvents::ExecuteHierarchy(go, Ref<VE::EventSystems::BaseEventData>(pointer.Get()), ExecuteEvents::pointerDownHandler);
}

// Looks at direct children only, in sibling order, and returns the first that carries a
// UIButtonRelay, or null when there is none.
Ref<VE::GameObject> ChildWithRelay(const Ref<VE::GameObject>& parent)
{
    Ref<VE::Transform> t = parent->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (Ref<VE::GameObject> child = t->GetChild(i)->get_gameObject(); child->GetComponent<UIButtonRelay>())
            return child;
    return nullptr;
}
} // namespace

TEST_F(SnapshotTest, APressOnTheCardOpensItAndAPressBesideItsButtonsClosesIt)
{
    const Ref<VE::GameObject> preview = snapshot->previewImage->get_gameObject();
    const Ref<VE::GameObject> panel = snapshot->popupBackground->get_gameObject();
    const Ref<VE::GameObject> share = ChildWithRelay(panel);
    ASSERT_TRUE(share);
    snapshot->ShowRoot();

    // Not while a button is held.
    ui->PointerDown(ManagedStringNew("Other"));
    // The press does find a handler, so the pop-up staying at 8 shows that the held button caused
    // the refusal.
    EXPECT_TRUE(PressOn(preview));
    EXPECT_EQ(ui->currentPopup, 8);
    ui->pressedButton = ManagedStringNew("");

    // The preview takes no presses itself; the call climbs to the root, where SnapshotCanvas
    // attached OpenSnapshotIfIdle.
    EXPECT_EQ(PressOn(preview).Get(), snapshot->snapshotRoot.Get()) << "the picture's press reaches the card";
    EXPECT_EQ(ui->currentPopup, 7);
    // Closing is refused while the pop-up is busy, so the opening fade has to finish before the
    // panel is pressed.
    while (ui->popupBusy)
        Frame();
    // The share button takes its own press; the panel stays open.
    EXPECT_EQ(PressOn(share).Get(), share.Get());
    EXPECT_EQ(ui->currentPopup, 7);
    ui->pressedButton = ManagedStringNew("");
    EXPECT_EQ(PressOn(panel).Get(), panel.Get());
    EXPECT_TRUE(ui->popupBusy) << "closing";
    // The shrink holds the pop-up for a little over one second, so one and a half covers it.
    Seconds(1.5f);
    EXPECT_EQ(ui->currentPopup, 8);
}

// The copy is static and needs no scene, only a graphics device, so these tests use the plain game
// fixture with a 64 x 64 headless one.
class SnapshotCopyTest : public GameTest
{
protected:
    GLESTestDevice m_GLES{64, 64};
};

TEST_F(SnapshotCopyTest, ARenderTextureCopiesToRgbPixelsAndTheActiveTargetStays)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    m_GLES->BeginFrame();
    Ref<VE::RenderTexture> source = ManagedNew<VE::RenderTexture>(32, 16, 24, VE::RenderTextureFormat::ARGB32);
    Ref<VE::RenderTexture> other = ManagedNew<VE::RenderTexture>(8, 8, 0, VE::RenderTextureFormat::ARGB32);
    VE::RenderTexture::set_active(source);
    VE::GL::Clear(true, true, VE::Color(1.0f, 0.5f, 0.0f, 1.0f));
    // A second target is active during the copy, so the test shows both that the pixels come from
    // the argument and that the earlier target returns. Its 8 x 8 size differs from the source's
    // 32 x 16.
    VE::RenderTexture::set_active(other);
    Ref<VE::Texture2D> copy = Snapshot::CopyRenderTexture(source);
    EXPECT_EQ(VE::RenderTexture::get_active().Get(), other.Get()) << "the active target is restored";
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_width(), 32);
    EXPECT_EQ(copy->get_height(), 16);
    Ref<System::Array<VE::Color>> pixels = copy->GetPixels();
    ASSERT_EQ(pixels->get_Length(), 32 * 16);
    // The first pixel, one inside the first row and the last one, so a copy that stops short is
    // noticed.
    for (int32_t i : {0, 17, 32 * 16 - 1})
    {
        EXPECT_NEAR((*pixels)[i].r, 1.0f, 0.01f) << i;
        // Eight bits cannot hold 0.5 exactly; 127 / 255 and 128 / 255 both lie within the
        // tolerance.
        EXPECT_NEAR((*pixels)[i].g, 0.5f, 0.01f) << i;
        EXPECT_NEAR((*pixels)[i].b, 0.0f, 0.01f) << i;
        EXPECT_EQ((*pixels)[i].a, 1.0f) << "RGB24 has no alpha";
    }
    // No target is left active when the textures are destroyed below.
    VE::RenderTexture::set_active(nullptr);
    m_GLES->EndFrame();
    for (VE::Object* made : {static_cast<VE::Object*>(copy.Get()), static_cast<VE::Object*>(source.Get()), static_cast<VE::Object*>(other.Get())})
        VE::Object::DestroyImmediate(made);
}

// The copy is made on the device and read back only when pixels are asked for; a write after it
// lands on the copied pixels, and a read of part of the frame still goes through memory.
TEST_F(SnapshotCopyTest, TheCopyStaysOnTheDeviceUntilItsPixelsAreUsed)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    m_GLES->BeginFrame();
    Ref<VE::RenderTexture> source = ManagedNew<VE::RenderTexture>(32, 16, 24, VE::RenderTextureFormat::ARGB32);
    VE::RenderTexture::set_active(source);
    // The source's alpha of 0.25 makes the 1.0 expected from the copy meaningful: it cannot have
    // come from the frame.
    VE::GL::Clear(true, true, VE::Color(1.0f, 0.5f, 0.0f, 0.25f));
    VE::RenderTexture::set_active(nullptr);
    Ref<VE::Texture2D> copy = Snapshot::CopyRenderTexture(source);
    ::Texture2D* native = ScriptingObjectToNativeOrNull<::Texture2D>(copy.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->ArePixelsOnDevice()) << "copied on the device, Apply uploads nothing";
    // One pixel is written in memory, so the other 511 have to be fetched first or the next Apply
    // would replace them with stale data.
    copy->SetPixel(2, 3, VE::Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(native->ArePixelsOnDevice()) << "a write fetches the copied pixels first";
    copy->Apply();
    Ref<System::Array<VE::Color>> pixels = copy->GetPixels();
    ASSERT_EQ(pixels->get_Length(), 32 * 16);
    // Pixels are stored row by row, so (2, 3) is at 3 * 32 + 2 = 98 and its untouched neighbour at
    // 99.
    EXPECT_NEAR((*pixels)[3 * 32 + 2].b, 1.0f, 0.01f) << "the written pixel";
    EXPECT_NEAR((*pixels)[3 * 32 + 3].r, 1.0f, 0.01f) << "its neighbour keeps the frame";
    EXPECT_NEAR((*pixels)[3 * 32 + 3].g, 0.5f, 0.01f);
    EXPECT_EQ((*pixels)[0].a, 1.0f) << "RGB24 drops the frame's alpha";

    Ref<VE::Texture2D> part = ManagedNew<VE::Texture2D>(8, 8, VE::TextureFormat::RGB24, false);
    VE::RenderTexture::set_active(source);
    // The 4 x 4 block lands on columns and rows 2 to 5 of an 8 x 8 texture, so the pixel checked
    // at (3, 3) lies inside it.
    part->ReadPixels(VE::Rect(4, 4, 4, 4), 2, 2);
    VE::RenderTexture::set_active(nullptr);
    ::Texture2D* partNative = ScriptingObjectToNativeOrNull<::Texture2D>(part.Get());
    ASSERT_NE(partNative, nullptr);
    EXPECT_FALSE(partNative->ArePixelsOnDevice()) << "a part of the frame is read into memory";
    EXPECT_NEAR((*part->GetPixels(3, 3, 1, 1))[0].g, 0.5f, 0.01f);
    m_GLES->EndFrame();
    for (VE::Object* made : {static_cast<VE::Object*>(copy.Get()), static_cast<VE::Object*>(part.Get()), static_cast<VE::Object*>(source.Get())})
        VE::Object::DestroyImmediate(made);
}

// At an odd size the copy holds the frame's bytes exactly, as a read through memory does, and the
// new texture's fill is never made under the copy that covers it.
TEST_F(SnapshotCopyTest, TheCopyHoldsTheFramesBytesAtAnOddSize)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless OpenGL ES context");
    m_GLES->BeginFrame();
    // A row of 33 RGB pixels takes 99 bytes, which is not a multiple of four, so row padding
    // handled wrongly would shift every later row.
    constexpr int32_t w = 33, h = 7;
    Ref<VE::RenderTexture> source = ManagedNew<VE::RenderTexture>(w, h, 0, VE::RenderTextureFormat::ARGB32);
    VE::RenderTexture::set_active(source);
    VE::RenderTexture::set_active(nullptr);
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    // 37 is odd, so the values repeat only after 256 bytes (11, 48, 85 and so on), and a shifted
    // row or swapped channel shows up as a difference.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 37 + 11);
    GlLayerGLES& gl = m_GLES.GL();
    gl.BindTextureOnUnit(0, uint32_t(uintptr_t(source->GetNativeTexturePtr())), kTexDim2D);
    GLES_CALL(gl, glPixelStorei, GL_UNPACK_ALIGNMENT, 1);
    // The bytes are uploaded straight through GL, which gives an exact expected value for each one
    // instead of a rounded clear colour.
    GLES_CALL(gl, glTexSubImage2D, GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());

    std::vector<const char*> calls;
    gl.callLog = &calls;
    Ref<VE::Texture2D> copy = Snapshot::CopyRenderTexture(source);
    // The log is detached right after the copy, so later calls are not counted and the device
    // keeps no pointer to a local vector.
    gl.callLog = nullptr;
    ::Texture2D* native = ScriptingObjectToNativeOrNull<::Texture2D>(copy.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->ArePixelsOnDevice());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const char* c) { return strcmp(c, "glClearTexImageEXT") == 0; }), 0)
        << "no fill under a copy that covers the texture";

    // One column wider than the source and read in at x = 1, so the read does not cover the
    // texture and takes the path through memory.
    Ref<VE::Texture2D> read = ManagedNew<VE::Texture2D>(w + 1, h, VE::TextureFormat::RGB24, false);
    VE::RenderTexture::set_active(source);
    read->ReadPixels(VE::Rect(0, 0, float(w), float(h)), 1, 0);
    VE::RenderTexture::set_active(nullptr);
    ::Texture2D* readNative = ScriptingObjectToNativeOrNull<::Texture2D>(read.Get());
    ASSERT_NE(readNative, nullptr);
    // The bytes are taken here, after the check above that the copy was still on the device.
    const uint8_t* copied = native->GetTextureData()->GetData();
    const uint8_t* inMemory = readNative->GetTextureData()->GetData();
    int differ = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The three buffers have different strides. For x = 0, y = 1 the red byte is at 33
                // * 4 = 132 in the frame, 33 * 3 = 99 in the copy and (34 + 1) * 3 = 105 in the
                // read.
                const uint8_t expected = frame[size_t(y * w + x) * 4 + size_t(c)];
                // Mismatches are summed over 33 * 7 * 3 = 693 bytes in each texture, so a broken
                // copy gives one failure with a count instead of hundreds.
                differ += copied[size_t(y * w + x) * 3 + size_t(c)] != expected;
                differ += inMemory[size_t(y * (w + 1) + x + 1) * 3 + size_t(c)] != expected;
            }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(inMemory[0], SharedTextureData::kFillByte) << "the column the read left keeps the new texture's fill";
    m_GLES->EndFrame();
    for (VE::Object* made : {static_cast<VE::Object*>(copy.Get()), static_cast<VE::Object*>(read.Get()), static_cast<VE::Object*>(source.Get())})
        VE::Object::DestroyImmediate(made);
}
