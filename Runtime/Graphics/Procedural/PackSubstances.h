// The link step: the materials' package assemblies become one block of linked data with a kit
// engine handle, shared by every material that made it through.
#pragma once

#include <cstdint>
#include <vector>

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceInput;
namespace ProceduralKit
{
struct LinkerHandle;
}

void PackSubstances(const std::vector<ProceduralMaterial*>& materials);

// The kit's output format code for a device texture format.
uint32_t SubstanceOutputFormatCode(int deviceFormat);

// Gives every output texture its channel layout and output format; 0 or the first error code.
int ApplyOutputLayouts(ProceduralKit::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                       std::vector<SubstanceInput>& inputs);

// The collision callback the link step registers (kind, old identifier, new identifier).
void SubstanceCollisionCallback(uint32_t kind, uint32_t oldIdentifier, uint32_t newIdentifier);
