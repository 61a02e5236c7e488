// The procedural level (`velto_write_data_folder --scene procedural`): a square facing an
// orthographic camera, drawn unlit with the output texture of a procedural material. The material's
// package (written here in our kit's format) has one graph, "tiles", whose checker output the
// texture shows with kCells cells a side; the texture is generated when the level loads.
#pragma once

#include "Tools/DataFolder/DataFolderWriter.h"

namespace ProceduralScene
{
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 2.0f;
// The square spans [-kHalfSize, kHalfSize] in x and y; texture v runs up, u right.
constexpr float kHalfSize = 1.0f;
constexpr int kCells = 4;
// The output is 2^kLogSize pixels a side.
constexpr int kLogSize = 6;
} // namespace ProceduralScene

constexpr const char* kProceduralSceneName = "procedural";

DataFolderOptions ProceduralDataFolderOptions();
