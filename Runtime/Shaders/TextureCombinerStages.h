// The values a device binds for a draw's fixed-function texture stages: each stage's texture as
// its environment in the draw's property sheet holds it, and its constant colour with the sheet's
// values in place of the properties it names.
#pragma once

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace Prismor
{
struct ParserTextureStage;
class PropertySheet;
}

// Fills one entry per stage (at most four) and answers how many; a stage whose texture the sheet
// (or a null sheet) lacks keeps its entry as it was.
int ResolveTextureCombinerStages(const Prismor::ParserTextureStage* stages, int stageCount, const Prismor::PropertySheet* sheet,
                                 TextureCombinerTexture textures[4], Vector4f colors[4]);
