/*
 * Maps tag text to small integer IDs and back through one registry shared by all callers, in which
 * looking up unknown text adds it.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <map>
#include <vector>

#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace Prismor
{
namespace
{
struct TagLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

struct TagRegistry
{
    std::map<std::string, int32_t, TagLess> ids;
    std::vector<std::string> names;

    TagRegistry()
    {
        // Must stay in the order of BuiltinTagID, because an ID is the map's size at insertion:
        // QUEUE is eighth and gets 7.
        for (const char* name : {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
                                 "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
                                 "SHADOWSUPPORT"})
            Get(name);
    }

    int32_t Get(const std::string& text)
    {
        auto found = ids.find(text);
        if (found != ids.end())
            return found->second;
        int32_t id = int32_t(ids.size());
        ids.emplace(text, id);
        // Appended together with the map entry, so an ID is also the index of its first spelling.
        names.push_back(text);
        return id;
    }
};

TagRegistry& Registry()
{
    static TagRegistry registry;
    return registry;
}
} // namespace

int32_t GetTagID(const std::string& text) { return Registry().Get(text); }

std::string GetTagName(int32_t id)
{
    const TagRegistry& registry = Registry();
    if (id < 0 || size_t(id) >= registry.names.size())
        return "<unknown tag>";
    return registry.names[id];
}
} // namespace Prismor
