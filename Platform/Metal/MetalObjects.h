// Our stand-in for the Metal object interfaces the Metal device talks to: a framework bundle that
// resolves descriptor classes by name, the device, command queue and buffers, render and blit
// encoders, buffers, textures with per-level storage, libraries and functions, pipeline, depth-
// stencil and sampler states, and the descriptors with their setters. Nothing is drawn: every
// message goes into one ordered record (or only a counter, for benchmarks), and the objects keep
// the state a test reads back. A nil object swallows every message.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mtl
{
// ---- Numeric vocabularies --------------------------------------------------------------------
enum PixelFormat : uint64_t
{
    // The enum is unscoped with a uint64_t base, so its names pass to the uint64_t setters without
    // a cast and reach the record as decimal numbers: setPixelFormat with kPixelFormatBGRA8Unorm
    // is logged as "setPixelFormat: 80". Zero is also what Texture::pixelFormat() answers on nil,
    // so a caller can't tell an invalid format from a nil texture by that value.
    kPixelFormatInvalid = 0,
    kPixelFormatA8Unorm = 1,
    kPixelFormatR8Unorm = 10,
    kPixelFormatR8Unorm_sRGB = 11,
    kPixelFormatR16Unorm = 20,
    kPixelFormatR16Float = 25,
    kPixelFormatB5G6R5Unorm = 40,
    kPixelFormatA1BGR5Unorm = 41,
    kPixelFormatABGR4Unorm = 42,
    kPixelFormatR32Uint = 53,
    kPixelFormatR32Float = 55,
    kPixelFormatRG16Float = 65,
    kPixelFormatRGBA8Unorm = 70,
    kPixelFormatRGBA8Unorm_sRGB = 71,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Unorm_sRGB = 81,
    kPixelFormatRGB10A2Unorm = 90,
    kPixelFormatRG11B10Float = 92,
    kPixelFormatRG32Uint = 103,
    kPixelFormatRG32Float = 105,
    kPixelFormatRGBA16Float = 115,
    kPixelFormatRGBA32Uint = 123,
    kPixelFormatRGBA32Float = 125,
    kPixelFormatPVRTC_RGB_2BPP = 160,
    kPixelFormatPVRTC_RGB_4BPP = 162,
    kPixelFormatPVRTC_RGBA_2BPP = 164,
    kPixelFormatPVRTC_RGBA_4BPP = 166,
    kPixelFormatEAC_R11Unorm = 170,
    kPixelFormatEAC_RGBA8 = 178,
    kPixelFormatETC2_RGB8 = 180,
    kPixelFormatETC2_RGB8A1 = 182,
    kPixelFormatDepth32Float = 252,
    kPixelFormatStencil8 = 253,
};

enum VertexFormat : uint64_t
{
    kVertexFormatInvalid = 0, kVertexFormatUChar2 = 1, kVertexFormatUChar3 = 2, kVertexFormatUChar4 = 3,
    kVertexFormatUChar4Normalized = 9, kVertexFormatHalf2 = 25, kVertexFormatHalf3 = 26, kVertexFormatHalf4 = 27,
    kVertexFormatFloat = 28, kVertexFormatFloat2 = 29, kVertexFormatFloat3 = 30, kVertexFormatFloat4 = 31,
};

enum PrimitiveType : uint64_t
{
    kPrimitiveTypePoint = 0, kPrimitiveTypeLine = 1, kPrimitiveTypeLineStrip = 2, kPrimitiveTypeTriangle = 3,
    kPrimitiveTypeTriangleStrip = 4,
};

enum CompareFunction : uint64_t
{
    // Only the first value is written out and the rest count up from it, so kCompareAlways is 7.
    // Inserting or reordering a name shifts the later numbers, and with them the recorded text.
    kCompareNever = 0, kCompareLess, kCompareEqual, kCompareLessEqual, kCompareGreater, kCompareNotEqual,
    kCompareGreaterEqual, kCompareAlways,
};

enum StencilOperation : uint64_t
{
    kStencilKeep = 0, kStencilZero, kStencilReplace, kStencilIncrementClamp, kStencilDecrementClamp,
    kStencilInvert, kStencilIncrementWrap, kStencilDecrementWrap,
};

enum BlendFactor : uint64_t
{
    // These too are numbered by position, up to kBlendFactorSourceAlphaSaturated at 10. The color
    // attachment descriptor relies on it by writing its default factors as plain 1 (one) and 0
    // (zero).
    kBlendFactorZero = 0, kBlendFactorOne, kBlendFactorSourceColor, kBlendFactorOneMinusSourceColor,
    kBlendFactorSourceAlpha, kBlendFactorOneMinusSourceAlpha, kBlendFactorDestinationColor,
    kBlendFactorOneMinusDestinationColor, kBlendFactorDestinationAlpha, kBlendFactorOneMinusDestinationAlpha,
    kBlendFactorSourceAlphaSaturated,
};

enum BlendOperation : uint64_t
{
    kBlendOperationAdd = 0, kBlendOperationSubtract, kBlendOperationReverseSubtract, kBlendOperationMin,
    kBlendOperationMax,
};

enum LoadAction : uint64_t { kLoadActionDontCare = 0, kLoadActionLoad = 1, kLoadActionClear = 2 };
enum StoreAction : uint64_t { kStoreActionDontCare = 0, kStoreActionStore = 1, kStoreActionMultisampleResolve = 2 };
enum TextureType : uint64_t { kTextureType2D = 2, kTextureType2DMultisample = 4, kTextureTypeCube = 5, kTextureType3D = 7 };
enum SamplerFilter : uint64_t { kSamplerMinMagNearest = 0, kSamplerMinMagLinear = 1 };
enum SamplerMipFilter : uint64_t { kSamplerMipNotMipmapped = 0, kSamplerMipNearest = 1, kSamplerMipLinear = 2 };
enum SamplerAddressMode : uint64_t { kSamplerAddressClampToEdge = 0, kSamplerAddressRepeat = 2 };
enum CullModeValue : uint64_t { kCullModeNone = 0, kCullModeFront = 1, kCullModeBack = 2 };
enum Winding : uint64_t { kWindingClockwise = 0, kWindingCounterClockwise = 1 };
enum TriangleFillMode : uint64_t { kTriangleFillModeFill = 0, kTriangleFillModeLines = 1 };
// The size of an index in bytes is 2 shifted left by the value: 2 for kIndexTypeUInt16, 4 for
// kIndexTypeUInt32.
enum IndexType : uint64_t { kIndexTypeUInt16 = 0, kIndexTypeUInt32 = 1 };
enum StepFunction : uint64_t { kStepFunctionConstant = 0, kStepFunctionPerVertex = 1 };
// One bit per color channel, 8 + 4 + 2 + 1 = 15. RenderPipelineState::Attachment repeats the
// number as a literal, so the two must stay equal.
enum ColorWriteMask : uint64_t { kColorWriteMaskAll = 15 };

// Bytes per pixel of an uncompressed format, 0 for a block-compressed or unknown one.
uint32_t BytesPerPixel(uint64_t pixelFormat);
// Size in bytes of one w x h image of a format, block-compressed formats included.
size_t ImageBytes(uint64_t pixelFormat, uint32_t width, uint32_t height);

// ---- Plain records passed by value -----------------------------------------------------------
struct Origin { uint64_t x = 0, y = 0, z = 0; };
// A default Size is empty in every dimension, depth included. A region of a 2D image therefore has
// to state a depth of 1 rather than leave it out.
struct Size { uint64_t width = 0, height = 0, depth = 0; };
struct Region { Origin origin; Size size; };
// Takes the origin first and the extent second, not two corners: MakeRegion(4, 0, 0, 8, 8, 1)
// covers x from 4 up to, but not including, 12.
inline Region MakeRegion(uint64_t x, uint64_t y, uint64_t z, uint64_t w, uint64_t h, uint64_t d)
{
    Region r;
    r.origin = {x, y, z};
    r.size = {w, h, d};
    return r;
}
// Unlike Origin, Size and ClearColor, this struct and ScissorRect have no default values, so a
// caller has to fill every field before passing one to the encoder.
struct Viewport { double originX, originY, width, height, znear, zfar; };
struct ScissorRect { uint64_t x, y, width, height; };
// Alpha starts at 1, not 0, so an attachment whose clear color was not set has opaque black as its
// clear color.
struct ClearColor { double red = 0, green = 0, blue = 0, alpha = 1; };

// ---- Recording -------------------------------------------------------------------------------
enum RecordMode { kRecordOff = 0, kRecordMessages = 1, kRecordCountOnly = 2 };
// The mode affects logging alone. With kRecordOff, Msg still answers true and setters still store
// their values, so state can be tested without a record.
void SetRecordMode(RecordMode mode);
RecordMode GetRecordMode();
// The record: one line per message, "<receiver> <selector> <arguments>".
std::vector<std::string> GetRecord();
void ClearRecord();
// Msg counts before it decides whether to format, so the same calls add the same amount in message
// mode and in count-only mode. Messages to nil, and messages sent while recording is off, are not
// counted.
uint64_t GetMessageCount();
// Forgets the record, the object numbering, hidden classes and every forced failure.
void ResetStandIn();

// ---- Objects ---------------------------------------------------------------------------------
struct NilTag {};

// Base of every message receiver. It carries an intrusive reference count, which Ref drives, and
// the nil flag, which Msg tests before anything else. Copying is deleted because a copy would
// duplicate the count and the serial number, both of which belong to one object.
class Object
{
public:
    explicit Object(const char* kind);
    // The tag picks out the constructor for the shared nil instance of a kind. VELTO_MTL_NIL calls
    // it through the class's base alias.
    Object(const char* kind, NilTag);
    // Virtual because references are dropped through this base class: deleting a derived object
    // through an Object pointer needs it to run the derived destructor, which frees storage and
    // releases nested Refs.
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Relaxed order is enough here, because a new reference is made from one that is already held,
    // so the object can't vanish meanwhile and no other data is published by the increment.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // A snapshot for checks. Another thread may change the count right after the load, so don't
    // base a lifetime decision on it.
    int RefCount() const { return m_RefCount.load(); }
    bool IsNil() const { return m_Nil; }
    // "<Kind>#<n>", numbered per kind in creation order; "nil" for nil.
    virtual std::string Name() const;

    void setLabel(const std::string& label);
    const std::string& label() const { return m_Label; }

    // Records the message unless this is nil; false for nil, so the caller skips its effect.
    template<class... A>
    bool Msg(const char* selector, const A&... args) const;

protected:
    // A bare pointer, not a copy, so the text must outlive the object. The constructors here pass
    // string literals, or macro-made ones through #Type.
    const char* m_Kind;
    uint32_t m_Serial = 0;
    bool m_Nil = false;
    std::string m_Label;

private:
    std::atomic<int> m_RefCount{1};
};

// A strong reference; a null reference behaves as nil (every message does nothing and answers
// zero).
template<class T>
class Ref
{
public:
    Ref() {}
    // Deliberately not explicit as written: nullptr can be passed or returned wherever a Ref is
    // expected, and gives a reference that acts as nil.
    Ref(std::nullptr_t) {}
    // Takes over the creator's reference (objects are born with a count of 1).
    static Ref Adopt(T* object)
    {
        // The pointer is stored without Retain. Retaining here would leave the count at 2 with one
        // owner, and the object would never be freed. Traced: new gives 1, Adopt keeps 1, copying
        // the Ref gives 2, and the two destructors bring it to 0.
        Ref r;
        r.m_Object = object;
        return r;
    }
    Ref(const Ref& other) : m_Object(other.m_Object)
    {
        if (m_Object)
            m_Object->Retain();
    }
    // Lets a Ref of a derived type convert to a Ref of its base, as when any object is handed to
    // presentDrawable as Ref<Object>. It compiles only if U* converts to T*. A template never
    // serves as the copy constructor, so the plain one above is still needed; without it the
    // compiler's own copy would not retain.
    template<class U>
    Ref(const Ref<U>& other) : m_Object(other.Get())
    {
        if (m_Object)
            m_Object->Retain();
    }
    // Moves the pointer with no change to the count. The source is left null, so using it
    // afterwards behaves as nil, and its destructor releases nothing.
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    // The parameter is taken by value, so the new object is already retained, or moved in, before
    // the old one is let go. Self-assignment works for the same reason: the copy holds its own
    // reference throughout.
    Ref& operator=(Ref other)
    {
        // After the swap the old pointer sits in the parameter, whose destructor releases it.
        // Running that destructor may delete the old object, but by then this Ref already points
        // to the new one.
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~Ref()
    {
        if (m_Object)
            m_Object->Release();
    }
    T* Get() const { return m_Object; }
    // A null reference is redirected to the type's shared nil instance, so calls need no null
    // check. Two consequences: T must have a static Nil(), which Object itself lacks, so a
    // Ref<Object> can be passed and logged but not used with an arrow; and writing a public field
    // directly through a null Ref would change the nil instance that all users of the type share.
    // Go through the setters, which Msg guards.
    T* operator->() const { return m_Object ? m_Object : &T::Nil(); }
    explicit operator bool() const { return m_Object != nullptr; }
    // Compares identity, not content: two descriptors with equal fields are different, while two
    // null references are equal.
    bool operator==(const Ref& o) const { return m_Object == o.m_Object; }
    bool operator!=(const Ref& o) const { return m_Object != o.m_Object; }
    void Reset() { *this = Ref(); }

private:
    T* m_Object = nullptr;
};

// Pairs new, which leaves the count at 1, with Adopt, which takes that one over. An object made
// this way is freed when its last Ref goes, with no extra Release.
template<class T, class... A>
Ref<T> MakeObject(A&&... args)
{
    return Ref<T>::Adopt(new T(std::forward<A>(args)...));
}

// Adds the nil constructor and the Nil() accessor to a class. The class must first declare an
// alias named after itself plus "Base" for its direct base: in Buffer the macro expands to
// Buffer(NilTag tag) : BufferBase("Buffer", tag). The instance is made on first use, once even
// with several threads calling, and is never deleted, so it still answers while other static
// objects are being destroyed.
#define VELTO_MTL_NIL(Type)                                                                                           \
    Type(NilTag tag) : Type##Base(#Type, tag) {}                                                                      \
    static Type& Nil()                                                                                                \
    {                                                                                                                 \
        static Type* nil = new Type(NilTag());                                                                        \
        return *nil;                                                                                                  \
    }

typedef Object ObjectBase;
// The descriptors below hold Refs to Texture and Function ahead of the full definitions, which
// needs the names declared here.
class Texture;
class Function;
class Buffer;

// Reading an error leaves no trace in the record, because its accessors don't go through Msg. On
// nil both strings are empty, so a caller may read the reason without first checking that an error
// was set.
class Error : public Object
{
public:
    typedef Object ErrorBase;
    Error(const std::string& description, const std::string& reason)
        : Object("Error"), m_Description(description), m_Reason(reason) {}
    VELTO_MTL_NIL(Error)
    // Empty when the error has none.
    std::string localizedDescription() const { return m_Description; }
    std::string localizedFailureReason() const { return m_Reason; }

private:
    std::string m_Description, m_Reason;
};

// A class object of the bundle: descriptors are made from it with new (or alloc/init).
class Class : public Object
{
public:
    typedef Object ClassBase;
    explicit Class(const std::string& name) : Object("Class"), m_ClassName(name) {}
    VELTO_MTL_NIL(Class)
    const std::string& className() const { return m_ClassName; }
    // A class is known by its name.
    std::string Name() const override { return m_Nil ? std::string("nil") : m_ClassName; }

private:
    // Serves two purposes: NewFromClass matches it against T::kClassName, and Name() returns it,
    // so a creation is logged as "MTLTextureDescriptor new" instead of under a numbered "Class"
    // receiver.
    std::string m_ClassName;
};

// Makes a descriptor of type T from its class object with the given creation selector ("new",
// "alloc/init" or "vertexDescriptor"); nil when the class is nil or of another kind.
template<class T>
Ref<T> NewFromClass(const Ref<Class>& cls, const char* selector = "new")
{
    // The comparison is by text, and both failures return before Msg, so a lookup that answered
    // nil leaves no creation line in the record. The null Ref returned can still be sent setters,
    // which then do nothing.
    if (!cls || cls->className() != T::kClassName)
        return Ref<T>();
    // The message goes to the class object, as the new instance does not exist yet. The selector
    // changes the logged text only; whichever is given, the result is the same default-constructed
    // T.
    cls->Msg(selector);
    return MakeObject<T>();
}

// First step in making a descriptor: classNamed turns a name into a Class, and NewFromClass turns
// that into an instance. A nil class carries through as a nil descriptor, which lets a test act
// out a platform that lacks the type.
class Bundle : public Object
{
public:
    typedef Object BundleBase;
    Bundle() : Object("Bundle") {}
    VELTO_MTL_NIL(Bundle)
    // The class of the name, nil when the bundle does not know it (or a test hid it).
    Ref<Class> classNamed(const char* name);
};
// A test hides a class, so that every lookup of it answers nil.
void HideClass(const char* name);

// ---- Descriptors -----------------------------------------------------------------------------
typedef Object DescriptorBase;

// The descriptors share one pattern. An in-class setter stores its value only if Msg answers true,
// which keeps the shared nil instance at its defaults however many setters it is sent. The fields
// are public so that code can read them back without adding to the record.
class TextureDescriptor : public Object
{
public:
    typedef Object TextureDescriptorBase;
    // The name looked up in the bundle, with its prefix. It differs from the kind given to Object,
    // which is what appears in the record as the receiver.
    static constexpr const char* kClassName = "MTLTextureDescriptor";
    TextureDescriptor() : Object("TextureDescriptor") {}
    VELTO_MTL_NIL(TextureDescriptor)
    void setTextureType(uint64_t v) { if (Msg("setTextureType:", v)) textureType = v; }
    void setPixelFormat(uint64_t v) { if (Msg("setPixelFormat:", v)) pixelFormat = v; }
    void setWidth(uint64_t v) { if (Msg("setWidth:", v)) width = v; }
    void setHeight(uint64_t v) { if (Msg("setHeight:", v)) height = v; }
    void setDepth(uint64_t v) { if (Msg("setDepth:", v)) depth = v; }
    void setMipmapLevelCount(uint64_t v) { if (Msg("setMipmapLevelCount:", v)) mipmapLevelCount = v; }
    void setArrayLength(uint64_t v) { if (Msg("setArrayLength:", v)) arrayLength = v; }
    void setSampleCount(uint64_t v) { if (Msg("setSampleCount:", v)) sampleCount = v; }
    Ref<TextureDescriptor> copy() const;

    // The defaults describe a complete, minimal texture: one 1 x 1 RGBA image with a single level,
    // slice and sample. A caller needs to set only what differs.
    uint64_t textureType = kTextureType2D, pixelFormat = kPixelFormatRGBA8Unorm, width = 1, height = 1, depth = 1;
    uint64_t mipmapLevelCount = 1, arrayLength = 1, sampleCount = 1;
};

class SamplerDescriptor : public Object
{
public:
    typedef Object SamplerDescriptorBase;
    static constexpr const char* kClassName = "MTLSamplerDescriptor";
    SamplerDescriptor() : Object("SamplerDescriptor") {}
    VELTO_MTL_NIL(SamplerDescriptor)
    void setMinFilter(uint64_t v) { if (Msg("setMinFilter:", v)) minFilter = v; }
    void setMagFilter(uint64_t v) { if (Msg("setMagFilter:", v)) magFilter = v; }
    void setMipFilter(uint64_t v) { if (Msg("setMipFilter:", v)) mipFilter = v; }
    void setMaxAnisotropy(uint64_t v) { if (Msg("setMaxAnisotropy:", v)) maxAnisotropy = v; }
    void setRAddressMode(uint64_t v) { if (Msg("setRAddressMode:", v)) rAddressMode = v; }
    void setSAddressMode(uint64_t v) { if (Msg("setSAddressMode:", v)) sAddressMode = v; }
    void setTAddressMode(uint64_t v) { if (Msg("setTAddressMode:", v)) tAddressMode = v; }

    // Zero in these fields means nearest filtering, no mipmapping and, in the line below, clamping
    // to the edge. Anisotropy starts at 1, which is Metal's value for none.
    uint64_t minFilter = 0, magFilter = 0, mipFilter = 0, maxAnisotropy = 1;
    uint64_t rAddressMode = 0, sAddressMode = 0, tAddressMode = 0;
};

class StencilDescriptor : public Object
{
public:
    typedef Object StencilDescriptorBase;
    static constexpr const char* kClassName = "MTLStencilDescriptor";
    StencilDescriptor() : Object("StencilDescriptor") {}
    VELTO_MTL_NIL(StencilDescriptor)
    void setStencilCompareFunction(uint64_t v) { if (Msg("setStencilCompareFunction:", v)) compare = v; }
    void setStencilFailureOperation(uint64_t v) { if (Msg("setStencilFailureOperation:", v)) failOp = v; }
    void setDepthFailureOperation(uint64_t v) { if (Msg("setDepthFailureOperation:", v)) depthFailOp = v; }
    void setDepthStencilPassOperation(uint64_t v) { if (Msg("setDepthStencilPassOperation:", v)) passOp = v; }
    void setReadMask(uint32_t v) { if (Msg("setReadMask:", v)) readMask = v; }
    void setWriteMask(uint32_t v) { if (Msg("setWriteMask:", v)) writeMask = v; }

    // The defaults leave stencil without effect: the test passes for any value, and each operation
    // is 0, kStencilKeep. Changing the compare function alone can reject pixels but still writes
    // nothing.
    uint64_t compare = kCompareAlways, failOp = 0, depthFailOp = 0, passOp = 0;
    uint32_t readMask = 0xFFFFFFFFu, writeMask = 0xFFFFFFFFu;
};

class DepthStencilDescriptor : public Object
{
public:
    typedef Object DepthStencilDescriptorBase;
    static constexpr const char* kClassName = "MTLDepthStencilDescriptor";
    DepthStencilDescriptor() : Object("DepthStencilDescriptor") {}
    VELTO_MTL_NIL(DepthStencilDescriptor)
    void setDepthCompareFunction(uint64_t v) { if (Msg("setDepthCompareFunction:", v)) depthCompare = v; }
    void setDepthWriteEnabled(bool v) { if (Msg("setDepthWriteEnabled:", v)) depthWrite = v; }
    // Stores a reference, not a copy. Later changes to the same StencilDescriptor show through
    // this one too, and one object may serve both faces.
    void setFrontFaceStencil(const Ref<StencilDescriptor>& s) { if (Msg("setFrontFaceStencil:", s)) front = s; }
    void setBackFaceStencil(const Ref<StencilDescriptor>& s) { if (Msg("setBackFaceStencil:", s)) back = s; }

    uint64_t depthCompare = kCompareAlways;
    bool depthWrite = false;
    // Null until set, which differs from a face that was set with default values;
    // DepthStencilState::Face keeps that difference in its present flag.
    Ref<StencilDescriptor> front, back;
};

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    typedef Object RenderPipelineColorAttachmentDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPipelineColorAttachmentDescriptor";
    RenderPipelineColorAttachmentDescriptor() : Object("RenderPipelineColorAttachmentDescriptor") {}
    VELTO_MTL_NIL(RenderPipelineColorAttachmentDescriptor)
    void setPixelFormat(uint64_t v) { if (Msg("setPixelFormat:", v)) pixelFormat = v; }
    void setBlendingEnabled(bool v) { if (Msg("setBlendingEnabled:", v)) blendingEnabled = v; }
    void setRgbBlendOperation(uint64_t v) { if (Msg("setRgbBlendOperation:", v)) rgbBlendOperation = v; }
    void setAlphaBlendOperation(uint64_t v) { if (Msg("setAlphaBlendOperation:", v)) alphaBlendOperation = v; }
    void setSourceRGBBlendFactor(uint64_t v) { if (Msg("setSourceRGBBlendFactor:", v)) sourceRGBBlendFactor = v; }
    void setSourceAlphaBlendFactor(uint64_t v) { if (Msg("setSourceAlphaBlendFactor:", v)) sourceAlphaBlendFactor = v; }
    void setDestinationRGBBlendFactor(uint64_t v) { if (Msg("setDestinationRGBBlendFactor:", v)) destinationRGBBlendFactor = v; }
    void setDestinationAlphaBlendFactor(uint64_t v) { if (Msg("setDestinationAlphaBlendFactor:", v)) destinationAlphaBlendFactor = v; }
    void setWriteMask(uint64_t v) { if (Msg("setWriteMask:", v)) writeMask = v; }

    uint64_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint64_t rgbBlendOperation = 0, alphaBlendOperation = 0;
    // One for the source and zero for the destination, together with operation 0 (add), make
    // blending a plain overwrite: a source of 0.6 over a destination of 0.2 gives 0.6 * 1 + 0.2 *
    // 0 = 0.6. Enabling blending without setting factors thus changes nothing.
    uint64_t sourceRGBBlendFactor = 1, sourceAlphaBlendFactor = 1, destinationRGBBlendFactor = 0,
             destinationAlphaBlendFactor = 0;
    uint64_t writeMask = kColorWriteMaskAll;
};

class VertexAttributeDescriptor : public Object
{
public:
    typedef Object VertexAttributeDescriptorBase;
    static constexpr const char* kClassName = "MTLVertexAttributeDescriptor";
    VertexAttributeDescriptor() : Object("VertexAttributeDescriptor") {}
    VELTO_MTL_NIL(VertexAttributeDescriptor)
    void setFormat(uint64_t v) { if (Msg("setFormat:", v)) format = v; }
    void setOffset(uint64_t v) { if (Msg("setOffset:", v)) offset = v; }
    void setBufferIndex(uint64_t v) { if (Msg("setBufferIndex:", v)) bufferIndex = v; }
    // bufferIndex picks the layout, and the bound buffer, that the attribute reads from; offset is
    // the byte position inside one vertex. With a stride of 20 and an offset of 12, vertex 2 is
    // read at 2 * 20 + 12 = 52 bytes past the buffer's bound offset.
    uint64_t format = 0, offset = 0, bufferIndex = 0;
};

class VertexBufferLayoutDescriptor : public Object
{
public:
    typedef Object VertexBufferLayoutDescriptorBase;
    static constexpr const char* kClassName = "MTLVertexBufferLayoutDescriptor";
    VertexBufferLayoutDescriptor() : Object("VertexBufferLayoutDescriptor") {}
    VELTO_MTL_NIL(VertexBufferLayoutDescriptor)
    void setStride(uint64_t v) { if (Msg("setStride:", v)) stride = v; }
    void setStepFunction(uint64_t v) { if (Msg("setStepFunction:", v)) stepFunction = v; }
    void setStepRate(uint64_t v) { if (Msg("setStepRate:", v)) stepRate = v; }
    // The stride starts at 0 and has no usable default, so it must be set for a per-vertex layout.
    // Step function and rate already describe ordinary per-vertex data.
    uint64_t stride = 0, stepFunction = kStepFunctionPerVertex, stepRate = 1;
};

// These bound both the descriptor arrays and the matching arrays in the pipeline state and the
// encoder, so a change here resizes them together. Valid indices run from 0 to 30 for attributes
// and layouts and from 0 to 7 for color attachments.
enum { kMaxVertexAttributes = 31, kMaxBufferLayouts = 31, kMaxColorAttachments = 8 };

class VertexDescriptor : public Object
{
public:
    typedef Object VertexDescriptorBase;
    static constexpr const char* kClassName = "MTLVertexDescriptor";
    VertexDescriptor() : Object("VertexDescriptor") {}
    VELTO_MTL_NIL(VertexDescriptor)
    void setAttribute(const Ref<VertexAttributeDescriptor>& a, uint64_t index)
    {
        // The index is tested first, so an out-of-range one is dropped without being logged: 30 is
        // stored, 31 is ignored. Swapping the two conditions would put a message in the record
        // that had no effect.
        if (index < kMaxVertexAttributes && Msg("attributes setObject:atIndexedSubscript:", a, index))
            attributes[index] = a;
    }
    void setLayout(const Ref<VertexBufferLayoutDescriptor>& l, uint64_t index)
    {
        // A null reference is accepted and empties the slot; the record then shows "nil" as the
        // first argument, followed by the index.
        if (index < kMaxBufferLayouts && Msg("layouts setObject:atIndexedSubscript:", l, index))
            layouts[index] = l;
    }
    Ref<VertexAttributeDescriptor> attributes[kMaxVertexAttributes];
    Ref<VertexBufferLayoutDescriptor> layouts[kMaxBufferLayouts];
};

// Holds references to its parts, so a function or vertex descriptor set here stays alive as long
// as this object, and edits to a shared part remain visible until a pipeline state is built from
// it.
class RenderPipelineDescriptor : public Object
{
public:
    typedef Object RenderPipelineDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPipelineDescriptor";
    RenderPipelineDescriptor() : Object("RenderPipelineDescriptor") {}
    VELTO_MTL_NIL(RenderPipelineDescriptor)
    void setDepthAttachmentPixelFormat(uint64_t v) { if (Msg("setDepthAttachmentPixelFormat:", v)) depthPixelFormat = v; }
    void setStencilAttachmentPixelFormat(uint64_t v) { if (Msg("setStencilAttachmentPixelFormat:", v)) stencilPixelFormat = v; }
    void setSampleCount(uint64_t v) { if (Msg("setSampleCount:", v)) sampleCount = v; }
    void setColorAttachment(const Ref<RenderPipelineColorAttachmentDescriptor>& a, uint64_t index)
    {
        if (index < kMaxColorAttachments && Msg("colorAttachments setObject:atIndexedSubscript:", a, index))
            colorAttachments[index] = a;
    }
    void setVertexFunction(const Ref<Function>& f);
    void setFragmentFunction(const Ref<Function>& f);
    void setVertexDescriptor(const Ref<VertexDescriptor>& d) { if (Msg("setVertexDescriptor:", d)) vertexDescriptor = d; }

    uint64_t depthPixelFormat = 0, stencilPixelFormat = 0, sampleCount = 1;
    Ref<RenderPipelineColorAttachmentDescriptor> colorAttachments[kMaxColorAttachments];
    Ref<Function> vertexFunction, fragmentFunction;
    Ref<VertexDescriptor> vertexDescriptor;
};

class RenderPassAttachmentDescriptor : public Object
{
public:
    typedef Object RenderPassAttachmentDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPassAttachmentDescriptor";
    RenderPassAttachmentDescriptor() : Object("RenderPassAttachmentDescriptor") {}
    RenderPassAttachmentDescriptor(const char* kind) : Object(kind) {}
    // Lets the derived attachment types give their own kind to Object, so that messages to them
    // are logged under the derived name. The tagged form is the one VELTO_MTL_NIL calls in those
    // classes, and removing it would stop them from compiling.
    RenderPassAttachmentDescriptor(const char* kind, NilTag tag) : Object(kind, tag) {}
    VELTO_MTL_NIL(RenderPassAttachmentDescriptor)
    void setTexture(const Ref<Texture>& t);
    void setResolveTexture(const Ref<Texture>& t);
    void setLevel(uint64_t v) { if (Msg("setLevel:", v)) level = v; }
    void setSlice(uint64_t v) { if (Msg("setSlice:", v)) slice = v; }
    void setLoadAction(uint64_t v) { if (Msg("setLoadAction:", v)) loadAction = v; }
    void setStoreAction(uint64_t v) { if (Msg("setStoreAction:", v)) storeAction = v; }

    // The descriptor keeps its textures alive by reference. The encoder's snapshot takes names
    // instead, so it doesn't extend a texture's life.
    Ref<Texture> texture, resolveTexture;
    // Don't-care on both sides means that neither the earlier contents nor the result is promised
    // to survive the pass. A pass that draws over existing pixels has to ask for kLoadActionLoad,
    // and one whose output is read later has to ask for kStoreActionStore.
    uint64_t level = 0, slice = 0, loadAction = kLoadActionDontCare, storeAction = kStoreActionDontCare;
};

class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    // Names the direct base, not Object. The macro puts this alias in a constructor's initializer
    // list, where only a direct base is allowed.
    typedef RenderPassAttachmentDescriptor RenderPassColorAttachmentDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPassColorAttachmentDescriptor";
    RenderPassColorAttachmentDescriptor() : RenderPassAttachmentDescriptor("RenderPassColorAttachmentDescriptor") {}
    VELTO_MTL_NIL(RenderPassColorAttachmentDescriptor)
    void setClearColor(const ClearColor& c) { if (Msg("setClearColor:", c)) clearColor = c; }
    ClearColor clearColor;
};

class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    typedef RenderPassAttachmentDescriptor RenderPassDepthAttachmentDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPassDepthAttachmentDescriptor";
    RenderPassDepthAttachmentDescriptor() : RenderPassAttachmentDescriptor("RenderPassDepthAttachmentDescriptor") {}
    VELTO_MTL_NIL(RenderPassDepthAttachmentDescriptor)
    void setClearDepth(double v) { if (Msg("setClearDepth:", v)) clearDepth = v; }
    // The far end of Metal's 0 to 1 depth range, so that a less-than test passes for nearer
    // geometry after a clear. Like the other clear values, it matters only with kLoadActionClear.
    double clearDepth = 1.0;
};

class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    typedef RenderPassAttachmentDescriptor RenderPassStencilAttachmentDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPassStencilAttachmentDescriptor";
    RenderPassStencilAttachmentDescriptor() : RenderPassAttachmentDescriptor("RenderPassStencilAttachmentDescriptor") {}
    VELTO_MTL_NIL(RenderPassStencilAttachmentDescriptor)
    void setClearStencil(uint32_t v) { if (Msg("setClearStencil:", v)) clearStencil = v; }
    uint32_t clearStencil = 0;
};

// Gathers the attachments for one render encoder. A slot left null stands for an attachment that
// the pass doesn't use.
class RenderPassDescriptor : public Object
{
public:
    typedef Object RenderPassDescriptorBase;
    static constexpr const char* kClassName = "MTLRenderPassDescriptor";
    RenderPassDescriptor() : Object("RenderPassDescriptor") {}
    VELTO_MTL_NIL(RenderPassDescriptor)
    void setColorAttachment(const Ref<RenderPassColorAttachmentDescriptor>& a, uint64_t index)
    {
        if (index < kMaxColorAttachments && Msg("colorAttachments setObject:atIndexedSubscript:", a, index))
            colorAttachments[index] = a;
    }
    void setDepthAttachment(const Ref<RenderPassDepthAttachmentDescriptor>& a) { if (Msg("setDepthAttachment:", a)) depthAttachment = a; }
    void setStencilAttachment(const Ref<RenderPassStencilAttachmentDescriptor>& a) { if (Msg("setStencilAttachment:", a)) stencilAttachment = a; }

    Ref<RenderPassColorAttachmentDescriptor> colorAttachments[kMaxColorAttachments];
    Ref<RenderPassDepthAttachmentDescriptor> depthAttachment;
    Ref<RenderPassStencilAttachmentDescriptor> stencilAttachment;
};

// ---- Resources -------------------------------------------------------------------------------
class Buffer : public Object
{
public:
    typedef Object BufferBase;
    // The bytes start at zero, and none of this class's methods resizes the vector. The pointer
    // from contents() therefore stays valid as long as the buffer lives, but not beyond its last
    // reference.
    explicit Buffer(size_t length) : Object("Buffer"), m_Storage(length, 0) {}
    VELTO_MTL_NIL(Buffer)
    // Shared storage: the CPU address the GPU reads (null for nil).
    void* contents() { return Msg("contents") ? m_Storage.data() : nullptr; }
    // Asking this way is itself a message and adds to the record. A check that compares message
    // sequences should call Length() instead, which reads the same size silently.
    uint64_t length() const { return Msg("length") ? m_Storage.size() : 0; }
    // Test access without a message.
    const uint8_t* Bytes() const { return m_Storage.data(); }
    size_t Length() const { return m_Storage.size(); }

private:
    std::vector<uint8_t> m_Storage;
};

class Texture : public Object
{
public:
    typedef Object TextureBase;
    explicit Texture(const TextureDescriptor& desc);
    VELTO_MTL_NIL(Texture)
    uint64_t pixelFormat() const { return Msg("pixelFormat") ? m_Desc.pixelFormat : 0; }
    // Answers 0 for nil, while Desc() on the nil texture still shows the descriptor's default
    // width of 1. Test for a missing texture through the Ref or this accessor, not through Desc().
    uint64_t width() const { return Msg("width") ? m_Desc.width : 0; }
    uint64_t height() const { return Msg("height") ? m_Desc.height : 0; }
    void replaceRegion(const Region& region, uint64_t level, const void* bytes, uint64_t bytesPerRow);
    void replaceRegion(const Region& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow,
                       uint64_t bytesPerImage);
    void getBytes(void* bytes, uint64_t bytesPerRow, const Region& region, uint64_t level) const;

    // Test access without a message.
    const TextureDescriptor& Desc() const { return m_Desc; }
    // The stored bytes of one image (level, slice, depth layer); empty when out of range.
    const std::vector<uint8_t>& LevelBytes(uint64_t level, uint64_t slice = 0, uint64_t layer = 0) const;
    std::vector<uint8_t>& WritableLevelBytes(uint64_t level, uint64_t slice = 0, uint64_t layer = 0);
    uint32_t LevelWidth(uint64_t level) const;
    uint32_t LevelHeight(uint64_t level) const;
    uint64_t ReplaceCount() const { return m_ReplaceCount; }

private:
    void Replace(const Region& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow);
    size_t ImageIndex(uint64_t level, uint64_t slice, uint64_t layer) const;

    // Held by value, so later edits to the caller's descriptor can't alter the texture. Object
    // forbids copying, so this member can't be copied as a whole, and a field added to
    // TextureDescriptor has to be carried over separately.
    TextureDescriptor m_Desc;
    uint64_t m_Slices = 1;
    // One byte vector per image, with all levels, slices and depth layers in a single flat list.
    // ImageIndex turns the three coordinates into a position here, using the start of each level
    // kept in the next member.
    std::vector<std::vector<uint8_t>> m_Images;
    std::vector<uint64_t> m_ImageStart; // first image of each level
    uint64_t m_ReplaceCount = 0;
};

class Function : public Object
{
public:
    typedef Object FunctionBase;
    explicit Function(const std::string& name) : Object("Function"), m_Name(name) {}
    VELTO_MTL_NIL(Function)
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
};

class Library : public Object
{
public:
    typedef Object LibraryBase;
    explicit Library(const std::string& source) : Object("Library"), m_Source(source) {}
    VELTO_MTL_NIL(Library)
    // The function of the name when the source defines it (the name followed by "("), else nil.
    Ref<Function> newFunctionWithName(const std::string& name);
    const std::string& Source() const { return m_Source; }

private:
    // The full source is kept because functions are looked up by searching its text, at any time
    // after the library was made.
    std::string m_Source;
};

// What is left of a pipeline descriptor once the state has been made. Everything is held as plain
// values and names, with no Refs, so changing or releasing the descriptor afterwards doesn't
// affect what a test reads here.
class RenderPipelineState : public Object
{
public:
    typedef Object RenderPipelineStateBase;
    explicit RenderPipelineState(const RenderPipelineDescriptor& d);
    VELTO_MTL_NIL(RenderPipelineState)
    struct Attachment
    {
        uint64_t pixelFormat = 0;
        bool blendingEnabled = false;
        // The same starting values as in RenderPipelineColorAttachmentDescriptor, written as
        // numbers: factors of one and zero, and all four channels writable. Keep the two lists in
        // step.
        uint64_t rgbOp = 0, alphaOp = 0, srcRGB = 1, srcAlpha = 1, dstRGB = 0, dstAlpha = 0, writeMask = 15;
    };
    struct Attribute
    {
        // Tells an empty slot from one that was set but left at its defaults; the other fields
        // would look the same in both cases.
        bool present = false;
        uint64_t format = 0, offset = 0, bufferIndex = 0;
    };
    struct Layout
    {
        bool present = false;
        uint64_t stride = 0, stepFunction = 1, stepRate = 1;
    };
    std::string pipelineLabel;
    uint64_t depthPixelFormat, stencilPixelFormat, sampleCount;
    Attachment attachments[kMaxColorAttachments];
    Attribute attributes[kMaxVertexAttributes];
    Layout layouts[kMaxBufferLayouts];
    // Function names, not references, so the state keeps no Function or Library alive.
    std::string vertexFunction, fragmentFunction;
};

class DepthStencilState : public Object
{
public:
    typedef Object DepthStencilStateBase;
    explicit DepthStencilState(const DepthStencilDescriptor& d);
    VELTO_MTL_NIL(DepthStencilState)
    struct Face
    {
        // False means that the descriptor had no stencil descriptor for this face. The remaining
        // fields then show the defaults and say nothing about what was asked for.
        bool present = false;
        uint64_t compare = kCompareAlways, failOp = 0, depthFailOp = 0, passOp = 0;
        uint32_t readMask = 0xFFFFFFFFu, writeMask = 0xFFFFFFFFu;
    };
    std::string stateLabel;
    uint64_t depthCompare;
    bool depthWrite;
    Face front, back;
};

class SamplerState : public Object
{
public:
    typedef Object SamplerStateBase;
    explicit SamplerState(const SamplerDescriptor& d);
    VELTO_MTL_NIL(SamplerState)
    std::string stateLabel;
    uint64_t minFilter, magFilter, mipFilter, maxAnisotropy, rAddressMode, sAddressMode, tAddressMode;
};

// ---- Encoders and command buffers ------------------------------------------------------------
class RenderCommandEncoder : public Object
{
public:
    typedef Object RenderCommandEncoderBase;
    explicit RenderCommandEncoder(const RenderPassDescriptor& pass);
    VELTO_MTL_NIL(RenderCommandEncoder)
    void setViewport(const Viewport& v) { Msg("setViewport:", v); }
    // The state setters only log. Their arguments are formatted and dropped, so the encoder takes
    // no reference to a bound object and doesn't check ranges or order. What was bound at a given
    // draw has to be worked out from the lines before it in the record.
    void setScissorRect(const ScissorRect& r) { Msg("setScissorRect:", r); }
    void setRenderPipelineState(const Ref<RenderPipelineState>& s) { Msg("setRenderPipelineState:", s); }
    void setDepthStencilState(const Ref<DepthStencilState>& s) { Msg("setDepthStencilState:", s); }
    void setStencilReferenceValue(uint32_t v) { Msg("setStencilReferenceValue:", v); }
    void setCullMode(uint64_t v) { Msg("setCullMode:", v); }
    void setFrontFacingWinding(uint64_t v) { Msg("setFrontFacingWinding:", v); }
    void setDepthBias(float bias, float slopeScale, float clamp) { Msg("setDepthBias:slopeScale:clamp:", bias, slopeScale, clamp); }
    void setTriangleFillMode(uint64_t v) { Msg("setTriangleFillMode:", v); }
    // Arguments are logged in the order of the selector's parts, so a buffer bound at byte 256 to
    // slot 1 ends in "Buffer#<n> 256 1".
    void setVertexBuffer(const Ref<Buffer>& b, uint64_t offset, uint64_t index) { Msg("setVertexBuffer:offset:atIndex:", b, offset, index); }
    void setFragmentBuffer(const Ref<Buffer>& b, uint64_t offset, uint64_t index) { Msg("setFragmentBuffer:offset:atIndex:", b, offset, index); }
    void setVertexTexture(const Ref<Texture>& t, uint64_t index) { Msg("setVertexTexture:atIndex:", t, index); }
    void setFragmentTexture(const Ref<Texture>& t, uint64_t index) { Msg("setFragmentTexture:atIndex:", t, index); }
    void setVertexSamplerState(const Ref<SamplerState>& s, uint64_t index) { Msg("setVertexSamplerState:atIndex:", s, index); }
    void setFragmentSamplerState(const Ref<SamplerState>& s, uint64_t index) { Msg("setFragmentSamplerState:atIndex:", s, index); }
    // In Metal the offset is in bytes, not indices: starting at the sixth 16-bit index means
    // passing 12.
    void drawIndexedPrimitives(uint64_t type, uint64_t indexCount, uint64_t indexType, const Ref<Buffer>& indexBuffer,
                               uint64_t indexBufferOffset)
    {
        // The draw is counted only when Msg answers true, so a nil encoder stays at 0. With
        // recording off it still counts, which lets a test check the number of draws without any
        // record.
        if (Msg("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:", type, indexCount, indexType,
                indexBuffer, indexBufferOffset))
            ++m_Draws;
    }
    void drawPrimitives(uint64_t type, uint64_t vertexStart, uint64_t vertexCount)
    {
        if (Msg("drawPrimitives:vertexStart:vertexCount:", type, vertexStart, vertexCount))
            ++m_Draws;
    }
    // Sets a flag and nothing more; later messages are still accepted and logged. Ended() and the
    // order of lines in the record show whether encoding was closed at the right point.
    void endEncoding() { if (Msg("endEncoding")) m_Ended = true; }

    // Test access.
    uint64_t DrawCount() const { return m_Draws; }
    bool Ended() const { return m_Ended; }
    struct AttachmentSnapshot
    {
        bool present = false;
        // The texture names as text, so they can still be compared with the record after the
        // textures themselves are gone.
        std::string texture, resolveTexture;
        uint64_t level = 0, slice = 0, loadAction = 0, storeAction = 0;
    };
    AttachmentSnapshot color[kMaxColorAttachments], depth, stencil;

private:
    uint64_t m_Draws = 0;
    bool m_Ended = false;
};

// generateMipmapsForTexture only logs the request, so the smaller levels keep the bytes they had.
// A test should look for the message, not for filtered pixels.
class BlitCommandEncoder : public Object
{
public:
    typedef Object BlitCommandEncoderBase;
    BlitCommandEncoder() : Object("BlitCommandEncoder") {}
    VELTO_MTL_NIL(BlitCommandEncoder)
    void generateMipmapsForTexture(const Ref<Texture>& t) { Msg("generateMipmapsForTexture:", t); }
    void copyFromTexture(const Ref<Texture>& source, uint64_t sourceSlice, uint64_t sourceLevel, const Origin& sourceOrigin,
                         const Size& sourceSize, const Ref<Texture>& destination, uint64_t destinationSlice,
                         uint64_t destinationLevel, const Origin& destinationOrigin);
    void endEncoding() { Msg("endEncoding"); }
};

class CommandBuffer : public Object
{
public:
    typedef Object CommandBufferBase;
    CommandBuffer() : Object("CommandBuffer") {}
    VELTO_MTL_NIL(CommandBuffer)
    Ref<RenderCommandEncoder> renderCommandEncoderWithDescriptor(const Ref<RenderPassDescriptor>& pass);
    Ref<BlitCommandEncoder> blitCommandEncoder();
    // The handler runs on the stand-in's completion thread once the buffer has "finished".
    void addCompletedHandler(std::function<void()> handler);
    void commit();
    void waitUntilCompleted();
    // Takes a Ref<Object>, so a reference to any type here converts to it. The drawable is logged
    // and not retained; a null one is shown as "nil".
    void presentDrawable(const Ref<Object>& drawable) { Msg("presentDrawable:", drawable); }

    // Both flags can be polled from any thread without adding a message. Committed without
    // completed is the in-flight stage, in which resources used by the buffer should be left
    // alone.
    bool IsCommitted() const { return m_Committed.load(); }
    bool IsCompleted() const { return m_Completed.load(); }
    // Run by the completion thread.
    void Complete();

private:
    // Unlike the two flags next to it, this vector is not atomic, and it is run from the
    // completion thread. Add handlers before commit(), as Metal itself requires, so that the two
    // threads don't touch it at once.
    std::vector<std::function<void()>> m_Handlers;
    std::atomic<bool> m_Committed{false};
    std::atomic<bool> m_Completed{false};
};

class CommandQueue : public Object
{
public:
    typedef Object CommandQueueBase;
    CommandQueue() : Object("CommandQueue") {}
    VELTO_MTL_NIL(CommandQueue)
    Ref<CommandBuffer> commandBuffer();
};

class Device : public Object
{
public:
    typedef Object DeviceBase;
    explicit Device(const std::string& name) : Object("Device"), m_Name(name) {}
    VELTO_MTL_NIL(Device)
    std::string name() const { return Msg("name") ? m_Name : std::string(); }
    Ref<Buffer> newBufferWithBytes(const void* bytes, uint64_t length, uint64_t options);
    Ref<Buffer> newBufferWithLength(uint64_t length, uint64_t options);
    Ref<Texture> newTextureWithDescriptor(const Ref<TextureDescriptor>& desc);
    // The stand-in cannot compile the shading language: it succeeds unless the source holds
    // kCompileErrorMarker, and then answers nil with an error whose failure reason is the rest of
    // that line (empty when nothing follows the marker).
    Ref<Library> newLibraryWithSource(const std::string& source, const void* options, Ref<Error>* error);
    // Fails (nil and an error) without a vertex function or when a test forced a failure.
    Ref<RenderPipelineState> newRenderPipelineStateWithDescriptor(const Ref<RenderPipelineDescriptor>& desc,
                                                                  Ref<Error>* error);
    Ref<DepthStencilState> newDepthStencilStateWithDescriptor(const Ref<DepthStencilDescriptor>& desc);
    Ref<SamplerState> newSamplerStateWithDescriptor(const Ref<SamplerDescriptor>& desc);
    Ref<CommandQueue> newCommandQueue();

private:
    std::string m_Name;
};

extern const char* const kCompileErrorMarker;

// Test controls.
void FailNextPipelines(int count);
// While held, committed command buffers stay unfinished; releasing lets the completion thread
// finish them in commit order.
void HoldCompletions(bool hold);
// Blocks until every committed buffer that is not held back has finished.
void DrainCompletions();

// ---- The stand-in "system": one device, its queue and the framework bundle -------------------
struct StandInSystem
{
    // Copies of these references have their own counts, so an object taken from here lives on
    // after the system has dropped it, for as long as the copy is held.
    Ref<Bundle> bundle;
    Ref<Device> device;
    Ref<CommandQueue> queue;
    uint64_t physicalMemoryBytes = 0;
    // The platform version the stand-in answers (tests set an older one).
    int osMajor = 9, osMinor = 0;
};
// Makes (on first call) and answers the process's stand-in system.
StandInSystem& GetStandInSystem();
// Drops the system's objects (a following GetStandInSystem makes new ones).
void ReleaseStandInSystem();

// ---- Message formatting ----------------------------------------------------------------------
void RecordLine(std::string&& line);
// Kept apart from RecordLine so that count-only mode can count without building any text.
void CountMessage();

// Overloads must match their argument types closely. An integer type not listed, such as unsigned
// long where uint64_t is unsigned long long, is ambiguous and needs a cast at the call.
inline void AppendArg(std::string& s, uint64_t v) { s += std::to_string(v); }
inline void AppendArg(std::string& s, uint32_t v) { s += std::to_string(v); }
inline void AppendArg(std::string& s, int v) { s += std::to_string(v); }
// Without this overload a bool would be promoted to int and be logged as 1 or 0 in place of YES or
// NO.
inline void AppendArg(std::string& s, bool v) { s += v ? "YES" : "NO"; }
void AppendArg(std::string& s, double v);
// The cast selects the double overload, so both types print by the same rule. Without it the
// function would call itself forever.
inline void AppendArg(std::string& s, float v) { AppendArg(s, (double)v); }
inline void AppendArg(std::string& s, const std::string& v) { s += '"' + v + '"'; }
// Building a std::string from a null pointer is undefined, hence the check; null is logged as a
// pair of quotes. Were this overload missing, a C string would convert to bool and be logged as
// YES.
inline void AppendArg(std::string& s, const char* v) { AppendArg(s, std::string(v ? v : "")); }
void AppendArg(std::string& s, const Origin& v);
void AppendArg(std::string& s, const Size& v);
void AppendArg(std::string& s, const Region& v);
void AppendArg(std::string& s, const Viewport& v);
void AppendArg(std::string& s, const ScissorRect& v);
void AppendArg(std::string& s, const ClearColor& v);
// A null pointer prints the same word as Name() on a nil instance, so the record shows both kinds
// of nil alike. Name() is virtual, which is how a Class argument appears under its class name.
inline void AppendArg(std::string& s, const Object* o) { s += o ? o->Name() : std::string("nil"); }
// Uses Get() rather than the arrow, so a null reference arrives as a null pointer, and this also
// works for Ref<Object>, which has no nil instance.
template<class T>
inline void AppendArg(std::string& s, const Ref<T>& o) { AppendArg(s, (const Object*)o.Get()); }
// Raw bytes passed to a message are shown by their size only.
struct BytesArg { uint64_t size; };
// A size of 64 becomes "<64 bytes>". Neither the address nor the contents are shown.
inline void AppendArg(std::string& s, const BytesArg& b) { s += "<" + std::to_string(b.size) + " bytes>"; }

// Atomic because any thread that sends a message reads it. Msg loads it with relaxed order, so a
// switch of mode isn't synchronized with messages under way on other threads; change it while they
// are quiet if the record must be exact.
extern std::atomic<int> g_RecordMode;

// Defined below the AppendArg overloads on purpose of lookup: for built-in types and std::string a
// template sees only the overloads declared before it. A new overload for such a type has to go
// above this point.
template<class... A>
bool Object::Msg(const char* selector, const A&... args) const
{
    // Comes before the mode check, so a message to nil is neither logged nor counted, and its
    // effect is skipped in every mode.
    if (m_Nil)
        return false;
    const int mode = g_RecordMode.load(std::memory_order_relaxed);
    // True, not false: the result tells the caller whether the receiver is real, not whether
    // anything was logged. Returning false here would turn setters and draw counts off along with
    // the record.
    if (mode == kRecordOff)
        return true;
    CountMessage();
    if (mode == kRecordCountOnly)
        return true;
    // The text is built only from here on, so the other two modes pay for no string work.
    std::string line = Name();
    line += ' ';
    // The fold below runs left to right and puts one space before each argument, so the line
    // follows the order of the call, as in "setScissorRect:" and then the rectangle. A message
    // without arguments ends at the selector, with no trailing space.
    line += selector;
    ((line += ' ', AppendArg(line, args)), ...);
    // The line is stored before the caller applies the effect, so the record keeps the order in
    // which one thread sent its messages, and an effect that sends further messages logs them
    // after this one.
    RecordLine(std::move(line));
    return true;
}
} // namespace mtl
