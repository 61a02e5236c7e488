// Image filters: post-processing callbacks of a camera's components, each drawing a source texture
// into a destination. Opaque filters run after the opaque geometry and the skybox, final filters
// after everything; the chain ping-pongs through two temporaries named "ImageEffects Temp". Also
// the full-screen blits the filters, the deferred loops and command buffers draw with.
#pragma once

#include <cstdint>
#include <vector>

class Object;
class RenderTexture;
class Texture;
struct Vector2f;
namespace Velto { class Material; }

// Called with the filter's object, its source and its destination (null: the back buffer).
typedef void (*ImageFilterCallback)(Object* target, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Object* target = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;
    ~ImageFilters() { ReleaseTemporaries(); }

    // Placed after the last filter whose object's component index is at most the new one's.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const Object* target, ImageFilterCallback callback);
    // The two temporaries, when filters exist or the camera needs a filter target.
    void Prepare(bool needsFilterTarget, bool hdr, int antiAliasing);
    // Runs the opaque or the final list; finalTarget null is the back buffer.
    void DoRender(RenderTexture* finalTarget, bool needsFilterTarget, bool opaque, bool direct, bool hdr);
    RenderTexture* GetTargetAfterOpaque(bool needsFilterTarget, bool grab) const;

    RenderTexture* GetPrimaryTarget() const { return m_First; }
    RenderTexture* GetAlternateTarget() const { return m_LastTarget; }
    RenderTexture* GetSecondTemporary() const { return m_Second; }
    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_Final; }
    bool IsEmpty() const { return m_Opaque.empty() && m_Final.empty(); }
    // Both temporaries back to the pool (after the final call, or when a frame ends early).
    void ReleaseTemporaries();

private:
    std::vector<ImageFilter> m_Opaque;
    std::vector<ImageFilter> m_Final;
    RenderTexture* m_First = nullptr;
    RenderTexture* m_Second = nullptr;
    RenderTexture* m_LastTarget = nullptr;
};

// Render textures exist on the device and are switched on; non-power-of-two ones included.
bool ImageFiltersAvailable();
// A pool texture of the current camera's pixel size (halved in a dimension when asked), named
// "ImageEffects Temp", its texel height positive.
RenderTexture* GetImageEffectTemporary(bool withDepth, bool hdr, int antiAliasing, bool halfWidth, bool halfHeight);

// Full-screen quad with the material into destination; pass -1 draws every pass. cubeFace -1: none.
void GraphicsBlit(Texture* source, RenderTexture* destination, Velto::Material& material, int pass,
                  bool setDestinationActive, int cubeFace);
// One quad per pass whose texture unit k reads the source at tap offset k (in texels).
void GraphicsBlitMultiTap(Texture* source, RenderTexture* destination, Velto::Material& material, int tapCount,
                          const Vector2f* offsets, int cubeFace);
// With a source (or no destination) a copy blit; with only a destination a grab of the screen.
void CopyToTarget(Texture* source, RenderTexture* destination);
// The material of "Hidden/BlitCopy"; null, with a logged error, while that shader is missing.
Velto::Material* GetBlitCopyMaterial();
// Forgets the copy material and destroys it (shutdown).
void ReleaseBlitCopyMaterial();

// Script components' OnRenderImage becomes an image filter of their game object's camera.
void InstallScriptImageFilterHooks();
