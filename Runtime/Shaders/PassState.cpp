// Pass state: values evaluated against property sheets, the device state objects cached per state
// key, and the sequence that puts a normal pass on the device.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderValues.h"

namespace Prismor
{
namespace
{
// A literal returns at once; a bound value is looked up by name. The lookup result is dereferenced
// directly, so it has to be non-null for each name that reaches here.
float Eval(const FloatVal& v, const PropertySheet* sheet, const GlobalShaderState& global)
{
    if (v.ref.index == -1)
        return v.value;
    return *LookupFloat(sheet, global, v.ref, nullptr);
}

Vector4f Eval(const VectorVal& v, const PropertySheet* sheet, const GlobalShaderState& global)
{
    // A bound vector replaces all four components, including components with a property of their
    // own.
    if (v.ref.index != -1)
        return *LookupVector(sheet, global, v.ref, nullptr);
    return Vector4f(Eval(v.x, sheet, global), Eval(v.y, sheet, global), Eval(v.z, sheet, global),
                    Eval(v.w, sheet, global));
}

// Truncated toward zero, then clamped; values outside int range saturate first.
int EvalInt(const FloatVal& v, const PropertySheet* sheet, const GlobalShaderState& global, int lo, int hi)
{
    const float f = Eval(v, sheet, global);
    // Both comparisons below are false for NaN, and converting NaN to int is undefined.
    if (std::isnan(f))
        return lo;
    // A double holds each int exactly, so the limits compare without rounding: 7.9 with range 0 to
    // 7 gives 7, and -0.5 gives 0.
    const double t = std::trunc(double(f));
    if (t <= lo)
        return lo;
    if (t >= hi)
        return hi;
    return int(t);
}

// Like EvalInt but over the full int32 range and with NaN as 0. A value such as 3e9 becomes
// INT32_MAX, since a cast outside the range is undefined.
int32_t TruncInt(float f)
{
    if (std::isnan(f))
        return 0;
    const double t = std::trunc(double(f));
    if (t <= -2147483648.0)
        return INT32_MIN;
    if (t >= 2147483647.0)
        return INT32_MAX;
    return int32_t(t);
}

bool IsAdvancedBlendOp(int op) { return op >= kBlendOpMultiply; }
bool IsLogicBlendOp(int op) { return op >= kBlendOpLogicalClear && op <= kBlendOpLogicalOrInverted; }

// Collects the properties that feed the cached state objects, each once. bound turns true when a
// name has no float in defaults and is not set back here, so the caller must clear it before the
// first call.
void AddBound(const FloatVal& v, std::vector<FastPropertyName>& names, const PropertySheet* defaults, bool& bound)
{
    if (v.ref.index == -1 || v.ref.IsBuiltin())
        return;
    if (std::find(names.begin(), names.end(), v.ref) == names.end())
        names.push_back(v.ref);
    if (!defaults || defaults->GetFloats().count(v.ref) == 0)
        bound = true;
}

// While this is null, passes with fogMode -1 get mode 0, which disables fog.
int (*s_SceneFogMode)() = nullptr;
} // namespace

// A bound field makes the set non-default whatever it would evaluate to, because its value is not
// known here.
bool StencilOpSet::IsDefault() const
{
    return comp.ref.index == -1 && pass.ref.index == -1 && fail.ref.index == -1 && zFail.ref.index == -1 &&
           comp.value == 8 && pass.value == 0 && fail.value == 0 && zFail.value == 0;
}

// Returned by reference so that callers can switch it. While false, ApplyPassState stores the
// stencil reference but leaves the stencil state alone.
bool& PassesMaySetStencilState()
{
    static bool s_May = true;
    return s_May;
}

PassState::PassState() {}

PassState::~PassState()
{
    for (Program*& p : programs)
        if (p)
        {
            p->Release();
            p = nullptr;
        }
}

// Finds the state objects for key, or evaluates the pass values and creates them. A hit does not
// look at the values again, so a key must stand for one set of values. The returned reference
// points into deviceStates and can dangle after a later call adds an entry.
const DeviceStateSet& PassState::GetOrCreateDeviceStates(int32_t key, const PropertySheet* sheet,
                                                         const GlobalShaderState& global)
{
    for (const DeviceStateSet& s : deviceStates)
        if (s.key == key)
            return s;

    BlendStateDesc blend;
    // Clamping keeps property values within the range of each field: a mask of 20 becomes 15 and
    // -3 becomes 0.
    blend.colorWriteMask = uint32_t(EvalInt(colorMask, sheet, global, 0, 15));
    blend.srcBlend = uint8_t(EvalInt(srcBlend, sheet, global, 0, 10));
    blend.dstBlend = uint8_t(EvalInt(dstBlend, sheet, global, 0, 10));
    blend.srcBlendAlpha = uint8_t(EvalInt(srcBlendAlpha, sheet, global, 0, 10));
    blend.dstBlendAlpha = uint8_t(EvalInt(dstBlendAlpha, sheet, global, 0, 10));
    blend.blendOp = uint8_t(EvalInt(blendOp, sheet, global, 0, 35));
    blend.blendOpAlpha = uint8_t(EvalInt(blendOpAlpha, sheet, global, 0, 35));
    blend.alphaTestFunc = uint8_t(EvalInt(alphaTestFunc, sheet, global, 0, 8));
    blend.alphaToMask = Eval(alphaToMask, sheet, global) != 0;

    DepthStateDesc depth;
    depth.depthWrite = Eval(zWrite, sheet, global) != 0;
    depth.depthFunc = uint8_t(EvalInt(zTest, sheet, global, 0, 8));

    RasterStateDesc raster;
    raster.cullMode = EvalInt(cull, sheet, global, 0, 2);
    raster.depthBias = TruncInt(Eval(offsetUnits, sheet, global));
    raster.slopeScaledDepthBias = Eval(offsetFactor, sheet, global);

    StencilStateDesc stencil;
    // The masks wrap instead of clamping: 256 gives 0 and -1 gives 255.
    stencil.readMask = uint8_t(TruncInt(Eval(stencilReadMask, sheet, global)) & 0xFF);
    stencil.writeMask = uint8_t(TruncInt(Eval(stencilWriteMask, sheet, global)) & 0xFF);
    const StencilOpSet* front = &stencilFront;
    const StencilOpSet* back = &stencilBack;
    // The shared set replaces the set of each face that is drawn: both faces with culling off, the
    // back face when front faces are culled, otherwise the front face.
    if (!stencilBoth.IsDefault())
    {
        if (raster.cullMode == kCullOff)
            front = back = &stencilBoth;
        else if (raster.cullMode == kCullFront)
            back = &stencilBoth;
        else
            front = &stencilBoth;
    }
    auto fill = [&](const StencilOpSet& set, StencilFaceDesc& face) {
        // A default set leaves the face at its initial description. Stencil is enabled when at
        // least one chosen set is not default.
        if (set.IsDefault())
            return;
        face.comp = uint8_t(EvalInt(set.comp, sheet, global, 0, 8));
        face.pass = uint8_t(EvalInt(set.pass, sheet, global, 0, 7));
        face.fail = uint8_t(EvalInt(set.fail, sheet, global, 0, 7));
        face.zFail = uint8_t(EvalInt(set.zFail, sheet, global, 0, 7));
        stencil.enabled = true;
    };
    fill(*front, stencil.front);
    fill(*back, stencil.back);

    // With no device the entry is still cached, with null states; IsFixedFunctionStateSupported
    // checks for a null blend state.
    DeviceStateSet set = {key, nullptr, nullptr, nullptr, nullptr};
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        set.blend = device->CreateBlendState(blend);
        set.depth = device->CreateDepthState(depth);
        set.raster = device->CreateRasterState(raster);
        set.stencil = device->CreateStencilState(stencil);
    }
    deviceStates.push_back(set);
    return deviceStates.back();
}

// Hashes the current values in the order of names, so keys are comparable only between calls with
// the same list. Three names hash 12 bytes; an empty list gives 0. The raw bytes count, so 0.0 and
// -0.0 are different input.
int32_t PassState::ComputeStateKey(const std::vector<FastPropertyName>& names, const PropertySheet* sheet,
                                   const GlobalShaderState& global)
{
    if (names.empty())
        return 0;
    std::vector<float> values(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        values[i] = *LookupFloat(sheet, global, names[i], nullptr);
    return int32_t(MurmurHash2A(values.data(), uint32_t(values.size() * 4), 0x9747B28Cu));
}

// Rebuilds this pass's names and adds them to shaderNames, which is not cleared and so can gather
// names over several passes. alphaTestRef and stencilRef are not collected, because they go to the
// device on each apply and are not part of a state object.
void PassState::CollectBoundPropertyNames(const PropertySheet* defaults, std::vector<FastPropertyName>& shaderNames)
{
    boundPropertyNames.clear();
    hasBoundState = false;
    const FloatVal* values[] = {&alphaTestFunc, &srcBlend, &dstBlend, &srcBlendAlpha, &dstBlendAlpha, &colorMask,
                                &alphaToMask, &blendOp, &blendOpAlpha, &zWrite, &zTest, &cull, &offsetUnits,
                                &offsetFactor, &stencilReadMask, &stencilWriteMask};
    for (const FloatVal* v : values)
        AddBound(*v, boundPropertyNames, defaults, hasBoundState);
    for (const StencilOpSet* set : {&stencilBoth, &stencilFront, &stencilBack})
        for (const FloatVal* v : {&set->comp, &set->pass, &set->fail, &set->zFail})
            AddBound(*v, boundPropertyNames, defaults, hasBoundState);
    for (FastPropertyName n : boundPropertyNames)
        if (std::find(shaderNames.begin(), shaderNames.end(), n) == shaderNames.end())
            shaderNames.push_back(n);
}

// Judges by the first cached state set. With no set yet, or one made without a device, there is no
// blend state to check and the answer is true unless the programs had errors.
bool PassState::IsFixedFunctionStateSupported() const
{
    if (hasProgramErrors)
        return false;
    if (deviceStates.empty() || !deviceStates[0].blend)
        return true;
    const BlendStateDesc& b = deviceStates[0].blend->sourceState;
    const GfxCaps& caps = GetGfxCaps();
    // Here a side is scaled by its own colour or that colour's complement, which needs a separate
    // capability.
    if ((b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor || b.dstBlend == kBlendDstColor ||
         b.dstBlend == kBlendOneMinusDstColor) &&
        !caps.blendColorFactorsSupported)
        return false;
    if ((b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp) &&
        !caps.separateAlphaBlendSupported)
        return false;
    for (int op : {int(b.blendOp), int(b.blendOpAlpha)})
    {
        if ((op == kBlendOpSub || op == kBlendOpRevSub) && !caps.blendSubtractSupported)
            return false;
        if ((op == kBlendOpMin || op == kBlendOpMax) && !caps.blendMinMaxSupported)
            return false;
    }
    if (IsLogicBlendOp(b.blendOp) && !caps.blendLogicOpsSupported)
        return false;
    if (IsAdvancedBlendOp(b.blendOp) && !caps.advancedBlendSupported)
        return false;
    // An advanced operation has to be the same for colour and alpha. The check above looked at
    // blendOp alone, and this equality carries its result over to blendOpAlpha.
    return b.blendOp == b.blendOpAlpha || (!IsAdvancedBlendOp(b.blendOp) && !IsAdvancedBlendOp(b.blendOpAlpha));
}

// Puts the pass on the device in order: programs, then fixed-function fog, lighting and colour if
// no vertex program was selected, then blend, depth, raster and stencil. Returns the vertex
// sub-program's channel bindings, still owned by it, or null without a vertex program or device.
const ShaderChannelBindings* PassState::ApplyPassState(int32_t key, const PropertySheet* sheet,
                                                       const GlobalShaderState& global, Velto::Material* material,
                                                       Pass* pass)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    SubProgram* selected[kProgramSlotCount];
    SelectSubPrograms(material, pass, selected, global);
    if (!device)
        return nullptr;

    if (device->GetDeviceClasses() & kGfxDeviceClassThreadable)
    {
        GfxThreadableDevice* threadable = static_cast<GfxThreadableDevice*>(device);
        GpuProgram* gpuPrograms[kShaderStageCount] = {};
        const GpuProgramParameters* params[kShaderStageCount] = {};
        const uint8_t* values[kShaderStageCount] = {};
        // A recorded display list refreshes the values that came from outside the material.
        const bool recording = device->IsRecording();
        // The patch lists are built only for a recording: clearing them on every pass dominated
        // the call. The stages' values share one scratch block kept across calls on this thread.
        std::unique_ptr<GfxPatchInfo[]> patches;
        if (recording)
            patches.reset(new GfxPatchInfo[kShaderStageCount]);
        const GfxPatchInfo* stagePatches[kShaderStageCount] = {};
        bool missing = false;
        SheetValues materialValues(sheet), globalValues(global.globalProperties);
        const ShaderValueSheets sheets = {&materialValues, &globalValues};
        // Program slots 1-5 are vertex, fragment, geometry, hull and domain; the device counts stages.
        static const int kStageOfSlot[kProgramSlotCount] = {-1, kShaderVertex, kShaderFragment, kShaderGeometry,
                                                            kShaderHull, kShaderDomain};
        size_t offsets[kShaderStageCount] = {};
        size_t total = 0;
        // The first loop over the slots only measures. Finalizing has to come before the size is
        // read, since the offsets fixed here must still fit when the values are written. Sizes 64,
        // 0 and 32 give offsets 0, 64 and 64 and a total of 96.
        for (int slot = 1; slot < kProgramSlotCount; ++slot)
        {
            SubProgram* s = selected[slot];
            if (!s)
                continue;
            s->parameters.FinalizeIfChanged();
            offsets[kStageOfSlot[slot]] = total;
            if (s->parameters.GetValuesSize() > 0)
                total += size_t(s->parameters.GetValuesSize());
        }
        thread_local std::vector<uint8_t> t_Values;
        // Sizing the whole block once, before pointers are taken, keeps the earlier stages'
        // pointers valid. Refilling with zeros clears the last pass's bytes and reuses the
        // capacity.
        t_Values.assign(total, 0);
        for (int slot = 1; slot < kProgramSlotCount; ++slot)
        {
            SubProgram* s = selected[slot];
            const int stage = kStageOfSlot[slot];
            if (!s)
                continue;
            gpuPrograms[stage] = s->gpuProgram;
            params[stage] = &s->parameters;
            if (s->parameters.GetValuesSize() > 0)
            {
                uint8_t* block = t_Values.data() + offsets[stage];
                GfxPatchInfo* stagePatch = recording ? &patches[stage] : nullptr;
                WriteProgramParameterValues(s->parameters, sheets, block, block, stagePatch,
                                            recording ? &missing : nullptr);
                values[stage] = block;
                stagePatches[stage] = stagePatch;
            }
        }
        if (recording)
            threadable->SetShadersThreadableRecorded(gpuPrograms, params, values, stagePatches, missing);
        else
            threadable->SetShadersThreadable(gpuPrograms, params, values);
    }
    else
    {
        Program* const* slots = programs;
        device->SetShadersMainThread(slots, sheet, nullptr);
    }

    const ShaderChannelBindings* result = nullptr;
    // The fixed-function settings are sent only when no vertex program is selected.
    if (selected[kProgramSlotVertex])
        result = &selected[kProgramSlotVertex]->channels;
    else
    {
        // -1 defers to the scene: a nonzero mode from the scene function enables fog, while 0 or
        // no function disables it.
        int mode = fogMode;
        if (mode == -1)
            mode = s_SceneFogMode ? s_SceneFogMode() : 0;
        if (mode != 0)
        {
            GfxFogParams fog;
            fog.fogMode = mode;
            fog.start = Eval(fogStart, sheet, global);
            fog.end = Eval(fogEnd, sheet, global);
            fog.density = Eval(fogDensity, sheet, global);
            fog.color = Eval(fogColor, sheet, global);
            device->EnableFog(fog);
        }
        else
            device->DisableFog();
        device->SetFFLighting(lighting, separateSpecular, colorMaterial);
        if (lighting)
        {
            const Vector4f a = Eval(matAmbient, sheet, global), d = Eval(matDiffuse, sheet, global),
                           s = Eval(matSpecular, sheet, global), e = Eval(matEmission, sheet, global);
            device->SetMaterial(&a.x, &d.x, &s.x, &e.x, Eval(shininess, sheet, global));
        }
        const Vector4f c = Eval(color, sheet, global);
        device->SetColor(&c.x);
    }

    const DeviceStateSet* states = nullptr;
    // Values from outside the default sheet may change between calls, so the key is hashed afresh
    // and the key argument is ignored. Otherwise the set for key is looked up without creating
    // one.
    if (hasBoundState)
        states = &GetOrCreateDeviceStates(ComputeStateKey(boundPropertyNames, sheet, global), sheet, global);
    else
    {
        for (const DeviceStateSet& s : deviceStates)
            if (s.key == key)
            {
                states = &s;
                break;
            }
        // An unknown key falls back to the first set. With no sets at all, the device's blend,
        // depth, raster and stencil state stays as it was.
        if (!states && !deviceStates.empty())
            states = &deviceStates[0];
    }
    if (states)
    {
        // The alpha and stencil references are read on each apply, so changing them needs no new
        // state object.
        device->SetBlendState(states->blend, Eval(alphaTestRef, sheet, global));
        device->SetDepthState(states->depth);
        device->SetRasterState(states->raster);
        const int ref = TruncInt(Eval(stencilRef, sheet, global));
        if (PassesMaySetStencilState())
            device->SetStencilState(states->stencil, ref);
        else
            device->StoreStencilRef(ref);
    }
    return result;
}
} // namespace Prismor

void SetSceneFogModeFunction(int (*function)()) { Prismor::s_SceneFogMode = function; }
