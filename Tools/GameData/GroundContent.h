// The turf, cup and hole of a hand-built ground, shared by the play, tutorial and map scenes.
#pragma once

class GameObject;
class SceneBuilder;
class Sprite;

// Where each ground's tee point is, and the half width of the untagged pad under it.
constexpr float kTeeX = -5.0f;
constexpr float kTeePadHalfWidth = 0.3f;

// Under root: the left slab of turf from x -10 to the gap at holeX (its top at y -2.5, an edge
// collider along the top, tagged as ground but for the tee pad around kTeeX), the right slab of rightWidth after the gap (a box
// collider, tagged as ground), the dark cup in the gap and the hole's trigger area below it.
void AddTurfAndHole(SceneBuilder& b, GameObject& root, float holeX, float rightWidth, Sprite& grass, Sprite& cup);
