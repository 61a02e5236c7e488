// The skinned-bar level (`velto_write_data_folder --scene skinned-bar`): a bar of two bones with a
// bind pose and two blend-shape channels, drawn flat white on black by a skinned mesh renderer
// whose second bone is turned, so the bar's far half is bent up; its "bulge" channel is at full
// weight and widens the bar upwards, its "pinch" channel is at 0.
#pragma once

#include "Tools/DataFolder/DataFolderWriter.h"

namespace SkinnedBarScene
{
// An orthographic camera at (0, 0, kCameraZ) looking along +z.
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 3.0f;
// The bar's mesh runs along x from 0 to kLength with y from -kHalfWidth to +kHalfWidth; the
// renderer and its first bone stand at (kOriginX, 0, 0). The vertices up to x = kLength / 2
// follow the first bone, the rest the second, which sits at x = kLength / 2 and is turned by
// kBendDegrees about z.
constexpr float kOriginX = -1.0f;
constexpr float kLength = 2.0f;
constexpr float kHalfWidth = 0.2f;
constexpr float kBendDegrees = 45.0f;
// "bulge" moves the top row up by kBulge at its full weight of 100; "pinch" moves the far end's
// rows together by kPinch each.
constexpr float kBulge = 0.1f;
constexpr float kPinch = 0.1f;
constexpr int kColumns = 21;
} // namespace SkinnedBarScene

constexpr const char* kSkinnedBarSceneName = "skinned-bar";

DataFolderOptions SkinnedBarDataFolderOptions();
