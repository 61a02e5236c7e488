// The first scene the data-folder writer stores in "mainData": a side-on orthographic camera over
// a clear colour, sprites on generated textures with the default sprite material, and meshes with
// an unlit colour material. The table is what the writer builds and what frame tests look for.
#pragma once

#include <cstdint>

namespace FirstScene
{
struct Colour8
{
    uint8_t r, g, b;
};

// The camera looks along +z from (0, 0, cameraZ); the screen's height spans 2 * orthographicSize.
constexpr float kCameraZ = -10.0f;
constexpr float kOrthographicSize = 5.0f;
constexpr Colour8 kBackground = {64, 128, 192};

enum class Kind
{
    Sprite,     // a square of the colour: a texture of its own, or the white one tinted
    Ball,       // a white disc of diameter 1 unit on a transparent texture, tinted
    Quad,       // the unit quad mesh, scaled
    Triangle,   // the unit right triangle mesh (corners (-.5,-.5), (.5,-.5), (-.5,.5)), scaled
};

struct Item
{
    const char* name;
    Kind kind;
    float x, y, z;
    float width, height;
    Colour8 colour;
    // Sprites: the colour comes from the renderer's tint over a white texture rather than from
    // the texture.
    bool tinted;
    // Sprites: the renderer's order in its sorting layer.
    int sortingOrder = 0;
};

// Overlaps: "Yellow" lies behind "Blue" (z +1 against -1); "Block" (z -1) lies in front of
// "Flag" (z +1) and of "Ball" (z +2); "Magenta" is farther than "Cyan" but later in the sorting
// order, so drawn over it.
constexpr Item kItems[] = {
    {"Red", Kind::Sprite, -1.5f, 3.0f, 0.0f, 1.0f, 1.0f, {255, 0, 0}, false},
    {"Green", Kind::Sprite, 1.5f, 3.0f, 0.0f, 1.0f, 1.0f, {0, 255, 0}, true},
    {"Yellow", Kind::Sprite, -0.3f, 1.0f, 1.0f, 1.0f, 1.0f, {255, 255, 0}, true},
    {"Blue", Kind::Sprite, 0.3f, 1.3f, -1.0f, 1.0f, 1.0f, {0, 0, 255}, true},
    {"Cyan", Kind::Sprite, 1.6f, -0.2f, -1.0f, 1.0f, 1.0f, {0, 255, 255}, true, 0},
    {"Magenta", Kind::Sprite, 2.1f, 0.3f, 1.0f, 1.0f, 1.0f, {255, 0, 255}, true, 1},
    {"Ball", Kind::Ball, -0.6f, -0.6f, 2.0f, 1.0f, 1.0f, {255, 255, 255}, true},
    {"Ground", Kind::Quad, 0.0f, -4.0f, 0.0f, 6.0f, 2.0f, {51, 153, 51}, false},
    {"Block", Kind::Quad, -0.6f, -1.5f, -1.0f, 1.2f, 1.2f, {255, 128, 0}, false},
    {"Flag", Kind::Triangle, 0.0f, -1.5f, 1.0f, 1.6f, 1.6f, {128, 0, 128}, false},
};

// The generated sprite textures are this many pixels a side, one unit in the scene.
constexpr int kTextureSize = 64;
} // namespace FirstScene
