// The real-time global-illumination module's interface, published in the module-interface table
// (GetIRealtimeGI); null while the module is absent.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"

class Renderer;

class IRealtimeGI
{
public:
    // Sets the emission of the renderer's real-time system; false when the renderer has none.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& emission) = 0;
    // Queues the renderer's real-time system for an albedo and emission refresh; false when the
    // renderer has none.
    virtual bool UpdateMaterials(int32_t rendererInstanceID) = 0;
    virtual ~IRealtimeGI() {}
};
