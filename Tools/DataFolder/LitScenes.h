// The lit levels the data-folder writer stores in place of the first scene
// (`velto_write_data_folder --scene NAME`): the vertex-lit scene, the shadowed scene, the
// probe-lit scene, the flares-and-halos scene, the reflection-box scene and their layout, which the writer builds and the
// frame tests look at.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Tools/DataFolder/DataFolderWriter.h"

namespace LitScene
{
// Every scene: an orthographic camera at (0, 0, cameraZ) looking along +z over black, a white
// wall across the view at z = 0 facing the camera, and no ambient light.
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 3.0f;

// The shadowed scene: a unit box centred at (0, 0.5, -1) in front of the wall, lit from above
// and in front; each light's shadow falls on the wall below the box.
constexpr float kShadowStrength = 0.6f;
// The points of the wall (x, y at z = 0) in each light's shadow and in the open.
struct WallPoint
{
    float x, y;
};
constexpr WallPoint kDirectionalShadow = {0.0f, -0.75f};
constexpr WallPoint kSpotShadow = {0.0f, -1.2f};
constexpr WallPoint kPointShadow = {0.0f, -1.2f};
constexpr WallPoint kOpen = {1.3f, -1.2f};

// The vertex-lit scene: a box turned 45 degrees about y at (-1, 0, -2), lit by a directional
// light from the left, so its left face is turned to the light and its right face away; and a
// lightmapped box at (1.5, 0, -2) whose shader has only a "Vertex" pass, which is not drawn.
constexpr WallPoint kLitFace = {-1.35f, 0.0f};
constexpr WallPoint kUnlitFace = {-0.65f, 0.0f};
constexpr WallPoint kLightmappedBox = {1.5f, 0.0f};

// The probe-lit scene: eight light probes at the corners of the cube |x|, |y|, |z| <= 3, the four
// at x = -3 red and the four at x = +3 blue (their cells written by the probe-set writer), and two
// spheres of radius 0.8 lit by the probes alone (no lights, no wall), one nearer each side.
constexpr float kProbeCorner = 3.0f;
constexpr WallPoint kRedSideSphere = {-1.0f, 0.0f};
constexpr WallPoint kBlueSideSphere = {1.0f, 0.0f};

// The realtime GI scene: unit boxes at kRealtimeGIBoxes (z -1) in front of the camera, each one GI
// system of an atlas whose columns they share, drawn with their realtime lightmap alone (black
// ambient). A system's texels lie on its box's front face, kRealtimeGIFaceTexels across with a
// ring of texels off the face around them; the face's lightmap coordinates reach the inner ones.
// The light is all the kit's solve has to light them: a directional light, white or red through
// --light ("white", "red"; any other name but these two is white), or with --light point a point
// light kRealtimeGIPointLight in front of the first box, or with --light spot a narrow spot at
// kRealtimeGISpotLight aimed at the first box's middle. Its GI data is in "Data/GI/mainData".
// "realtime-gi-damaged" is the same level whose mapping also names a system without data files and
// systems, atlases and renderers out of range (a fuzz seed).
constexpr int kRealtimeGISystemCount = 2;
constexpr int kRealtimeGISystemSize = 8;
constexpr int kRealtimeGIFaceTexels = 6;
constexpr int kRealtimeGIAtlasSize = 16;
constexpr float kRealtimeGILightIntensity = 1.0f;
constexpr float kRealtimeGIPointLight[3] = {-1.0f, 0.0f, -2.5f};
constexpr float kRealtimeGIPointRange = 4.0f;
constexpr float kRealtimeGISpotLight[3] = {-1.0f, 0.0f, -4.0f};
constexpr float kRealtimeGISpotAngle = 20.0f;
constexpr float kRealtimeGIShapedLightIntensity = 1.5f;
constexpr WallPoint kRealtimeGIBoxes[kRealtimeGISystemCount] = {{-1.0f, 0.0f}, {1.0f, 0.5f}};

// The flares-and-halos scene, over black and without a wall: an orange point light at kHaloLight
// that draws a halo of radius kHaloRadius, and a cyan point light at kFlareLight whose lens flare
// (the camera carries a flare layer) has one element at each of kFlareElementPositions along the
// line from the light to the screen centre (0 at the light, 1 at the centre), each of half size
// kFlareElementRadius. The player's portrait frame shows |x| < 1.6 of the view.
constexpr WallPoint kHaloLight = {-1.1f, 1.5f};
constexpr float kHaloRadius = 1.0f;
constexpr WallPoint kFlareLight = {1.2f, 2.0f};
constexpr float kFlareElementPositions[] = {0.0f, 0.5f, 1.0f, 1.5f};
constexpr float kFlareElementRadius = 0.25f;

// The reflection-box scene: a room |x|, |y|, |z| <= kRoomHalf of unlit walls (red at -x, green at
// +x, blue at +y, yellow at -y, white at the back, +z), open towards the camera, and a mirror
// sphere of radius kMirrorRadius at its centre that shows the cube of the room's realtime probe
// (its background black, towards the open side). The view's axis meets the sphere's middle, which
// mirrors the open side; towards its rim it mirrors the wall on that side.
constexpr float kRoomHalf = 3.0f;
constexpr float kMirrorRadius = 1.2f;
} // namespace LitScene

// What a named scene holds: for the shadowed scene, which of its lights ("directional", "spot",
// "point", or "all") and whether shadows are switched off in the quality settings.
struct LitSceneOptions
{
    std::string scene;
    std::string light = "all";
    bool shadowsOff = false;
};

// The input (false) or radiosity (true) system hash of a realtime GI system of the scene.
Hash128 RealtimeGISystemHash(int system, bool radiosity);

// The names the writer knows.
bool IsLitSceneName(const std::string& name);
// The options of a data folder holding the named scene. False, with the reason, for an unknown
// name or light.
bool LitSceneDataFolderOptions(const LitSceneOptions& scene, DataFolderOptions& options, std::string& error);
