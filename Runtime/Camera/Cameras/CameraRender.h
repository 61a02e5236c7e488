// Hooks of the camera render sequence that other parts of the renderer fill in.
#pragma once

class Camera;
namespace Velto { class Material; }

// Draws a skybox material for the camera (installed by the skybox code); without one the
// skybox step draws nothing.
typedef void (*SkyboxMaterialRenderer)(Camera& camera, Velto::Material& material);
void SetSkyboxMaterialRenderer(SkyboxMaterialRenderer renderer);
SkyboxMaterialRenderer GetSkyboxMaterialRenderer();
