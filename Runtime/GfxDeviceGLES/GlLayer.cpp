/*
 * Wraps an OpenGL ES context: it loads the entry points, works out what the driver supports and
 * passes later GL calls through a cache of bound state. Init must run first with the context
 * current: it fills the function table, reads the version, derives the capability record and then
 * tries render-target formats on real framebuffers. ResetState afterwards brings GL and the cache
 * to one known state, and from then on the setters skip calls that would change nothing. Delete
 * methods also repair the cache, because GL can reuse a freed name. The format functions at the
 * end turn engine format codes into GL enums, guided by the same capability record.
 */
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/GLContext/GLContext.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Set by Init to the layer initialised last; ClearCurrentGlLayer resets it. It is a bare pointer
// that owns nothing, so a layer has to be cleared here before it is destroyed.
GlLayerGLES* s_CurrentLayer = nullptr;
// Non-null only while Init is inside functions.Load, where HasExtensionForLoad needs a layer to
// ask.
const GlLayerGLES* s_LoadingLayer = nullptr;

// Translation tables built once per process from the first layer.
struct GlEnumTables
{
    // Index 0 is the draw target and index 1 the read target. Both hold GL_FRAMEBUFFER when the
    // context has a single framebuffer binding.
    uint32_t framebufferTarget[2];
    // Indexed by the dimension code that TextureTarget receives: 2 is 2D, 3 is 3D, 4 is cube.
    // Entries 0 and 1 hold the invalid marker.
    uint32_t textureTarget[5];
};
GlEnumTables s_Tables;
std::once_flag s_TablesOnce;

// Position is the engine's compare code, so the order must not change. Codes 0 and 8 both give
// GL_ALWAYS, which is also what CompareFunction returns outside the range.
const uint32_t kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOp[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactor[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                 GL_ONE_MINUS_SRC_ALPHA};
// Indexed by the blend operation minus 21: operation 21 reads the first entry and 35 the fifteenth
// and last. BlendEquation does the subtraction and the range check.
const uint32_t kAdvancedBlend[] = {0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B,
                                   0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
// Index 2 has no GL primitive here and holds the invalid marker, which keeps the later entries at
// their engine codes.
const uint32_t kTopology[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGlInvalidMarker, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// The position in this table is also the bit number in m_State.capabilities, so reordering entries
// would change what Enable, Disable and the list in ResetState act on.
const uint32_t kCapability[] = {GL_BLEND, 0x0BF2, GL_CULL_FACE, 0x92E0, 0x8242, 0x864F, GL_DEPTH_TEST,
                                GL_DITHER, 0x8DB9, 0x0B20, 0x809D, GL_POLYGON_OFFSET_FILL, 0x2A02, 0x2A01,
                                0x0B41, 0x8F9D, 0x8D69, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE,
                                0x809F, GL_SAMPLE_COVERAGE, 0x8C36, 0x8E51, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                0x884F, 0x8642, 0x0BC0};
const char* const kStageNames[] = {"vertex shader", "tessellation control shader", "tessellation evaluation shader",
                                   "geometry evaluation shader", "fragment evaluation shader",
                                   "compute evaluation shader"};
// Runs parallel to kStageNames: CheckShader finds a shader's type here and uses the same index to
// pick its printed name.
const uint32_t kStages[] = {GL_VERTEX_SHADER, 0x8E88, 0x8E87, 0x8DD9, GL_FRAGMENT_SHADER, 0x91B9};

// Load takes a plain function pointer, which cannot carry a layer with it, so the layer travels
// through s_LoadingLayer. Outside that window the answer is false.
bool HasExtensionForLoad(const char* name) { return s_LoadingLayer && s_LoadingLayer->HasExtension(name); }

// Set for the duration of Load and shared by the Resolve helpers. As it is a process-wide
// variable, two loads must not overlap.
GlesFunctionTable::Lookup s_Lookup = nullptr;

template <class T>
void Resolve(T& slot, const char* name)
{
    // Writes whatever the lookup returns, so a null result also replaces an earlier pointer. Where
    // that is unwanted, the two variants below are used.
    slot = (T)s_Lookup(name);
}
// Only a name that resolves replaces what the slot holds.
template <class T>
void ResolveIfFound(T& slot, const char* name)
{
    if (void* found = s_Lookup(name))
        slot = (T)found;
}
template <class T>
void ResolveIfEmpty(T& slot, const char* name)
{
    // Keeps the first name that resolved, so a chain of these calls lists names in order of
    // preference.
    if (!slot)
        Resolve(slot, name);
}

} // namespace

GlLayerGLES* GetCurrentGlLayer() { return s_CurrentLayer; }
// Clears the pointer only if it still refers to the given layer. When layer B was initialised
// after layer A, clearing A leaves B current.
void ClearCurrentGlLayer(GlLayerGLES* layer)
{
    if (s_CurrentLayer == layer)
        s_CurrentLayer = nullptr;
}

// Fills the table in order of precedence: core functions for the level, then extension names the
// driver reports, then fall-backs for slots still empty. Later Resolve calls overwrite earlier
// ones, so moving a block changes which entry point wins. The capability code afterwards tests
// many of these pointers for null.
void GlesFunctionTable::Load(int level, bool (*hasExtension)(const char*), Lookup lookup)
{
    s_Lookup = lookup ? lookup : &LookupGLEntryPoint;
// The member name doubles as the GL symbol name, so a function listed in one of the macros gets a
// slot and its lookup from one spelling.
#define VELTO_GLES_RESOLVE(name, type) Resolve(name, #name);
    VELTO_GLES20_FUNCTIONS(VELTO_GLES_RESOLVE)
    if (level > 1)
    {
        VELTO_GLES30_FUNCTIONS(VELTO_GLES_RESOLVE)
    }
    // Levels 3 to 5 and 12 to 15 get this set. Level 2 is left out, which matches ReadCaps, where
    // the 3.1 flag begins at level 3.
    if ((level >= 3 && level <= 5) || (level >= 12 && level <= 15))
    {
        Resolve(glMemoryBarrier, "glMemoryBarrier");
        VELTO_GLES31_FUNCTIONS(VELTO_GLES_RESOLVE)
    }
#undef VELTO_GLES_RESOLVE
    if (level > 6)
        Resolve(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertex");
    // The slot for multisampled renderbuffer storage is shared by the core name and three vendor
    // names with the same parameters. CreateRenderbuffer therefore calls one pointer whichever
    // extension supplied it.
    if (hasExtension("GL_EXT_multisampled_render_to_texture"))
    {
        Resolve(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
        Resolve(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    }
    if (hasExtension("GL_APPLE_framebuffer_multisample"))
        Resolve(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    if (level == 1 && hasExtension("GL_NV_framebuffer_multisample") && hasExtension("GL_NV_framebuffer_blit"))
        Resolve(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
    if (hasExtension("GL_QCOM_alpha_test"))
        Resolve(glAlphaFuncQCOM, "glAlphaFuncQCOM");
    if (hasExtension("GL_EXT_clear_texture"))
        Resolve(glClearTexImageEXT, "glClearTexImageEXT");
    if (hasExtension("GL_EXT_debug_label"))
    {
        Resolve(glLabelObjectEXT, "glLabelObjectEXT");
        Resolve(glGetObjectLabelEXT, "glGetObjectLabelEXT");
    }
    // At level 1 these features exist as extensions with suffixed names. They go into the slots of
    // the core functions, so the callers need no separate path for 2.0.
    if (level == 1)
    {
        if (hasExtension("GL_OES_texture_3D"))
        {
            ResolveIfEmpty(glTexImage3D, "glTexImage3DOES");
            ResolveIfEmpty(glTexSubImage3D, "glTexSubImage3DOES");
        }
        if (hasExtension("GL_OES_vertex_array_object"))
        {
            Resolve(glBindVertexArray, "glBindVertexArrayOES");
            Resolve(glDeleteVertexArrays, "glDeleteVertexArraysOES");
            Resolve(glGenVertexArrays, "glGenVertexArraysOES");
        }
        if (hasExtension("GL_EXT_disjoint_timer_query"))
            Resolve(glGenQueries, "glGenQueriesEXT");
        if (hasExtension("GL_NV_draw_buffers"))
            Resolve(glDrawBuffers, "glDrawBuffersNV");
        if (hasExtension("GL_OES_map_buffer"))
            Resolve(glUnmapBuffer, "glUnmapBufferOES");
        if (hasExtension("GL_EXT_map_buffer_range"))
        {
            Resolve(glMapBufferRange, "glMapBufferRangeEXT");
            Resolve(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
            Resolve(glUnmapBuffer, "glUnmapBufferOES");
            // Tried after the OES name on the line before, and used only if that lookup gave null.
            ResolveIfEmpty(glUnmapBuffer, "glUnmapBufferEXT");
        }
    }
    if (level >= 1 && level <= 5)
    {
        // The later extension wins.
        if (hasExtension("GL_EXT_draw_elements_base_vertex"))
            ResolveIfFound(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
        if (hasExtension("GL_OES_draw_elements_base_vertex"))
            ResolveIfFound(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    // The KHR name is tried first, and the NV name fills the slot only when KHR did not resolve.
    Resolve(glBlendBarrier, "glBlendBarrierKHR");
    ResolveIfEmpty(glBlendBarrier, "glBlendBarrierNV");
    // Final fall-backs, each into a slot still empty.
    ResolveIfEmpty(glGenQueries, "glGenQueriesEXT");
    ResolveIfEmpty(glDeleteQueries, "glDeleteQueriesEXT");
    ResolveIfEmpty(glBeginQuery, "glBeginQueryEXT");
    ResolveIfEmpty(glEndQuery, "glEndQueryEXT");
    ResolveIfEmpty(glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    ResolveIfEmpty(glMapBufferRange, "glMapBufferRangeEXT");
    ResolveIfEmpty(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
    ResolveIfEmpty(glUnmapBuffer, "glUnmapBufferOES");
    ResolveIfEmpty(glDrawBuffers, "glDrawBuffersNV");
    ResolveIfEmpty(glReadBuffer, "glReadBufferNV");
    // Discarding takes the same arguments as invalidating.
    ResolveIfEmpty(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    ResolveIfEmpty(glBlitFramebuffer, "glBlitFramebufferNV");
    ResolveIfEmpty(glTexStorage2D, "glTexStorage2DEXT");
    // Second attempt under the unsuffixed name, for a driver that offers the function without the
    // EXT suffix. The 3D variant below follows the same order.
    ResolveIfEmpty(glTexStorage2D, "glTexStorage2D");
    ResolveIfEmpty(glTexStorage3D, "glTexStorage3DEXT");
    ResolveIfEmpty(glTexStorage3D, "glTexStorage3D");
    // Ends the window in which the Resolve helpers may be called; after this they would call
    // through null.
    s_Lookup = nullptr;
}

// Needs a current GL context, and the order of steps matters: functions before any GL call, the
// version before ReadCaps splits it into major and minor, and caps before the upload target, the
// tables and the render-target tests that read them. The state cache is left invalid, so
// ResetState has to follow before redundant calls are filtered.
void GlLayerGLES::Init(int level, int maxLevel)
{
    context = EAGLContext::CurrentContext();
    s_CurrentLayer = this;
    m_Level = level;
    m_MaxLevel = maxLevel;
    // Extension queries during loading need glGetString only.
    functions.glGetString = (PFNGLGETSTRINGPROC)LookupGLEntryPoint("glGetString");
    // HasExtension reads functions.glGetString, which is why that one pointer is resolved before
    // Load starts asking about extensions.
    s_LoadingLayer = this;
    functions.Load(level, &HasExtensionForLoad);
    s_LoadingLayer = nullptr;
    if (level == 1)
        m_Version = 20;
    else
    {
        GLint major = 0, minor = 0;
        GLES_CALL(*this, glGetIntegerv, GL_MAJOR_VERSION, &major);
        GLES_CALL(*this, glGetIntegerv, GL_MINOR_VERSION, &minor);
        // Stored as one number: 3 and 1 become 31, which ReadDriverStrings takes apart again with
        // / 10 and % 10. Level 1 is fixed at 20 because OpenGL ES 2.0 has no integer version
        // queries.
        m_Version = major * 10 + minor;
    }
    ReadCaps();
    // An index into the target table in BindBuffer: 2 is GL_COPY_WRITE_BUFFER and 1 is
    // GL_ARRAY_BUFFER. The copy target leaves the vertex buffer binding alone during uploads.
    m_UploadTarget = caps.hasCopyBuffer ? 2 : 1;
    m_CacheValid = false;
    // The tables are filled from the caps of the first layer to get here; layers initialised later
    // in the process read the same values.
    std::call_once(s_TablesOnce, [this] {
        // Zero here means that draw and read have separate targets; otherwise the one shared
        // target goes into both entries.
        const uint32_t fb = caps.hasSeparateReadDrawFramebuffers ? 0u : (uint32_t)GL_FRAMEBUFFER;
        s_Tables.framebufferTarget[0] = fb ? fb : GL_DRAW_FRAMEBUFFER;
        s_Tables.framebufferTarget[1] = fb ? fb : GL_READ_FRAMEBUFFER;
        s_Tables.textureTarget[0] = s_Tables.textureTarget[1] = kGlInvalidMarker;
        s_Tables.textureTarget[2] = GL_TEXTURE_2D;
        s_Tables.textureTarget[3] = caps.has3DTextures ? (uint32_t)GL_TEXTURE_3D : (uint32_t)kGlInvalidMarker;
        s_Tables.textureTarget[4] = GL_TEXTURE_CUBE_MAP;
    });
    // Runs last because it needs the caps and colour-buffer flags from ReadCaps, and because its
    // results replace the first copy that ReadCaps put into the engine record.
    ReadRenderTextureSupport();
}

// Finds out by trial whether a format can be rendered to: it attaches a 16 by 16 texture of that
// format to a temporary framebuffer and asks GL whether the result is complete. The binds bypass
// m_State, so the tests belong to Init, where the cache is still invalid. Framebuffer and texture
// bindings end at 0.
bool GlLayerGLES::RenderTargetTest(uint32_t internalFormat)
{
    uint32_t format = 0, type = 0;
    // A format without a known upload layout is answered before any GL object exists, so this
    // early return has nothing to release.
    if (!GetPixelFormatAndType(caps, internalFormat, &format, &type))
        return false;
    GLuint framebuffer = 0, texture = 0;
    GLES_CALL(*this, glGenFramebuffers, 1, &framebuffer);
    GLES_CALL(*this, glBindFramebuffer, GL_FRAMEBUFFER, framebuffer);
    GLES_CALL(*this, glGenTextures, 1, &texture);
    GLES_CALL(*this, glBindTexture, GL_TEXTURE_2D, texture);
    GLES_CALL(*this, glTexImage2D, GL_TEXTURE_2D, 0, GetUploadInternalFormat(caps, internalFormat), 16, 16, 0, format,
              type, nullptr);
    GLES_CALL(*this, glFramebufferTexture2D, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The status has to be read while the framebuffer is still bound; the lines after it only
    // unbind and delete.
    const bool complete = GLES_CALL(*this, glCheckFramebufferStatus, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLES_CALL(*this, glBindFramebuffer, GL_FRAMEBUFFER, 0);
    GLES_CALL(*this, glBindTexture, GL_TEXTURE_2D, 0);
    GLES_CALL(*this, glDeleteTextures, 1, &texture);
    GLES_CALL(*this, glDeleteFramebuffers, 1, &framebuffer);
    // A failed allocation leaves an error behind; it is the answer, not a fault.
    while (GLES_CALL(*this, glGetError) != GL_NO_ERROR)
    {
    }
    return complete;
}

// The indices of rt are the codes that GetRenderTextureInternalFormat takes, so rt[13] is tested
// with GL_RG16F, its entry 13. Conditions stand before each trial, so && skips the GL work when a
// needed extension is missing.
void GlLayerGLES::ReadRenderTextureSupport()
{
    GlesCaps& c = caps;
    const bool es2 = GetDeviceLevel() == 1;
    bool* rt = c.supportsRenderTextureFormat;
    // Sampling half-float textures and rendering to them are separate features, so both flags must
    // hold before a half-float target is tried. The full-float line follows the same rule.
    const bool half = c.hasHalfFloatTextures && m_HalfFloatColorBuffer;
    const bool full = c.hasFloatTextures && m_FloatColorBuffer;
    rt[2] = half && RenderTargetTest(GL_RGBA16F);
    rt[4] = RenderTargetTest(GL_RGB565);
    rt[5] = RenderTargetTest(GL_RGBA4);
    rt[6] = RenderTargetTest(GL_RGB5_A1);
    rt[8] = m_Type2101010 && RenderTargetTest(GL_RGB10_A2);
    rt[11] = full && RenderTargetTest(GL_RGBA32F);
    rt[12] = full && c.hasRGTextures && RenderTargetTest(GL_RG32F);
    rt[14] = full && c.hasRGTextures && RenderTargetTest(GL_R32F);
    rt[13] = half && c.hasRGTextures && RenderTargetTest(GL_RG16F);
    rt[15] = half && c.hasRGTextures && RenderTargetTest(GL_R16F);
    // Single-channel 8-bit targets follow directly from RG texture support; no trial is made for
    // them.
    rt[16] = c.hasRGTextures;
    rt[17] = !es2 && RenderTargetTest(GL_RGBA32I);
    rt[18] = !es2 && RenderTargetTest(GL_RG32I);
    rt[19] = !es2 && RenderTargetTest(GL_R32I);
    // FillEngineCaps copied this array before the trials ran. Copying it again makes the engine
    // record show the tested answers.
    GfxCaps& g = GetGfxCaps();
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        g.supportsRenderTextureFormat[i] = rt[i];
}

// Returns false when the command line carries no-extensions, which turns off each feature that
// depends on an extension and leaves the core ones. It also returns false before glGetString is
// loaded or when the driver gives no text.
bool GlLayerGLES::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || !functions.glGetString)
        return false;
    const char* text = (const char*)functions.glGetString(GL_EXTENSIONS);
    return text && strstr(text, name) != nullptr;
}

const char* GlLayerGLES::GetDriverString(int which)
{
    // The four string enums are consecutive in GL: 0 is the vendor, 1 the renderer, 2 the version
    // and 3 the extensions. A null reply becomes an empty string, so callers can store the result
    // without a check.
    const char* text = (const char*)GLES_CALL(*this, glGetString, GL_VENDOR + which);
    return text ? text : "";
}

std::string GlLayerGLES::GetExtensionString()
{
    // OpenGL ES 2.0 has no indexed string query, so the whole list comes from one call. Higher
    // levels collect the names one at a time, with a space before each.
    if (m_Level == 1)
        return GetDriverString(3);
    std::string result;
    GLint count = 0;
    GLES_CALL(*this, glGetIntegerv, GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = (const char*)GLES_CALL(*this, glGetStringi, GL_EXTENSIONS, i);
        result += ' ';
        result += name ? name : "";
    }
    return result;
}

namespace
{
// The level number sorted into API families. es31 implies es3: level 4 sets both, level 2 sets es3
// alone, and desktop levels set none of the three. Code that tells 3.1 from 3.0 must therefore
// test es31 first.
struct GlesLevels
{
    int level;
    bool es2, es3, es31;
};

// Version numbers, shader level and the driver's texts; the version text split at spaces into at most
// four parts, the fourth keeping the rest.
void ReadDriverStrings(GlLayerGLES& layer, GlesCaps& c, const GlesLevels& levels)
{
    const bool es2 = levels.es2, es3 = levels.es3, es31 = levels.es31;
    c.glVersionMajor = layer.GetVersion() / 10;
    c.glVersionMinor = layer.GetVersion() % 10;
    // es31 is tested ahead of es3 because both hold at level 3 and above: level 4 gives 50 and
    // level 2 gives 40. Testing es3 first would give 40 for both.
    c.shaderLevel = es2 ? 30 : es31 ? 50 : es3 ? 40 : 30;
    c.rendererString = layer.GetDriverString(1);
    c.vendorString = layer.GetDriverString(0);
    c.versionString = layer.GetDriverString(2);
    std::vector<std::string> parts;
    {
        // A text of "OpenGL ES 3.0 Build 7 x" gives "OpenGL", "ES", "3.0" and "Build 7 x". The
        // major version is then 3, since atoi stops at the dot, and the driver version is the
        // fourth part. With fewer than four parts the driver version reads "n/a".
        const std::string& v = c.versionString;
        size_t start = 0;
        // The <= is deliberate in effect: when the text ends in a space, start equals the size,
        // substr returns an empty part and the loop ends. An empty text likewise yields one empty
        // part, not none.
        while (start <= v.size() && parts.size() < 4)
        {
            size_t space = parts.size() == 3 ? std::string::npos : v.find(' ', start);
            parts.push_back(v.substr(start, space == std::string::npos ? std::string::npos : space - start));
            if (space == std::string::npos)
                break;
            start = space + 1;
        }
    }
    c.esMajorVersion = parts.size() > 2 && parts[0] == "OpenGL" && parts[1] == "ES" ? atoi(parts[2].c_str()) : 0;
    c.driverVersionString = parts.size() > 3 ? parts[3] : "n/a";
    c.fullVersionString = (!parts.empty() && parts[0] == "OpenGL") ? c.versionString : "OpenGL " + c.versionString;
}

// The GPU family from the renderer text, and the paths that follow from it.
void ReadVendorFlags(GlesCaps& c)
{
    const std::string& r = c.rendererString;
    // Family names are looked for anywhere in the renderer text, and the match is case-sensitive.
    auto has = [&](const char* s) { return r.find(s) != std::string::npos; };
    c.isPowerVR = has("PowerVR");
    c.isMali = has("Mali");
    c.isAdreno = has("Adreno");
    c.isTegra = has("Tegra");
    c.isIntel = has("Intel");
    c.isAMD = has("AMD") || has("ATI");
    c.isVivante = has("Vivante");
    // Every device of this platform takes the tile-based paths.
    c.isPowerVR = true;
    c.isTileBasedGPU = true;
    // Because isPowerVR has just been set, clearOnLoad and skipNearZeroAlphaTest come out true
    // whatever the renderer text says. invalidateOnLoad still depends on finding Adreno in it.
    c.invalidateOnLoad = c.isAdreno;
    c.clearOnLoad = c.isPowerVR || c.isMali;
    c.skipNearZeroAlphaTest = c.isPowerVR || c.isAdreno;
}

// Debug labels, the vendor alpha test, nonlinear depth, compute, base-vertex and instanced draws.
void ReadDrawFeatures(const GlLayerGLES& layer, GlesCaps& c, const GlesLevels& levels)
{
    const bool es2 = levels.es2, es31 = levels.es31;
    const GlesFunctionTable& functions = layer.functions;
    auto ext = [&layer](const char* n) { return layer.HasExtension(n); };
    // The extension's presence and both pointers are required, since a driver may list an
    // extension whose functions do not resolve. SetObjectLabel and GetObjectLabel rely on this
    // flag.
    c.hasDebugLabel = ext("GL_EXT_debug_label") && functions.glLabelObjectEXT && functions.glGetObjectLabelEXT;
    c.hasQcomAlphaTest = ext("GL_QCOM_alpha_test");
    c.hasNonlinearDepth = ext("GL_NV_depth_nonlinear");
    c.hasComputeShaders = es31;
    c.hasBaseVertex = (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex")) &&
                      functions.glDrawElementsInstancedBaseVertex;
    c.hasInstancing = es2 ? ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") : true;
}

// The driver's texts and extensions to the console; returns the extensions.
std::string PrintDriverInfo(GlLayerGLES& layer, const GlesCaps& c)
{
    PrintConsole("Renderer: %s\n", c.rendererString.c_str());
    PrintConsole("Vendor:   %s\n", c.vendorString.c_str());
    PrintConsole("Version:  %s\n", c.versionString.c_str());
    PrintConsole("GLES:     %d\n", c.esMajorVersion);
    const std::string extensions = layer.GetExtensionString();
    // The text is empty when the driver returned none or when the extension count was zero; the
    // console shows the same message for both.
    if (extensions.empty())
        PrintConsole("%s\n", "glGetString(GL_EXTENSIONS) - failure");
    else
        // Whole, on one line: cut into pieces it would break names apart.
        PrintConsole("%s\n", extensions.c_str());
    return extensions;
}

// Texture, framebuffer, buffer and blend features: core in OpenGL ES 3, extensions in 2.0.
void ReadTextureAndBufferFeatures(const GlLayerGLES& layer, GlesCaps& c, const GlesLevels& levels)
{
    const int level = levels.level;
    const bool es2 = levels.es2, es3 = levels.es3, es31 = levels.es31;
    const GlesFunctionTable& functions = layer.functions;
    auto ext = [&layer](const char* n) { return layer.HasExtension(n); };
    c.hasMultisampling = !es2;
    // The half-float type has one value in the 2.0 extension and another in core 3.0. The choice
    // is stored once, and GetPixelFormatAndType hands it out for the half-float formats.
    c.halfFloatType = es2 ? 0x8D61 : GL_HALF_FLOAT;
    c.hasSRGB = es2 ? ext("GL_EXT_sRGB") : true;
    c.hasTextureMaxLevel = es2 ? ext("GL_APPLE_texture_max_level") : true;
    // 2 means unrestricted use of sizes that are not powers of two. 1 is the core 2.0 rule, where
    // such textures work only with clamped coordinates and without mipmaps.
    c.npotSupport = es2 ? (ext("GL_OES_texture_npot") ? 2 : 1) : 2;
    c.hasTextureStorage = es2 ? ext("GL_EXT_texture_storage") && functions.glTexStorage2D : true;
    // Tells GetTextureInternalFormat whether alpha and luminance get sized names, which texture
    // storage requires. Above 2.0 it stays false and the unsized names are used.
    c.sizedAlphaLuminance = es2 ? c.hasTextureStorage : false;
    c.has3DTextures = es2 ? ext("GL_OES_texture_3D") : true;
    c.hasSamplerObjects = !es2 && functions.glGenSamplers;
    c.hasPackedDepthStencil = es2 ? ext("GL_OES_packed_depth_stencil") : true;
    // Depth cube maps get no query of their own; they follow packed depth-stencil support.
    c.hasDepthCubeTextures = c.hasPackedDepthStencil;
    c.hasInvalidateFramebuffer = (es2 ? ext("GL_EXT_discard_framebuffer") : true) && functions.glInvalidateFramebuffer;
    c.hasBlitFramebuffer = (es2 ? ext("GL_NV_framebuffer_blit") : true) && functions.glBlitFramebuffer;
    c.hasBlitScaled = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    c.hasCoverageSample = ext("GL_NV_coverage_sample");
    c.hasSeparateReadDrawFramebuffers =
        es2 ? ext("GL_NV_framebuffer_blit") || ext("GL_APPLE_framebuffer_multisample") : true;
    c.hasDrawBuffers = (es2 ? ext("GL_NV_draw_buffers") && ext("GL_NV_fbo_color_attachments") : true) &&
                       functions.glDrawBuffers;
    c.hasReadBuffer = es2 ? ext("GL_NV_read_buffer") : true;
    c.hasDepth24 = es2 ? ext("GL_OES_depth24") : true;
    c.hasMapBuffer = es2 ? ext("GL_OES_mapbuffer") : true;
    c.hasMapBufferRange = (es2 ? ext("GL_EXT_map_buffer_range") : true) && functions.glMapBufferRange;
    c.hasHalfFloatVertices = es2 ? ext("GL_OES_vertex_half_float") : true;
    c.hasUniformBuffers = !es2;
    // 2.0 leaves high precision in fragment shaders optional, so there it is granted by GPU
    // family. This is why ReadVendorFlags has to run before this function.
    c.fragmentHighp = es2 ? c.isTegra || c.isAdreno : true;
    c.hasBlendMinMax = es2 ? ext("GL_EXT_blend_minmax") : true;
    c.hasAdvancedBlend = ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced");
    c.hasAdvancedBlendCoherent =
        ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent");
    c.isOpenGLES = level >= 1 && level <= 5;
    c.isOpenGLES2 = es2;
    c.hasTransformFeedback = !es2;
    c.isDesktopGL = level >= 7 && level <= 15;
    c.hasCopyBuffer = (es3 || c.isDesktopGL) && functions.glCopyBufferSubData;
    // Reading pixels back through a buffer also needs mapping and unmapping, so this depends on
    // hasMapBufferRange, set some lines above.
    c.hasPixelPackBuffer = (es3 || c.isDesktopGL) && c.hasMapBufferRange && functions.glUnmapBuffer;
    c.hasVertexArrayObject = (es31 || c.isDesktopGL) && functions.glBindVertexArray;
    c.hasRGTextures = es2 ? ext("GL_EXT_texture_rg") : true;
    c.hasFloatTextures = es2 ? ext("GL_OES_texture_float") : true;
    c.hasHalfFloatTextures = es2 ? ext("GL_OES_texture_half_float") : true;
    c.hasS3TC = ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    // Level 3 gives 310, level 2 gives 300 and level 1 gives 100. Levels 7 to 15 give 300, and a
    // level outside these ranges gives -1.
    c.glslVersion = c.isDesktopGL ? 300 : es31 ? 310 : es3 ? 300 : es2 ? 100 : -1;
}

// The device's limits: uniforms, texture units and sizes, anisotropy, targets, attributes, samples.
void ReadLimits(GlLayerGLES& layer, GlesCaps& c, const GlesLevels& levels)
{
    // Reads flags that ReadTextureAndBufferFeatures has set: hasUniformBuffers, hasDrawBuffers and
    // hasMultisampling. Run before it, this function would work from stale values.
    const int level = levels.level;
    const bool es2 = levels.es2;
    auto ext = [&layer](const char* n) { return layer.HasExtension(n); };
    GLint value = 0;
    // These two enums do not exist in OpenGL ES 2.0 and would raise a GL error there.
    if (!es2 && level >= 1 && level <= 5)
    {
        GLES_CALL(layer, glGetIntegerv, GL_MAX_VERTEX_UNIFORM_COMPONENTS, &c.maxVertexUniformComponents);
        GLES_CALL(layer, glGetIntegerv, GL_MAX_UNIFORM_BLOCK_SIZE, &c.maxUniformBlockSize);
    }
    c.ffpUsesUniformBuffer = c.hasUniformBuffers;
    GLES_CALL(layer, glGetIntegerv, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    // Clamped to 1 through 32: a driver that reports 96 units is used with 32, and one that
    // reports none still gets one. ResetState loops over this number, so the lower bound also
    // makes sure that unit 0 is set up.
    c.maxTextureUnits = value < 1 ? 1 : value > 32 ? 32 : value;
    GLES_CALL(layer, glGetIntegerv, GL_MAX_TEXTURE_SIZE, &c.maxTextureSize);
    GLES_CALL(layer, glGetIntegerv, GL_MAX_CUBE_MAP_TEXTURE_SIZE, &c.maxCubeMapSize);
    GLES_CALL(layer, glGetIntegerv, GL_MAX_RENDERBUFFER_SIZE, &c.maxRenderbufferSize);
    GLES_CALL(layer, glGetIntegerv, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &c.maxVertexTextureUnits);
    c.hasAnisotropicFiltering =
        ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic");
    c.maxAnisotropy = 1;
    if (c.hasAnisotropicFiltering)
        GLES_CALL(layer, glGetIntegerv, 0x84FF, &c.maxAnisotropy);
    // Reset to 1 so that, without draw buffers, the result is a single render target and not the
    // texture unit count left over from above.
    value = 1;
    if (c.hasDrawBuffers)
        GLES_CALL(layer, glGetIntegerv, GL_MAX_COLOR_ATTACHMENTS, &value);
    c.maxRenderTargets = value < 1 ? 1 : value > 8 ? 8 : value;
    GLES_CALL(layer, glGetIntegerv, GL_MAX_VERTEX_ATTRIBS, &value);
    // At most 11 attributes are used, so a driver with 16 is recorded as 11. ResetState disables
    // this many arrays.
    c.maxVertexAttributes = value > 11 ? 11 : value;
    c.maxSamples = 1;
    // GL_MAX_SAMPLES came with OpenGL ES 3, so under 2.0 the value stays 1.
    if (c.hasMultisampling)
        GLES_CALL(layer, glGetIntegerv, GL_MAX_SAMPLES, &c.maxSamples);
}

// Framebuffer 0's bit depths.
void ReadBackBufferBits(GlLayerGLES& layer, GlesCaps& c)
{
    // The red, green, blue and alpha queries have consecutive enums, so i selects the channel. The
    // result describes whichever framebuffer is bound at the time.
    for (int i = 0; i < 4; ++i)
        GLES_CALL(layer, glGetIntegerv, GL_RED_BITS + i, &c.backBufferBits[i]);
    GLES_CALL(layer, glGetIntegerv, GL_DEPTH_BITS, &c.backBufferBits[4]);
    if (c.hasPackedDepthStencil)
        GLES_CALL(layer, glGetIntegerv, GL_STENCIL_BITS, &c.backBufferBits[5]);
}

// Texture and render-texture formats.
void ReadTextureFormats(const GlLayerGLES& layer, GlesCaps& c, const GlesLevels& levels)
{
    const bool es2 = levels.es2, es3 = levels.es3;
    auto ext = [&layer](const char* n) { return layer.HasExtension(n); };
    // A first guess for the table by enum position; the lines below overwrite individual entries,
    // so they have to stay after this loop.
    for (int i = 0; i < 64; ++i)
        c.supportsTextureFormat[i] = i <= kTexFormatRG16;
    // Converted on upload.
    for (int f : {kTexFormatARGB4444, kTexFormatARGB32, kTexFormatARGBFloat, kTexFormatBGR24, kTexFormatLuminanceAlpha16})
        c.supportsTextureFormat[f] = false;
    c.supportsTextureFormat[kTexFormatDXT1] = c.hasS3TC || ext("GL_EXT_texture_compression_dxt1");
    c.supportsTextureFormat[kTexFormatDXT3] = c.hasS3TC;
    c.supportsTextureFormat[kTexFormatDXT5] = c.hasS3TC;
    c.supportsTextureFormat[kTexFormatBGRA32] = ext("GL_APPLE_texture_format_BGRA8888") ||
                                                ext("GL_EXT_texture_format_BGRA8888") ||
                                                ext("GL_IMG_texture_format_BGRA8888");
    // Half-float textures are refused on Intel GPUs under 2.0 even when the extension is reported.
    // The one- and two-channel forms need RG textures as well.
    const bool halfOk = c.hasHalfFloatTextures && !(es2 && c.isIntel);
    c.supportsTextureFormat[kTexFormatRHalf] = c.supportsTextureFormat[kTexFormatRGHalf] = c.hasRGTextures && halfOk;
    c.supportsTextureFormat[kTexFormatRGBAHalf] = halfOk;
    c.supportsTextureFormat[kTexFormatRFloat] = c.supportsTextureFormat[kTexFormatRGFloat] =
        c.hasRGTextures && c.hasFloatTextures;
    c.supportsTextureFormat[kTexFormatRGBAFloat] = c.hasFloatTextures;
    // OpenGL ES 3 requires ETC2, whose decoder also reads ETC1 data, so this format needs no
    // extension there. GetTextureInternalFormat picks the matching enum.
    c.supportsTextureFormat[kTexFormatETC_RGB4] = es3 || ext("GL_OES_compressed_ETC1_RGB8_texture");
    for (int f = kTexFormatEAC_R; f <= kTexFormatETC2_RGBA8; ++f)
        c.supportsTextureFormat[f] = es3;
    for (int f = kTexFormatASTC_RGB_4x4; f <= kTexFormatASTC_RGBA_12x12; ++f)
        c.supportsTextureFormat[f] = ext("GL_KHR_texture_compression_astc_ldr");
    // Codes 0, 1 and 3 are settled here without a trial. ReadRenderTextureSupport later fills in
    // the codes that it tests.
    c.supportsRenderTextureFormat[0] = true;
    c.supportsRenderTextureFormat[1] = es2 ? ext("GL_OES_depth_texture") : true;
    c.supportsRenderTextureFormat[3] = es2 ? ext("GL_EXT_shadow_samplers") : true;
}

// The engine-wide record.
void FillEngineCaps(const GlLayerGLES& layer, const GlesCaps& c, const GlesLevels& levels,
                    const std::string& extensions)
{
    const int level = levels.level;
    const bool es2 = levels.es2, es3 = levels.es3, es31 = levels.es31;
    const GlesFunctionTable& functions = layer.functions;
    // This record is shared by the process, so a later layer's Init overwrites what an earlier one
    // wrote.
    GfxCaps& g = GetGfxCaps();
    g.rendererName = c.rendererString;
    g.vendorName = c.vendorString;
    g.versionName = c.fullVersionString;
    g.driverName = c.driverVersionString;
    g.extensionsName = extensions;
    g.shaderLevel = c.shaderLevel;
    // An estimate drawn from system memory: the figure is rounded by NextPowerOfTwo and divided by
    // four. When the physical size is reported as zero or less, 1024 MB is taken in its place.
    g.videoMemoryMB = (float)(NextPowerOfTwo(uint32_t(GetPhysicalMemoryMB() > 0 ? GetPhysicalMemoryMB() : 1024)) / 4);
    g.maxLights = 8;
    g.maxAnisotropy = c.maxAnisotropy;
    g.maxTextureSize = c.maxTextureSize;
    g.maxCubeMapSize = c.maxCubeMapSize;
    g.maxRenderTextureSize = c.maxRenderbufferSize;
    g.maxRenderTargets = c.maxRenderTargets;
    g.maxTextureUnits = c.maxTextureUnits;
    g.hasRenderToTexture = true;
    // Render textures of any size and screen grabs: grab passes and image filters can run.
    g.imageEffectLevel = es2 ? 1 : 2;
    g.hasRenderTargetStencil = c.hasPackedDepthStencil;
    g.hasPackedDepthStencil = c.hasPackedDepthStencil;
    // OpenGL ES 3 samples packed depth-stencil textures as depth.
    g.hasDepthStencilTexture = !es2 && c.hasPackedDepthStencil;
    g.texture3DSupported = c.has3DTextures;
    g.separateAlphaBlendSupported = true;
    g.blendSubtractSupported = true;
    g.blendMinMaxSupported = c.hasBlendMinMax;
    g.advancedBlendSupported = c.hasAdvancedBlend;
    g.glesLevel = level;
    g.driverVersionMajor = c.glVersionMajor;
    g.driverVersionMinor = c.glVersionMinor;
    // Cleared first so that a second Init does not append to the list from the first.
    g.shaderApiNames.clear();
    g.shaderApiNames.push_back(es2 ? "gles " : "gles3 ");
    // Without the coherent variant, overlapping advanced-blend draws give undefined results unless
    // a barrier separates them. With it, GL keeps the order itself and no barrier is needed.
    g.hasBlendBarrier = c.hasAdvancedBlend && !c.hasAdvancedBlendCoherent;
    g.canRunES2Programs = es2;
    g.canRunES3Programs = es3;
    g.canRunES31Programs = es31;
    // Skinning on the GPU writes the transformed vertices through transform feedback, so the
    // varyings function has to have resolved too.
    g.hasGPUSkinning = c.hasTransformFeedback && functions.glTransformFeedbackVaryings != nullptr;
    g.hasInstancing = c.hasInstancing;
    g.hasIndirectDraw = es31;
    g.hasComputeShaders = c.hasComputeShaders;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        g.supportsRenderTextureFormat[i] = c.supportsRenderTextureFormat[i];
}
} // namespace

// Runs the readers in order of dependency: vendor flags before the feature flags that use them,
// feature flags before limits and formats, and the engine record after these. Render-texture
// support is still provisional here, because Init runs the trials afterwards.
void GlLayerGLES::ReadCaps()
{
    GlesCaps& c = caps;
    const int level = GetDeviceLevel();
    // Level 1 is 2.0, levels 2 to 5 are the 3.x family and levels 3 to 5 add 3.1. Level 3, for
    // example, gives es2 false, es3 true and es31 true.
    const GlesLevels levels{level, level == 1, level >= 2 && level <= 5, level >= 3 && level <= 5};
    ReadDriverStrings(*this, c, levels);
    ReadVendorFlags(c);
    ReadDrawFeatures(*this, c, levels);
    const std::string extensions = PrintDriverInfo(*this, c);
    ReadTextureAndBufferFeatures(*this, c, levels);
    ReadLimits(*this, c, levels);
    ReadBackBufferBits(*this, c);
    ReadTextureFormats(*this, c, levels);
    // The colour buffers the render-texture tests may try.
    auto ext = [this](const char* n) { return HasExtension(n); };
    m_HalfFloatColorBuffer = ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float");
    m_FloatColorBuffer = ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float");
    m_Type2101010 = !levels.es2 || ext("GL_EXT_texture_type_2_10_10_10_REV");
    FillEngineCaps(*this, c, levels, extensions);
    // Program binaries: the core calls of OpenGL ES 3 (the 2.0 extension's entry points are not loaded).
    c.hasProgramBinaryCache = levels.es3 && InitProgramBinaryCache(*this);
}

// The lookups from here to FramebufferTarget are plain table reads. The range-checked ones answer
// a bad code with a neutral value or a marker: GL_ALWAYS, GL_KEEP, GL_ONE, 0 or kGlInvalidMarker.
uint32_t GlLayerGLES::CompareFunction(int f) { return f >= 0 && f <= 8 ? kCompare[f] : GL_ALWAYS; }
uint32_t GlLayerGLES::StencilOperation(int op) { return op >= 0 && op <= 7 ? kStencilOp[op] : GL_KEEP; }
uint32_t GlLayerGLES::BlendFactor(int f) { return f >= 0 && f <= 10 ? kBlendFactor[f] : GL_ONE; }
uint32_t GlLayerGLES::BlendEquation(int op)
{
    static const uint32_t basic[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    // Operations 0 to 4 are the basic equations and 21 to 35 the advanced ones; operation 22, for
    // instance, reads kAdvancedBlend[1]. Codes 5 to 20 and those outside give the marker.
    if (op >= 0 && op <= 4)
        return basic[op];
    if (op >= 21 && op <= 35)
        return kAdvancedBlend[op - 21];
    return kGlInvalidMarker;
}
// Bit 0 asks for min/max blending and bit 1 for advanced equations, taken over both operations. A
// colour operation of 3 with an alpha operation of 21 gives 1 | 2 = 3.
uint32_t GlLayerGLES::BlendExtensionMask(int colorOp, int alphaOp)
{
    auto minMax = [](int op) { return op == 3 || op == 4; };
    auto advanced = [](int op) { return op >= 21 && op <= 35; };
    return (minMax(colorOp) || minMax(alphaOp) ? 1u : 0u) | (advanced(colorOp) || advanced(alphaOp) ? 2u : 0u);
}
uint32_t GlLayerGLES::Topology(int t) { return t >= 0 && t <= 5 ? kTopology[t] : kGlInvalidMarker; }
uint32_t GlLayerGLES::Capability(int index) { return index >= 0 && index <= 27 ? kCapability[index] : 0; }
uint32_t GlLayerGLES::TextureTarget(int dim) const { return dim >= 2 && dim <= 4 ? s_Tables.textureTarget[dim] : kGlInvalidMarker; }
uint32_t GlLayerGLES::FramebufferTarget(int index) const { return s_Tables.framebufferTarget[index & 1]; }

// Stage must be 0 to 5, as it indexes kStages unchecked, and the source must end in a null because
// no length is passed. Compile errors are not looked at here; CheckShader reads them. The caller
// owns the returned name.
uint32_t GlLayerGLES::CreateShader(int stage, const char* source)
{
    uint32_t shader = GLES_CALL(*this, glCreateShader, kStages[stage]);
    GLES_CALL(*this, glShaderSource, shader, 1, &source, nullptr);
    GLES_CALL(*this, glCompileShader, shader);
    return shader;
}

// On success the shader is left alone. On failure the log is printed, the shader is deleted and
// the caller's variable becomes kGlNoObject, so it must not be used after a false result. The
// source is printed only when GL also has a log.
bool GlLayerGLES::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    GLES_CALL(*this, glGetShaderiv, shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    GLES_CALL(*this, glGetShaderiv, shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // One byte more than GL asks for, filled with zeros, so the text is terminated whatever
        // the driver writes.
        std::vector<char> log((size_t)logLength + 1, 0);
        GLES_CALL(*this, glGetShaderInfoLog, shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        GLES_CALL(*this, glGetShaderiv, shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source((size_t)sourceLength + 1, 0);
            // The source is read back from GL, so the caller need not keep its text alive until
            // the check.
            GLES_CALL(*this, glGetShaderSource, shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            GLES_CALL(*this, glGetShaderiv, shader, GL_SHADER_TYPE, &type);
            const char* stageName = "vertex shader";
            for (int i = 0; i < 6; ++i)
                if ((GLint)kStages[i] == type)
                    stageName = kStageNames[i];
            PrintConsole("-------- Shader compilation failed\n");
            PrintLongText(source.data());
            PrintConsole("-------- failed compiling:\n");
            PrintConsole("%s\n", stageName);
        }
        PrintConsole("-------- GLSL error:\n\n");
        PrintLongText(log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    DeleteShader(shader);
    return false;
}

// The Delete methods share one convention: 0 and kGlNoObject are ignored, and the caller's
// variable is set to kGlNoObject afterwards. A repeated delete through the same variable therefore
// does nothing.
void GlLayerGLES::DeleteShader(uint32_t& shader)
{
    if (shader == 0 || shader == kGlNoObject)
        return;
    GLES_CALL(*this, glDeleteShader, shader);
    shader = kGlNoObject;
}

// Attaches the shaders but does not link, so glLinkProgram has to run between this call and
// CheckProgram. A stage given as 0 or kGlNoObject is skipped, which allows a program with a vertex
// shader alone.
uint32_t GlLayerGLES::CreateProgram(uint32_t vertex, uint32_t fragment)
{
    uint32_t program = GLES_CALL(*this, glCreateProgram);
    if (vertex && vertex != kGlNoObject)
        GLES_CALL(*this, glAttachShader, program, vertex);
    if (fragment && fragment != kGlNoObject)
        GLES_CALL(*this, glAttachShader, program, fragment);
    return program;
}

// Follows CheckShader: false means that the log was reported, the program was deleted and the
// variable now holds kGlNoObject.
bool GlLayerGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    GLES_CALL(*this, glGetProgramiv, program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    GLES_CALL(*this, glGetProgramiv, program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log((size_t)logLength + 1, 0);
        GLES_CALL(*this, glGetProgramInfoLog, program, logLength, nullptr, log.data());
        std::string message = "-------- GLSL link error: ";
        message += log.data();
        message += "\n\n";
        ErrorString(message);
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GlLayerGLES::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kGlNoObject)
        return;
    // GL merely marks a program for deletion while it is in use. Switching to program 0 first
    // frees it at once and keeps the cache from naming a program that is gone.
    if (m_State.program == program)
    {
        m_State.program = 0;
        GLES_CALL(*this, glUseProgram, 0);
    }
    GLES_CALL(*this, glDeleteProgram, program);
    program = kGlNoObject;
}

// Binds the framebuffer as draw target, asks GL for its status and restores the previous binding.
// With report set, an incomplete framebuffer is described in the error log along with its
// attachments. The return value does not depend on report.
bool GlLayerGLES::CheckFramebufferStatus(uint32_t framebuffer, bool report)
{
    const uint32_t target = caps.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    const uint32_t previous = m_State.framebuffer[0];
    BindFramebuffer(0, framebuffer);
    const uint32_t status = GLES_CALL(*this, glCheckFramebufferStatus, target);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && report)
    {
        const char* name = "unknown error";
        switch (status)
        {
        case 0x8CD6: name = "INCOMPLETE_ATTACHMENT"; break;
        case 0x8CD7: name = "INCOMPLETE_MISSING_ATTACHMENT"; break;
        case 0x8CD9: name = "INCOMPLETE_DIMENSIONS"; break;
        case 0x8CDA: name = "INCOMPLETE_FORMATS"; break;
        case 0x8CDB: name = "INCOMPLETE_DRAW_BUFFER"; break;
        case 0x8CDC: name = "INCOMPLETE_READ_BUFFER"; break;
        case 0x8CDD: name = "UNSUPPORTED"; break;
        }
        char line[256];
        snprintf(line, sizeof(line), "OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", name);
        std::string text = line;
        // Appends one line for an attachment point and leaves out points with no object. A
        // non-negative index prints a numbered colour attachment; -1 uses the label instead. The
        // queries read the framebuffer that is still bound to target.
        auto describe = [&](uint32_t attachment, const char* label, int index) {
            GLint type = 0, object = 0;
            GLES_CALL(*this, glGetFramebufferAttachmentParameteriv, target, attachment,
                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            GLES_CALL(*this, glGetFramebufferAttachmentParameteriv, target, attachment,
                      GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &object);
            if (object == 0)
                return;
            const char* typeName = type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
            if (index >= 0)
                snprintf(line, sizeof(line), "GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", index, typeName, object);
            else
                snprintf(line, sizeof(line), "%s Type:%s Value:%d\n", label, typeName, object);
            text += line;
        };
        for (int i = 0; i < caps.maxRenderTargets; ++i)
            describe(GL_COLOR_ATTACHMENT0 + i, nullptr, i);
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT", -1);
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT", -1);
        ErrorString(text);
    }
    // Must come after the attachment queries. With one shared binding, BindFramebuffer also sets
    // the read entry back.
    BindFramebuffer(0, previous);
    return complete;
}

namespace
{
const uint32_t kLabelTypes[] = {0x9151, 0x8B48, 0x8B40, 0x9154, 0x9153, 0x8A4F, 0x8E22, 0x82E6, 0x1702, 0x8D41, 0x8D40};
}

void GlLayerGLES::SetObjectLabel(int kind, uint32_t name, int length, const char* text)
{
    // Kind must be 0 to 10, the index range of kLabelTypes. A bad kind, a null text or missing
    // label support makes the call a no-op, so callers can label objects without testing for the
    // extension.
    if (!caps.hasDebugLabel || !functions.glLabelObjectEXT || kind < 0 || kind > 10 || !text)
        return;
    GLES_CALL(*this, glLabelObjectEXT, kLabelTypes[kind], name, length, text);
}

void GlLayerGLES::GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text)
{
    // The outputs are set to an empty string and length 0 before the checks, so a caller reads a
    // defined result even when labels are unsupported.
    if (length)
        *length = 0;
    if (text && bufferSize > 0)
        text[0] = '\0';
    if (!caps.hasDebugLabel || !functions.glGetObjectLabelEXT || kind < 0 || kind > 10 || !text)
        return;
    GLsizei written = 0;
    GLES_CALL(*this, glGetObjectLabelEXT, kLabelTypes[kind], name, bufferSize, &written, text);
    if (length)
        *length = written;
}

// State cache.

void GlLayerGLES::ResetState()
{
    m_CacheValid = false;
    GlesStateCache& s = m_State;
    // Replaces the cache with its defaults. The GL calls below must agree with those defaults, so
    // a changed default in GlesStateCache needs a matching change here.
    s = GlesStateCache();
    // Bring GL to the state the cache now describes.
    GLES_CALL(*this, glUseProgram, 0);
    if (caps.hasSeparateReadDrawFramebuffers)
    {
        GLES_CALL(*this, glBindFramebuffer, GL_DRAW_FRAMEBUFFER, 0);
        GLES_CALL(*this, glBindFramebuffer, GL_READ_FRAMEBUFFER, 0);
    }
    else
        GLES_CALL(*this, glBindFramebuffer, GL_FRAMEBUFFER, 0);
    GLES_CALL(*this, glBindBuffer, GL_ARRAY_BUFFER, 0);
    GLES_CALL(*this, glBindBuffer, GL_ELEMENT_ARRAY_BUFFER, 0);
    if (caps.hasCopyBuffer)
        GLES_CALL(*this, glBindBuffer, GL_COPY_WRITE_BUFFER, 0);
    // Returns to the default vertex array first, so that the attribute disables below apply to it
    // and not to some other vertex array.
    if (functions.glBindVertexArray && GetDeviceLevel() > 1)
        GLES_CALL(*this, glBindVertexArray, 0);
    for (int i = 0; i < caps.maxVertexAttributes; ++i)
        GLES_CALL(*this, glDisableVertexAttribArray, i);
    // By position in kCapability these are blending, face culling, depth test, polygon offset
    // fill, scissor test and stencil test.
    for (int cap : {0, 2, 6, 11, 23, 24})
        GLES_CALL(*this, glDisable, Capability(cap));
    if (caps.hasQcomAlphaTest)
        GLES_CALL(*this, glDisable, Capability(kCapabilityAlphaTestQCOM));
    GLES_CALL(*this, glCullFace, GL_BACK);
    GLES_CALL(*this, glFrontFace, GL_CW);
    s.frontFace = GL_CW;
    GLES_CALL(*this, glDepthMask, GL_TRUE);
    GLES_CALL(*this, glDepthFunc, GL_LEQUAL);
    GLES_CALL(*this, glColorMask, 1, 1, 1, 1);
    GLES_CALL(*this, glBlendFuncSeparate, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    GLES_CALL(*this, glBlendEquationSeparate, GL_FUNC_ADD, GL_FUNC_ADD);
    GLES_CALL(*this, glPolygonOffset, 0.0f, 0.0f);
    GLES_CALL(*this, glStencilMask, 0xFF);
    GLES_CALL(*this, glStencilFunc, GL_ALWAYS, 0, 0xFF);
    GLES_CALL(*this, glStencilOp, GL_KEEP, GL_KEEP, GL_KEEP);
    // Counts down so that unit 0 is the last one made active, which is what s.activeUnit is set to
    // after the loop. Counting up would leave the highest unit active.
    for (int unit = caps.maxTextureUnits - 1; unit >= 0; --unit)
    {
        GLES_CALL(*this, glActiveTexture, GL_TEXTURE0 + unit);
        GLES_CALL(*this, glBindTexture, GL_TEXTURE_2D, 0);
        if (caps.hasSamplerObjects)
            GLES_CALL(*this, glBindSampler, unit, 0);
        s.textureDim[unit] = 2;
    }
    // Rows are taken as tightly packed. With GL's default of 4, a row of three RGB pixels, 9
    // bytes, would be read as 12 and the image would be skewed.
    GLES_CALL(*this, glPixelStorei, GL_UNPACK_ALIGNMENT, 1);
    GLES_CALL(*this, glPixelStorei, GL_PACK_ALIGNMENT, 1);
    s.activeUnit = 0;
    // Set last: from here the setters may skip a call when the cached value matches.
    m_CacheValid = true;
}

// The pattern of the cached setters: with a valid cache and an equal value, return; otherwise
// record the value and call GL. While the cache is invalid the call goes through regardless.
void GlLayerGLES::UseProgram(uint32_t program)
{
    if (m_CacheValid && m_State.program == program)
        return;
    m_State.program = program;
    GLES_CALL(*this, glUseProgram, program);
}

// Takes an index into kCapability, not a GL enum. The index is also the bit: Enable(2) tests and
// sets the value 4 and enables face culling.
void GlLayerGLES::Enable(int capability)
{
    const uint64_t bit = 1ull << capability;
    if (m_CacheValid && (m_State.capabilities & bit))
        return;
    m_State.capabilities |= bit;
    GLES_CALL(*this, glEnable, Capability(capability));
}

void GlLayerGLES::Disable(int capability)
{
    const uint64_t bit = 1ull << capability;
    if (m_CacheValid && !(m_State.capabilities & bit))
        return;
    m_State.capabilities &= ~bit;
    GLES_CALL(*this, glDisable, Capability(capability));
}

// 0 turns culling off, 1 culls front faces and 2 culls back faces. Another value is recorded
// without touching GL. The on/off switch goes through Enable and Disable, so moving from 1 to 2
// changes the face without enabling culling again.
void GlLayerGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_State.cullMode == mode)
        return;
    m_State.cullMode = mode;
    if (mode == 0)
        Disable(2);
    else if (mode == 1 || mode == 2)
    {
        GLES_CALL(*this, glCullFace, mode == 1 ? GL_FRONT : GL_BACK);
        Enable(2);
    }
}

// The cache stores the GL enum, not the flag, which is why ResetState writes GL_CW into it.
void GlLayerGLES::SetFrontFace(bool clockwise)
{
    const int face = clockwise ? GL_CW : GL_CCW;
    if (m_CacheValid && m_State.frontFace == face)
        return;
    m_State.frontFace = face;
    GLES_CALL(*this, glFrontFace, face);
}

// Target 0 is the draw binding and 1 the read binding; other values would index outside the pair.
void GlLayerGLES::BindFramebuffer(int target, uint32_t name)
{
    if (m_State.framebuffer[target] == name)
        return;
    m_State.framebuffer[target] = name;
    if (caps.hasSeparateReadDrawFramebuffers)
        GLES_CALL(*this, glBindFramebuffer, target == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, name);
    else
    {
        // One binding serves both.
        m_State.framebuffer[target ^ 1] = name;
        GLES_CALL(*this, glBindFramebuffer, GL_FRAMEBUFFER, name);
    }
}

void GlLayerGLES::DeleteFramebuffer(uint32_t& name)
{
    if (name == 0 || name == kGlNoObject)
        return;
    // Both bindings fall back to framebuffer 0 before the delete. With one shared binding the
    // first call already resets both entries, and the second test then fails.
    if (m_State.framebuffer[0] == name)
        BindFramebuffer(0, 0);
    if (m_State.framebuffer[1] == name)
        BindFramebuffer(1, 0);
    GLES_CALL(*this, glDeleteFramebuffers, 1, &name);
    name = kGlNoObject;
}

void GlLayerGLES::BindBuffer(int targetIndex, uint32_t buffer)
{
    static const uint32_t kTargets[] = {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER,
                                        GL_COPY_READ_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
                                        0x90EE, 0x8F3F, 0x80EE, 0x9192, GL_UNIFORM_BUFFER,
                                        GL_TRANSFORM_FEEDBACK_BUFFER, 0x90D2, 0x92C0};
    // targetIndex picks both the cache slot and the GL target, so the order of kTargets is fixed:
    // 0 for indices, 1 for vertices, 2 for copy writes.
    if (m_CacheValid && m_State.buffer[targetIndex] == buffer)
        return;
    m_State.buffer[targetIndex] = buffer;
    GLES_CALL(*this, glBindBuffer, kTargets[targetIndex], buffer);
}

// Returns the GL enum that goes with the chosen index, for the caller to pass to glBufferData or
// similar. Neither possible target is part of vertex array state, so an upload leaves the index
// buffer of the bound vertex array in place.
uint32_t GlLayerGLES::BindBufferForUpload(uint32_t buffer)
{
    BindBuffer(m_UploadTarget, buffer);
    return m_UploadTarget == 2 ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
}

// Null data reserves storage with undefined contents. The new buffer stays bound to the upload
// target, and the caller releases it with DeleteBuffer.
uint32_t GlLayerGLES::CreateBuffer(uint32_t size, const void* data, uint32_t usage)
{
    uint32_t buffer = 0;
    GLES_CALL(*this, glGenBuffers, 1, &buffer);
    const uint32_t target = BindBufferForUpload(buffer);
    GLES_CALL(*this, glBufferData, target, size, data, usage);
    return buffer;
}

void GlLayerGLES::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kGlNoObject)
        return;
    // GL unbinds a deleted buffer; the cache follows.
    for (uint32_t& b : m_State.buffer)
        if (b == buffer)
            b = 0;
    // Attribute slots remember their buffer as well. Without this, a new buffer that GL gives the
    // same name could be mistaken for the one already set up.
    for (int i = 0; i < 16; ++i)
        if (m_State.attributeBuffer[i] == buffer)
        {
            m_State.attributeBuffer[i] = kGlNoObject;
            m_State.attributeCode[i] = 0xFF;
        }
    GLES_CALL(*this, glDeleteBuffers, 1, &buffer);
    buffer = kGlNoObject;
}

void GlLayerGLES::BindVertexArray(uint32_t vao)
{
    if (m_CacheValid && m_State.vertexArray == vao)
        return;
    m_State.vertexArray = vao;
    GLES_CALL(*this, glBindVertexArray, vao);
}

void GlLayerGLES::ActiveTexture(int unit)
{
    if (m_CacheValid && m_State.activeUnit == unit)
        return;
    m_State.activeUnit = unit;
    GLES_CALL(*this, glActiveTexture, GL_TEXTURE0 + unit);
}

// Works on the unit that ActiveTexture selected last, so that call comes first. The name alone is
// compared, as GL ties a texture name to the target of its first bind.
void GlLayerGLES::BindTexture(uint32_t texture, int dim)
{
    const int unit = m_State.activeUnit;
    if (m_CacheValid && m_State.texture[unit] == texture)
        return;
    GLES_CALL(*this, glBindTexture, TextureTarget(dim), texture);
    m_State.texture[unit] = texture;
    m_State.textureDim[unit] = dim;
}

void GlLayerGLES::DeleteTexture(uint32_t& texture)
{
    if (texture == 0 || texture == kGlNoObject)
        return;
    // Units that had it bound are left invalid, so the next bind there reaches GL.
    for (uint32_t& t : m_State.texture)
        if (t == texture)
            t = kGlNoObject;
    GLES_CALL(*this, glDeleteTextures, 1, &texture);
    texture = kGlNoObject;
}

// Takes the plain unit number, without GL_TEXTURE0 added, and does not depend on the active unit.
void GlLayerGLES::BindSampler(int unit, uint32_t sampler)
{
    if (m_CacheValid && m_State.sampler[unit] == sampler)
        return;
    m_State.sampler[unit] = sampler;
    GLES_CALL(*this, glBindSampler, unit, sampler);
}

// The instanced call is used for two or more instances. A count of 0 or 1 goes to the plain draw,
// as does any count when instancing is unsupported.
void GlLayerGLES::DrawArrays(int topology, uint32_t first, uint32_t count, uint32_t instances)
{
    const uint32_t mode = Topology(topology);
    if (caps.hasInstancing && instances > 1)
        GLES_CALL(*this, glDrawArraysInstanced, mode, first, count, instances);
    else
        GLES_CALL(*this, glDrawArrays, mode, first, count);
}

// Indices are 16-bit and come from the bound index buffer. byteOffset counts bytes, so a draw that
// starts at index 300 passes 600. A non-zero base vertex takes the first path when the driver
// supports it, where an instance count of 0 is raised to 1 because GL would draw nothing.
void GlLayerGLES::DrawElements(int topology, uint32_t byteOffset, uint32_t count, uint32_t baseVertex,
                               uint32_t instances)
{
    const uint32_t mode = Topology(topology);
    // With an index buffer bound, GL reads its pointer parameter as an offset into that buffer,
    // hence the cast from a number.
    const void* offset = (const void*)(uintptr_t)byteOffset;
    if (caps.hasInstancing && caps.hasBaseVertex && baseVertex != 0)
        GLES_CALL(*this, glDrawElementsInstancedBaseVertex, mode, count, GL_UNSIGNED_SHORT, offset,
                  instances ? instances : 1, baseVertex);
    else if (caps.hasInstancing && instances > 1)
        GLES_CALL(*this, glDrawElementsInstanced, mode, count, GL_UNSIGNED_SHORT, offset, instances);
    else
        GLES_CALL(*this, glDrawElements, mode, count, GL_UNSIGNED_SHORT, offset);
}

// Clear values are set just for the buffers in the mask, so color is not read unless the colour
// bit is present. glClear obeys the scissor test and the write masks, so these must already allow
// the clear.
void GlLayerGLES::Clear(uint32_t mask, const float color[4], int stencil, float depth)
{
    if (mask & GL_COLOR_BUFFER_BIT)
        GLES_CALL(*this, glClearColor, color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
        GLES_CALL(*this, glClearDepthf, depth);
    if (mask & GL_STENCIL_BUFFER_BIT)
        GLES_CALL(*this, glClearStencil, stencil);
    GLES_CALL(*this, glClear, mask);
}

// Copies a rectangle between framebuffers and restores both bindings at the end. OpenGL ES cannot
// resolve samples and scale in one plain blit, so with a temporary framebuffer this takes two
// steps: a 1280x720 multisampled source is first resolved at 1280x720 and then scaled to, say,
// 640x360.
void GlLayerGLES::BlitFramebuffer(uint32_t source, uint32_t destination, uint32_t temporary, int sx, int sy, int sw,
                                  int sh, int dx, int dy, int dw, int dh, int maskIndex)
{
    static const uint32_t kMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    const uint32_t draw = m_State.framebuffer[0], read = m_State.framebuffer[1];
    const bool sizeDiffers = sw != dw || sh != dh;
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there briefly just to read
    // its sample count.
    BindFramebuffer(0, source);
    GLint samples = 0;
    GLES_CALL(*this, glGetIntegerv, GL_SAMPLES, &samples);
    const bool multisampled = samples != 0;
    const bool twoStep = sizeDiffers && multisampled && !caps.hasBlitScaled && temporary;
    const uint32_t filter = sizeDiffers && multisampled ? 0x90BB : sizeDiffers ? GL_LINEAR : GL_NEAREST;
    const uint32_t mask = kMasks[maskIndex & 3];
    BindFramebuffer(1, source);
    if (twoStep)
    {
        BindFramebuffer(0, temporary);
        // The resolve keeps the source coordinates, so the temporary framebuffer has to reach at
        // least to sx + sw and sy + sh.
        GLES_CALL(*this, glBlitFramebuffer, sx, sy, sx + sw, sy + sh, sx, sy, sx + sw, sy + sh, mask, GL_NEAREST);
        BindFramebuffer(1, temporary);
        BindFramebuffer(0, destination);
        GLES_CALL(*this, glBlitFramebuffer, sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        GLES_CALL(*this, glBlitFramebuffer, sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, mask, filter);
    }
    // Read is restored before draw. With one shared binding the last call decides, and both saved
    // names are then the same.
    BindFramebuffer(1, read);
    BindFramebuffer(0, draw);
}

void GlLayerGLES::ResolveMultisample(uint32_t source, uint32_t destination, int width, int height, int maskIndex)
{
    // Source and destination sizes are equal here, so no temporary is needed, and the blit is a
    // single step with GL_NEAREST. Without blit support nothing is copied.
    if (caps.hasBlitFramebuffer)
        BlitFramebuffer(source, destination, 0, 0, 0, width, height, 0, 0, width, height, maskIndex);
}

uint32_t GlLayerGLES::CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height)
{
    uint32_t name = 0;
    GLES_CALL(*this, glGenRenderbuffers, 1, &name);
    GLES_CALL(*this, glBindRenderbuffer, GL_RENDERBUFFER, name);
    // Falls back to single-sample storage when one sample or fewer is asked for, or when
    // multisampling is unavailable, as it is at level 1. The caller gets no sign of this.
    if (samples > 1 && caps.hasMultisampling && functions.glRenderbufferStorageMultisample)
        GLES_CALL(*this, glRenderbufferStorageMultisample, GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        GLES_CALL(*this, glRenderbufferStorage, GL_RENDERBUFFER, internalFormat, width, height);
    GLES_CALL(*this, glBindRenderbuffer, GL_RENDERBUFFER, 0);
    return name;
}

void GlLayerGLES::DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0 || name == kGlNoObject)
        return;
    GLES_CALL(*this, glBindRenderbuffer, GL_RENDERBUFFER, 0);
    GLES_CALL(*this, glDeleteRenderbuffers, 1, &name);
    name = kGlNoObject;
}

// Formats.

uint32_t GetTextureInternalFormat(const GlesCaps& caps, int f, bool sRGB)
{
    // Returns 0 for a format with no GL counterpart here. Several results depend on caps, because
    // 2.0 and 3.0 name the same data differently. For an ordinary image upload, pass the result
    // through GetUploadInternalFormat.
    switch (f)
    {
    case kTexFormatAlpha8: return caps.sizedAlphaLuminance ? GL_ALPHA8_EXT : GL_ALPHA;
    case kTexFormatARGB4444: case kTexFormatRGBA4444: return GL_RGBA4;
    case kTexFormatRGB24: return sRGB && caps.hasSRGB ? (caps.isOpenGLES2 ? 0x8C40 : GL_SRGB8) : GL_RGB8;
    case kTexFormatRGBA32: case kTexFormatARGB32:
        return sRGB && caps.hasSRGB ? (caps.isOpenGLES2 ? 0x8C42 : GL_SRGB8_ALPHA8) : GL_RGBA8;
    case kTexFormatARGBFloat: case kTexFormatRGBAFloat: return GL_RGBA32F;
    case kTexFormatRGB565: return GL_RGB565;
    case kTexFormatLuminanceAlpha16: return caps.sizedAlphaLuminance ? GL_LUMINANCE8_EXT : GL_LUMINANCE;
    case kTexFormatDXT1: return 0x83F0;
    case kTexFormatDXT3: return 0x83F2;
    case kTexFormatDXT5: return 0x83F3;
    case kTexFormatBGRA32: return GL_BGRA8_EXT;
    case kTexFormatRHalf: return GL_R16F;
    case kTexFormatRGHalf: return GL_RG16F;
    case kTexFormatRGBAHalf: return GL_RGBA16F;
    case kTexFormatRFloat: return GL_R32F;
    case kTexFormatRGFloat: return GL_RG32F;
    // Under 2.0 the data is declared as ETC1. Above it the ETC2 enum is used, which accepts the
    // same blocks.
    case kTexFormatETC_RGB4: return caps.isOpenGLES2 ? 0x8D64 : GL_COMPRESSED_RGB8_ETC2;
    case kTexFormatEAC_R: return GL_COMPRESSED_R11_EAC;
    case kTexFormatEAC_R_SIGNED: return GL_COMPRESSED_SIGNED_R11_EAC;
    case kTexFormatEAC_RG: return GL_COMPRESSED_RG11_EAC;
    case kTexFormatEAC_RG_SIGNED: return GL_COMPRESSED_SIGNED_RG11_EAC;
    case kTexFormatETC2_RGB: return GL_COMPRESSED_RGB8_ETC2;
    case kTexFormatETC2_RGBA1: return GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2;
    case kTexFormatETC2_RGBA8: return GL_COMPRESSED_RGBA8_ETC2_EAC;
    default: return 0;
    }
}

uint32_t GetRenderTextureInternalFormat(int f)
{
    // Indexed by the render texture code, in step with the rt indices in ReadRenderTextureSupport.
    // Codes 7 and 10 give 0, meaning no format, while a code outside the table gives GL_RGBA8.
    static const uint32_t kFormats[] = {GL_RGBA8, GL_DEPTH_COMPONENT16, GL_RGBA16F, GL_DEPTH_COMPONENT16, GL_RGB565,
                                        GL_RGBA4, GL_RGB5_A1, 0, GL_RGB10_A2, GL_R11F_G11F_B10F, 0, GL_RGBA32F,
                                        GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I, GL_RG32I,
                                        GL_R32I, GL_BGRA8_EXT};
    return f >= 0 && f < (int)(sizeof(kFormats) / sizeof(kFormats[0])) ? kFormats[f] : GL_RGBA8;
}

// Gives the format and type that glTexImage2D needs for an internal format; GL_RGB565, for
// example, gives GL_RGB with GL_UNSIGNED_SHORT_5_6_5. An unlisted format, compressed ones among
// them, returns false and leaves both outputs untouched.
bool GetPixelFormatAndType(const GlesCaps& caps, uint32_t f, uint32_t* format, uint32_t* type)
{
    // Bytes are the default type, so the 8-bit cases below set the format alone.
    uint32_t pf = 0, pt = GL_UNSIGNED_BYTE;
    switch (f)
    {
    case GL_ALPHA: case GL_ALPHA8_EXT: pf = GL_ALPHA; break;
    case GL_LUMINANCE: case GL_LUMINANCE8_EXT: pf = GL_LUMINANCE; break;
    case GL_RGB8: case GL_SRGB8: case 0x8C40: pf = GL_RGB; break;
    case GL_RGB565: pf = GL_RGB; pt = GL_UNSIGNED_SHORT_5_6_5; break;
    case GL_R11F_G11F_B10F: pf = GL_RGB; pt = GL_UNSIGNED_INT_10F_11F_11F_REV; break;
    case GL_RGBA8: case GL_SRGB8_ALPHA8: case 0x8C42: pf = GL_RGBA; break;
    case GL_RGBA4: pf = GL_RGBA; pt = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case GL_RGB5_A1: pf = GL_RGBA; pt = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case GL_RGB10_A2: pf = GL_RGBA; pt = GL_UNSIGNED_INT_2_10_10_10_REV; break;
    case GL_RGBA16F: pf = GL_RGBA; pt = caps.halfFloatType; break;
    case GL_RGBA32F: pf = GL_RGBA; pt = GL_FLOAT; break;
    case GL_R8: pf = GL_RED; break;
    case GL_R16F: pf = GL_RED; pt = caps.halfFloatType; break;
    case GL_R32F: pf = GL_RED; pt = GL_FLOAT; break;
    case GL_RG16F: pf = GL_RG; pt = caps.halfFloatType; break;
    case GL_RG32F: pf = GL_RG; pt = GL_FLOAT; break;
    case GL_R32I: pf = GL_RED_INTEGER; pt = GL_INT; break;
    case GL_RG32I: pf = GL_RG_INTEGER; pt = GL_INT; break;
    case GL_RGBA32I: pf = GL_RGBA_INTEGER; pt = GL_INT; break;
    case GL_BGRA8_EXT: pf = GL_BGRA_EXT; break;
    case GL_DEPTH_COMPONENT16: pf = GL_DEPTH_COMPONENT; pt = GL_UNSIGNED_SHORT; break;
    case GL_DEPTH_COMPONENT24: pf = GL_DEPTH_COMPONENT; pt = GL_UNSIGNED_INT; break;
    case GL_DEPTH24_STENCIL8: case GL_DEPTH_STENCIL: pf = GL_DEPTH_STENCIL; pt = GL_UNSIGNED_INT_24_8; break;
    default: return false;
    }
    *format = pf;
    *type = pt;
    return true;
}

uint32_t GetUploadInternalFormat(const GlesCaps& caps, uint32_t internalFormat)
{
    // The BGRA extensions take their unsized format as both internal format and format of an image
    // upload, at every level; the sized name is for texture storage only.
    if (internalFormat == GL_BGRA8_EXT)
        return GL_BGRA_EXT;
    // From OpenGL ES 3 on, glTexImage2D accepts sized internal formats, so the name passes through
    // unchanged.
    if (!caps.isOpenGLES2)
        return internalFormat;
    uint32_t format = 0, type = 0;
    // 2.0 wants the internal format to equal the upload format, so GL_RGB565 becomes GL_RGB and
    // the 5-6-5 layout is carried by the type alone. Formats without a known layout, such as
    // compressed ones, are returned as they came.
    return GetPixelFormatAndType(caps, internalFormat, &format, &type) ? format : internalFormat;
}
