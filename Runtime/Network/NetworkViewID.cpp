/*
 * Formats a view identifier as readable text, giving the level prefix only for identifiers marked
 * as scene ones.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <cstdio>

#include "Platform/NetKit/BitStream.h"

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (isSceneID)
        snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, uint32_t(levelPrefix));
    else
        snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}
