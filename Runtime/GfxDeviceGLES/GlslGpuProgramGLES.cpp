/*
 * Turns one GLSL text that holds several stages into a linked GL program, records which parameters
 * the program has, and later uploads their values. The constructor drives the first half: Build
 * splits the text, tries the binary cache and otherwise compiles and links, then
 * GatherProgramUniforms queries the linked program and fills the parameter lists. ApplyParameters
 * does the second half by walking a packed value block in the order of those lists: values,
 * textures, buffers. Vector uploads pass through a per-program cache that drops repeated values.
 * The GL work goes through a GlLayerGLES, which the program class takes from the current layer.
 */
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/ProgramBinaryCacheGLES.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"

namespace
{
// One vertex input under the two spellings a shader may use, with the GL attribute location it is
// pinned to and the channel and target recorded for it in ShaderChannelBindings.
struct AttributeRow
{
    const char* legacyName;
    const char* inputName;
    // A location of -1 means that no location is bound for the name.
    int location;
    const char* channel;
    // Equal to the location for the first three rows and one more than the location from TexCoord
    // on, because the unused row takes target 3 without taking a location. BindAttributes relies
    // on this offset when it places a tangent.
    int target;
};
// TexCoord, for example, has location 3 but target 4, and TexCoord7 has location 10 and target 11.
// Changing a row moves the attribute in the shader and in the channel bindings together.
const AttributeRow kAttributes[] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex", 0},
    {"_glesColor", "in_COLOR0", 1, "Color", 1},
    {"_glesNormal", "in_NORMAL0", 2, "Normal", 2},
    {"_gles_unused__", "_gles_unused__", -1, nullptr, 3},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord", 4},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1", 5},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2", 6},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3", 7},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4", 8},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5", 9},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6", 10},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7", 11},
};

// Channel of a channel name ("TexCoord" is texture coordinate 0).
int ChannelForName(const char* name)
{
    // The unused row has no channel name; -1 makes BindAttributes record nothing for it.
    if (!name)
        return -1;
    if (strcmp(name, "TexCoord") == 0)
        return kShaderChannelTexCoord0;
    return GetShaderChannelFromName(name);
}

std::string Trim(const std::string& s) { return TrimCharacters(s, " \n\t"); }

// Matches plain text, not whole words: "in_TANGENT0" counts as a hit for "TANGENT", and a
// declaration plus one use of the same input gives 2.
int CountOccurrences(const std::string& text, const char* word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Maps a built-in uniform name to the engine's property name, for example
// "_glesLightSource[2].diffuse" to "velto_LightColor2". The result may point into name, into
// scratch or at a literal, so it is valid only while both buffers are unchanged; the caller copies
// it into a string at once.
const char* RemapUniformName(const char* name, char* scratch, size_t scratchSize)
{
    static const char* const kParts[] = {"diffuse", "position", "spotDirection", "atten"};
    static const char* const kEngine[] = {"velto_LightColor", "velto_LightPosition", "velto_SpotDirection",
                                          "velto_LightAtten"};
    // The prefix is 17 characters long, so the light digit is at 17, the bracket at 18, the dot at
    // 19 and the field name starts at 20. The tests run left to right and stop at the terminator
    // of a shorter name, so nothing past its end is read.
    if (strncmp(name, "_glesLightSource[", 17) == 0 && name[17] >= '0' && name[17] <= '3' && name[18] == ']' &&
        name[19] == '.')
        for (int p = 0; p < 4; ++p)
            if (strcmp(name + 20, kParts[p]) == 0)
            {
                // A field that is not in kParts never gets here and keeps its GLSL name.
                snprintf(scratch, scratchSize, "%s%c", kEngine[p], name[17]);
                return scratch;
            }
    if (strcmp(name, "_glesLightModel.ambient") == 0)
        return "glstate_lightmodel_ambient";
    // Drops the 11-character prefix, so "hlslcc_zcmp_ShadowMap" is registered as "_ShadowMap".
    if (strncmp(name, "hlslcc_zcmp", 11) == 0)
        return name + 11;
    return name;
}
} // namespace

// Cuts the stages out one after the other, each pass working on what the pass before left over.
// The text that remains after the last pass is shared and goes in front of the stages.
GlslStageTexts SplitGlslStages(const std::string& source)
{
    std::string rest = source, next;
    GlslStageTexts t;
    std::string vertex = PreprocessShaderSource("VERTEX", rest, &next);
    // The remainder is copied before the next call, so that call never reads from the string it is
    // writing to.
    rest = next;
    std::string fragment = PreprocessShaderSource("FRAGMENT", rest, &next);
    rest = next;
    std::string geometry = PreprocessShaderSource("GEOMETRY", rest, &next);
    rest = next;
    std::string domain = PreprocessShaderSource("DOMAIN", rest, &next);
    rest = next;
    std::string hull = PreprocessShaderSource("HULL", rest, &next);
    const std::string& common = next;
    t.vertex = Trim(common + vertex);
    t.fragment = Trim(common + fragment);
    // An optional stage gets the shared text only when it has more than two characters of its own.
    // Otherwise an absent stage, say a lone newline, would become the shared text and no longer
    // test as empty in Build; as it is, it trims down to an empty string.
    t.geometry = Trim(geometry.size() > 2 ? common + geometry : geometry);
    t.hull = Trim(hull.size() > 2 ? common + hull : hull);
    t.domain = Trim(domain.size() > 2 ? common + domain : domain);
    return t;
}

// The header is the leading run of blank space and lines starting with '#'; the body begins at the
// first other character, even a comment. Nothing is dropped, so header + body equals text.
void SplitGlslHeader(const std::string& text, std::string& header, std::string& body)
{
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++i;
        else if (c == '#')
        {
            // Stops on the line break, which the outer loop then skips as blank space.
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
        }
        else
            break;
    }
    header = text.substr(0, i);
    body = text.substr(i);
}

// Sizes the cache by the highest location among the single vectors and scalars; matrices and
// arrays are not counted. It must run after the uniforms are gathered, since their locations set
// the size.
void UniformValueCache::Init(const GpuProgramParameters& params)
{
    int highest = -1;
    for (const ValueParameter& p : params.GetValueParams())
        if (!p.isMatrix && p.arraySize == 1 && p.rows == 1 && p.index > highest)
            highest = p.index;
    // With no such parameter highest stays -1 and the cache is empty, so SetVector uploads each
    // time.
    m_Slots.assign((size_t)(highest + 1), Slot());
    // As floats, all-ones bits are a NaN, so an ordinary first value, 0 included, differs from the
    // slot and is uploaded.
    if (!m_Slots.empty())
        memset(m_Slots.data(), 0xFF, m_Slots.size() * sizeof(Slot));
}

// Uploads to the program currently in use, so the owner of this cache must be bound first. GL
// keeps uniform values per program, which is why the remembered values stay right across program
// switches; a write that goes around the cache would leave it stale.
void UniformValueCache::SetVector(GlLayerGLES& gl, int location, int type, int columns, const float* value)
{
    // A negative location would index before the slots, and more than four columns would read past
    // the value.
    if (location < 0 || columns < 1 || columns > 4)
        return;
    // Locations past the end of the cache are still uploaded, just not remembered.
    if (location < (int)m_Slots.size())
    {
        Slot& slot = m_Slots[location];
        // Compares bits, not numbers: 0.0 and -0.0 count as different. Only the given columns take
        // part, so leftovers in the unused ones can't force an upload.
        if (memcmp(slot.words, value, (size_t)columns * 4) == 0)
            return;
        memcpy(slot.words, value, (size_t)columns * 4);
    }
    if (type == 0)
    {
        switch (columns)
        {
        case 1: GLES_CALL(gl, glUniform1fv, location, 1, value); break;
        case 2: GLES_CALL(gl, glUniform2fv, location, 1, value); break;
        case 3: GLES_CALL(gl, glUniform3fv, location, 1, value); break;
        default: GLES_CALL(gl, glUniform4fv, location, 1, value); break;
        }
        return;
    }
    // Only the given columns are read: the source may hold fewer than four floats.
    GLint ints[4] = {0, 0, 0, 0};
    // The conversion cuts off the fraction, so 2.9 is sent as 2.
    for (int i = 0; i < columns; ++i)
        ints[i] = (GLint)value[i];
    switch (columns)
    {
    case 1: GLES_CALL(gl, glUniform1iv, location, 1, ints); break;
    case 2: GLES_CALL(gl, glUniform2iv, location, 1, ints); break;
    case 3: GLES_CALL(gl, glUniform3iv, location, 1, ints); break;
    default: GLES_CALL(gl, glUniform4iv, location, 1, ints); break;
    }
}

// The source is laid out as a 4x4 matrix in GL's column order, also when the uniform is 3x3.
void SetMatrixUniform(GlLayerGLES& gl, int location, int rows, const float* m)
{
    if (rows == 3)
    {
        // Takes the first three floats of each of the first three columns and skips indices 3, 7
        // and 11, since glUniformMatrix3fv expects nine packed floats.
        const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        GLES_CALL(gl, glUniformMatrix3fv, location, 1, GL_FALSE, m3);
    }
    else
        GLES_CALL(gl, glUniformMatrix4fv, location, 1, GL_FALSE, m);
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output, const char* shaderName)
{
    m_ProgramType = kGlslProgramKind;
    // Leaves before m_CreationFailed is touched, so an empty source is not marked as a failure
    // here.
    if (!source || !*source)
        return;
    GlLayerGLES* gl = GetCurrentGlLayer();
    // Assumes failure until the last check has passed, so that each early return below leaves the
    // program marked as failed.
    m_CreationFailed = true;
    ShaderChannelBindings& channels = output.GetChannelBindings();
    const char* name = shaderName ? shaderName : "<unknown>";
    if (!gl || !Build(source, channels))
    {
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    GpuProgramParameters& params = output.GetParameters();
    // The gather step sets sampler units with glUniform1i, which acts on the program in use, so
    // the program must be bound first.
    gl->UseProgram(m_Program);
    GatherProgramUniforms(*gl, m_Program, params, nullptr, true);
    if (GfxDevice* device = GetRealGfxDevice())
        for (const ConstantBufferParameter& cb : params.GetConstantBuffers())
            device->CreateConstantBuffer(cb.id, cb.size);
    params.Finalize();
    m_Cache.Init(params);
    // Units are handed out from 0 upwards without gaps, so the count shows whether one is out of
    // range: with 16 units, a 17th texture would need unit 16. The linked program is kept in that
    // case and freed by the destructor.
    if ((int)params.GetTextureParams().size() > gl->caps.maxTextureUnits)
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
    else
        m_CreationFailed = false;
}

namespace
{
// On the first device level the fragment text's float precision becomes what the device offers.
std::string AdjustFragmentPrecision(GlLayerGLES& gl, const std::string& fragment)
{
    if (gl.GetDeviceLevel() != 1)
        return fragment;
    std::string header, body, line;
    SplitGlslHeader(fragment, header, body);
    if (fragment.find("precision highp float") != std::string::npos ||
        fragment.find("precision mediump float") != std::string::npos)
        line = gl.caps.fragmentHighp ? "precision highp float;\n" : "precision mediump float;\n";
    // The added line comes after the header because GLSL ES wants #version first and #extension
    // before other code. When the text has neither precision statement, line is empty and the text
    // is rejoined as it was.
    return header + line + body;
}

// Fixed attribute locations, bound before a link or a binary load; a second tangent input takes the first free
// target. False when the text uses more attributes than the device has.
bool BindAttributes(GlLayerGLES& gl, uint32_t program, const std::string& v, ShaderChannelBindings& channels)
{
    bool tooMany = false;
    for (const AttributeRow& row : kAttributes)
        for (const char* attribute : {row.legacyName, row.inputName})
        {
            // The name is searched as plain text anywhere in the vertex source. After an overflow
            // the remaining rows are skipped.
            if (tooMany || v.find(attribute) == std::string::npos)
                continue;
            // Locations count from 0: on a device with 8 attributes, TexCoord4 at location 7 still
            // fits and TexCoord5 at location 8 does not.
            if (row.location >= gl.caps.maxVertexAttributes)
            {
                ErrorString("Shader uses too many vertex attributes for this platform");
                tooMany = true;
                continue;
            }
            if (row.location >= 0)
                GLES_CALL(gl, glBindAttribLocation, program, row.location, attribute);
            const int channel = ChannelForName(row.channel);
            if (channel >= 0)
                channels.Bind(channel, row.target);
        }
    // Looks for the first free target from 6 on, where 0xFF marks a free one; if all are taken, no
    // tangent is bound.
    if (!tooMany && CountOccurrences(v, "TANGENT") >= 2)
        for (int target = 6; target <= 26; ++target)
            if (channels.sourceOfTarget[target] == 0xFF)
            {
                channels.Bind(kShaderChannelTangent, target);
                const char* name = v.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0" : "_glesTANGENT";
                // Follows the table's offset between target and location: target 6 becomes
                // location 5, the place TexCoord2 would have used.
                GLES_CALL(gl, glBindAttribLocation, program, target - 1, name);
                break;
            }
    return !tooMany;
}

// The program the binary cache holds for these texts, or 0; a miss binds again for the compiled program, so the
// bindings start over.
uint32_t LoadCachedProgram(GlLayerGLES& gl, const std::string& key, const std::string& v,
                           const std::string& otherStages, ShaderChannelBindings& channels)
{
    const ShaderChannelBindings before = channels;
    uint32_t program = GLES_CALL(gl, glCreateProgram);
    // The order matters: bindings come first, then the binary, and a binary that loads is still
    // accepted only if the program matches the texts.
    if (BindAttributes(gl, program, v, channels) && LoadCachedProgramBinary(gl, key, program) &&
        ProgramMatchesTexts(gl, program, v, otherStages))
        return program;
    gl.DeleteProgram(program);
    channels = before;
    return 0;
}
} // namespace

// On a cache hit there are no shader objects, only the program. On a failure the objects made so
// far stay in the members, and the destructor deletes them.
bool GlslGpuProgramGLES::Build(const std::string& source, ShaderChannelBindings& channels)
{
    GlLayerGLES& gl = *GetCurrentGlLayer();
    const GlslStageTexts texts = SplitGlslStages(source);
    if (gl.caps.maxVertexTextureUnits == 0 &&
        (texts.vertex.find("texture2D") != std::string::npos || texts.vertex.find("tex2D") != std::string::npos))
    {
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }
    const std::string fragment = AdjustFragmentPrecision(gl, texts.fragment);
    const std::string& v = texts.vertex;
    // A geometry stage where the level has one (OpenGL ES 3.2, or 3.1 with the extension pack).
    const int level = gl.GetDeviceLevel();
    const bool geometry = !texts.geometry.empty() && (level == 4 || level == 5);
    // An empty key switches off both the lookup and the store. The key is made from the fragment
    // text after the precision change, so texts that differ in that line are told apart.
    const std::string key =
        gl.caps.hasProgramBinaryCache ? MakeProgramBinaryKey(gl, v, fragment, geometry ? texts.geometry : std::string())
                                      : std::string();
    if (!key.empty())
        if (uint32_t program = LoadCachedProgram(gl, key, v, fragment + (geometry ? texts.geometry : std::string()),
                                                 channels))
        {
            m_Program = program;
            m_StagePresent[1] = m_StagePresent[2] = true;
            m_StagePresent[3] = geometry;
            return true;
        }

    // m_Shaders and m_StagePresent share one numbering, 1 vertex, 2 fragment, 3 geometry. The
    // first argument of CreateShader follows another one, with 0, 4 and 3 for the same stages.
    m_Shaders[1] = gl.CreateShader(0, v.c_str());
    if (!gl.CheckShader(m_Shaders[1]))
        return false;
    m_Shaders[2] = gl.CreateShader(4, fragment.c_str());
    if (!gl.CheckShader(m_Shaders[2]))
        return false;
    if (geometry)
    {
        m_Shaders[3] = gl.CreateShader(3, texts.geometry.c_str());
        if (!gl.CheckShader(m_Shaders[3]))
            return false;
    }
    m_Program = gl.CreateProgram(m_Shaders[1], m_Shaders[2]);
    // The geometry shader must be attached before the link to become part of the program.
    if (geometry)
        GLES_CALL(gl, glAttachShader, m_Program, m_Shaders[3]);
    // GL applies attribute locations at the next link, so this has to come before glLinkProgram.
    BindAttributes(gl, m_Program, v, channels);
    GLES_CALL(gl, glLinkProgram, m_Program);
    if (!gl.CheckProgram(m_Program))
        return false;
    m_StagePresent[1] = m_StagePresent[2] = true;
    m_StagePresent[3] = geometry;
    // Reached only after the link check has passed, so a program that failed to link is never
    // stored.
    if (!key.empty())
        StoreProgramBinary(gl, key, m_Program);
    return true;
}

// With no current layer there is nothing to make GL calls through, and no object is deleted.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GlLayerGLES* gl = GetCurrentGlLayer();
    if (!gl)
        return;
    // GL keeps a deleted shader alive while it is attached to a program, so the shaders can go
    // before the program does.
    for (uint32_t& shader : m_Shaders)
        gl->DeleteShader(shader);
    gl->DeleteProgram(m_Program);
}

namespace
{
// Each uniform block is bound to the slot of its own index.
void GatherUniformBlocks(GlLayerGLES& gl, uint32_t program, GpuProgramParameters& params)
{
    char name[1024];
    // Starts the list over, so that it describes this program alone.
    params.GetConstantBuffers().clear();
    GLint blocks = 0;
    GLES_CALL(gl, glGetProgramiv, program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i)
    {
        GLint size = 0;
        GLES_CALL(gl, glGetActiveUniformBlockName, program, i, sizeof(name), nullptr, name);
        GLES_CALL(gl, glGetActiveUniformBlockiv, program, i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        params.GetConstantBuffers().push_back({ResolveShaderPropertyName(name), {}, size, i});
        // Blocks start out at binding 0 in GL; without this call, several blocks would read the
        // same buffer.
        GLES_CALL(gl, glUniformBlockBinding, program, i, i);
    }
}

// What a uniform's type holds: columns of a data type (0 float, 1 int, 2 bool, 5 unsigned), a square matrix, or a
// sampler's dimension.
struct UniformShape
{
    // One of columns, matrix and dim is set for a known type, and GatherProgramUniforms picks its
    // branch by which one is not 0.
    int columns = 0, dataType = 0, matrix = 0, dim = 0;
};

// Returns false for a type that is not listed, such as a 2x2 matrix, and the caller then leaves
// that uniform out.
bool ReadUniformShape(GLenum type, UniformShape& u)
{
    switch (type)
    {
    case GL_FLOAT: u.columns = 1; break;
    case GL_FLOAT_VEC2: u.columns = 2; break;
    case GL_FLOAT_VEC3: u.columns = 3; break;
    case GL_FLOAT_VEC4: u.columns = 4; break;
    case GL_INT: u.columns = 1; u.dataType = 1; break;
    case GL_INT_VEC2: u.columns = 2; u.dataType = 1; break;
    case GL_INT_VEC3: u.columns = 3; u.dataType = 1; break;
    case GL_INT_VEC4: u.columns = 4; u.dataType = 1; break;
    case GL_BOOL: u.columns = 1; u.dataType = 2; break;
    case GL_BOOL_VEC2: u.columns = 2; u.dataType = 2; break;
    case GL_BOOL_VEC3: u.columns = 3; u.dataType = 2; break;
    case GL_BOOL_VEC4: u.columns = 4; u.dataType = 2; break;
    case GL_UNSIGNED_INT: u.columns = 1; u.dataType = 5; break;
    case GL_UNSIGNED_INT_VEC2: u.columns = 2; u.dataType = 5; break;
    case GL_UNSIGNED_INT_VEC3: u.columns = 3; u.dataType = 5; break;
    case GL_UNSIGNED_INT_VEC4: u.columns = 4; u.dataType = 5; break;
    case GL_FLOAT_MAT3: u.matrix = 3; break;
    case GL_FLOAT_MAT4: u.matrix = 4; break;
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: u.dim = 2; break;
    case GL_SAMPLER_3D: u.dim = 3; break;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: u.dim = 4; break;
    default: return false;
    }
    return true;
}

// An array registers its base (vectors only) and then each element by its own name and location; elements in a
// block sit 16 bytes apart.
void AddArrayUniform(GlLayerGLES& gl, uint32_t program, GpuProgramParameters& params, PropertyNameSet* names,
                     const std::string& base, const std::string& regName, GLint location, int size,
                     const UniformShape& u, int cbIndex)
{
    // This is -1 when the array is in a uniform block, since block members have no location;
    // location then holds a byte offset.
    const GLint baseLocation = GLES_CALL(gl, glGetUniformLocation, program, base.c_str());
    // The base is registered with 0 columns, which sets it apart from the elements that carry the
    // data.
    if (!u.matrix)
        params.AddVectorParam(baseLocation != -1 ? baseLocation : location, u.dataType, 0, regName.c_str(), cbIndex,
                              names);
    for (int i = 0; i < size; ++i)
    {
        int elementLocation;
        if (baseLocation != -1 || u.matrix)
        {
            const std::string element = base + "[" + std::to_string(i) + "]";
            elementLocation = GLES_CALL(gl, glGetUniformLocation, program, element.c_str());
        }
        else
            elementLocation = location + 16 * i;
        // Elements are named without brackets: element 2 of "_Weights" is "_Weights2". In a block
        // at offset 32 its vector lies at 32 + 16 * 2 = 64.
        const std::string elementName = regName + std::to_string(i);
        if (u.matrix)
            params.AddMatrixParam(elementLocation, 0, elementName.c_str(), u.matrix, u.matrix, cbIndex, names);
        else
            params.AddVectorParam(elementLocation, u.dataType, u.columns, elementName.c_str(), cbIndex, names);
    }
}
} // namespace

// With assignTextureUnits the program must be in use, because units are written into its samplers;
// without it, samplers are left out of params. The parameters are added to what params already
// holds, except for the constant buffers, which are replaced.
void GatherProgramUniforms(GlLayerGLES& gl, uint32_t program, GpuProgramParameters& params, PropertyNameSet* names,
                           bool assignTextureUnits)
{
    char name[1024];
    char scratch[1100];
    if (gl.caps.hasUniformBuffers)
        GatherUniformBlocks(gl, program, params);
    GLint count = 0;
    GLES_CALL(gl, glGetProgramiv, program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u)
    {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        GLES_CALL(gl, glGetActiveUniform, program, u, sizeof(name), &length, &size, &type, name);
        // Built-in gl_ variables and these two fog uniforms are never registered as parameters.
        if (strcmp(name, "_velto_FogParams") == 0 || strcmp(name, "_velto_FogColor") == 0 ||
            strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = GLES_CALL(gl, glGetUniformLocation, program, name);
        int cbIndex = -1;
        // A uniform without a location is taken as a block member: its byte offset stands in for
        // the location, and cbIndex names its block. For loose uniforms cbIndex stays -1.
        if (location == -1 && gl.caps.hasUniformBuffers)
        {
            const GLuint index = (GLuint)u;
            GLint offset = 0, block = -1;
            GLES_CALL(gl, glGetActiveUniformsiv, program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            GLES_CALL(gl, glGetActiveUniformsiv, program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            cbIndex = block;
        }
        bool endsWithZero = false;
        const bool isArray = IsArrayParamName(name, (int)strlen(name), size, &endsWithZero);
        // A larger array is still registered, but with its first 99 elements only.
        if (size >= 100)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = 99;
        }
        // Base name (without "[0]").
        std::string base = name;
        // GL reports an array as "_Weights[0]"; cutting three characters leaves "_Weights".
        if (endsWithZero)
            base.resize(base.size() - 3);
        const std::string regName = RemapUniformName(base.c_str(), scratch, sizeof(scratch));
        UniformShape shape;
        if (!ReadUniformShape(type, shape))
            continue;
        if (shape.dim)
        {
            if (!assignTextureUnits)
                continue;
            // The number of textures registered so far is the next free unit, so units run 0, 1, 2
            // in the order in which GL lists the samplers.
            const int unit = (int)params.GetTextureParams().size();
            GLES_CALL(gl, glUniform1i, location, unit);
            params.AddTextureParam(unit, -1, regName.c_str(), shape.dim, names);
        }
        else if (isArray)
            AddArrayUniform(gl, program, params, names, base, regName, location, size, shape, cbIndex);
        else if (shape.matrix)
            params.AddMatrixParam(location, 0, regName.c_str(), shape.matrix, shape.matrix, cbIndex, names);
        else
            params.AddVectorParam(location, shape.dataType, shape.columns, regName.c_str(), cbIndex, names);
    }
    // Storage blocks (level 3) read the material's buffer of the block's name at the block's binding.
    if (gl.functions.glGetProgramInterfaceiv)
    {
        GLint blocks = 0;
        GLES_CALL(gl, glGetProgramInterfaceiv, program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            GLES_CALL(gl, glGetProgramResourceName, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name), &length,
                      name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            GLES_CALL(gl, glGetProgramResourceiv, program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr,
                      &binding);
            // binding keeps its -1 if the query writes nothing, and such a block is not
            // registered.
            if (binding >= 0)
                params.AddBufferParam(binding, name, names, 0);
        }
    }
}

// The value block has no tags or offsets: each entry's size follows from its parameter, so this
// walk must visit the lists in the order the block was packed in. Skipping an upload is fine, but
// skipping an advance of p would shift all that follows.
void GlslGpuProgramGLES::ApplyParameters(const GpuProgramParameters& params, const uint8_t* values)
{
    GlLayerGLES* gl = GetCurrentGlLayer();
    if (!gl || m_Program == 0 || m_Program == kGlNoObject)
        return;
    gl->UseProgram(m_Program);
    const uint8_t* p = values;
    for (const ValueParameter& v : params.GetValueParams())
    {
        if (!v.isMatrix && v.arraySize == 1)
        {
            float value[4];
            // Copied out because p is a byte pointer with no promised alignment. A vector takes 16
            // bytes whatever its column count.
            memcpy(value, p, 16);
            p += 16;
            // An entry with no columns still takes its 16 bytes but uploads nothing.
            if (v.cols > 0)
                m_Cache.SetVector(*gl, v.index, v.dataType, v.cols, value);
            continue;
        }
        uint32_t words = 0;
        memcpy(&words, p, 4);
        float m[16];
        memcpy(m, p + 4, 64);
        // A matrix or array entry is a word count followed by that many 4-byte words: with 16
        // words, p moves 4 + 64 = 68 bytes.
        p += 4 + (size_t)words * 4;
        SetMatrixUniform(*gl, v.index, v.rows, m);
    }
    GfxDevice* device = GetRealGfxDevice();
    for (const TextureParameter& t : params.GetTextureParams())
    {
        TextureBinding binding;
        memcpy(&binding, p, sizeof(binding));
        // Advances even when there is no device, so that the buffers after the textures are read
        // from the right place.
        p += sizeof(binding);
        if (device)
            device->SetTexture(kShaderFragment, t.textureUnit, t.textureUnit, binding.texture, binding.dimension & 0xF,
                               binding.mipBias);
    }
    GfxDeviceGLES* gles = params.GetBufferParams().empty() ? nullptr : GetGLESDevice(device);
    for (const BufferParameter& b : params.GetBufferParams())
    {
        int64_t buffer = 0;
        memcpy(&buffer, p, 8);
        // Each buffer takes 8 bytes, whether it gets bound or not.
        p += 8;
        // A block the material gives no buffer keeps what is bound there (a random-write target).
        if (gles && b.name != -1 && buffer != 0)
            gles->SetDrawStorageBuffer(b.index, ComputeBufferID(buffer));
    }
}

// The caller receives a new object even when the build failed; the failure is recorded in the
// object, not shown by a null result.
GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output)
{
    return new GlslGpuProgramGLES(source, output);
}
