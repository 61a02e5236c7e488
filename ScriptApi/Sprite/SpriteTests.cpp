// Tests of the sprite, gradient and compute-buffer script API: sprite geometry queries, the
// packing refusal, the gradient wrapper's native record and buffer uploads and releases.
#include "ScriptApi/Sprite/Sprite.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Sprite/Sprite.h"

using namespace ScriptApiTesting;

namespace
{
using VeltoEngine::Bounds;
using VeltoEngine::CastObject;
using VeltoEngine::Color;
using VeltoEngine::ComputeBuffer;
using VeltoEngine::ComputeBufferType;
using VeltoEngine::GradientColorKey;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;
namespace Sprites = VeltoEngine::Sprites;
// Records what reaches the device's compute-buffer calls.
class BufferDevice : public RecordingGfxDevice
{
public:
    // The last argument is ignored, so a test can check id, count and stride but not the type a
    // buffer was created with.
    void CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t) override
    {
        created.push_back({int(id), int(count), int(stride)});
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { destroyed.push_back(int(id)); }
    // Keeps the byte count alone, so the upload tests prove how much was sent and not which
    // values.
    void SetComputeBufferData(ComputeBufferID, const void*, uint32_t size) override { uploads.push_back(int(size)); }
    // Both buffer ids are dropped. A copy is recognised by its offset, so tests should use
    // distinct offsets when they need to tell copies apart.
    void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t offset) override { copies.push_back(int(offset)); }
    std::vector<std::vector<int>> created;
    std::vector<int> destroyed, uploads, copies;
};

// Fixture that puts a recording device in place of the graphics device and owns the native sprites
// the tests create. Script wrappers do not delete those sprites here; TearDown does.
class SpriteScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The same recorder is installed as both the current and the real device, so a call made
        // through either one is caught.
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Sprites go first, while a device is still installed. The device pointers are then
        // cleared because m_Device is a member and dies with the fixture, and the base class is
        // torn down last, mirroring SetUp.
        for (::Sprite* sprite : m_Sprites)
            DeleteObject(sprite);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        ScriptApiTest::TearDown();
    }
    // Builds a native sprite with 100 pixels per unit, remembers it for deletion and returns its
    // script wrapper. Packing is written raw into the render settings: 0 is used for the geometry
    // test, and 1 makes the texture rectangle unavailable.
    Ref<VeltoEngine::Sprite> MakeSprite(const Rectf& rect, const Vector4f& border, uint32_t packing)
    {
        ::Sprite* sprite = ::Object::Produce<::Sprite>();
        sprite->Reset();
        sprite->SetRect(rect);
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(100);
        // The texture rectangle is deliberately smaller than the sprite, so that padding is not
        // zero: a 100 by 50 sprite gets 96 by 44, placed at an offset of (1, 2).
        sprite->GetRenderData().textureRect = Rectf(2, 3, rect.width - 4, rect.height - 6);
        sprite->GetRenderData().textureRectOffset = Vector2f(1, 2);
        sprite->GetRenderData().settingsRaw = packing;
        m_Sprites.push_back(sprite);
        return CastObject<VeltoEngine::Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite)));
    }

    BufferDevice m_Device;
    std::vector<::Sprite*> m_Sprites;
};

// Calls are listed by bare name, without parameter lists. Gradient is included because the
// ownership test below invokes its two calls directly.
TEST_F(SpriteScriptTest, RegistersTheCallsOfEachClass)
{
    ExpectInternalCallsOfClass("Sprite", {"INTERNAL_get_bounds", "INTERNAL_get_rect", "get_pixelsPerUnit", "get_texture",
                                          "INTERNAL_get_textureRect", "INTERNAL_get_border"});
    ExpectInternalCallsOfClass("Sprites.DataUtility", {"GetInnerUV", "GetOuterUV", "GetPadding", "Internal_GetMinSize"});
    ExpectInternalCallsOfClass("Gradient", {"Init", "Cleanup"});
    ExpectInternalCallsOfClass("ComputeBuffer", {"InitBuffer", "DestroyBuffer", "InternalSetData", "CopyCount"});
}

TEST_F(SpriteScriptTest, GeometryQueries)
{
    Ref<VeltoEngine::Sprite> sprite = MakeSprite(Rectf(0, 0, 100, 50), Vector4f(10, 20, 30, 40), 0);
    const Bounds bounds = sprite->get_bounds();
    EXPECT_EQ(bounds.m_Center, Vector3(0, 0, 0));
    // Extents are half sizes in units: 100 / 100 / 2 = 0.5 and 50 / 100 / 2 = 0.25. The depth of
    // 0.1 does not come from the rectangle.
    EXPECT_EQ(bounds.m_Extents, Vector3(0.5f, 0.25f, 0.1f));
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f);
    EXPECT_EQ(sprite->get_border(), Vector4(10, 20, 30, 40));
    EXPECT_EQ(sprite->get_textureRect().get_width(), 96.0f);
    // The minimum size is the sum of opposite borders: 10 + 30 = 40 across and 20 + 40 = 60 down.
    EXPECT_EQ(Sprites::DataUtility::GetMinSize(sprite), Vector2(40, 60));
    // Without a texture the UV rectangles are the whole unit square.
    EXPECT_EQ(Sprites::DataUtility::GetOuterUV(sprite), Vector4(0, 0, 1, 1));
    EXPECT_EQ(Sprites::DataUtility::GetInnerUV(sprite), Vector4(0, 0, 1, 1));
    // Padding is what surrounds the texture rectangle inside the sprite. The offset gives 1 and 2;
    // the far sides are 100 - (1 + 96) = 3 and 50 - (2 + 44) = 4.
    EXPECT_EQ(Sprites::DataUtility::GetPadding(sprite), Vector4(1, 2, 100 - 97, 50 - 46));
    EXPECT_FALSE(sprite->get_texture());
}

TEST_F(SpriteScriptTest, TightlyPackedSpritesHaveNoTextureRect)
{
    Ref<VeltoEngine::Sprite> sprite = MakeSprite(Rectf(0, 0, 16, 16), Vector4f(), 1);
    EXPECT_EQ(ScriptExceptionOf([&] { sprite->get_textureRect(); }),
              "VeltoEngine.VeltoException: Sprite is not rectangle-packed. TextureRect is invalid.");
    // GetMinSize does not test its argument in the script API layer, so this pins the exception
    // raised behind the call.
    EXPECT_EQ(ScriptExceptionClassOf([] { Sprites::DataUtility::GetMinSize(nullptr); }), "System.NullReferenceException");
}

TEST_F(SpriteScriptTest, UploadsAreCutToWholeElementsOfTheBuffer)
{
    Ref<System::Array<int32_t>> ten = System::Array<int32_t>::New(10);
    Ref<ComputeBuffer> small = ManagedNew<ComputeBuffer>(4, 4);
    Ref<ComputeBuffer> wide = ManagedNew<ComputeBuffer>(4, 12);
    // Ten integers are 40 bytes. The small buffer holds 4 * 4 = 16, so 16 are sent. The wide one
    // could hold 48, but 40 bytes contain just three whole 12-byte elements, so 36 are sent and
    // the last integer is dropped.
    small->SetData(ten);
    wide->SetData(ten);
    // An empty array reaches no device upload, which is why the expected list has two entries and
    // not three.
    wide->SetData(System::Array<int32_t>::New(0));
    EXPECT_EQ(m_Device.uploads, (std::vector<int>{16, 36}));
    EXPECT_EQ(ScriptExceptionOf([&] { wide->SetData(nullptr); }), "System.NullReferenceException: ");
    small->Release();
    wide->Dispose();
    EXPECT_EQ(m_Device.destroyed.size(), 2u);
    // The text tells the two failures apart: a null array is refused by SetData with an empty
    // message, while a released buffer fails behind the internal call with "GetRef".
    EXPECT_EQ(ScriptExceptionOf([&] { small->SetData(ten); }), "System.NullReferenceException: GetRef");
    // A second release must not reach the device, so the count stays at two.
    small->Release();
    EXPECT_EQ(m_Device.destroyed.size(), 2u);
}

TEST_F(SpriteScriptTest, CountsCopyOnlyFromAppendOrCounterBuffers)
{
    // The live count is global, so the test compares against a starting value instead of assuming
    // zero.
    const int before = ::ComputeBuffer::GetLiveCount();
    Ref<ComputeBuffer> plain = ManagedNew<ComputeBuffer>(4, 4);
    Ref<ComputeBuffer> append = ManagedNew<ComputeBuffer>(4, 4, ComputeBufferType::Append);
    Ref<ComputeBuffer> target = ManagedNew<ComputeBuffer>(4, 4);
    EXPECT_EQ(::ComputeBuffer::GetLiveCount(), before + 3);
    // Of the three copies just the one at offset 8 from the append buffer into a real target
    // reaches the device. A default buffer as source or a null target is ignored without an
    // exception.
    ComputeBuffer::CopyCount(plain, target, 0);
    ComputeBuffer::CopyCount(append, target, 8);
    ComputeBuffer::CopyCount(append, nullptr, 8);
    EXPECT_EQ(m_Device.copies, std::vector<int>{8});
    // The finaliser releases what the script never did, on the thread that drains the queue.
    plain->Finalize();
    append->Release();
    target->Release();
    EXPECT_EQ(::ComputeBuffer::GetLiveCount(), before);
}

TEST_F(SpriteScriptTest, GradientCallsOwnTheNativeRecord)
{
    Ref<VeltoEngine::Gradient> gradient = ManagedNew<VeltoEngine::Gradient>();
    ASSERT_NE(gradient->m_Ptr, nullptr);
    static ManagedInternalCall<void (*)(ManagedObject*)> s_Cleanup("VeltoEngine.Gradient::Cleanup(VeltoEngine.Gradient)");
    static ManagedInternalCall<void (*)(ManagedObject*)> s_Init("VeltoEngine.Gradient::Init(VeltoEngine.Gradient)");
    s_Cleanup(gradient.Get());
    EXPECT_EQ(gradient->m_Ptr, nullptr);
    // The second Cleanup finds a null record and must do nothing. Init then has to build a fresh
    // one, which starts with two colour keys.
    s_Cleanup(gradient.Get());
    s_Init(gradient.Get());
    ASSERT_NE(gradient->m_Ptr, nullptr);
    EXPECT_EQ(gradient->m_Ptr->GetNumColorKeys(), 2);
    GradientColorKey key(Color(1, 0, 0, 1), 0.5f);
    EXPECT_EQ(key.time, 0.5f);
}
}
