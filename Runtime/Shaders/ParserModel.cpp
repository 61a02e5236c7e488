/*
 * Supplies the behaviour of the parsed model: channel binding and merging, the stack of inherited
 * state records, and the helpers that sort property attributes, keywords and program parameters.
 * The stack is one process-wide vector of raw pointers that owns its records, so a record taken
 * off with ParserStateStack::Pop has to be deleted by whoever took it. ParserState::PushCopy needs
 * a record on the stack already, which ParseShaderText pushes before parsing.
 */
#include "Runtime/Shaders/ParserModel.h"

#include <vector>

#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Prismor
{
ParserChannels::ParserChannels()
{
    for (int32_t& s : source)
        s = -1;
}

// Accepts target -1, targets 12 to 27 from whatever source, the pairs 0-0, 1-2 and 2-1, and
// sources 3 to 7 onto targets 3 to 11. So (1, 2) passes, while (1, 1) is reported and gives false;
// with errors null it just gives false.
bool ParserChannels::CheckBinding(int source, int target, ShaderErrors* errors)
{
    bool ok = target == -1 || (target >= 12 && target <= 27) || (source == 0 && target == 0) ||
              (source == 1 && target == 2) || (source == 2 && target == 1) ||
              (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!ok && errors)
        errors->AddError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false);
    return ok;
}

void ParserChannels::Bind(ParserChannels& channels, int source, int target, bool check, ShaderErrors* errors)
{
    // Rejecting first leaves both the table and the masks untouched.
    if (check && !CheckBinding(source, target, errors))
        return;
    if (target >= 0 && target < kParserChannelTargets)
    {
        channels.source[target] = source;
        channels.targetMask |= 1u << target;
    }
    channels.sourceMask |= source >= 0 && source < 31 ? 1u << source : 0x80000000u;
}

void ParserChannels::Merge(ParserChannels& into, const ParserChannels& from)
{
    for (int t = 0; t < kParserChannelTargets; ++t)
    {
        int s = from.source[t];
        // A target with source -1 in from keeps what into already holds; the others replace it.
        if (s == -1)
            continue;
        into.source[t] = s;
        into.targetMask |= 1u << t;
        into.sourceMask |= s >= 0 && s < 31 ? 1u << s : 0x80000000u;
    }
}

ParserState::ParserState()
{
    fogStart.ref.Init("velto_FogStart");
    fogEnd.ref.Init("velto_FogEnd");
    fogDensity.ref.Init("velto_FogDensity");
    fogColor.ref.Init("velto_FogColor");
}

namespace
{
std::vector<ParserState*>& Stack()
{
    static std::vector<ParserState*> stack;
    return stack;
}
} // namespace

// The copy lets a nested block change its state and Pop bring the outer state back unchanged.
void ParserState::PushCopy() { ParserStateStack::Push(new ParserState(*ParserStateStack::Top())); }

void ParserState::Pop() { delete ParserStateStack::Pop(); }

namespace ParserStateStack
{
void Push(ParserState* state) { Stack().push_back(state); }

ParserState* Pop()
{
    if (Stack().empty())
        return nullptr;
    ParserState* top = Stack().back();
    Stack().pop_back();
    return top;
}

ParserState* Top() { return Stack().empty() ? nullptr : Stack().back(); }

size_t Size() { return Stack().size(); }

void Clear()
{
    while (!Stack().empty())
        delete Pop();
}
} // namespace ParserStateStack

ParserProperty::ParserProperty(const std::string& n, const std::string& d, const std::vector<std::string>& attrs)
    : name(n), description(d)
{
    static const char* const kFlagNames[] = {"HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR",
                                             "Gamma"};
    for (const std::string& attribute : attrs)
    {
        int flag = 0;
        // Bit i matches ParserPropertyFlags, so both orders must agree: "HDR" at index 4 gives 1
        // << 4 = 16.
        for (int i = 0; i < 6; ++i)
            if (StrICmp(attribute.c_str(), kFlagNames[i]) == 0)
                flag = 1 << i;
        if (!flag && StrICmp(attribute.c_str(), "sRGB") == 0)
            flag = kPropFlagGamma;
        if (flag)
            flags |= flag;
        else
            attributes.push_back(attribute);
    }
}

ParserSubProgram::ParserSubProgram()
{
    values.reserve(8);
    matrices.reserve(4);
    textures.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
        set.Enable(ShaderKeyword::Create(name.c_str()));
    keywords[0] = set.words[0];
    keywords[1] = set.words[1];
}

std::vector<ParserValueParam>& ParserSubProgram::ValueTarget()
{
    // The reference points into the last buffer if there is one, so adding another constant buffer
    // may invalidate it.
    return constantBuffers.empty() ? values : constantBuffers.back().values;
}

std::vector<ParserMatrixParam>& ParserSubProgram::MatrixTarget()
{
    return constantBuffers.empty() ? matrices : constantBuffers.back().matrices;
}

void MergeTags(TagMap& into, const TagMap& from)
{
    // emplace leaves an existing key alone, so the value already in into wins.
    for (const auto& tag : from)
        into.emplace(tag.first, tag.second);
}
} // namespace Prismor
