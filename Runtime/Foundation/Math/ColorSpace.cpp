// Colour space: forwards the query to the provider installed by the player settings.
#include "Runtime/Foundation/Math/ColorSpace.h"

#include <atomic>

namespace
{
std::atomic<ActiveColorSpaceProvider> g_ActiveColorSpaceProvider{nullptr};
}

int GetActiveColorSpace()
{
    ActiveColorSpaceProvider provider = g_ActiveColorSpaceProvider.load(std::memory_order_acquire);
    return provider != nullptr ? provider() : kGammaColorSpace;
}

void SetActiveColorSpaceProvider(ActiveColorSpaceProvider provider)
{
    g_ActiveColorSpaceProvider.store(provider, std::memory_order_release);
}
