// The programs of the built-in shaders' texts, for the family files beside this one that hold
// the texts: each stage written once in a GLSL subset, made into both OpenGL ES levels and their
// keyword variants, and translated into Metal; and the composition of a text from its recipe.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
using BuiltinShaderPrograms::Variant;

// Stage bodies use: IN (vertex input), OUT (vertex output), VARY (fragment input), TEX2D, TEXCUBE,
// TEXCUBELOD (an explicit mip; the first level's mip choice where the level has no such lookup in
// fragment programs) and FRAGCOLOR.
std::string StageText(bool es3, const char* vertex, const char* fragment)
{
    // The macros let one stage body serve both language levels. The ES 3 text must have #version
    // directly after the marker line, before any define; VariantStage relies on that place when it
    // inserts the keywords.
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n#define VARY in\n"
                          "#define TEX2D texture\n#define TEXCUBE texture\n#define TEXCUBELOD textureLod\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n#define VARY varying\n"
                          "#define TEX2D texture2D\n#define TEXCUBE textureCube\n"
                          "#define TEXCUBELOD(t, uv, l) textureCube(t, uv)\n";
    // Both stages go into one text, and whichever of VERTEX and FRAGMENT is defined at compile
    // time selects one. IN and OUT belong to the first block, VARY to the second.
    t += "#ifdef VERTEX\n";
    t += vertex;
    // GLSL ES gives fragment floats no default precision, so without this line an unqualified
    // float or vec4 would not compile. GBufferPrograms searches for this exact text and counts its
    // length.
    t += "\n#endif\n#ifdef FRAGMENT\nprecision mediump float;\n";
    // ES 3 has no gl_FragColor, so an output is declared in its place. GBufferPrograms holds a
    // copy of the ES 3 string in kSingleOutput and replaces it; change both together.
    t += es3 ? "out mediump vec4 velto_FragColor;\n#define FRAGCOLOR velto_FragColor\n"
             : "#define FRAGCOLOR gl_FragColor\n";
    t += fragment;
    t += "\n#endif\n";
    return t;
}

// The Metal programs of the same stages, taken from the GLSL subset the stages are written in:
// the declarations give the vertex inputs, the constant-buffer layout and the textures; the body
// keeps its expressions with the types, the built-ins and the names of the stage's structures
// renamed. A keyword variant's conditional lines are resolved first (ResolveConditionals), so the
// translation sees the declarations and statements of that variant alone.
struct GlslDeclaration
{
    // The type is the GLSL one with its precision word removed, such as "vec4"; MetalType converts
    // it when the Metal text is written.
    std::string type, name;
};

// One stage split into what Metal must declare elsewhere and the code that is left.
struct GlslStage
{
    // For a vertex stage the outputs are its OUT lines; for a fragment stage they are its VARY
    // lines, which become the entry point's input structure. Samplers go to textures and the
    // remaining uniforms to uniforms, because Metal binds the two differently. The order of
    // declaration is kept and decides buffer offsets and texture indices.
    std::vector<GlslDeclaration> inputs, outputs, uniforms, textures;
    std::string body;
};

bool StartsWith(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix compares unequal, so no length check is needed.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

GlslStage ParseGlslStage(const std::string& text)
{
    // Works line by line, so each declaration needs a line of its own. "IN highp vec4
    // _glesVertex;" splits into four words, loses "IN" and "highp", and becomes the input {vec4,
    // _glesVertex}.
    GlslStage stage;
    std::string line;
    const std::string all = text;
    size_t at = 0;
    while (at <= all.size())
    {
        // The last line may lack a newline; it then ends at the end of the text, and the next
        // start lies past the loop's bound.
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        line = all.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> words;
        std::string word;
        for (char c : line)
        {
            if (c == ' ' || c == ';')
            {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            }
            else
                word += c;
        }
        if (!word.empty())
            words.push_back(word);
        // A line counts as a declaration when it starts with one of the four words, ends in a
        // semicolon and has no parenthesis. A one-line main therefore stays in the body, and so do
        // local variables, whose first word is a type or a precision.
        const bool declaration = !line.empty() && line.back() == ';' && line.find('(') == std::string::npos &&
                                 !words.empty() &&
                                 (words[0] == "IN" || words[0] == "OUT" || words[0] == "VARY" || words[0] == "uniform");
        if (!declaration)
        {
            stage.body += line + "\n";
            continue;
        }
        // Metal's types carry no precision qualifier, so those words are dropped.
        std::vector<std::string> kept;
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i] != "lowp" && words[i] != "mediump" && words[i] != "highp")
                kept.push_back(words[i]);
        // Precisely one type and one name must remain. Any other form is left out of both the
        // lists and the body, so a stage has to write one name per declaration.
        if (kept.size() != 2)
            continue;
        GlslDeclaration d{kept[0], kept[1]};
        // Sorting by the "sampler" prefix covers sampler2D, samplerCube and sampler2DShadow alike;
        // the full type is kept for MetalTextureType.
        if (words[0] == "uniform")
            (StartsWith(d.type, "sampler") ? stage.textures : stage.uniforms).push_back(d);
        else if (words[0] == "OUT" || words[0] == "VARY")
            stage.outputs.push_back(d);
        else
            stage.inputs.push_back(d);
    }
    return stage;
}

std::string MetalType(const std::string& glsl)
{
    // Serves declarations and body words both, so constructors such as vec3(0.0) are renamed too.
    // A word it does not know comes back unchanged, which lets float, int, local names and shared
    // built-ins pass through.
    if (glsl == "vec2") return "float2";
    if (glsl == "vec3") return "float3";
    if (glsl == "vec4") return "float4";
    if (glsl == "mat3") return "float3x3";
    if (glsl == "mat4") return "float4x4";
    return glsl;
}

bool IsIdentifierChar(char c)
{
    // Digits count, so a caller that wants the start of a name must rule out a leading digit
    // itself, as MetalBody does.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool Declares(const std::vector<GlslDeclaration>& list, const std::string& name)
{
    // The match is on the whole name and case-sensitive: _MainTex does not match _MainTex_ST.
    for (const GlslDeclaration& d : list)
        if (d.name == name)
            return true;
    return false;
}

// A condition of #if or #elif over the variant's defined names: defined(NAME), defined NAME, a
// name, a number, !, && and || with parentheses; a defined name counts as 1.
class VariantCondition
{
public:
    // Keeps references to both arguments. A condition built from a temporary string has to be
    // evaluated within the same full expression, as ResolveConditionals does.
    VariantCondition(const std::string& text, const std::vector<std::string>& defined) : m_Text(text), m_Defined(defined) {}
    // Reads from the current position and moves it, so an object is good for one evaluation. Or
    // calls And, And calls Not, and Not calls Primary, which gives ! the tightest binding and ||
    // the loosest.
    bool Evaluate() { return Or(); }

private:
    void Skip()
    {
        while (m_At < m_Text.size() && (m_Text[m_At] == ' ' || m_Text[m_At] == '\t'))
            ++m_At;
    }
    bool Accept(const char* token)
    {
        // Blanks are skipped even when the token does not match, but the token itself is consumed
        // only on a match, so the caller can go on to try another one.
        Skip();
        const size_t n = std::strlen(token);
        // m_At never passes the end of the text, so compare cannot throw; near the end it sees
        // fewer characters and reports a mismatch.
        if (m_Text.compare(m_At, n, token) != 0)
            return false;
        m_At += n;
        return true;
    }
    std::string Word()
    {
        // Gives an empty string, without moving past it, when the next character cannot belong to
        // a name.
        Skip();
        const size_t start = m_At;
        while (m_At < m_Text.size() && IsIdentifierChar(m_Text[m_At]))
            ++m_At;
        return m_Text.substr(start, m_At - start);
    }
    bool Defined(const std::string& name) const
    {
        return std::find(m_Defined.begin(), m_Defined.end(), name) != m_Defined.end();
    }
    // Both sides are read whatever the first gives, so the reading position stays right.
    bool Or()
    {
        // For "A || B && C", And reads A, then the loop's And reads "B && C" as one operand.
        bool v = And();
        while (Accept("||"))
            v = And() || v;
        return v;
    }
    bool And()
    {
        bool v = Not();
        while (Accept("&&"))
            v = Not() && v;
        return v;
    }
    // Calls itself after each "!", so "!!A" reads as A, and "!defined(A) && B" negates just the
    // first operand.
    bool Not() { return Accept("!") ? !Not() : Primary(); }
    bool Primary()
    {
        if (Accept("("))
        {
            // Parentheses restart at the loosest level, so a full expression may stand inside
            // them.
            const bool v = Or();
            Accept(")");
            return v;
        }
        const std::string word = Word();
        if (word == "defined")
        {
            // Handles both spellings, "defined(NAME)" and "defined NAME"; the closing parenthesis
            // is looked for only if one was opened.
            const bool parenthesised = Accept("(");
            const std::string name = Word();
            if (parenthesised)
                Accept(")");
            return Defined(name);
        }
        // Numbers are judged by their text: just "0" is false.
        if (!word.empty() && word[0] >= '0' && word[0] <= '9')
            return word != "0";
        // A name that is not defined is false, as the preprocessor takes it for 0. An empty word,
        // from a condition with nothing in it, is normally not in the list either and gives false.
        return Defined(word);
    }

    const std::string& m_Text;
    const std::vector<std::string>& m_Defined;
    // The reading position shared by the parsing methods; it only moves forward.
    size_t m_At = 0;
};

// The lines of a stage that a variant with these names defined compiles; #define lines add to
// the names and are dropped, every other conditional line is resolved.
std::string ResolveConditionals(const std::string& text, std::vector<std::string> defined)
{
    // The state of one open #if block: outerActive tells whether the code around it is compiled,
    // and taken whether a branch of it has already been chosen.
    struct Level
    {
        bool outerActive, taken;
    };
    // Innermost block last. active always describes the current line; the list of names came in by
    // value, so names added by #define do not reach the caller.
    std::vector<Level> levels;
    bool active = true;
    std::string out;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A directive may be indented, so the first character that is no blank decides.
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#')
        {
            // Lines in branches that are not compiled vanish, which keeps their declarations out
            // of the Metal structures.
            if (active)
                out += line + "\n";
            continue;
        }
        size_t word = hash + 1;
        while (word < line.size() && IsIdentifierChar(line[word]))
            ++word;
        const std::string directive = line.substr(hash + 1, word - hash - 1);
        const std::string rest = line.substr(word);
        if (directive == "ifdef" || directive == "ifndef" || directive == "if")
        {
            // This value stands for a plain #if. For #ifdef and #ifndef it is replaced below by
            // wrapping the name, so " SPOT" is read as "defined( SPOT)".
            bool condition = VariantCondition(rest, defined).Evaluate();
            if (directive == "ifdef")
                condition = VariantCondition("defined(" + rest + ")", defined).Evaluate();
            else if (directive == "ifndef")
                condition = !VariantCondition("defined(" + rest + ")", defined).Evaluate();
            // The block is pushed even inside code that is not compiled, so that its #endif closes
            // this block and not an outer one. In that case active stays false whatever the
            // condition gives.
            levels.push_back({active, condition});
            active = active && condition;
        }
        else if (directive == "elif" && !levels.empty())
        {
            Level& level = levels.back();
            // Once a branch is taken, later conditions are not evaluated. With SHADOWS_DEPTH and
            // SHADOWS_NATIVE defined, kForwardLitFS takes the branch that asks for both, and the
            // following branch for SHADOWS_DEPTH alone is passed over.
            const bool condition = !level.taken && VariantCondition(rest, defined).Evaluate();
            level.taken = level.taken || condition;
            active = level.outerActive && condition;
        }
        else if (directive == "else" && !levels.empty())
        {
            Level& level = levels.back();
            // #else is compiled when the surrounding code is and no earlier branch was taken;
            // marking it taken then shuts out a stray #elif after it.
            active = level.outerActive && !level.taken;
            level.taken = true;
        }
        else if (directive == "endif" && !levels.empty())
        {
            // Goes back to the state around the block, which may itself be inactive.
            active = levels.back().outerActive;
            levels.pop_back();
        }
        else if (directive == "define")
        {
            if (active)
            {
                // Only the name is kept, not its value, and it counts from the next line on. A
                // #define without a name leaves n at npos, the loop does not run, and nothing is
                // added.
                const size_t n = rest.find_first_not_of(" \t");
                size_t e = n;
                while (e < rest.size() && IsIdentifierChar(rest[e]))
                    ++e;
                if (n != std::string::npos)
                    defined.push_back(rest.substr(n, e - n));
            }
        }
        else if (active)
            out += line + "\n";
    }
    return out;
}

// The names a variant defines: its keywords and the #define lines of its extra text.
std::vector<std::string> VariantNames(const std::vector<const char*>& keywords, const char* extra)
{
    // For the extra text "#define FORWARD_ADD 1\n" the name starts at 8, just after "#define ",
    // and the scan stops at 19, giving "FORWARD_ADD". The list must name what VariantStage defines
    // for GLSL, or the Metal program would take other branches than the GLSL one.
    std::vector<std::string> names(keywords.begin(), keywords.end());
    const std::string text = extra ? extra : "";
    for (size_t at = text.find("#define "); at != std::string::npos; at = text.find("#define ", at + 8))
    {
        size_t e = at + 8;
        while (e < text.size() && IsIdentifierChar(text[e]))
            ++e;
        names.push_back(text.substr(at + 8, e - at - 8));
    }
    return names;
}

// Functions before main whose bodies read the stage's uniforms, inputs or textures: in Metal those
// live in the entry point's parameters, so the functions take them as parameters too.
std::vector<std::string> FunctionsNeedingContext(const GlslStage& stage)
{
    std::vector<std::string> names;
    const std::string& body = stage.body;
    // The search ends at main; without a main it would run through the whole body.
    const size_t main = body.find("void main()");
    size_t at = 0;
    while (at < main && at < body.size())
    {
        size_t end = body.find('\n', at);
        if (end == std::string::npos)
            end = body.size();
        // A definition starts a line: [precision] type name(
        std::vector<std::string> words;
        // For "highp float Attenuation(" the words are highp, float and Attenuation, and i stops
        // at the parenthesis. Indented lines begin with a blank and give no words, so statements
        // inside functions are not taken for definitions.
        size_t i = at;
        while (i < end && words.size() < 3 && IsIdentifierChar(body[i]))
        {
            size_t e = i;
            while (e < end && IsIdentifierChar(body[e]))
                ++e;
            words.push_back(body.substr(i, e - i));
            i = e;
            if (i < end && body[i] == ' ')
                ++i;
            else
                break;
        }
        const bool precision = !words.empty() && (words[0] == "lowp" || words[0] == "mediump" || words[0] == "highp");
        // The name is the third word after a precision, otherwise the second; the word count and
        // the parenthesis together tell a function from other lines.
        const size_t nameIndex = precision ? 2 : 1;
        if (words.size() == nameIndex + 1 && i < end && body[i] == '(')
        {
            // The body runs to the brace that closes its first one.
            const size_t open = body.find('{', i);
            // Nested braces are counted so that an inner block does not end the function early.
            size_t close = open, depth = 0;
            for (; close != std::string::npos && close < body.size(); ++close)
                if (body[close] == '{')
                    ++depth;
                else if (body[close] == '}' && --depth == 0)
                    break;
            // Looks for a declared name as a whole word in the function's own text; what the
            // functions it calls read does not count. In the POINT variant Attenuation reads
            // _LightMatrix0 and v_World and is listed; in the DIRECTIONAL one it just returns 1.0
            // and is not.
            bool reads = false;
            for (size_t w = open; open != std::string::npos && w < close && w < body.size() && !reads;)
            {
                if (!IsIdentifierChar(body[w]))
                {
                    ++w;
                    continue;
                }
                size_t e = w;
                while (e < body.size() && IsIdentifierChar(body[e]))
                    ++e;
                const std::string word = body.substr(w, e - w);
                reads = Declares(stage.uniforms, word) || Declares(stage.inputs, word) || Declares(stage.outputs, word) ||
                        Declares(stage.textures, word);
                w = e;
            }
            if (reads)
                names.push_back(words[nameIndex]);
        }
        // Moves on by one line, not past the function; its remaining lines are tried and rejected.
        at = end + 1;
    }
    return names;
}

const char* MetalTextureType(const std::string& sampler)
{
    // Shadow maps read by comparison need Metal's depth type, since sample_compare exists on depth
    // textures.
    return sampler == "samplerCube" ? "texturecube<float>" : sampler == "sampler2DShadow" ? "depth2d<float>" : "texture2d<float>";
}

// What a function that needs the stage's context takes (definition) or is given (call).
std::string ContextParameters(const GlslStage& stage, bool vertex, bool definition)
{
    // Definition and call go through the same conditions in the same order, so parameters and
    // arguments match. The names equal those of the entry point, so a body reads the same inside
    // main and inside a helper. For a fragment stage with one varying, one uniform and _MainTex, a
    // call gets "_mtl_i, _mtl_u, _MainTex, _mtlsmp__MainTex".
    std::vector<std::string> items;
    if (vertex || !stage.outputs.empty())
        items.push_back(definition ? "xlatMtlShaderInput _mtl_i" : "_mtl_i");
    // The entry points leave out the constant buffer when there are no uniforms, so there would be
    // nothing to pass.
    if (!stage.uniforms.empty())
        items.push_back(definition ? "constant xlatMtlShaderUniform& _mtl_u" : "_mtl_u");
    if (!vertex)
        for (const GlslDeclaration& t : stage.textures)
            items.push_back(definition ? std::string(MetalTextureType(t.type)) + " " + t.name + ", sampler _mtlsmp_" + t.name
                                       : t.name + ", _mtlsmp_" + t.name);
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out;
}

// Renames the body's words: members of the input, output and constant structures get their
// structure's name in front (members after a dot are left alone).
std::string MetalBody(const GlslStage& stage, bool vertex)
{
    // Copies the body once from left to right, taking whole words. Words are matched by name
    // without regard to scope, so a local variable must not share its name with a uniform, input
    // or output of the stage. Texture names stay bare, because the sampling macros paste them into
    // the sampler's name.
    const std::string& in = stage.body;
    const std::vector<std::string> contextual = FunctionsNeedingContext(stage);
    std::string out;
    for (size_t i = 0; i < in.size();)
    {
        // Names are consumed whole further down, so a digit met here begins a number or follows a
        // dot; the sign in 1e-6 is taken along because an e stands before it.
        if (!IsIdentifierChar(in[i]) || (in[i] >= '0' && in[i] <= '9'))
        {
            // A number keeps its letters (1e-6).
            if (in[i] >= '0' && in[i] <= '9')
                while (i < in.size() && (IsIdentifierChar(in[i]) || in[i] == '.' ||
                                         ((in[i] == '-' || in[i] == '+') && (in[i - 1] == 'e' || in[i - 1] == 'E'))))
                    out += in[i++];
            else
                out += in[i++];
            continue;
        }
        size_t end = i;
        while (end < in.size() && IsIdentifierChar(in[end]))
            ++end;
        const std::string word = in.substr(i, end - i);
        // Keeps a swizzle or a field such as ".xyz" from being renamed like a variable.
        const bool member = i > 0 && in[i - 1] == '.';
        i = end;
        if (word == "lowp" || word == "mediump" || word == "highp")
        {
            // The blanks go with the precision word, so "highp float ShadowTerm(" becomes "float
            // ShadowTerm(" at the start of the line. The test for a definition below depends on
            // this.
            while (i < in.size() && in[i] == ' ')
                ++i;
            continue;
        }
        if (member)
            out += word;
        else if (word == "gl_Position")
            out += "_mtl_o.gl_Position";
        else if (word == "FRAGCOLOR")
            out += "_mtl_o._glesFragData_0";
        else if (word.size() == 8 && word.compare(0, 7, "GBUFFER") == 0 && word[7] >= '0' && word[7] <= '3')
            out += std::string("_mtl_o._glesFragData_") + word[7];
        else if (word == "texture")
            out += "SHADOW2D";  // the stages' only use of it: a depth-compare lookup
        else if (i < in.size() && in[i] == '(' &&
                 std::find(contextual.begin(), contextual.end(), word) != contextual.end())
        {
            // A definition stands after its return type alone on the line.
            const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
            // What is already written on this line tells the two cases apart. "float " has its
            // first blank at its end and marks a definition; "    return " has blanks before that
            // and marks a call.
            const std::string before = out.substr(lineStart);
            const bool definition = !before.empty() && before.back() == ' ' &&
                                    before.find_first_of(" ") == before.size() - 1;
            const std::string context = ContextParameters(stage, vertex, definition);
            out += word + "(" + context;
            // The parenthesis has already been written together with the context, so it is skipped
            // in the input.
            ++i;
            // A comma follows the context only if the function has parameters of its own:
            // "Attenuation()" becomes "Attenuation(_mtl_i, ...)" with nothing after the context.
            const size_t next = in.find_first_not_of(" ", i);
            if (!context.empty() && next != std::string::npos && in[next] != ')')
                out += ", ";
        }
        else if (word == "inversesqrt")
            out += "rsqrt";
        else if (word == "discard")
            out += "discard_fragment()";
        else if (Declares(stage.uniforms, word))
            out += "_mtl_u." + word;
        else if (Declares(stage.inputs, word))
            out += "_mtl_i." + word;
        else if (Declares(stage.outputs, word))
            out += (vertex ? "_mtl_o." : "_mtl_i.") + word;
        else
            out += MetalType(word);
    }
    return out;
}

// Links a GLSL vertex input with the words of its Bind line.
struct VertexAttribute
{
    // The input's name in the stages' GLSL.
    const char* name;
    // The first word of the Bind line, written in quotes.
    const char* source;
    // The second word of the Bind line, written without quotes.
    const char* channel;
    // Used here as a sort key only: the numbers have a gap, and the attribute index in Metal is
    // the position after sorting, not this value.
    int target;
};

const VertexAttribute* FindVertexAttribute(const std::string& name)
{
    // A stage that reads a new vertex input needs an entry here, since MetalVertexProgram declares
    // and binds just the inputs it finds in this table.
    static const VertexAttribute kAttributes[] = {{"_glesVertex", "vertex", "Vertex", 0},
                                                  {"_glesColor", "color", "Color", 1},
                                                  {"_glesNormal", "normal", "Normal", 2},
                                                  {"_glesMultiTexCoord0", "texcoord", "TexCoord0", 4},
                                                  {"_glesMultiTexCoord1", "texcoord1", "TexCoord1", 5}};
    for (const VertexAttribute& a : kAttributes)
        if (name == a.name)
            return &a;
    // MetalVertexProgram leaves out an input for which this is null.
    return nullptr;
}

// Metal's layout of a constant structure: each member at its type's alignment (a 3-vector
// takes the room of a 4-vector).
std::string ConstantBufferHeader(const std::vector<GlslDeclaration>& uniforms, std::string& members)
{
    // Without uniforms members stays as it was, and the callers test it for being empty to decide
    // whether to declare the structure and its buffer.
    if (uniforms.empty())
        return "";
    std::string entries;
    int offset = 0;
    for (const GlslDeclaration& u : uniforms)
    {
        // The values for a single float. The offsets written below must agree with the structure
        // the Metal compiler lays out from members, as the engine is told the offsets and the
        // shader reads the structure.
        int size = 4, align = 4;
        std::string entry;
        if (u.type == "mat4")
            size = 64, align = 16, entry = "Matrix %d [" + u.name + "]";
        else if (u.type == "vec4")
            size = 16, align = 16, entry = "Vector %d [" + u.name + "]";
        else if (u.type == "vec3")
            size = 16, align = 16, entry = "Vector %d [" + u.name + "] 3";
        else if (u.type == "vec2")
            size = 8, align = 8, entry = "Vector %d [" + u.name + "] 2";
        else
            entry = "Float %d [" + u.name + "]";
        // Rounds up to the alignment: after a vec4 and a float the offset is 20, and a following
        // vec4 goes to (20 + 15) / 16 * 16 = 32.
        offset = (offset + align - 1) / align * align;
        entries += entry.replace(entry.find("%d"), 2, std::to_string(offset)) + " ";
        offset += size;
        // Members are written in the order in which the offsets were given out; sorting one
        // without the other would make the shader read wrong values.
        members += "  " + MetalType(u.type) + " " + u.name + ";\n";
    }
    // The size is a multiple of 16. For kTexColorVS the matrix lies at 0 and _MainTex_ST at 64,
    // which makes 80.
    const int total = (offset + 15) / 16 * 16;
    return "ConstBuffer \"$Globals\" " + std::to_string(total) + " " + entries + "BindCB \"$Globals\" 0 ";
}

std::string MetalEntry(const std::string& body, const std::string& signature)
{
    // Turns main into the Metal entry point: the output structure is declared at the top and
    // returned at the bottom, because Metal returns results that GLSL writes to globals. Helpers
    // in front of main are kept as they are.
    const size_t main = body.find("void main()");
    const size_t open = body.find('{', main);
    // The last brace of the body is taken as the end of main, so main must be the last function of
    // a stage.
    const size_t close = body.rfind('}');
    // A body without a complete main comes back unchanged.
    if (main == std::string::npos || open == std::string::npos || close == std::string::npos || close < open)
        return body;
    return body.substr(0, main) + signature + " {\n  xlatMtlShaderOutput _mtl_o;" + body.substr(open + 1, close - open - 1) +
           "\n  return _mtl_o;\n}" + body.substr(close + 1);
}

// Each macro pastes the texture's name onto _mtlsmp_, so its first argument must be the bare name
// of a declared texture. The Metal source is later set between double quotes without escaping, so
// neither this text nor a stage may contain one.
const char* const kMetalPrelude = "#include <metal_stdlib>\nusing namespace metal;\n"
                                  "#define TEX2D(t, uv) t.sample(_mtlsmp_##t, (float2)(uv))\n"
                                  "#define TEXCUBE(t, uv) t.sample(_mtlsmp_##t, (float3)(uv))\n"
                                  "#define TEXCUBELOD(t, uv, l) t.sample(_mtlsmp_##t, (float3)(uv), level(l))\n";

std::string MetalVertexProgram(const std::string& vertex)
{
    // The stage must have its conditionals resolved already. Declarations give the structures,
    // then MetalBody renames the code and MetalEntry wraps main.
    const GlslStage stage = ParseGlslStage(vertex);
    std::string binds, inputs;
    // The pointers lead into the static table and into stage.inputs, which stays unchanged until
    // the function returns.
    std::vector<std::pair<const VertexAttribute*, const GlslDeclaration*>> attributes;
    for (const GlslDeclaration& d : stage.inputs)
        if (const VertexAttribute* a = FindVertexAttribute(d.name))
            attributes.push_back({a, &d});
    // Attribute slots follow the engine's vertex inputs in their order.
    std::sort(attributes.begin(), attributes.end(),
              [](const auto& a, const auto& b) { return a.first->target < b.first->target; });
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        // Bind lines and attribute indices come from the same loop, so they agree. kTexColorVS has
        // the targets 0, 1 and 4, which become the attributes 0, 1 and 2.
        binds += std::string("Bind \"") + attributes[i].first->source + "\" " + attributes[i].first->channel + " ";
        inputs += "  " + MetalType(attributes[i].second->type) + " " + attributes[i].second->name + " [[attribute(" +
                  std::to_string(i) + ")]];\n";
    }
    std::string members;
    const std::string constants = ConstantBufferHeader(stage.uniforms, members);
    // The position always comes first, and the varyings follow under their GLSL names. The
    // fragment program builds its input structure from its own VARY lines, so names and types have
    // to be the same in both stages.
    std::string outputs = "  float4 gl_Position [[position]];\n";
    for (const GlslDeclaration& d : stage.outputs)
        outputs += "  " + MetalType(d.type) + " " + d.name + ";\n";
    std::string source = std::string("metal_vs\n") + kMetalPrelude + "struct xlatMtlShaderInput {\n" + inputs +
                         "};\nstruct xlatMtlShaderOutput {\n" + outputs + "};\n";
    std::string signature = "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]]";
    // The parameter appears under the same condition as the structure, so the signature never
    // names an undeclared type.
    if (!members.empty())
    {
        source += "struct xlatMtlShaderUniform {\n" + members + "};\n";
        signature += ", constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]";
    }
    // The body comes after the structures, because helper functions name them in their parameters.
    source += MetalEntry(MetalBody(stage, true), signature + ")");
    // Bindings and constant layout stand in front of the quoted source, not inside it.
    return binds + constants + "\"" + source + "\"";
}

std::string MetalFragmentProgram(const std::string& fragment)
{
    const GlslStage stage = ParseGlslStage(fragment);
    std::string members;
    std::string header = ConstantBufferHeader(stage.uniforms, members);
    std::string source = std::string("metal_fs\n") + kMetalPrelude;
    std::string signature = "fragment xlatMtlShaderOutput xlatMtlMain(";
    // Stays empty until a first parameter is written, so a stage without any, such as kMagentaFS,
    // gets a plain "xlatMtlMain()".
    const char* separator = "";
    // The same condition as in ContextParameters: without varyings there is no _mtl_i to pass on.
    if (!stage.outputs.empty())
    {
        source += "struct xlatMtlShaderInput {\n";
        for (const GlslDeclaration& d : stage.outputs)
            source += "  " + MetalType(d.type) + " " + d.name + ";\n";
        source += "};\n";
        signature += "xlatMtlShaderInput _mtl_i [[stage_in]]";
        separator = ", ";
    }
    // A G-buffer stage writes four targets.
    const int targets = stage.body.find("GBUFFER3") != std::string::npos ? 4 : 1;
    // Member i goes to colour attachment i, under the names MetalBody gives to FRAGCOLOR (0) and
    // GBUFFER0 to GBUFFER3.
    source += "struct xlatMtlShaderOutput {\n";
    for (int i = 0; i < targets; ++i)
        source += "  float4 _glesFragData_" + std::to_string(i) + " [[color(" + std::to_string(i) + ")]];\n";
    source += "};\n";
    // The comparison sampler and SHADOW2D are written only for a stage that has a sampler2DShadow.
    // The macro splits the GLSL coordinate: xy is the place in the map and z the depth to compare,
    // with less_equal counting as lit.
    bool shadow = false;
    for (const GlslDeclaration& t : stage.textures)
        shadow = shadow || t.type == "sampler2DShadow";
    if (shadow)
        source += "constexpr sampler _mtl_xl_shadow_sampler(address::clamp_to_edge, filter::linear, compare_func::less_equal);\n"
                  "#define SHADOW2D(t, p) t.sample_compare(_mtl_xl_shadow_sampler, ((float3)(p)).xy, ((float3)(p)).z)\n";
    if (!members.empty())
    {
        source += "struct xlatMtlShaderUniform {\n" + members + "};\n";
        signature += separator + std::string("constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]");
        separator = ", ";
    }
    // Texture, sampler and SetTexture line share one index, the texture's place among the
    // declarations. In kCubeBlendFS _TexA gets 0 and _TexB gets 1.
    for (size_t i = 0; i < stage.textures.size(); ++i)
    {
        const GlslDeclaration& t = stage.textures[i];
        const bool cube = t.type == "samplerCube";
        const std::string index = std::to_string(i);
        header += "SetTexture " + index + " [" + t.name + "] " + (cube ? "Cube " : "2D ") + index + " ";
        signature += separator + std::string(MetalTextureType(t.type)) + " " + t.name +
                     " [[texture(" + index + ")]], sampler _mtlsmp_" + t.name + " [[sampler(" + index + ")]]";
        separator = ", ";
    }
    source += MetalEntry(MetalBody(stage, false), signature + ")");
    return header + "\"" + source + "\"";
}

std::string VariantStage(bool es3, const Variant& v, const char* vertex, const char* fragment, const char* extra)
{
    // Keywords become "#define NAME 1", so the stages can test them with #ifdef as well as with
    // defined(). A variant without keywords and without extra text leaves the stage as StageText
    // made it.
    std::string defines = extra ? extra : "";
    for (const char* k : v.keywords)
        defines += std::string("#define ") + k + " 1\n";
    std::string t = StageText(es3, vertex, fragment);
    // After the version line, which must come first.
    const size_t line = t.find('\n', t.find(es3 ? "#version" : "!!GLES"));
    return t.insert(line + 1, defines);
}

// The Keywords line of a variant's sub-program (nothing for the variant without keywords).
std::string KeywordsLine(const Variant& v)
{
    if (v.keywords.empty())
        return "";
    // Starts with a blank because it is written right after an opening brace. A spot light with a
    // depth map gives: Keywords { "SPOT" "SHADOWS_DEPTH" }.
    std::string t = " Keywords {";
    for (const char* k : v.keywords)
        t += std::string(" \"") + k + "\"";
    return t + " }";
}

// Each variant's Metal program of one slot (the vertex or the fragment stage), translated from
// the stage as that variant compiles it. Metal has depth-compare samplers, so OpenGL ES 3-only
// variants are made here too.
std::string MetalVariantSubPrograms(const std::vector<Variant>& variants, const char* stage, const char* extra,
                                    bool vertex)
{
    std::string t;
    for (const Variant& v : variants)
    {
        // Both slots are resolved with the same names, so a varying under a conditional, such as
        // v_LightVector of the shadow caster, is in both structures or in neither.
        const std::string resolved = ResolveConditionals(stage, VariantNames(v.keywords, extra));
        t += " SubProgram \"metal \" {" + KeywordsLine(v) + " " +
             (vertex ? MetalVertexProgram(resolved) : MetalFragmentProgram(resolved)) + " }";
    }
    return t;
}
} // namespace

namespace BuiltinShaderPrograms
{
// The vertex program carries both stages; the fragment slot holds the empty GLSL program. Metal
// has a program for each slot.
std::string Programs(const char* vertex, const char* fragment)
{
    // The stages go to the Metal translation without ResolveConditionals, so they must not contain
    // conditional lines; stages with keywords belong to VariantPrograms.
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(true, vertex, fragment) +
           "\" } SubProgram \"gles \" { \"" + StageText(false, vertex, fragment) + "\" } SubProgram \"metal \" { " +
           MetalVertexProgram(vertex) +
           " } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } "
           "SubProgram \"metal \" { " + MetalFragmentProgram(fragment) + " } }\n";
}

// extra: defines of every variant that are not keywords (which pass it is).
std::string VariantPrograms(const std::vector<Variant>& variants, const char* vertex, const char* fragment,
                            const char* extra)
{
    // For four variants of which one is es3Only, as in the forward base pass, this writes four
    // gles3, three gles and four Metal sub-programs into the vertex slot, and four Metal ones into
    // the fragment slot.
    std::string t = "Program \"vp\" {";
    for (bool es3 : {true, false})
        for (const Variant& v : variants)
        {
            // The stage uses features that ES 2 lacks, such as sampler2DShadow, so no gles program
            // is made for it.
            if (v.es3Only && !es3)
                continue;
            t += std::string(" SubProgram \"") + (es3 ? "gles3 " : "gles ") + "\" {" + KeywordsLine(v) + " \"" +
                 VariantStage(es3, v, vertex, fragment, extra) + "\" }";
        }
    return t + MetalVariantSubPrograms(variants, vertex, extra, true) +
           " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" }" +
           MetalVariantSubPrograms(variants, fragment, extra, false) + " }\n";
}

// The G-buffer pass writes four targets: OpenGL ES 3 through four outputs; OpenGL ES 2 has no
// multiple targets, so there only the albedo is written (the pass exists only where the device
// takes the deferred shading path, which no OpenGL ES 2 device here does).
std::string GBufferPrograms(const std::vector<Variant>& variants, const char* vertex, const char* fragment)
{
    // Must equal the ES 3 output lines of StageText character for character; if it were not found,
    // replace would throw std::out_of_range.
    static const std::string kSingleOutput = "out mediump vec4 velto_FragColor;\n#define FRAGCOLOR velto_FragColor\n";
    std::string t = "Program \"vp\" {";
    for (bool es3 : {true, false})
        for (const Variant& v : variants)
        {
            // The single-output text is made first and then patched. The 25 used for ES 2 is the
            // length of the precision line with its newline, so the insertion lands just behind
            // it. There GBUFFER0 becomes gl_FragColor, and the other three are ordinary globals
            // that take the writes without effect. Unlike VariantPrograms, this loop does not look
            // at es3Only.
            std::string stage = VariantStage(es3, v, vertex, fragment, nullptr);
            if (es3)
                stage.replace(stage.find(kSingleOutput), kSingleOutput.size(),
                              "layout(location = 0) out mediump vec4 GBUFFER0;\n"
                              "layout(location = 1) out mediump vec4 GBUFFER1;\n"
                              "layout(location = 2) out mediump vec4 GBUFFER2;\n"
                              "layout(location = 3) out mediump vec4 GBUFFER3;\n");
            else
                stage.insert(stage.find("precision mediump float;\n") + 25,
                             "#define GBUFFER0 gl_FragColor\nmediump vec4 GBUFFER1, GBUFFER2, GBUFFER3;\n");
            t += std::string(" SubProgram \"") + (es3 ? "gles3 " : "gles ") + "\" {" + KeywordsLine(v) + " \"" + stage + "\" }";
        }
    // Metal writes the four targets through its colour attachments.
    return t + MetalVariantSubPrograms(variants, vertex, nullptr, true) +
           " }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" }" +
           MetalVariantSubPrograms(variants, fragment, nullptr, false) + " }\n";
}

std::string Compose(const Recipe& r)
{
    // A recipe either brings finished passes or has one pass built from its state and stages. The
    // diffuse recipe is of the first kind and may therefore leave both stages null.
    std::string t = std::string("Shader \"") + r.name + "\" {\n";
    // Null and empty mean the same here and for the tags: the block is left out.
    if (r.properties && *r.properties)
        t += std::string("Properties {\n") + r.properties + "}\n";
    t += "SubShader {\n";
    if (r.tags && *r.tags)
        t += std::string("Tags { ") + r.tags + " }\n";
    // With passes given, state, vertex and fragment are ignored.
    if (r.passes)
        t += r.passes;
    else
        t += std::string("Pass {\n") + (r.state ? r.state : "") + Programs(r.vertex, r.fragment) + "}\n";
    // The tail follows the passes inside the same SubShader, so it adds to them. For the clear
    // shader the recipe's pass is 0 and the tail's are 1 to 7, which keeps a pass's index equal to
    // its flags.
    if (r.tail)
        t += r.tail;
    // The first brace closes the SubShader and the last one the Shader; Fallback has to stand
    // between them.
    t += "}\nFallback Off\n}\n";
    return t;
}

std::vector<BuiltinShaderText> ComposeAll(const std::vector<Recipe>& recipes)
{
    std::vector<BuiltinShaderText> texts;
    // Each text carries the recipe's resource and shader name beside it; the name also stands
    // inside the text, and both come from the same field.
    for (const Recipe& r : recipes)
        texts.push_back({r.resource, r.name, Compose(r)});
    return texts;
}

// Hands nothing to the fragment stage, so it suits one without VARY lines, such as the error
// shader's.
const char* const kPositionOnlyVS = R"(IN highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; })";

// For fragment stages that read v_Color but no texture coordinates.
const char* const kColorVS = R"(IN highp vec4 _glesVertex;
IN lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
OUT lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_Color = _glesColor; })";

// Applies the material's tiling and offset: with _MainTex_ST (2, 2, 0.5, 0) the UV (0.25, 0.5)
// becomes (1.0, 1.0).
const char* const kTexColorVS = R"(IN highp vec4 _glesVertex;
IN lowp vec4 _glesColor;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
OUT lowp vec4 v_Color;
OUT highp vec2 v_TexCoord0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Color = _glesColor;
    v_TexCoord0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";

// Passes the UVs unscaled, so a full-screen copy covers the whole source whatever tiling a
// material has.
const char* const kTexVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xy; })";

// The newline matters: ParseGlslStage recognizes a declaration only if it has a line of its own.
const char* const kVertexColorFS = "VARY lowp vec4 v_Color;\nvoid main() { FRAGCOLOR = v_Color; }";

// White in either the vertices or _Color leaves the other colour unchanged.
const char* const kColoredFS = R"(uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
void main() { FRAGCOLOR = v_Color * _Color; })";

// With the default white texture this gives the plain vertex colour.
const char* const kTexTimesColorFS = R"(uniform sampler2D _MainTex;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_MainTex, v_TexCoord0) * v_Color; })";

// Draws over whatever is there without reading or writing depth, and without blending.
const char* const kOverlayState = "ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n";
// Shared by recipes whose stages sample _MainTex; the property must keep that name for the
// material's texture to reach the sampler.
const char* const kMainTexProperty = "_MainTex (\"Texture\", 2D) = \"white\" { }\n";
} // namespace BuiltinShaderPrograms
