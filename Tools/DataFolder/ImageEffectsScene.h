// The image-effects level (`velto_write_data_folder --scene image-effects`): coloured bars and a
// bright spot on black, seen by a camera whose image filters are a glow (BloomOptimized) and then
// Grayscale, so the frame comes out grey with a halo around the spot. Every effect shader is packed
// with the level's assets, where the effects' fields can reach any of them.
#pragma once

#include "ImageEffects/ImageEffectsLibrary.h"
#include "Tools/DataFolder/DataFolderWriter.h"

namespace ImageEffectsScene
{
// An orthographic camera at (0, 0, kCameraZ) looking along +z.
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 3.0f;
// Three bars kBarWidth by kBarHeight centred at these x and kBarY, in red, green and blue of this
// strength: below the glow's threshold in every channel. The layout stays within 1.7 of the
// centre, inside the view of a portrait or a landscape frame.
constexpr float kBarX[3] = {-1.2f, -0.4f, 0.4f};
constexpr float kBarY = 0.6f;
constexpr float kBarWidth = 0.8f;
constexpr float kBarHeight = 2.0f;
constexpr float kBarStrength = 0.5f;
// The white spot: a square of side kSpotSize at (kSpotX, kSpotY).
constexpr float kSpotX = 0.0f;
constexpr float kSpotY = -1.3f;
constexpr float kSpotSize = 0.4f;
// The glow's settings.
constexpr float kBloomThreshold = 0.6f;
constexpr float kBloomIntensity = 1.5f;
constexpr float kBloomBlurWidth = 2.0f;
constexpr int kBloomBlurPasses = 2;
// The lens level's settings.
constexpr float kEdgeThreshold = 0.1f;
constexpr float kFisheyeWarp = 0.3f;
constexpr float kVignetteStrength = 0.6f;
} // namespace ImageEffectsScene

constexpr const char* kImageEffectsSceneName = "image-effects";
// The same bars and spot through edge detection on colour, a fisheye and a vignette
// (`--scene image-effects-lens`): outlined bars, bowed towards the edges, darker corners.
constexpr const char* kImageEffectsLensSceneName = "image-effects-lens";

// The options of a data folder holding the level, with the effects' script image. Call it with the
// scripting manager awake over that image: the effect components are made over it.
DataFolderOptions ImageEffectsDataFolderOptions();
DataFolderOptions ImageEffectsLensDataFolderOptions();
