// Built-in shader texts. Each program is written once in a GLSL subset that both OpenGL ES levels
// accept through a few macros; the text gets one variant per level.
#include "Runtime/Shaders/BuiltinShaders.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Builds the source text of the engine's built-in shaders and hands it out by resource name. Stage
// constants are joined by Programs, VariantPrograms or GBufferPrograms into sub-programs for
// OpenGL ES 3, OpenGL ES 2 and Metal; the Metal ones go through ParseGlslStage, MetalBody and
// MetalEntry, after ResolveConditionals where a stage has keyword variants. Pass builders add
// render state, Compose wraps a Recipe into one shader, and MakeTexts gathers the results.
// GetBuiltinShaderTexts does this once, on the first request. The translators work on lines and
// words, not on a syntax tree, so stage texts must keep the simple layout they expect.
const char* const kErrorShaderResource = "Internal-ErrorShader.shader";
const char* const kClearShaderResource = "Internal-Clear.shader";

namespace
{
// Stage bodies use: IN (vertex input), OUT (vertex output), VARY (fragment input), TEX2D, TEXCUBE,
// TEXCUBELOD (an explicit mip; the first level's mip choice where the level has no such lookup in
// fragment programs) and FRAGCOLOR.
std::string StageText(bool es3, const char* vertex, const char* fragment)
{
    // Both stages go into one text, each behind its own #ifdef, so a compile has to define VERTEX
    // or FRAGMENT to get a main. The macros cover the wording that differs between the levels: "IN
    // highp vec4 p;" turns into "in highp vec4 p;" at one and "attribute highp vec4 p;" at the
    // other.
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n#define VARY in\n"
                          "#define TEX2D texture\n#define TEXCUBE texture\n#define TEXCUBELOD textureLod\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n#define VARY varying\n"
                          "#define TEX2D texture2D\n#define TEXCUBE textureCube\n"
                          "#define TEXCUBELOD(t, uv, l) textureCube(t, uv)\n";
    t += "#ifdef VERTEX\n";
    t += vertex;
    // GLSL ES gives float no default precision in fragment programs, so one is set ahead of the
    // stage's own code. GBufferPrograms searches for this precision line to insert text after it,
    // so the two have to change together.
    t += "\n#endif\n#ifdef FRAGMENT\nprecision mediump float;\n";
    // GLSL ES 3.00 has no gl_FragColor, so the text declares an output of its own. GBufferPrograms
    // finds these two lines by an exact search and replaces them; std::string::replace throws if
    // the search fails, so its copy of the text must match this one to the letter.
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
    // The declaration without qualifier and precision: "uniform highp vec4 _LightPos;" is kept as
    // type vec4 and name _LightPos.
    std::string type, name;
};

// A stage split into its interface and its code. The lists keep the order of declaration, and that
// order counts: uniforms get their buffer offsets from it and textures their slot numbers.
struct GlslStage
{
    // outputs holds the OUT values of a vertex stage or the VARY values of a fragment stage, the
    // two ends of the same interpolated data. The vertex flag of MetalBody decides whether they
    // are written or read.
    std::vector<GlslDeclaration> inputs, outputs, uniforms, textures;
    // The lines that are not declarations, comments among them, each ended by a newline.
    // FunctionsNeedingContext and MetalBody depend on these line breaks.
    std::string body;
};

// compare shortens the count at the end of s, so a string shorter than the prefix gives false and
// no exception.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Sorts the stage line by line. A declaration is seen only if it has a line to itself and ends in
// a semicolon; what shares a line with other code stays in the body, where later steps do not know
// its name as an input, output, uniform or texture.
GlslStage ParseGlslStage(const std::string& text)
{
    GlslStage stage;
    std::string line;
    const std::string all = text;
    size_t at = 0;
    // Because of <=, text that is empty or ends in a newline gives one more, empty line, which
    // just adds a newline to the body. at is then size + 1, which ends the loop.
    while (at <= all.size())
    {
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
        // The semicolon must be the very last character, so a trailing blank or comment turns a
        // declaration into body text. Lines with a parenthesis stay in the body as well, which
        // keeps function prototypes and initialisers with calls out of the lists.
        const bool declaration = !line.empty() && line.back() == ';' && line.find('(') == std::string::npos &&
                                 !words.empty() &&
                                 (words[0] == "IN" || words[0] == "OUT" || words[0] == "VARY" || words[0] == "uniform");
        if (!declaration)
        {
            stage.body += line + "\n";
            continue;
        }
        // Starts at word 1 to leave out the qualifier. The precision words go too, since the Metal
        // text is written without them: "IN highp vec4 _glesVertex;" leaves vec4 and _glesVertex.
        std::vector<std::string> kept;
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i] != "lowp" && words[i] != "mediump" && words[i] != "highp")
                kept.push_back(words[i]);
        // Only the plain form of one type and one name is understood. With any other number of
        // words the line is dropped from the lists and from the body alike, so "uniform vec4 a,
        // b;" would vanish.
        if (kept.size() != 2)
            continue;
        GlslDeclaration d{kept[0], kept[1]};
        // Samplers are kept apart from the other uniforms because Metal takes textures as
        // arguments of the entry function, while the rest becomes members of one constant
        // structure.
        if (words[0] == "uniform")
            (StartsWith(d.type, "sampler") ? stage.textures : stage.uniforms).push_back(d);
        else if (words[0] == "OUT" || words[0] == "VARY")
            stage.outputs.push_back(d);
        else
            stage.inputs.push_back(d);
    }
    return stage;
}

// MetalBody sends each word that no other rule claims through here, so what is not a listed type
// has to come back unchanged: float, local names and function names all pass as they are.
std::string MetalType(const std::string& glsl)
{
    if (glsl == "vec2") return "float2";
    if (glsl == "vec3") return "float3";
    if (glsl == "vec4") return "float4";
    if (glsl == "mat3") return "float3x3";
    if (glsl == "mat4") return "float4x4";
    return glsl;
}

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool Declares(const std::vector<GlslDeclaration>& list, const std::string& name)
{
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
    // Holds references to both arguments, and the reading position is not set back after a run. So
    // an object serves for one Evaluate, inside the expression that creates it; that is why
    // ResolveConditionals may hand over a temporary string.
    VariantCondition(const std::string& text, const std::vector<std::string>& defined) : m_Text(text), m_Defined(defined) {}
    // Each level calls the next tighter one: Or, And, Not, Primary. So ! binds before && and &&
    // before ||. With only SPOT defined, "defined(POINT) || defined(SPOT)" reads false, then true,
    // and gives true.
    bool Evaluate() { return Or(); }

private:
    void Skip()
    {
        while (m_At < m_Text.size() && (m_Text[m_At] == ' ' || m_Text[m_At] == '\t'))
            ++m_At;
    }
    // Moves past the token only on a match, so after a failed try the next reader starts at the
    // same word. At the end of the text compare sees an empty piece, which equals no token, so
    // running out of text is simply a mismatch.
    bool Accept(const char* token)
    {
        Skip();
        const size_t n = std::strlen(token);
        if (m_Text.compare(m_At, n, token) != 0)
            return false;
        m_At += n;
        return true;
    }
    // Gives an empty string, without moving past it, when the next character is a sign or the text
    // has ended.
    std::string Word()
    {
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
    // The call to itself lets several signs stand in a row: "!!SPOT" gives the value of SPOT.
    bool Not() { return Accept("!") ? !Not() : Primary(); }
    bool Primary()
    {
        if (Accept("("))
        {
            const bool v = Or();
            Accept(")");
            return v;
        }
        const std::string word = Word();
        // Has to come before the plain lookup at the end, which would otherwise take the word
        // itself for a variant name. The closing parenthesis is read only when an opening one was,
        // so that in "(defined A)" it is left for the outer group.
        if (word == "defined")
        {
            const bool parenthesised = Accept("(");
            const std::string name = Word();
            if (parenthesised)
                Accept(")");
            return Defined(name);
        }
        if (!word.empty() && word[0] >= '0' && word[0] <= '9')
            return word != "0";
        return Defined(word);
    }

    const std::string& m_Text;
    const std::vector<std::string>& m_Defined;
    size_t m_At = 0;
};

// The lines of a stage that a variant with these names defined compiles; #define lines add to
// the names and are dropped, every other conditional line is resolved.
std::string ResolveConditionals(const std::string& text, std::vector<std::string> defined)
{
    // One open #if chain. outerActive tells whether the lines around the chain are kept; taken
    // tells whether one of its branches has been chosen already, which shuts out the later ones.
    struct Level
    {
        bool outerActive, taken;
    };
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
        const size_t hash = line.find_first_not_of(" \t");
        // Lines that are not directives are copied as they stand or left out whole. Each copied
        // line gets a newline, also a last one that had none.
        if (hash == std::string::npos || line[hash] != '#')
        {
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
            // Runs for all three directives, but for #ifdef and #ifndef the result is then
            // replaced by that of "defined(NAME)", so a single parser does the work. With rest "
            // SPOT" the text read is "defined( SPOT)", and Skip passes over the blank.
            bool condition = VariantCondition(rest, defined).Evaluate();
            if (directive == "ifdef")
                condition = VariantCondition("defined(" + rest + ")", defined).Evaluate();
            else if (directive == "ifndef")
                condition = !VariantCondition("defined(" + rest + ")", defined).Evaluate();
            // The outer state is saved before active changes. Within a block that is left out,
            // active stays false whatever the condition says, and #elif and #else cannot switch it
            // on again because they also ask for outerActive.
            levels.push_back({active, condition});
            active = active && condition;
        }
        else if (directive == "elif" && !levels.empty())
        {
            Level& level = levels.back();
            // A condition counts only while no earlier branch was taken. In the shadow chain of
            // kForwardLitFS with SHADOWS_DEPTH and SHADOWS_NATIVE defined, the third branch is
            // chosen, and the fourth, which asks for SHADOWS_DEPTH alone, is passed over although
            // it would hold too.
            const bool condition = !level.taken && VariantCondition(rest, defined).Evaluate();
            level.taken = level.taken || condition;
            active = level.outerActive && condition;
        }
        else if (directive == "else" && !levels.empty())
        {
            Level& level = levels.back();
            // With no branch taken so far this one is kept, as long as the surrounding lines are
            // kept too.
            active = level.outerActive && !level.taken;
            level.taken = true;
        }
        else if (directive == "endif" && !levels.empty())
        {
            // Goes back to the state saved when the chain was opened, which closes nested chains
            // correctly from the inside out.
            active = levels.back().outerActive;
            levels.pop_back();
        }
        else if (directive == "define")
        {
            // Only the name is recorded, not its value, so a macro defined in a stage steers
            // conditionals but is not expanded in the Metal text. defined is this call's own copy,
            // so the added names do not reach the caller's list.
            if (active)
            {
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
    // Has to give the same names that VariantStage writes as #define lines, or the Metal program
    // would take other branches than the GLSL one. Keyword SPOT with the extra text "#define
    // FORWARD_ADD 1" gives SPOT and FORWARD_ADD. A null extra adds nothing.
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
    // Helpers are looked for above main only, since main gets its parameters from MetalEntry. In a
    // body without main, find gives npos and the whole body is searched.
    const size_t main = body.find("void main()");
    size_t at = 0;
    while (at < main && at < body.size())
    {
        size_t end = body.find('\n', at);
        if (end == std::string::npos)
            end = body.size();
        // A definition starts a line: [precision] type name(
        std::vector<std::string> words;
        // Reads up to three words from the first column, parted by single blanks. Indented
        // statements give none, so just lines that start at the left margin can match. "highp
        // float ShadowTerm()" gives highp, float and ShadowTerm and stops at the parenthesis.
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
        // The name is the second word, or the third after a precision word. Together with the
        // parenthesis that must follow, this tells a function from a global variable.
        const size_t nameIndex = precision ? 2 : 1;
        if (words.size() == nameIndex + 1 && i < end && body[i] == '(')
        {
            // The body runs to the brace that closes its first one.
            const size_t open = body.find('{', i);
            size_t close = open, depth = 0;
            for (; close != std::string::npos && close < body.size(); ++close)
                if (body[close] == '{')
                    ++depth;
                else if (body[close] == '}' && --depth == 0)
                    break;
            // Compares whole words of the function's own body; reads made by functions it calls do
            // not count. In the kForwardLitFS variant without keywords, ShadowTerm and Attenuation
            // just return 1.0, so neither is listed and both keep their empty parameter lists.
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
        // Goes on with the next line, not behind the function just examined. Its indented lines
        // and lone braces do not look like a definition, so nothing is listed twice.
        at = end + 1;
    }
    return names;
}

// The type has to fit the lookup the stage makes: sample_compare, used for shadow samplers, exists
// on depth textures only. Sampler names other than the two listed count as plain 2D textures.
const char* MetalTextureType(const std::string& sampler)
{
    return sampler == "samplerCube" ? "texturecube<float>" : sampler == "sampler2DShadow" ? "depth2d<float>" : "texture2d<float>";
}

// What a function that needs the stage's context takes (definition) or is given (call).
std::string ContextParameters(const GlslStage& stage, bool vertex, bool definition)
{
    // Definition and call go through the same conditions in the same order, because arguments are
    // matched by position. A fragment stage without varyings gets no _mtl_i, since
    // MetalFragmentProgram declares no input structure for it.
    std::vector<std::string> items;
    if (vertex || !stage.outputs.empty())
        items.push_back(definition ? "xlatMtlShaderInput _mtl_i" : "_mtl_i");
    if (!stage.uniforms.empty())
        items.push_back(definition ? "constant xlatMtlShaderUniform& _mtl_u" : "_mtl_u");
    // Each texture travels with its sampler, under the names the prelude's macros put together, so
    // TEX2D works in a helper just as in the entry function. For _MainTex a call gets "_MainTex,
    // _mtlsmp__MainTex".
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
    const std::string& in = stage.body;
    // Taken from the body before any renaming, as the search compares its words with the declared
    // GLSL names.
    const std::vector<std::string> contextual = FunctionsNeedingContext(stage);
    std::string out;
    for (size_t i = 0; i < in.size();)
    {
        // Signs and blanks are copied one by one, numbers in one go. The look back at the previous
        // character is reached just for a plus or minus inside a number, which has a digit before
        // it, so it cannot run off the start of the text.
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
        // Keeps swizzles and fields untouched: in "world.xyz" the part after the dot is copied
        // even if a declaration had the same name.
        const bool member = i > 0 && in[i - 1] == '.';
        i = end;
        // The blanks after the precision word go with it. "highp float ShadowTerm()" thus becomes
        // "float ShadowTerm(", and the test for a definition further down needs exactly that form,
        // one word and one blank.
        if (word == "lowp" || word == "mediump" || word == "highp")
        {
            while (i < in.size() && in[i] == ' ')
                ++i;
            continue;
        }
        // The first rule that fits wins, so fixed words such as FRAGCOLOR are replaced before the
        // declared names are looked up. Scopes are not known here: a local variable or parameter
        // with the name of a uniform would get the prefix too, so stage texts have to keep such
        // names distinct.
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
            const std::string before = out.substr(lineStart);
            // before is what this output line holds so far. "float " has its only blank at the
            // end, so it marks a definition; an indented statement has a blank at position 0, so
            // it marks a call. Calls must therefore not follow a single word at the left margin.
            const bool definition = !before.empty() && before.back() == ' ' &&
                                    before.find_first_of(" ") == before.size() - 1;
            const std::string context = ContextParameters(stage, vertex, definition);
            out += word + "(" + context;
            // Steps over the parenthesis that was just written. The comma is added only if
            // arguments follow: "ShadowTerm()" becomes "ShadowTerm(_mtl_i, ...)", with no comma
            // left hanging before the closing parenthesis.
            ++i;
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

// Links a GLSL vertex input to its names in the shader text: name is the input in the stage,
// source and channel are the two parts of the Bind entry.
struct VertexAttribute
{
    const char* name;
    const char* source;
    const char* channel;
    // Serves as a sort key alone. The Metal slot is the place in the sorted list, so gaps between
    // these numbers do no harm, but their order must stay that of the engine's inputs.
    int target;
};

// Returns null for a name outside the table, and MetalVertexProgram then leaves the input out of
// both the bindings and the structure. A stage that needs another input needs a row here first.
const VertexAttribute* FindVertexAttribute(const std::string& name)
{
    static const VertexAttribute kAttributes[] = {{"_glesVertex", "vertex", "Vertex", 0},
                                                  {"_glesColor", "color", "Color", 1},
                                                  {"_glesNormal", "normal", "Normal", 2},
                                                  {"_glesMultiTexCoord0", "texcoord", "TexCoord0", 4},
                                                  {"_glesMultiTexCoord1", "texcoord1", "TexCoord1", 5}};
    for (const VertexAttribute& a : kAttributes)
        if (name == a.name)
            return &a;
    return nullptr;
}

// Metal's layout of a constant structure: each member at its type's alignment (a 3-vector
// takes the room of a 4-vector).
std::string ConstantBufferHeader(const std::vector<GlslDeclaration>& uniforms, std::string& members)
{
    // members stays empty too, and the callers take that as the sign to leave out the structure
    // and its buffer parameter.
    if (uniforms.empty())
        return "";
    std::string entries;
    int offset = 0;
    for (const GlslDeclaration& u : uniforms)
    {
        // The starting values are those of a float; the branches replace them for larger types. A
        // vec3 is given size 16 to match float3 in Metal, so the member after it starts on the
        // next 16-byte step.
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
        // Rounds up to the next multiple of align. A vec4 after a single float at 0 goes to (4 +
        // 15) / 16 * 16 = 16, while a second float stays at 4. These numbers have to match the
        // places the Metal compiler gives the members.
        offset = (offset + align - 1) / align * align;
        entries += entry.replace(entry.find("%d"), 2, std::to_string(offset)) + " ";
        offset += size;
        // Written in the same loop as the entries, so the structure's members and the announced
        // offsets keep one order.
        members += "  " + MetalType(u.type) + " " + u.name + ";\n";
    }
    // The size is rounded up to 16 bytes. kPrePassLightVS has matrices at 0 and 64 and a float at
    // 128; that ends at 132, so the total is 144. BindCB names slot 0, which is the buffer(0) of
    // the entry functions.
    const int total = (offset + 15) / 16 * 16;
    return "ConstBuffer \"$Globals\" " + std::to_string(total) + " " + entries + "BindCB \"$Globals\" 0 ";
}

// Puts the Metal signature in place of "void main()", declares the output structure first and
// returns it last. main's end is taken to be the last brace of the body, so main has to be the
// last function and must run to its end. If main or its braces are not found, the body comes back
// unchanged.
std::string MetalEntry(const std::string& body, const std::string& signature)
{
    const size_t main = body.find("void main()");
    const size_t open = body.find('{', main);
    const size_t close = body.rfind('}');
    if (main == std::string::npos || open == std::string::npos || close == std::string::npos || close < open)
        return body;
    return body.substr(0, main) + signature + " {\n  xlatMtlShaderOutput _mtl_o;" + body.substr(open + 1, close - open - 1) +
           "\n  return _mtl_o;\n}" + body.substr(close + 1);
}

// The lookup macros paste the texture's name onto _mtlsmp_ to reach its sampler, so a lookup must
// name the texture directly and each sampler parameter must be called just that. TEX2D(_MainTex,
// uv) becomes _MainTex.sample(_mtlsmp__MainTex, (float2)(uv)).
const char* const kMetalPrelude = "#include <metal_stdlib>\nusing namespace metal;\n"
                                  "#define TEX2D(t, uv) t.sample(_mtlsmp_##t, (float2)(uv))\n"
                                  "#define TEXCUBE(t, uv) t.sample(_mtlsmp_##t, (float3)(uv))\n"
                                  "#define TEXCUBELOD(t, uv, l) t.sample(_mtlsmp_##t, (float3)(uv), level(l))\n";

std::string MetalVertexProgram(const std::string& vertex)
{
    const GlslStage stage = ParseGlslStage(vertex);
    std::string binds, inputs;
    // The pairs point into stage.inputs and the static attribute table. Both stay as they are for
    // the rest of the function, so the pointers hold through the sort.
    std::vector<std::pair<const VertexAttribute*, const GlslDeclaration*>> attributes;
    for (const GlslDeclaration& d : stage.inputs)
        if (const VertexAttribute* a = FindVertexAttribute(d.name))
            attributes.push_back({a, &d});
    // Attribute slots follow the engine's vertex inputs in their order.
    std::sort(attributes.begin(), attributes.end(),
              [](const auto& a, const auto& b) { return a.first->target < b.first->target; });
    // The index after sorting is the attribute slot, and the Bind entries are written in that
    // order. kCollectShadowsVS declares vertex, texture coordinate, normal; sorted by target they
    // become vertex 0, normal 1 and texture coordinate 2.
    for (size_t i = 0; i < attributes.size(); ++i)
    {
        binds += std::string("Bind \"") + attributes[i].first->source + "\" " + attributes[i].first->channel + " ";
        inputs += "  " + MetalType(attributes[i].second->type) + " " + attributes[i].second->name + " [[attribute(" +
                  std::to_string(i) + ")]];\n";
    }
    std::string members;
    const std::string constants = ConstantBufferHeader(stage.uniforms, members);
    // gl_Position is built into GLSL and has no declaration to copy, so the structure gets it
    // here. MetalBody points the assignments to this member.
    std::string outputs = "  float4 gl_Position [[position]];\n";
    for (const GlslDeclaration& d : stage.outputs)
        outputs += "  " + MetalType(d.type) + " " + d.name + ";\n";
    std::string source = std::string("metal_vs\n") + kMetalPrelude + "struct xlatMtlShaderInput {\n" + inputs +
                         "};\nstruct xlatMtlShaderOutput {\n" + outputs + "};\n";
    std::string signature = "vertex xlatMtlShaderOutput xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]]";
    // Structure and parameter are added together or not at all: MetalBody writes _mtl_u only for
    // declared uniforms, and without any there is nothing it could refer to.
    if (!members.empty())
    {
        source += "struct xlatMtlShaderUniform {\n" + members + "};\n";
        signature += ", constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]";
    }
    source += MetalEntry(MetalBody(stage, true), signature + ")");
    // Bindings and constant layout stand in front of the quoted source, outside the quotes,
    // because they describe the program and are not Metal code.
    return binds + constants + "\"" + source + "\"";
}

std::string MetalFragmentProgram(const std::string& fragment)
{
    const GlslStage stage = ParseGlslStage(fragment);
    std::string members;
    std::string header = ConstantBufferHeader(stage.uniforms, members);
    std::string source = std::string("metal_fs\n") + kMetalPrelude;
    std::string signature = "fragment xlatMtlShaderOutput xlatMtlMain(";
    // Input, constants and textures are each optional, so the comma comes from a separator that
    // stays empty until the first parameter is written. kMagentaFS has none of the three and gets
    // "xlatMtlMain()".
    const char* separator = "";
    // outputs holds the stage's VARY lines here. Their names have to repeat the OUT names of the
    // vertex stage, since the two structures are written separately and nothing here compares
    // them.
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
    // One colour attachment per target. With a single target this is _glesFragData_0, the member
    // that both FRAGCOLOR and GBUFFER0 are renamed to.
    source += "struct xlatMtlShaderOutput {\n";
    for (int i = 0; i < targets; ++i)
        source += "  float4 _glesFragData_" + std::to_string(i) + " [[color(" + std::to_string(i) + ")]];\n";
    source += "};\n";
    bool shadow = false;
    for (const GlslDeclaration& t : stage.textures)
        shadow = shadow || t.type == "sampler2DShadow";
    // Defines SHADOW2D, which MetalBody writes in place of texture. The fixed sampler compares
    // with less_equal, so the lookup gives 1 where the receiver's depth is at or before the stored
    // one and 0 behind it, blended by the linear filter.
    if (shadow)
        source += "constexpr sampler _mtl_xl_shadow_sampler(address::clamp_to_edge, filter::linear, compare_func::less_equal);\n"
                  "#define SHADOW2D(t, p) t.sample_compare(_mtl_xl_shadow_sampler, ((float3)(p)).xy, ((float3)(p)).z)\n";
    if (!members.empty())
    {
        source += "struct xlatMtlShaderUniform {\n" + members + "};\n";
        signature += separator + std::string("constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]");
        separator = ", ";
    }
    // One number serves as SetTexture index, texture slot and sampler slot, and it follows the
    // order of declaration within the variant. In the kForwardLitFS variant with SHADOWS_SCREEN,
    // _MainTex is 0 and _ShadowMapTexture is 1.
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

// The vertex program carries both stages; the fragment slot holds the empty GLSL program. Metal
// has a program for each slot.
std::string Programs(const char* vertex, const char* fragment)
{
    // The sources are pasted between plain double quotes with no escaping, so a stage text must
    // not contain that character.
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(true, vertex, fragment) +
           "\" } SubProgram \"gles \" { \"" + StageText(false, vertex, fragment) + "\" } SubProgram \"metal \" { " +
           MetalVertexProgram(vertex) +
           " } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } "
           "SubProgram \"metal \" { " + MetalFragmentProgram(fragment) + " } }\n";
}

// One keyword variant of a program: its keywords, each also defined for the stage text.
struct Variant
{
    // The strings are not copied: the list holds pointers, which the callers fill with literals.
    std::vector<const char*> keywords;
    // Only OpenGL ES 3 has depth-compare samplers without an extension.
    bool es3Only = false;
};

std::string VariantStage(bool es3, const Variant& v, const char* vertex, const char* fragment, const char* extra)
{
    // Defines from extra come first, then one line "#define NAME 1" per keyword. They end up ahead
    // of both stages, so vertex and fragment code see the same set.
    std::string defines = extra ? extra : "";
    for (const char* k : v.keywords)
        defines += std::string("#define ") + k + " 1\n";
    // OpenGL ES 2 text has no version line, so there the defines go after the "!!GLES" marker
    // line. At both levels they land before the stage macros and before the first #ifdef that
    // might test them.
    std::string t = StageText(es3, vertex, fragment);
    // After the version line, which must come first.
    const size_t line = t.find('\n', t.find(es3 ? "#version" : "!!GLES"));
    return t.insert(line + 1, defines);
}

// The Keywords line of a variant's sub-program (nothing for the variant without keywords).
std::string KeywordsLine(const Variant& v)
{
    // For POINT and SHADOWS_CUBE the result is ' Keywords { "POINT" "SHADOWS_CUBE" }'. It starts
    // with a blank so that it can be appended directly after an opening brace.
    if (v.keywords.empty())
        return "";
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
        // Resolved per variant because the translator would otherwise collect declarations from
        // all branches. kCasterVS without keywords thus has no _LightPositionRange in its buffer,
        // while its SHADOWS_CUBE variant has.
        const std::string resolved = ResolveConditionals(stage, VariantNames(v.keywords, extra));
        t += " SubProgram \"metal \" {" + KeywordsLine(v) + " " +
             (vertex ? MetalVertexProgram(resolved) : MetalFragmentProgram(resolved)) + " }";
    }
    return t;
}

// extra: defines of every variant that are not keywords (which pass it is).
std::string VariantPrograms(const std::vector<Variant>& variants, const char* vertex, const char* fragment,
                            const char* extra = nullptr)
{
    // The OpenGL ES sub-programs go into the vertex slot alone, as each carries both stages; the
    // fragment slot gets one empty program per level, without keywords. Metal gets a program for
    // each variant in both slots.
    std::string t = "Program \"vp\" {";
    for (bool es3 : {true, false})
        for (const Variant& v : variants)
        {
            // Leaves depth-compare variants out of the OpenGL ES 2 list. The Metal list built
            // afterwards does not look at this flag.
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
    // A copy of what StageText writes for the OpenGL ES 3 output. The search below needs it to be
    // identical, both lines and their newlines included.
    static const std::string kSingleOutput = "out mediump vec4 velto_FragColor;\n#define FRAGCOLOR velto_FragColor\n";
    std::string t = "Program \"vp\" {";
    for (bool es3 : {true, false})
        for (const Variant& v : variants)
        {
            std::string stage = VariantStage(es3, v, vertex, fragment, nullptr);
            // OpenGL ES 3 trades the single output for four numbered ones, which removes FRAGCOLOR
            // too, so a G-buffer stage may write GBUFFER0 to GBUFFER3 only. At the other level
            // GBUFFER0 stands for gl_FragColor, and the rest are plain variables whose values are
            // lost. The 25 added there is the length of the searched line with its newline.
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

// For passes whose colour does not depend on the mesh, such as the error shader's magenta and the
// splash shadow caster's black.
const char* const kPositionOnlyVS = R"(IN highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; })";

// Depth bias in view depth units (x) and along the normal in world units (z), from the light.
const char* const kCasterVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 velto_MatrixVP;
uniform highp mat4 _Object2World;
uniform highp vec4 velto_LightShadowBias;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
OUT highp vec3 v_LightVector;
#endif
void main()
{
    highp vec4 world = _Object2World * _glesVertex;
    highp vec3 n = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    world.xyz -= n * velto_LightShadowBias.z;
    gl_Position = velto_MatrixVP * world;
    gl_Position.z += velto_LightShadowBias.x * gl_Position.w;
#ifdef SHADOWS_CUBE
    v_LightVector = world.xyz - _LightPositionRange.xyz;
#endif
})";
// A point light's cube holds each caster's distance to the light over its range.
const char* const kCasterFS = R"(#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
VARY highp vec3 v_LightVector;
void main() { FRAGCOLOR = vec4(length(v_LightVector) * _LightPositionRange.w); }
#else
void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }
#endif)";
// The collector's quad carries each corner's far-plane position in view space as its normal.
const char* const kCollectShadowsVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
OUT highp vec3 v_Ray;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xy; v_Ray = _glesNormal; })";
// Per-vertex lighting from the first four vertex lights (view space) and the ambient colour.
const char* const kVertexLitVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _MainTex_ST;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 velto_LightPosition0;
uniform highp vec4 velto_LightPosition1;
uniform highp vec4 velto_LightPosition2;
uniform highp vec4 velto_LightPosition3;
uniform lowp vec4 velto_LightColor0;
uniform lowp vec4 velto_LightColor1;
uniform lowp vec4 velto_LightColor2;
uniform lowp vec4 velto_LightColor3;
uniform highp vec4 velto_LightAtten0;
uniform highp vec4 velto_LightAtten1;
uniform highp vec4 velto_LightAtten2;
uniform highp vec4 velto_LightAtten3;
OUT lowp vec4 v_Color;
OUT highp vec2 v_TexCoord0;
highp vec3 Light(highp vec3 p, highp vec3 n, highp vec4 position, lowp vec4 color, highp vec4 atten)
{
    highp vec3 d = position.xyz - p * position.w;
    highp float lengthSq = max(dot(d, d), 1e-6);
    highp float a = 1.0 / (1.0 + lengthSq * atten.z);
    return color.rgb * max(dot(n, d * inversesqrt(lengthSq)), 0.0) * a;
}
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 p = (glstate_matrix_modelview0 * _glesVertex).xyz;
    highp vec3 n = normalize((glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    highp vec3 c = glstate_lightmodel_ambient.rgb * 2.0;
    c += Light(p, n, velto_LightPosition0, velto_LightColor0, velto_LightAtten0);
    c += Light(p, n, velto_LightPosition1, velto_LightColor1, velto_LightAtten1);
    c += Light(p, n, velto_LightPosition2, velto_LightColor2, velto_LightAtten2);
    c += Light(p, n, velto_LightPosition3, velto_LightColor3, velto_LightAtten3);
    v_Color = vec4(c, 1.0);
    v_TexCoord0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";
// Passes the vertex colour on unchanged. The clear passes use it, so the clear colour comes in
// with the vertices and not from a material property.
const char* const kColorVS = R"(IN highp vec4 _glesVertex;
IN lowp vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
OUT lowp vec4 v_Color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_Color = _glesColor; })";

// Scales the texture coordinate by _MainTex_ST.xy, then shifts it by zw: 0.5 with scale 2 and
// offset 0.25 gives 1.25.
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

// Unlike kTexColorVS it takes the coordinates as they are, without _MainTex_ST, so the copy,
// combine and blur passes sample the exact position that the mesh gives.
const char* const kTexVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xy; })";

// The second coordinate comes from the vertex's view-space position through _GUIClipTextureMatrix,
// not from the mesh. The clip mask therefore stays where that matrix puts it, however the
// element's own texture is mapped.
const char* const kClipVS = R"(IN highp vec4 _glesVertex;
IN lowp vec4 _glesColor;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
OUT lowp vec4 v_Color;
OUT highp vec2 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Color = _glesColor;
    v_TexCoord0 = _glesMultiTexCoord0.xy;
    v_TexCoord1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
})";

// Hands on the full three-part coordinate as a direction. It need not have length 1, since a cube
// lookup depends on the direction alone.
const char* const kCubeVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec3 v_TexCoord0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xyz; })";

// View space looks along negative z, so the sign is turned to make depth grow with distance, and
// _ProjectionParams.w scales it. The 1e-6 keeps normalize from dividing by zero: a mesh normal of
// (0, 0, 0) becomes (0, 0, 1).
const char* const kDepthNormalVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
OUT highp vec4 v_TexCoord0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
})";

const char* const kUV1VS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
void main()
{
    gl_Position = vec4(_glesMultiTexCoord1.xy * 2.0 - 1.0, 0.0, 1.0) + 0.0 * (glstate_matrix_mvp * _glesVertex);
    v_TexCoord0 = _glesMultiTexCoord1.xy;
})";

const char* const kMagentaFS = "void main() { FRAGCOLOR = vec4(1.0, 0.0, 1.0, 1.0); }";
const char* const kVertexColorFS = "VARY lowp vec4 v_Color;\nvoid main() { FRAGCOLOR = v_Color; }";

const char* const kColoredFS = R"(uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
void main() { FRAGCOLOR = v_Color * _Color; })";

const char* const kTexTimesColorFS = R"(uniform sampler2D _MainTex;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_MainTex, v_TexCoord0) * v_Color; })";

// Doubles the product, so a vertex colour of 0.5 leaves the texture unchanged (2 * 0.5 = 1) and
// higher values brighten it. Alpha is doubled in the same way.
const char* const kGUITextureFS = R"(uniform sampler2D _MainTex;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = 2.0 * TEX2D(_MainTex, v_TexCoord0) * v_Color; })";

// The mask acts on alpha alone; the recipe's SrcAlpha blending then fades the pixel out. Colour
// stays untouched, so edges do not darken.
const char* const kGUIClipFS = R"(uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0) * v_Color;
    c.a *= TEX2D(_GUIClipTexture, v_TexCoord1).a;
    FRAGCOLOR = c;
})";

// The main texture gives coverage only: its alpha scales the vertex alpha and its colour is
// ignored. With text alpha 0.5 and mask alpha 0.5, a quarter of the vertex alpha is left.
const char* const kGUIClipTextFS = R"(uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    lowp vec4 c = v_Color;
    c.a *= TEX2D(_MainTex, v_TexCoord0).a * TEX2D(_GUIClipTexture, v_TexCoord1).a;
    FRAGCOLOR = c;
})";

const char* const kBlitFS = R"(uniform sampler2D _MainTex;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_MainTex, v_TexCoord0); })";

// Colour comes from the vertices and shape from the falloff texture's alpha. The product also
// darkens rgb, as the halo recipe's blend does not look at source alpha.
const char* const kHaloFS = R"(uniform sampler2D _HaloFalloff;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = v_Color * TEX2D(_HaloFalloff, v_TexCoord0).a; })";

// The flare texture is a global the flare manager sets per flare, not a material property.
const char* const kFlareFS = R"(uniform sampler2D _FlareTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_FlareTexture, v_TexCoord0) * v_Color; })";

// Multiplies colour by alpha because the sprite recipe blends with One OneMinusSrcAlpha. White at
// alpha 0.5 is written as 0.5 and adds to half of the background. Changing only the shader or only
// the blend state would break transparent edges.
const char* const kSpriteFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main()
{
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0) * v_Color * _Color;
    c.rgb *= c.a;
    FRAGCOLOR = c;
})";

// _TextureSampleAdd is added to the sample before tinting. With (1, 1, 1, 0) a sample of (0, 0, 0,
// 0.7) becomes white at alpha 0.7, so a texture that carries only alpha can still be tinted.
const char* const kUIFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _TextureSampleAdd;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = (TEX2D(_MainTex, v_TexCoord0) + _TextureSampleAdd) * v_Color * _Color; })";

// Takes the colour from vertex and material and only the coverage from the texture's alpha, so the
// rgb stored in a font texture has no effect.
const char* const kTextFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main()
{
    lowp vec4 c = v_Color * _Color;
    c.a *= TEX2D(_MainTex, v_TexCoord0).a;
    FRAGCOLOR = c;
})";

// The forward passes of the lit shader: the base pass with the main directional light and the
// ambient, the additive pass with one more light. A shadow variant multiplies the light by the
// receiver's shadow term: 1 lit, 1 - strength in shadow.
const char* const kForwardLitVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
uniform highp vec4 _MainTex_ST;
OUT highp vec3 v_Normal;
OUT highp vec2 v_TexCoord0;
OUT highp vec3 v_World;
OUT highp vec4 v_Clip;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Clip = gl_Position;
    v_World = (_Object2World * _glesVertex).xyz;
    v_Normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
    v_TexCoord0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";

// ShadowTerm has one branch per kind of map, and each gives 1 when lit and _LightShadowData.x in
// shadow; the small constants subtracted from the receiver's depth keep a surface from shadowing
// itself. _WorldSpaceLightPos0.w of 0 makes xyz a direction, 1 a position. Attenuation measures in
// light space, where the range has length 1: at half range it gives 1 - 0.25 = 0.75. The spot cone
// ends where xy / w reaches length 0.5. The additive pass writes alpha 0, so adding leaves the
// target's alpha alone.
const char* const kForwardLitFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform lowp vec4 _LightColor0;
uniform highp mat4 _LightMatrix0;
uniform lowp vec4 glstate_lightmodel_ambient;
uniform highp vec4 _LightShadowData;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightPositionRange;
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE)
uniform highp sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2D _ShadowMapTexture;
#endif
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
highp float ShadowTerm()
{
#if defined(SHADOWS_SCREEN)
    return TEX2D(_ShadowMapTexture, v_Clip.xy / v_Clip.w * 0.5 + 0.5).r;
#elif defined(SHADOWS_CUBE)
    highp vec3 v = v_World - _LightPositionRange.xyz;
    highp float stored = TEXCUBE(_ShadowMapTexture, v).r;
    return length(v) * _LightPositionRange.w - 0.02 > stored ? _LightShadowData.x : 1.0;
#elif defined(SHADOWS_DEPTH) && defined(SHADOWS_NATIVE)
    highp vec4 coord = _World2Shadow * vec4(v_World, 1.0);
    return mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord.xyz / coord.w));
#elif defined(SHADOWS_DEPTH)
    highp vec4 coord = _World2Shadow * vec4(v_World, 1.0);
    highp vec3 p = coord.xyz / coord.w;
    return p.z - 0.01 > TEX2D(_ShadowMapTexture, p.xy).r ? _LightShadowData.x : 1.0;
#else
    return 1.0;
#endif
}
// Point and spot lights fade to nothing at their range; a spot lights only inside its cone.
highp float Attenuation()
{
#if defined(POINT) || defined(SPOT)
    highp vec4 l = _LightMatrix0 * vec4(v_World, 1.0);
    highp float falloff = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    falloff *= l.w > 0.0 && dot(cone, cone) < 0.25 ? 1.0 : 0.0;
#endif
    return falloff;
#else
    return 1.0;
#endif
}
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 toLight = _WorldSpaceLightPos0.xyz - v_World * _WorldSpaceLightPos0.w;
    highp float ndotl = max(dot(normalize(v_Normal), normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0);
    highp vec3 light = _LightColor0.rgb * ndotl * Attenuation() * ShadowTerm();
#ifdef FORWARD_ADD
    FRAGCOLOR = vec4(albedo.rgb * light, 0.0);
#else
    FRAGCOLOR = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb * 2.0 + light), albedo.a);
#endif
})";

// Deferred lighting. The light pass draws each light's volume (or a screen quad, whose normal
// carries the camera-space ray) and lights the pixel from the scene depth and the world normal the
// base pass wrote. Without high range the light buffer holds exp2(-light), multiplied together,
// so one pass per light adds in log space and the cleared white buffer means no light.
const char* const kPrePassLightVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
OUT highp vec4 v_Screen;
OUT highp vec3 v_Ray;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Screen = gl_Position;
    highp vec3 view = (glstate_matrix_modelview0 * _glesVertex).xyz;
    v_Ray = mix(vec3(view.xy, -view.z), _glesNormal, _LightAsQuad);
})";

// Rebuilds the pixel's world position: the ray is stretched until its z is _ProjectionParams.z,
// divided by the term that makes the stored depth linear, and taken to world space by
// _CameraToWorld. The normal is unpacked from 0..1 to -1..1. Directional lights skip the distance
// fade. The last branch has to match the blend state of the pass: plain light is added,
// exp2(-light) is multiplied.
const char* const kPrePassLightFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
VARY highp vec4 v_Screen;
VARY highp vec3 v_Ray;
void main()
{
    highp vec2 uv = v_Screen.xy / v_Screen.w * 0.5 + 0.5;
    highp float depth = TEX2D(_CameraDepthTexture, uv).r;
    highp vec3 ray = v_Ray * (_ProjectionParams.z / v_Ray.z);
    highp vec3 world = (_CameraToWorld * vec4(ray / (_ZBufferParams.x * depth + _ZBufferParams.y), 1.0)).xyz;
    highp vec3 n = normalize(TEX2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#else
    highp vec3 toLight = _LightPos.xyz - world;
    highp vec4 l = _LightMatrix0 * vec4(world, 1.0);
    highp float atten = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    atten *= l.w > 0.0 && dot(cone, cone) < 0.25 ? 1.0 : 0.0;
#endif
#endif
    highp vec3 light = _LightColor.rgb * max(dot(n, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0) * atten;
#ifdef HDR_LIGHT_BUFFER
    FRAGCOLOR = vec4(light, 1.0);
#else
    FRAGCOLOR = vec4(exp2(-light), 1.0);
#endif
})";

// The base pass writes the world normal; the final pass lights the albedo by the light buffer
// and the ambient colour, as the forward base pass does.
const char* const kPrePassBaseFS = R"(VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main() { FRAGCOLOR = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0); })";

const char* const kPrePassFinalFS = R"(uniform sampler2D _MainTex;
uniform highp sampler2D _LightBuffer;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 buffered = TEX2D(_LightBuffer, v_Clip.xy / v_Clip.w * 0.5 + 0.5).rgb;
#ifdef HDR_LIGHT_BUFFER
    highp vec3 light = buffered;
#else
    highp vec3 light = -log2(max(buffered, vec3(1e-4)));
#endif
    FRAGCOLOR = vec4(albedo.rgb * (glstate_lightmodel_ambient.rgb * 2.0 + light), albedo.a);
})";

// Deferred shading. The G-buffer pass writes albedo, (no) specular, the world normal and the
// ambient-lit albedo into four targets at once. Outside high range the fourth target holds
// exp2(-light) as the light buffer above does, so the lights multiply into it and the final pass
// takes the log back; in high range it is the camera's own target and the lights add into it.
// Alpha in the fourth target marks drawn pixels, so the final pass leaves the background alone.
const char* const kGBufferFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 glstate_lightmodel_ambient;
VARY highp vec3 v_Normal;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_World;
VARY highp vec4 v_Clip;
void main()
{
    lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color;
    highp vec3 ambient = albedo.rgb * glstate_lightmodel_ambient.rgb * 2.0;
    GBUFFER0 = vec4(albedo.rgb, 1.0);
    GBUFFER1 = vec4(0.0);
    GBUFFER2 = vec4(normalize(v_Normal) * 0.5 + 0.5, 1.0);
#ifdef VELTO_HDR_ON
    GBUFFER3 = vec4(ambient, 1.0);
#else
    GBUFFER3 = vec4(exp2(-ambient), 1.0);
#endif
})";

// One light over the G-buffer: the light pass of the deferred lighting path with the albedo
// applied here, and the light's cookie: projected for a spot light, in light space for a
// directional light, a cube around a point light.
const char* const kDeferredShadingLightFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform highp sampler2D _CameraGBufferTexture2;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#else
uniform sampler2D _LightTexture0;
#endif
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp mat4 _CameraToWorld;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp mat4 _LightMatrix0;
VARY highp vec4 v_Screen;
VARY highp vec3 v_Ray;
void main()
{
    highp vec2 uv = v_Screen.xy / v_Screen.w * 0.5 + 0.5;
    highp float depth = TEX2D(_CameraDepthTexture, uv).r;
    highp vec3 ray = v_Ray * (_ProjectionParams.z / v_Ray.z);
    highp vec3 world = (_CameraToWorld * vec4(ray / (_ZBufferParams.x * depth + _ZBufferParams.y), 1.0)).xyz;
    highp vec3 n = normalize(TEX2D(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec4 l = _LightMatrix0 * vec4(world, 1.0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    highp vec3 toLight = -_LightDir.xyz;
    highp float atten = 1.0;
#if defined(DIRECTIONAL_COOKIE)
    atten *= TEX2D(_LightTexture0, l.xy).a;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - world;
    highp float atten = clamp(1.0 - dot(l.xyz, l.xyz), 0.0, 1.0);
#if defined(SPOT)
    highp vec2 cone = l.xy / max(l.w, 1e-6);
    atten *= l.w > 0.0 && dot(cone, cone) < 0.25 ? TEX2D(_LightTexture0, cone + 0.5).a : 0.0;
#elif defined(POINT_COOKIE)
    atten *= TEXCUBE(_LightTexture0, l.xyz).a;
#endif
#endif
    highp vec3 light = _LightColor.rgb * max(dot(n, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0) * atten;
    highp vec3 lit = TEX2D(_CameraGBufferTexture0, uv).rgb * light;
#ifdef VELTO_HDR_ON
    FRAGCOLOR = vec4(lit, 0.0);
#else
    FRAGCOLOR = vec4(exp2(-lit), 1.0);
#endif
})";

// Takes the light back out of its exp2 form and hands on the stored alpha, which the pass uses as
// blend weight. That mark survives the lights because kDeferredShadingLightFS writes alpha 1 where
// targets are multiplied and 0 where they are added.
const char* const kDeferredShadingFinalFS = R"(uniform highp sampler2D _LightBuffer;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec4 buffered = TEX2D(_LightBuffer, v_TexCoord0);
    FRAGCOLOR = vec4(-log2(max(buffered.rgb, vec3(1e-4))), buffered.a);
})";

// Depth to a view position along the corner ray, to the world, to the shadow map; the shadow term
// (1 lit, 1 - strength shadowed) in every channel.
const char* const kCollectShadowsFS = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
VARY highp vec2 v_TexCoord0;
VARY highp vec3 v_Ray;
void main()
{
    highp float depth = TEX2D(_CameraDepthTexture, v_TexCoord0).r;
    // Perspective: along the corner ray by the linear depth; orthographic: straight back from the
    // pixel, the depth running linearly from near to far.
    highp vec3 view = velto_OrthoParams.w > 0.5
        ? vec3(v_Ray.xy, mix(_ProjectionParams.y, _ProjectionParams.z, depth))
        : v_Ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec4 world = _CameraToWorld * vec4(view, 1.0);
    highp vec4 coord = _World2Shadow * world;
    highp vec3 p = coord.xyz / coord.w;
    highp float stored = TEX2D(_ShadowMapTexture, p.xy).r;
    highp float shadow = p.z - 0.01 > stored ? _LightShadowData.x : 1.0;
    FRAGCOLOR = vec4(shadow);
})";
// Only rgb is lit; alpha comes from texture and tint, because kVertexLitVS puts a constant 1 into
// the alpha of v_Color.
const char* const kVertexLitFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { lowp vec4 albedo = TEX2D(_MainTex, v_TexCoord0) * _Color; FRAGCOLOR = vec4(albedo.rgb * v_Color.rgb, albedo.a); })";
const char* const kDepthNormalFS = R"(VARY highp vec4 v_TexCoord0;
void main()
{
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
})";

// Alpha-tested objects: the texture's coordinates ride along, and pixels under the cut-off are
// dropped as the object's own pass drops them.
const char* const kDepthNormalCutoutVS = R"(IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _MainTex_ST;
OUT highp vec4 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
    v_TexCoord1 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
})";
// Uses the same packing as kDepthNormalFS, so readers can treat both kinds of object alike; the
// two must change together. The comparison is strict, so an alpha equal to _Cutoff is kept.
const char* const kDepthNormalCutoutFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
VARY highp vec4 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    if (TEX2D(_MainTex, v_TexCoord1).a * _Color.a < _Cutoff)
        discard;
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
})";

// The depth-normals replacement shader: one sub-shader per "RenderType" it draws; objects of any
// other type (transparent ones) are left out of the texture.
std::string DepthNormalsText()
{
    // Put together by hand because Compose writes a single sub-shader and this text needs two.
    // Programs is enough here, as neither stage pair has keyword variants. Cut-out objects are
    // drawn with culling off, so their back faces are filled in too.
    return std::string("Shader \"Hidden/Camera-DepthNormalTexture\" {\n") +
           "Properties {\n_MainTex (\"Base\", 2D) = \"white\" { }\n_Color (\"Color\", Color) = (1,1,1,1)\n"
           "_Cutoff (\"Alpha cutoff\", Float) = 0.5\n}\n" +
           "SubShader {\nTags { \"RenderType\"=\"Opaque\" }\nPass {\n" +
           Programs(kDepthNormalVS, kDepthNormalFS) + "}\n}\n" +
           "SubShader {\nTags { \"RenderType\"=\"TransparentCutout\" }\nPass {\nCull Off\n" +
           Programs(kDepthNormalCutoutVS, kDepthNormalCutoutFS) + "}\n}\n" +
           "Fallback Off\n}\n";
}

// Unpacking and packing again leaves x and y as they were stored. In effect the pass keeps the
// normal's first two parts and puts the raw depth value, not a linear one, in the place of z.
const char* const kCombineDepthNormalsFS = R"(uniform sampler2D _CameraNormalsTexture;
uniform sampler2D _CameraDepthTexture;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec3 n = TEX2D(_CameraNormalsTexture, v_TexCoord0).xyz * 2.0 - 1.0;
    highp float d = TEX2D(_CameraDepthTexture, v_TexCoord0).r;
    FRAGCOLOR = vec4(n.xy * 0.5 + 0.5, d, 1.0);
})";

// Reads one chosen mip level. Where TEXCUBELOD falls back to a plain cube lookup, _Level has no
// influence on the result.
const char* const kCubeCopyFS = R"(uniform highp samplerCube _MainTex;
uniform highp float _Level;
VARY highp vec3 v_TexCoord0;
void main() { FRAGCOLOR = TEXCUBELOD(_MainTex, v_TexCoord0, _Level); })";

// A gaussian (sigma _Radius / 2) over a grid of (2 _Radius + 1)^2 taps around the direction, in
// the plane of its face, _Texel * _Scale apart: one blur step of the probe's mip chain.
const char* const kCubeBlurFS = R"(uniform highp samplerCube _MainTex;
uniform highp float _Level;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
VARY highp vec3 v_TexCoord0;
void main()
{
    highp vec3 d = v_TexCoord0;
    highp vec3 a = abs(d);
    highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 v = normalize(cross(d, u));
    u = normalize(cross(v, d));
    highp float m = max(a.x, max(a.y, a.z));
    highp float step = 2.0 * _Texel * _Scale * m;
    highp float sigma = max(_Radius * 0.5, 0.5);
    highp vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
        {
            highp float fi = float(i), fj = float(j);
            if (abs(fi) > _Radius || abs(fj) > _Radius)
                continue;
            highp float w = exp(-(fi * fi + fj * fj) / (2.0 * sigma * sigma));
            sum += w * TEXCUBELOD(_MainTex, d + (fi * u + fj * v) * step, _Level);
            total += w;
        }
    FRAGCOLOR = sum / total;
})";

// mix weighs its second value by _value, and the second value is _TexA: 0 shows _TexB, 1 shows
// _TexA, and 0.25 gives three quarters of _TexB.
const char* const kCubeBlendFS = R"(uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
VARY highp vec3 v_TexCoord0;
void main() { FRAGCOLOR = mix(TEXCUBELOD(_TexB, v_TexCoord0, _Level), TEXCUBELOD(_TexA, v_TexCoord0, _Level), _value); })";

// Sets alpha to 1, so a texture with transparent parts is still written as a solid colour.
const char* const kTextureUVFS = R"(uniform sampler2D _MainTex;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, v_TexCoord0).rgb, 1.0); })";

// Shows the coordinates as colour, u in red and v in green. Together with kUV1VS, which passes the
// coordinate it also uses as position, this paints a mesh's layout.
const char* const kUVsFS = R"(VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = vec4(v_TexCoord0, 0.0, 1.0); })";

const char* const kBlackFS = "void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }";

// Averages the four diagonal neighbours, one texel away each way; the centre itself is not
// sampled. The step comes from _MainTex_TexelSize, so it follows the size of the source texture.
const char* const kBlurFS = R"(uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
VARY highp vec2 v_TexCoord0;
void main()
{
    highp vec2 d = _MainTex_TexelSize.xy;
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0 + vec2(-d.x, -d.y)) + TEX2D(_MainTex, v_TexCoord0 + vec2(d.x, -d.y)) +
                  TEX2D(_MainTex, v_TexCoord0 + vec2(-d.x, d.y)) + TEX2D(_MainTex, v_TexCoord0 + vec2(d.x, d.y));
    FRAGCOLOR = c * 0.25;
})";

// State for passes that cover the whole target and must neither test nor write depth. It ends in a
// newline so that more state can follow, as the resolve pass in DeferredShadingPasses does with
// its Blend line.
const char* const kOverlayState = "ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n";
// Names in square brackets are read from properties when the pass is set up. Each name used here
// has its default in kUIStencilProperties, so the two constants belong together.
const char* const kUIStencil =
    "Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask] "
    "WriteMask [_StencilWriteMask] }\n";
// Also holds _ColorMask, which the UI state in MakeTexts reads next to the stencil block.
// MakeTexts appends this to the texture and tint properties, which is why each line ends in a
// newline.
const char* const kUIStencilProperties =
    "_StencilComp (\"Stencil Comparison\", Float) = 8\n_Stencil (\"Stencil ID\", Float) = 0\n"
    "_StencilOp (\"Stencil Operation\", Float) = 0\n_StencilWriteMask (\"Stencil Write Mask\", Float) = 255\n"
    "_StencilReadMask (\"Stencil Read Mask\", Float) = 255\n_ColorMask (\"Color Mask\", Float) = 15\n";

// One row of the table in MakeTexts. Rows are filled by position, so a new field belongs at the
// end with a default value. The struct owns nothing: its strings have to live until Compose has
// copied them.
struct Recipe
{
    // The key that FindBuiltinShaderText searches by, unlike name, which is written into the
    // shader text itself.
    const char* resource;
    const char* name;
    const char* properties;
    const char* tags;
    // Pasted in at the top of the pass ahead of the programs, so it can hold more than render
    // state: the VertexLit row puts the pass's Tags line here.
    const char* state;
    const char* vertex;
    const char* fragment;
    // Further passes, placed after the main ones but still inside the sub-shader. The clear shader
    // and the shadow casters come in this way.
    const char* tail;
    // Passes in place of the one of state, vertex and fragment.
    const char* passes = nullptr;
};

// Null and empty text are treated alike for properties and tags, so those blocks appear only with
// content. If passes is set, then state, vertex and fragment are not read and may be null;
// otherwise both stages are needed. The last line closes the sub-shader first and then the shader.
std::string Compose(const Recipe& r)
{
    std::string t = std::string("Shader \"") + r.name + "\" {\n";
    if (r.properties && *r.properties)
        t += std::string("Properties {\n") + r.properties + "}\n";
    t += "SubShader {\n";
    if (r.tags && *r.tags)
        t += std::string("Tags { ") + r.tags + " }\n";
    if (r.passes)
        t += r.passes;
    else
        t += std::string("Pass {\n") + (r.state ? r.state : "") + Programs(r.vertex, r.fragment) + "}\n";
    if (r.tail)
        t += r.tail;
    t += "}\nFallback Off\n}\n";
    return t;
}

// The clear shader has one pass per clear-flag combination (bit 0 colour, 1 depth, 2 stencil),
// so the flags pick the pass; pass 0, which writes nothing, is the recipe's own.
std::string ClearPasses()
{
    // The passes follow the recipe's own pass 0 in rising order, so flags is also the pass index;
    // leaving one out would shift all later ones. Flags 5 (colour and stencil) gives no ColorMask
    // line, ZWrite Off and the stencil block. Flags 2 gives ColorMask 0 and leaves depth writing
    // on.
    std::string p;
    for (int flags = 1; flags < 8; ++flags)
        p += std::string("Pass {\nZTest Always Cull Off ") + ((flags & 1) ? "" : "ColorMask 0\n") +
             ((flags & 2) ? "" : "ZWrite Off\n") +
             ((flags & 4) ? "Stencil { Ref 0 Comp Always Pass Zero }\n" : "") +
             Programs(kColorVS, kVertexColorFS) + "}\n";
    return p;
}

// Lit shaders cast shadows and fill the camera depth texture through this pass.
std::string CasterPass()
{
    // Two variants share the pass: without a keyword the depth buffer is the result and the colour
    // is constant, while SHADOWS_CUBE writes the distance to the light as colour. The LightMode
    // tag is what marks the pass as a shadow caster.
    return std::string("Pass {\nName \"ShadowCaster\"\n") +
           "Tags { \"LightMode\"=\"ShadowCaster\" }\nZWrite On ZTest LEqual\n" +
           VariantPrograms({{}, {{"SHADOWS_CUBE"}}}, kCasterVS, kCasterFS) + "}\n";
}

// Receivers: the base pass takes the main directional light's map (or the collected screen
// texture), the additive pass a directional, spot or point light's.
std::string ForwardLitPasses()
{
    // Four variants: no shadow, a depth map compared in the shader, a depth map compared by the
    // sampler, and the collected screen texture. The true after a keyword list sets es3Only.
    const std::vector<Variant> base = {
        {}, {{"SHADOWS_DEPTH"}}, {{"SHADOWS_DEPTH", "SHADOWS_NATIVE"}, true}, {{"SHADOWS_SCREEN"}}};
    // Two kinds of light times three kinds of shadow gives six variants, and the two for point
    // lights make eight. OpenGL ES 2 gets six of them, because the two with SHADOWS_NATIVE are
    // left out there.
    std::vector<Variant> add;
    for (const char* light : {"DIRECTIONAL", "SPOT"})
        for (const Variant& shadow : {Variant{}, Variant{{"SHADOWS_DEPTH"}}, Variant{{"SHADOWS_DEPTH", "SHADOWS_NATIVE"}, true}})
        {
            Variant v = shadow;
            // Works on a copy, since the list in the loop is constant, and puts the light's
            // keyword ahead of the shadow keywords, for instance SPOT, SHADOWS_DEPTH.
            v.keywords.insert(v.keywords.begin(), light);
            add.push_back(v);
        }
    add.push_back({{"POINT"}});
    add.push_back({{"POINT", "SHADOWS_CUBE"}});
    // All five passes share kForwardLitVS, so each fragment stage declares the same four varyings,
    // used or not. FORWARD_ADD is given as extra text because it belongs to the pass and is no
    // keyword to switch. "{{}}" is a list with one variant that has no keywords, not an empty
    // list.
    return std::string("Pass {\nName \"FORWARD\"\nTags { \"LightMode\"=\"ForwardBase\" }\n") +
           VariantPrograms(base, kForwardLitVS, kForwardLitFS) + "}\n" +
           "Pass {\nName \"FORWARD_DELTA\"\nTags { \"LightMode\"=\"ForwardAdd\" }\nZWrite Off Blend One One\n" +
           VariantPrograms(add, kForwardLitVS, kForwardLitFS, "#define FORWARD_ADD 1\n") + "}\n" +
           "Pass {\nName \"PREPASS\"\nTags { \"LightMode\"=\"PrePassBase\" }\n" +
           VariantPrograms({{}}, kForwardLitVS, kPrePassBaseFS) + "}\n" +
           "Pass {\nName \"PREPASS\"\nTags { \"LightMode\"=\"PrePassFinal\" }\nZWrite Off\n" +
           VariantPrograms({{}, {{"HDR_LIGHT_BUFFER"}}}, kForwardLitVS, kPrePassFinalFS) + "}\n" +
           "Pass {\nName \"DEFERRED\"\nTags { \"LightMode\"=\"Deferred\" }\n" +
           GBufferPrograms({{}, {{"VELTO_HDR_ON"}}}, kForwardLitVS, kGBufferFS) + "}\n";
}

// Pass 0 lights a low-range buffer, pass 1 a high-range one; the loop sets the stencil, culling
// and depth test per light.
std::string PrePassLightingPasses()
{
    const std::vector<Variant> lights = {{{"POINT"}}, {{"SPOT"}}, {{"DIRECTIONAL"}}, {{"POINT_COOKIE"}},
                                         {{"DIRECTIONAL_COOKIE"}}};
    // Each pass pairs a blend mode with the output form that fits it: DstColor Zero multiplies the
    // exp2(-light) values, One One adds plain light. The high-range choice is made by the pass
    // index here, so its define is extra text; the lit shader's final pass makes the same choice
    // by keyword.
    return std::string("Pass {\nZWrite Off Blend DstColor Zero\n") +
           VariantPrograms(lights, kPrePassLightVS, kPrePassLightFS) + "}\n" +
           "Pass {\nZWrite Off Blend One One\n" +
           VariantPrograms(lights, kPrePassLightVS, kPrePassLightFS, "#define HDR_LIGHT_BUFFER 1\n") + "}\n";
}

// Pass 0 lights the G-buffer (blend factors set per frame: added in high range, multiplied
// otherwise); pass 1 resolves the low-range lighting target into the camera's image.
std::string DeferredShadingPasses()
{
    // Five kinds of light, each with and without VELTO_HDR_ON, give ten variants. High range is a
    // keyword here, as a single pass serves both modes and takes its blend factors from
    // properties.
    std::vector<Variant> lights;
    for (const char* light : {"POINT", "SPOT", "DIRECTIONAL", "POINT_COOKIE", "DIRECTIONAL_COOKIE"})
        for (bool hdr : {false, true})
            lights.push_back(hdr ? Variant{{light, "VELTO_HDR_ON"}} : Variant{{light}});
    return std::string("Pass {\nZWrite Off Blend [_SrcBlend] [_DstBlend]\n") +
           VariantPrograms(lights, kPrePassLightVS, kDeferredShadingLightFS) + "}\n" +
           "Pass {\n" + kOverlayState + "Blend SrcAlpha OneMinusSrcAlpha\n" +
           Programs(kTexVS, kDeferredShadingFinalFS) + "}\n";
}

// Fills the table and turns each row into text. The rows store bare pointers, so the strings put
// together at run time are kept in static variables, whose characters stay in place while Compose
// reads them.
std::vector<BuiltinShaderText> MakeTexts()
{
    const char* tex = "_MainTex (\"Texture\", 2D) = \"white\" { }\n";
    const char* texColor = "_MainTex (\"Texture\", 2D) = \"white\" { }\n_Color (\"Tint\", Color) = (1,1,1,1)\n";
    const std::string uiProps = std::string(texColor) + kUIStencilProperties;
    const std::string uiState = std::string("Cull Off Lighting Off ZWrite Off ZTest [velto_GUIZTestMode] ") +
                                "Blend SrcAlpha OneMinusSrcAlpha ColorMask [_ColorMask]\n" + kUIStencil;
    // Copies of the local strings, which would be gone when the function returns. Like the pass
    // texts after them they are built on the first call only.
    static const std::string s_UIState = uiState;
    static const std::string s_UIProps = uiProps;
    static const std::string s_ClearPasses = ClearPasses();
    static const std::string s_CasterPass = CasterPass();
    static const std::string s_ForwardLitPasses = ForwardLitPasses();
    static const std::string s_PrePassLightingPasses = PrePassLightingPasses();
    static const std::string s_DeferredShadingPasses = DeferredShadingPasses();
    // Fields go by position: resource, name, properties, tags, state, vertex, fragment, tail,
    // passes. A row that gives passes therefore has to spell out the null stages before it.
    const Recipe recipes[] = {
        {kErrorShaderResource, "Hidden/InternalErrorShader", "", "", "", kPositionOnlyVS, kMagentaFS, nullptr},
        {kClearShaderResource, "Hidden/InternalClear", "", "", "ZTest Always Cull Off ColorMask 0 ZWrite Off\n", kColorVS, kVertexColorFS,
         s_ClearPasses.c_str()},
        {"Internal-Colored.shader", "Hidden/Internal-Colored", "_Color (\"Color\", Color) = (1,1,1,1)\n", "",
         "Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off\n", kColorVS, kColoredFS, nullptr},
        {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", tex, "\"ForceSupported\"=\"True\"",
         "Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off ZTest Always\n", kTexColorVS, kGUITextureFS,
         nullptr},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", tex, "\"ForceSupported\"=\"True\"",
         "Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off ZTest Always\n", kClipVS, kGUIClipFS,
         nullptr},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", tex,
         "\"ForceSupported\"=\"True\"",
         "Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off ZTest Always\n", kClipVS, kGUIClipTextFS,
         nullptr},
        {"Internal-GUITextureBlit.shader", "Hidden/Internal-GUITextureBlit", tex, "\"ForceSupported\"=\"True\"",
         "Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off ZTest Always\n", kTexColorVS,
         kTexTimesColorFS, nullptr},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", tex, "", kOverlayState, kTexVS, kBlitFS, nullptr},
        // "_HaloFalloff" is the render settings' global: a material default would hide it.
        {"Internal-Halo.shader", "Hidden/Internal-Halo", tex, "\"Queue\"=\"Transparent\"",
         "ZWrite Off Cull Off Blend OneMinusDstColor One\n", kTexColorVS, kHaloFS, nullptr},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", tex, "\"Queue\"=\"Transparent\"",
         "ZTest Always Cull Off ZWrite Off Blend One One\n", kTexColorVS, kFlareFS, nullptr},
        {"Sprites-Default.shader", "Sprites/Default", texColor,
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\" \"CanUseSpriteAtlas\"=\"True\"",
         "Cull Off Lighting Off ZWrite Off Blend One OneMinusSrcAlpha\n", kTexColorVS, kSpriteFS, nullptr},
        {"UI/UI-Default.shader", "UI/Default", s_UIProps.c_str(),
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\" \"CanUseSpriteAtlas\"=\"True\"",
         s_UIState.c_str(), kTexColorVS, kUIFS, nullptr},
        {"UI/UI-DefaultFont.shader", "UI/Default Font", s_UIProps.c_str(),
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\"",
         s_UIState.c_str(), kTexColorVS, kTextFS, nullptr},
        {"Font.shader", "GUI/Text Shader", texColor,
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\"",
         "Lighting Off Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n", kTexColorVS, kTextFS, nullptr},
        {"Normal-Diffuse.shader", "Legacy Shaders/Diffuse",
         "_Color (\"Main Color\", Color) = (1,1,1,1)\n_MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n",
         "\"RenderType\"=\"Opaque\"", "", nullptr, nullptr, s_CasterPass.c_str(), s_ForwardLitPasses.c_str()},
        {"Normal-VertexLit.shader", "Legacy Shaders/VertexLit",
         "_Color (\"Main Color\", Color) = (1,1,1,1)\n_MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n",
         "\"RenderType\"=\"Opaque\"", "Tags { \"LightMode\"=\"Vertex\" }\n", kVertexLitVS, kVertexLitFS,
         s_CasterPass.c_str()},
        {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", "", "", "", nullptr, nullptr, nullptr,
         s_PrePassLightingPasses.c_str()},
        {"Internal-DeferredShading.shader", "Hidden/Internal-DeferredShading",
         "_LightTexture0 (\"Cookie\", 2D) = \"white\" { }\n_SrcBlend (\"Src\", Float) = 1\n_DstBlend (\"Dst\", Float) = 1\n", "", "",
         nullptr, nullptr, nullptr, s_DeferredShadingPasses.c_str()},
        {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", "", "", kOverlayState, kTexVS,
         kCombineDepthNormalsFS, nullptr},
        {"Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows", "", "", kOverlayState,
         kCollectShadowsVS, kCollectShadowsFS, nullptr},
        {"Internal-CubeCopy.shader", "Hidden/CubeCopy", "_MainTex (\"Main\", CUBE) = \"\" { }\n", "", kOverlayState,
         kCubeVS, kCubeCopyFS, nullptr},
        {"Internal-CubeBlur.shader", "Hidden/CubeBlur", "_MainTex (\"Main\", CUBE) = \"\" { }\n", "", kOverlayState,
         kCubeVS, kCubeBlurFS, nullptr},
        {"Internal-CubeBlend.shader", "Hidden/CubeBlend",
         "_TexA (\"Cubemap\", CUBE) = \"grey\" { }\n_TexB (\"Cubemap\", CUBE) = \"grey\" { }\n"
         "_value (\"Value\", Range (0, 1)) = 0.5\n",
         "", kOverlayState, kCubeVS, kCubeBlendFS, nullptr},
        {"Internal-SplashShadowCaster.shader", "Hidden/Internal-SplashShadowCaster", "", "", "Cull Off\n",
         kPositionOnlyVS, kBlackFS, nullptr},
        {"Internal-SplashShadowBlur.shader", "Hidden/Internal-SplashShadowBlur", tex, "", kOverlayState, kTexVS,
         kBlurFS, nullptr},
        {"Internal-SplashShadowReceiver.shader", "Hidden/Internal-SplashShadowReceiver", tex,
         "\"Queue\"=\"Transparent\"", "ZWrite Off Blend DstColor Zero Offset -1, -1\n", kTexColorVS,
         kTexTimesColorFS, nullptr},
        {"Internal-SplashShadowReceiverSimple.shader", "Hidden/Internal-SplashShadowReceiverSimple", "",
         "\"Queue\"=\"Transparent\"", "ZWrite Off Blend DstColor Zero Offset -1, -1\n", kColorVS, kVertexColorFS,
         nullptr},
        // The flat colour the GI debug drawing outlines with.
        {"Unlit-Color.shader", "Unlit/Color", "_Color (\"Main Color\", Color) = (1,1,1,1)\n", "\"RenderType\"=\"Opaque\"",
         "", kColorVS, kColoredFS, nullptr},
        {"Internal-GIDebugTextureUV.shader", "Hidden/GIDebug/TextureUV", tex, "", "", kTexVS, kTextureUVFS, nullptr},
        {"Internal-GIDebugUV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions", "", "", "Cull Off\n", kUV1VS,
         kUVsFS, nullptr},
    };
    // Every row is composed at once, with all its variants and Metal translations, so the whole
    // cost falls on the first request for any text.
    std::vector<BuiltinShaderText> texts;
    for (const Recipe& r : recipes)
        texts.push_back({r.resource, r.name, Compose(r)});
    // Added outside the table, since its two sub-shaders do not fit a Recipe.
    texts.push_back({"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture", DepthNormalsText()});
    return texts;
}
} // namespace

const std::vector<BuiltinShaderText>& GetBuiltinShaderTexts()
{
    // The list is allocated once and not deleted, so references and text pointers taken from it
    // stay valid even while static objects are destroyed at exit. The language guarantees that a
    // local static is set up a single time, also when several threads arrive together.
    static const std::vector<BuiltinShaderText>* s_Texts = new std::vector<BuiltinShaderText>(MakeTexts());
    return *s_Texts;
}

const char* FindBuiltinShaderText(const char* resourceName)
{
    // Null input and an unknown name both give null, so callers have to check the result. A found
    // text still belongs to the shared list and must not be freed.
    if (!resourceName)
        return nullptr;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
        if (t.resourceName == resourceName)
            return t.text.c_str();
    return nullptr;
}
