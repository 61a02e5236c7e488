// Fuzz support of the procedural target: the engine with the procedural classes and a system
// without a worker thread (the target runs the worker's pass itself), and the seed package.
#pragma once

#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/fuzz/FuzzTextureSetup.h"

inline void StartProceduralFuzzEngine()
{
    KeepRegistrationsLinked({&RegisterClass_SubstanceArchive, &RegisterClass_ProceduralMaterial,
                             &RegisterClass_ProceduralTexture, &RegisterClass_Material});
    StartTextureFuzzEngine();
    SetSubstanceSystem(new SubstanceSystem(false));
}

// Selector byte 0 of the target.
enum ProceduralFuzzKind
{
    kFuzzStoredMaterial = 0,
    kFuzzStoredTexture = 1,
    kFuzzStoredArchive = 2,
    kFuzzPackageFile = 3,
    kFuzzLinkedData = 4,
    kFuzzKindCount = 5
};

// A package of two graphs with every pattern, channel kind and a few input types.
inline std::vector<uint8_t> ProceduralSeedPackage()
{
    using namespace ProceduralKit;
    static const PackageOutputSpec tiles[] = {{10, kChannelColor, kPatternChecker}, {11, kChannelGray, kPatternGradient}};
    static const PackageOutputSpec noise[] = {{30, kChannelGray, kPatternNoise}};
    static const PackageInputSpec inputs[] = {
        {20, "scale", kInputFloat1, 1, 64, {4, 0, 0, 0}},
        {21, "$time", kInputFloat1, 0, 100000, {0, 0, 0, 0}},
        {22, "$randomseed", kInputInt1, 0, 1000, {3, 0, 0, 0}},
        {23, "tint", kInputFloat4, 0, 1, {1, 0.5f, 0.25f, 1}},
        {24, "$outputsize", kInputInt2, 0, 12, {3, 3, 0, 0}},
    };
    const PackageGraphSpec graphs[] = {{"tiles", tiles, 2, inputs, 5}, {"noise", noise, 1, inputs + 2, 1}};
    return WritePackage(graphs, 2);
}
