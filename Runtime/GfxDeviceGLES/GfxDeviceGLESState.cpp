// The OpenGL ES device: interned state objects and their setters, transforms, fixed-function
// values, viewport and scissor.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/GfxDeviceGLES/GfxDeviceGLESInternal.h"
#include "Runtime/GfxDevice/GfxCaps.h"

// Finds the interned state whose description matches desc byte for byte, or builds one. Since
// equal descriptions share one object, SetBlendState can tell two states apart by pointer alone.
GfxDeviceGLES::BlendStateGLES* GfxDeviceGLES::InternBlend(const BlendStateDesc& desc)
{
    for (auto& s : m_BlendStates)
        if (memcmp(&s->sourceState, &desc, sizeof(desc)) == 0)
            return s.get();
    BlendStateGLES* s = new BlendStateGLES();
    s->sourceState = desc;
    s->src = (uint16_t)GlLayerGLES::BlendFactor(desc.srcBlend);
    s->dst = (uint16_t)GlLayerGLES::BlendFactor(desc.dstBlend);
    s->srcAlpha = (uint16_t)GlLayerGLES::BlendFactor(desc.srcBlendAlpha);
    s->dstAlpha = (uint16_t)GlLayerGLES::BlendFactor(desc.dstBlendAlpha);
    s->equation = (uint16_t)GlLayerGLES::BlendEquation(desc.blendOp);
    s->equationAlpha = (uint16_t)GlLayerGLES::BlendEquation(desc.blendOpAlpha);
    // Value 1 marks an equation that needs min/max support and value 2 an advanced one;
    // SetBlendState checks them against the device caps before sending an equation.
    s->flags = GlLayerGLES::BlendExtensionMask(desc.blendOp, desc.blendOpAlpha);
    // The list takes ownership. It holds pointers, so a returned state keeps its address when the
    // list grows.
    m_BlendStates.emplace_back(s);
    return s;
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& d) { return InternBlend(d); }
DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& d) { return Intern(m_DepthStates, d); }
DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& d) { return Intern(m_StencilStates, d); }
DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& d) { return Intern(m_RasterStates, d); }

// Sends only the fields that differ from m_CurrentDepth, which therefore has to mirror what GL
// holds. A null state is ignored and leaves the current one in force.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (!state)
        return;
    // A depth surface without storage gets the depth-off state in place of the given one. The
    // target current at the time of this call decides; no depth surface at all keeps the given
    // state.
    const RenderSurfaceBase* depth = m_Framebuffers.CurrentKey().depth;
    if (depth && !HasSurfaceStorage(depth))
        state = m_DepthOff;
    if (state == m_CurrentDepth)
        return;
    const DepthStateDesc& n = state->sourceState;
    const DepthStateDesc& o = m_CurrentDepth->sourceState;
    if ((n.depthFunc == kFuncDisabled) != (o.depthFunc == kFuncDisabled))
        m_GL.SetCapability(6, n.depthFunc != kFuncDisabled);
    // A disabled function is not sent, yet m_CurrentDepth records it as disabled, so the next
    // enabled state differs here and sends its function again.
    if (n.depthFunc != kFuncDisabled && n.depthFunc != o.depthFunc)
        GLES_CALL(m_GL, glDepthFunc, GlLayerGLES::CompareFunction(n.depthFunc));
    if (n.depthWrite != o.depthWrite)
        GLES_CALL(m_GL, glDepthMask, n.depthWrite ? GL_TRUE : GL_FALSE);
    m_CurrentDepth = state;
}

// The reference value is not part of the description, so it is kept beside the state and compared
// with it: the same state with ref 3 and then 4 is sent again.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int ref)
{
    if (!state || (state == m_CurrentStencil && ref == m_StencilRef))
        return;
    const StencilStateDesc& s = state->sourceState;
    m_GL.SetCapability(24, s.enabled);
    // Nothing but the switch is sent for a disabled state. That is enough because the enabled path
    // sends its values without comparing them with the previous state.
    if (s.enabled)
    {
        GLES_CALL(m_GL, glStencilFuncSeparate, GL_FRONT, GlLayerGLES::CompareFunction(s.front.comp), ref, s.readMask);
        GLES_CALL(m_GL, glStencilFuncSeparate, GL_BACK, GlLayerGLES::CompareFunction(s.back.comp), ref, s.readMask);
        GLES_CALL(m_GL, glStencilOpSeparate, GL_FRONT, GlLayerGLES::StencilOperation(s.front.fail),
                  GlLayerGLES::StencilOperation(s.front.zFail), GlLayerGLES::StencilOperation(s.front.pass));
        GLES_CALL(m_GL, glStencilOpSeparate, GL_BACK, GlLayerGLES::StencilOperation(s.back.fail),
                  GlLayerGLES::StencilOperation(s.back.zFail), GlLayerGLES::StencilOperation(s.back.pass));
        GLES_CALL(m_GL, glStencilMask, s.writeMask);
    }
    m_CurrentStencil = state;
    m_StencilRef = ref;
}

// Folds the global depth bias and the forced cull mode into a copy of the description, then sends
// what differs from m_CurrentRaster. The shared interned state is not altered; an adjusted copy is
// interned so that the pointer comparison still holds.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (!state)
        return;
    RasterStateDesc d = state->sourceState;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        d.depthBias += (int32_t)m_GlobalDepthBias;
        d.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        state = Intern(m_RasterStates, d);
    }
    if (m_ForcedCullMode != -1)
    {
        d.cullMode = m_ForcedCullMode;
        state = Intern(m_RasterStates, d);
    }
    if (state == m_CurrentRaster)
        return;
    const RasterStateDesc& o = m_CurrentRaster->sourceState;
    if (d.cullMode != o.cullMode)
        m_GL.SetCullMode(d.cullMode);
    if (d.depthBias != o.depthBias || d.slopeScaledDepthBias != o.slopeScaledDepthBias)
    {
        GLES_CALL(m_GL, glPolygonOffset, d.slopeScaledDepthBias, (float)d.depthBias);
        m_GL.SetCapability(11, d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f);
    }
    m_CurrentRaster = state;
}

// Replaces the given state by the one that really applies, in steps that may intern a variant, and
// then sends the differences from m_CurrentBlend. The order matters: the near-zero alpha test
// check has to see the state chosen by the colour write checks.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* given, float alphaRef)
{
    if (!given)
        return;
    const BlendStateGLES* state = static_cast<const BlendStateGLES*>(given);
    const RenderSurfaceBase* color = m_Framebuffers.CurrentKey().color[0];
    // A colour surface without storage only loses its colour writes here; the blend factors and
    // alpha test of the given state stay.
    if (color && !HasSurfaceStorage(color))
    {
        BlendStateDesc d = state->sourceState;
        d.colorWriteMask = 0;
        state = InternBlend(d);
    }
    else if (state->sourceState.colorWriteMask == 0)
    {
        // States that write no colour collapse into m_NoColorWrite, whatever their blend factors.
        // The alpha test must survive, since it discards fragments and so still affects depth and
        // stencil.
        if (state->sourceState.alphaTestFunc != kFuncDisabled)
        {
            BlendStateDesc d = m_NoColorWrite->sourceState;
            d.alphaTestFunc = state->sourceState.alphaTestFunc;
            state = InternBlend(d);
        }
        else
            state = m_NoColorWrite;
    }
    if (m_GL.caps.skipNearZeroAlphaTest && state->sourceState.alphaTestFunc == kFuncGreater && alphaRef <= 0.01f)
    {
        // The variant without the test is interned as well, so repeated calls end at the same
        // pointer and return early below.
        BlendStateDesc d = state->sourceState;
        d.alphaTestFunc = kFuncDisabled;
        state = InternBlend(d);
    }
    if (state == m_CurrentBlend && alphaRef == m_AlphaRef)
        return;
    // Read before m_CurrentBlend is replaced below, or the vendor alpha test could not see that
    // the function changed.
    const int previousAlphaTest = m_CurrentBlend->sourceState.alphaTestFunc;
    if (state != m_CurrentBlend)
    {
        const BlendStateGLES* o = m_CurrentBlend;
        const uint32_t mask = state->sourceState.colorWriteMask;
        // The mask holds red in value 8 down to alpha in value 1: a mask of 9 writes red and alpha
        // only.
        if (mask != o->sourceState.colorWriteMask)
            GLES_CALL(m_GL, glColorMask, (mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        // One and zero for both colour and alpha count as not blending; only the factors are
        // looked at, not the equation.
        auto blends = [](const BlendStateGLES* s) {
            return !(s->src == GL_ONE && s->dst == GL_ZERO && s->srcAlpha == GL_ONE && s->dstAlpha == GL_ZERO);
        };
        const bool newBlends = blends(state), oldBlends = blends(o);
        if (newBlends)
        {
            if (!oldBlends)
                m_GL.Enable(0);
            // While blending is off, factors and equations are not sent although m_CurrentBlend
            // moves on, so its values may not be what GL holds. Turning blending on therefore
            // sends them without relying on the comparison.
            if (!oldBlends || state->src != o->src || state->dst != o->dst || state->srcAlpha != o->srcAlpha ||
                state->dstAlpha != o->dstAlpha)
                GLES_CALL(m_GL, glBlendFuncSeparate, state->src, state->dst, state->srcAlpha, state->dstAlpha);
            if (!oldBlends || state->equation != o->equation || state->equationAlpha != o->equationAlpha)
            {
                // Advanced equations take the colour one for both; an equation the device lacks
                // leaves the current ones.
                if ((state->flags & 2) && m_GL.caps.hasAdvancedBlend)
                    GLES_CALL(m_GL, glBlendEquation, state->equation);
                else if ((state->flags & 2) || ((state->flags & 1) && !m_GL.caps.hasBlendMinMax))
                {
                }
                else
                    GLES_CALL(m_GL, glBlendEquationSeparate, state->equation, state->equationAlpha);
            }
        }
        else if (oldBlends)
            m_GL.Disable(0);
        m_CurrentBlend = state;
    }
    // The vendor alpha test, where the fixed-function programs leave it out of their shaders.
    const int alphaTest = state->sourceState.alphaTestFunc;
    if (m_GL.caps.hasQcomAlphaTest && (alphaTest != previousAlphaTest || alphaRef != m_AlphaRef))
    {
        if (alphaTest != kFuncDisabled)
        {
            GLES_CALL(m_GL, glAlphaFuncQCOM, GlLayerGLES::CompareFunction(alphaTest), alphaRef);
            m_GL.Enable(GlLayerGLES::kCapabilityAlphaTestQCOM);
        }
        else
            m_GL.Disable(GlLayerGLES::kCapabilityAlphaTestQCOM);
    }
    m_AlphaRef = alphaRef;
}

void GfxDeviceGLES::BlendBarrier()
{
    // Advanced blend equations read the framebuffer, so overlapping draws need a barrier between
    // them unless the device has the coherent form.
    if (m_GL.caps.hasAdvancedBlend && !m_GL.caps.hasAdvancedBlendCoherent && m_GL.functions.glBlendBarrier)
        GLES_CALL(m_GL, glBlendBarrier);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool odd)
{
    if (m_OddNegativeScale == odd)
        return;
    m_OddNegativeScale = odd;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int mode)
{
    if (m_ForcedCullMode == mode)
        return;
    m_ForcedCullMode = mode;
    const DeviceRasterState* current = m_CurrentRaster;
    // An interned placeholder with cull mode -2 stands as current for a moment, so SetRasterState
    // finds a difference and sends the cull mode again.
    m_CurrentRaster = Intern(m_RasterStates, RasterStateDesc{-2, 0, 0.0f});
    SetRasterState(current);
}

// Neither sRGB writes nor wireframe are switched on this device.
void GfxDeviceGLES::SetSRGBWrite(bool) {}
bool GfxDeviceGLES::GetSRGBWrite() { return false; }
void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const { return false; }

// Transforms and fixed-function values.

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_TransformDirty |= kWorldDirty;
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    m_View = Matrix4x4f(matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m_View);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * m_View);
    // A new view drops the world matrix, so callers have to set the view first and the world
    // matrix after it.
    m_World.SetIdentity();
    m_TransformDirty |= kWorldViewDirty;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, m_Projection * m_View);
    m_TransformDirty |= kProjectionDirty;
}

void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    // The product is computed on demand and kept until a dirty bit asks for it again, which is why
    // a const getter writes members.
    if (m_TransformDirty & kWorldViewDirty)
    {
        const_cast<GfxDeviceGLES*>(this)->m_WorldView = m_View * m_World;
        m_TransformDirty &= ~uint32_t(kWorldViewDirty);
    }
    matrix = m_WorldView;
}

const Matrix4x4f& GfxDeviceGLES::GetWorldMatrix() const { return m_World; }
const Matrix4x4f& GfxDeviceGLES::GetViewMatrix() const { return m_View; }
const Matrix4x4f& GfxDeviceGLES::GetProjectionMatrix() const { return m_Projection; }
const Matrix4x4f& GfxDeviceGLES::GetDeviceProjectionMatrix() const { return m_Projection; }

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_Lighting = on;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    const float* colors[4] = {ambient, diffuse, specular, emissive};
    for (int i = 0; i < 4; ++i)
        memcpy(m_Material[i], colors[i], 16);
    // Only diffuse keeps its alpha; ambient, specular and emission are forced opaque.
    m_Material[0][3] = m_Material[2][3] = m_Material[3][3] = 1.0f;
    // Clamped to 0..1 and scaled: 0.5 gives 64, 2.0 gives 128, -1.0 gives 0.
    m_Shininess = (shininess < 0.0f ? 0.0f : shininess > 1.0f ? 1.0f : shininess) * 128.0f;
    const FFVectorIndices& ff = FFVectors();
    const int indices[4] = {ff.ambient, ff.diffuse, ff.specular, ff.emission};
    for (int i = 0; i < 4; ++i)
        if (indices[i] >= 0)
            m_BuiltinParamValues.SetVectorParam(indices[i], Vector4f(m_Material[i]));
    if (ff.shininess >= 0)
        m_BuiltinParamValues.SetVectorParam(ff.shininess, Vector4f(m_Shininess, m_Shininess, m_Shininess, m_Shininess));
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    memcpy(m_FFColor, color, 16);
    if (FFVectors().ffColor >= 0)
        m_BuiltinParamValues.SetVectorParam(FFVectors().ffColor, Vector4f(m_FFColor));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog) { m_FogParams = fog; }

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.fogMode != 0)
    {
        m_FogParams.fogMode = 0;
        m_FogParams.density = 0.0f;
    }
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const int maxLights = GetGfxCaps().maxLights > 0 ? GetGfxCaps().maxLights : 8;
    m_LightCount = startLight < maxLights ? startLight : maxLights;
    // Unused slots get a black light, so a shader that adds up all 8 gains nothing from them. With
    // startLight 3 and a maximum of 8, slots 3 to 7 are filled.
    for (int i = m_LightCount; i < 8; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= 8)
        return;
    m_LightTypes[light] = data.type;
    ComputeVertexLightParams(*this, light, data);
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient));
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    m_Framebuffers.SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_ScissorOn)
        m_GL.Enable(23);
    m_ScissorOn = true;
    m_Scissor = rect;
    m_Framebuffers.SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorOn)
        m_GL.Disable(23);
    // m_Scissor keeps its last rectangle, so GetScissorRect still returns it after scissoring is
    // off.
    m_ScissorOn = false;
}

RectInt GfxDeviceGLES::GetViewport() const { return m_Viewport; }
bool GfxDeviceGLES::IsScissorEnabled() const { return m_ScissorOn; }
RectInt GfxDeviceGLES::GetScissorRect() const { return m_Scissor; }
