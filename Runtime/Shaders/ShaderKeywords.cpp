#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
std::map<std::string, int32_t>* s_Keywords;

const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2",
    "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "VELTO_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE"};
} // namespace

GlobalShaderState& GetGlobalShaderState()
{
    static GlobalShaderState state;
    return state;
}

int32_t ShaderKeyword::Create(const char* name)
{
    if (!s_Keywords)
        InitBuiltinShaderKeywords();
    auto found = s_Keywords->find(name);
    if (found != s_Keywords->end())
        return found->second;
    int32_t n = int32_t(s_Keywords->size());
    if (n < kMaxShaderKeywords)
    {
        s_Keywords->emplace(name, n);
        GetGlobalShaderState().keywordWordCount = n / 64 + 1;
        return n;
    }
    std::string message = "Maximum number (128) of shader keywords exceeded, keyword ";
    message += name;
    message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
               "Keywords used in project now:";
    for (const auto& entry : *s_Keywords)
    {
        message += ' ';
        message += entry.first;
    }
    LogMessageOnce(message.c_str(), kLogModeError, 0);
    return kMaxShaderKeywords - 1;
}

void ShaderKeywordSet::FromString(const char* text, ShaderKeywordSet& out)
{
    out.Reset();
    size_t length = strlen(text);
    std::vector<char> heap;
    char stackBuffer[2000];
    char* scratch = stackBuffer;
    if (length + 16 >= sizeof(stackBuffer))
    {
        heap.resize(length + 16);
        scratch = heap.data();
    }
    memcpy(scratch, text, length + 1);
    char* piece = scratch;
    for (char* p = scratch;; ++p)
    {
        if (*p == ' ' || *p == 0)
        {
            bool end = *p == 0;
            *p = 0;
            if (*piece)
                out.Enable(ShaderKeyword::Create(piece));
            if (end)
                break;
            piece = p + 1;
        }
    }
}

ScopedGlobalKeywordUnion::ScopedGlobalKeywordUnion(const ShaderKeywordSet& other)
{
    GlobalShaderState& state = GetGlobalShaderState();
    m_Saved = state.globalKeywords;
    for (int i = 0; i < state.keywordWordCount && i < kShaderKeywordWords; ++i)
        state.globalKeywords.words[i] |= other.words[i];
}

ScopedGlobalKeywordUnion::~ScopedGlobalKeywordUnion() { GetGlobalShaderState().globalKeywords = m_Saved; }

void InitBuiltinShaderKeywords()
{
    if (s_Keywords)
        return;
    s_Keywords = new std::map<std::string, int32_t>();
    for (const char* name : kBuiltinKeywords)
        ShaderKeyword::Create(name);
}

void CleanupShaderKeywords()
{
    delete s_Keywords;
    s_Keywords = nullptr;
}

int32_t GetShaderKeywordCount() { return s_Keywords ? int32_t(s_Keywords->size()) : 0; }
