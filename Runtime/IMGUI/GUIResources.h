// The GUI's built-in drawing assets, made on first use and kept for the process: the clip
// texture every GUI draw is clipped through, and the clip, clip-text and blit materials.
#pragma once

class Texture2D;
namespace Velto
{
class Material;
}

// "VeltoGUIClip": 16 x 16 Alpha8, opaque inside a transparent one-texel ring; published as the
// global shader texture "_GUIClipTexture".
Texture2D* EnsureGUIClipTexture();
// Style backgrounds and images ("GUI.blendMaterial"), style text, and "GUI.blitMaterial".
Velto::Material* GetGUIClipMaterial();
Velto::Material* GetGUIClipTextMaterial();
Velto::Material* GetGUIBlitMaterial();
// Drops the cached assets (class cleanup, tests).
void CleanupGUIResources();
