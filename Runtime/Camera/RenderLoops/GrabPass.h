// Grab passes: a pass that copies what the current camera has drawn so far into a temporary and
// publishes it as a global texture ("_GrabTexture" when unnamed; a named one grabs once per camera
// render and is reused by every later pass of that name).
#pragma once

#include "Runtime/Shaders/FastPropertyName.h"

namespace Prismor { class Pass; }
class RenderTexture;

void ApplyGrabPass(const Prismor::Pass& pass);
// Every grab texture back to the pool (the end of a camera's render).
void ReleaseGrabPassTextures();
// Forgets the textures without releasing them (engine start).
void ResetGrabPassTextures();
// The last unnamed grab and a name's texture (null when none), for tests.
RenderTexture* GetUnnamedGrabTexture();
RenderTexture* GetNamedGrabTexture(FastPropertyName name);
