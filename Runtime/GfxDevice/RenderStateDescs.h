// Plain descriptions of the immutable blend, depth, raster and stencil state objects. The records
// have no padding, so caches can compare them byte for byte.
#pragma once

#include <cstdint>

// Zero is the disabled value, so the eight comparisons run from 1 to 8.
enum CompareFunction : uint8_t
{
    kFuncDisabled = 0, kFuncNever, kFuncLess, kFuncEqual, kFuncLEqual,
    kFuncGreater, kFuncNotEqual, kFuncGEqual, kFuncAlways
};

enum CullMode : int32_t { kCullOff = 0, kCullFront = 1, kCullBack = 2 };

enum BlendMode : uint8_t
{
    kBlendZero = 0, kBlendOne, kBlendDstColor, kBlendSrcColor, kBlendOneMinusDstColor,
    kBlendSrcAlpha, kBlendOneMinusSrcColor, kBlendDstAlpha, kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate, kBlendOneMinusSrcAlpha
};

// The values are implicit and follow the order of the names: 0 to 4 are the basic operations, 5 to
// 20 the logical ones, 21 to 35 the remaining blend modes. Inserting a name in the middle
// renumbers those after it.
enum BlendOp : uint8_t
{
    kBlendOpAdd = 0, kBlendOpSub, kBlendOpRevSub, kBlendOpMin, kBlendOpMax,
    kBlendOpLogicalClear, kBlendOpLogicalSet, kBlendOpLogicalCopy, kBlendOpLogicalCopyInverted,
    kBlendOpLogicalNoop, kBlendOpLogicalInvert, kBlendOpLogicalAnd, kBlendOpLogicalNand,
    kBlendOpLogicalOr, kBlendOpLogicalNor, kBlendOpLogicalXor, kBlendOpLogicalEquiv,
    kBlendOpLogicalAndReverse, kBlendOpLogicalAndInverted, kBlendOpLogicalOrReverse,
    kBlendOpLogicalOrInverted,
    kBlendOpMultiply, kBlendOpScreen, kBlendOpOverlay, kBlendOpDarken, kBlendOpLighten,
    kBlendOpColorDodge, kBlendOpColorBurn, kBlendOpHardLight, kBlendOpSoftLight,
    kBlendOpDifference, kBlendOpExclusion, kBlendOpHSLHue, kBlendOpHSLSaturation,
    kBlendOpHSLColor, kBlendOpHSLLuminosity
};

// Alpha is the lowest bit and red the highest, so colour without alpha is 2 + 4 + 8 = 14.
enum ColorWriteMask : uint32_t
{
    kColorWriteA = 1, kColorWriteB = 2, kColorWriteG = 4, kColorWriteR = 8, kColorWriteAll = 15
};

enum StencilOp : uint8_t
{
    kStencilOpKeep = 0, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat,
    kStencilOpDecrSat, kStencilOpInvert, kStencilOpIncrWrap, kStencilOpDecrWrap
};

// The 4-byte mask comes first and eight 1-byte members follow, which makes 12 bytes without gaps.
// The default factors, one and zero with add, write the source colour unchanged.
struct BlendStateDesc
{
    uint32_t colorWriteMask = kColorWriteAll;
    uint8_t srcBlend = kBlendOne;
    uint8_t dstBlend = kBlendZero;
    uint8_t srcBlendAlpha = kBlendOne;
    uint8_t dstBlendAlpha = kBlendZero;
    uint8_t blendOp = kBlendOpAdd;
    uint8_t blendOpAlpha = kBlendOpAdd;
    uint8_t alphaTestFunc = kFuncDisabled;
    bool alphaToMask = false;
};

struct DepthStateDesc
{
    bool depthWrite = true;
    uint8_t depthFunc = kFuncLEqual;
};

// The float is compared by its bits as well, so 0.0 and -0.0 count as different states in a byte
// comparison.
struct RasterStateDesc
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

struct StencilFaceDesc
{
    uint8_t comp = kFuncAlways;
    uint8_t pass = kStencilOpKeep;
    uint8_t fail = kStencilOpKeep;
    uint8_t zFail = kStencilOpKeep;
};

// The reserved byte fills the header to four bytes and starts at 0, so equal settings match in
// that byte too.
struct StencilStateDesc
{
    bool enabled = false;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t reserved = 0;
    StencilFaceDesc front;
    StencilFaceDesc back;
};

// Each size is the exact sum of the members, here 4 + 8 = 12, so no padding with unset content can
// upset a byte comparison. A new member has to keep that true.
static_assert(sizeof(BlendStateDesc) == 12, "blend description is compared as 12 bytes");
static_assert(sizeof(DepthStateDesc) == 2, "depth description is compared as 2 bytes");
static_assert(sizeof(RasterStateDesc) == 12, "raster description is compared as 12 bytes");
static_assert(sizeof(StencilStateDesc) == 12, "stencil description is compared as 12 bytes");

// Device state objects: opaque to callers, owned by the device that made them.
struct DeviceBlendState { BlendStateDesc sourceState; };
struct DeviceDepthState { DepthStateDesc sourceState; };
struct DeviceRasterState { RasterStateDesc sourceState; };
struct DeviceStencilState { StencilStateDesc sourceState; };
