/*
 * Works out what each fixed-function texture stage binds, filling two parallel arrays that the
 * caller owns. Each counted stage gets a colour, with or without a sheet; its texture entry is
 * written only when the sheet has an environment for it.
 */
#include "Runtime/Shaders/TextureCombinerStages.h"

#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/PropertySheet.h"

int ResolveTextureCombinerStages(const Prismor::ParserTextureStage* stages, int stageCount, const Prismor::PropertySheet* sheet,
                                 TextureCombinerTexture textures[4], Vector4f colors[4])
{
    // Six stages are cut to 4; a negative count skips the loop and answers 0.
    const int count = stageCount < 4 ? stageCount : 4;
    // A component that names a float the sheet lacks falls back to its literal value.
    auto floatValue = [sheet](const Prismor::FloatVal& f) {
        if (f.ref.IsValid() && sheet)
        {
            auto found = sheet->GetFloats().find(f.ref);
            if (found != sheet->GetFloats().end())
                return found->second;
        }
        return f.value;
    };
    for (int i = 0; i < count; ++i)
    {
        const Prismor::ParserTextureStage& stage = stages[i];
        if (sheet)
        {
            auto found = sheet->GetTexEnvs().find(stage.texture);
            if (found != sheet->GetTexEnvs().end() && found->second.texEnv)
            {
                const Prismor::TexEnv& env = *found->second.texEnv;
                textures[i].texture = env.effectiveTextureID ? env.effectiveTextureID : env.textureID;
                textures[i].dim = env.dimension;
                textures[i].bias = env.mipBias;
                // A texture scale of 2 with a tiling of 3 gives 6; the offset is not scaled.
                textures[i].scaleOffset = Vector4f(env.textureScale[0] * env.tiling[0],
                                                   env.textureScale[1] * env.tiling[1], env.offset[0], env.offset[1]);
            }
        }
        const Prismor::VectorVal& c = stage.constantColor;
        colors[i] = Vector4f(floatValue(c.x), floatValue(c.y), floatValue(c.z), floatValue(c.w));
        // A vector property for the whole colour is applied last, so it wins over the four
        // components.
        if (sheet && c.ref.IsValid())
        {
            auto vector = sheet->GetVectors().find(c.ref);
            if (vector != sheet->GetVectors().end())
                colors[i] = vector->second;
        }
    }
    return count < 0 ? 0 : count;
}
