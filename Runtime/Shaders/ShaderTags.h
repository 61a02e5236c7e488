// Tag names and values of shaders and passes, as small integer IDs compared without regard to case.
#pragma once

#include <cstdint>
#include <string>

namespace Prismor
{
enum BuiltinTagID
{
    kTagLightMode = 0, kTagShadowCaster, kTagShadowCollector, kTagVertex, kTagVertexLM, kTagVertexLMRGBM,
    kTagTrue, kTagQueue, kTagRequireOptions, kTagForceNoShadowCasting, kTagIgnoreProjector, kTagShadowSupport,
    kBuiltinTagCount
};

// Registers the text when new; IDs follow the order of first registration.
int32_t GetTagID(const std::string& text);
// The first registered spelling, or "<unknown tag>".
std::string GetTagName(int32_t id);
} // namespace Prismor
