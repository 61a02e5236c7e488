// The cloth's side of the skinned mesh renderer: a ClothRenderer over a SkinnedMeshRenderer, found
// on the cloth's game object. The physics module installs the release of a cloth whose renderer
// goes away.
#pragma once

#include "Runtime/Physics/Cloth.h"

// The renderer of the game object as the cloth sees it; null without a skinned mesh renderer.
ClothRenderer* FindSkinnedMeshClothRenderer(GameObject& gameObject);
void InstallSkinnedMeshCloth();
void RemoveSkinnedMeshCloth();
