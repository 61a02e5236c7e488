// Motion blur: CameraMotionBlur (per-pixel velocity from this and the previous frame's
// view-projection, or one blur vector from the camera's own motion, blurred by one of five
// filters) and MotionBlur (each frame blended into an accumulation texture).
#pragma once

#include "ImageEffects/PostEffectsBase.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Declares two motion blurs that both carry something over from one frame to the next.
// CameraMotionBlur keeps it as numbers: a current and a previous view-projection, the previous
// camera pose, a frame number and a flag for the last frame's activity, with blurFilter choosing
// how the blur is made. MotionBlur keeps it as a picture, in a texture held by the component
// itself.
struct CameraMotionBlur : PostEffectsBase
{
    enum MotionBlurFilter : int32_t
    {
        CameraMovement = 0,
        LocalVelocity = 1,
        TileReconstruction = 2,
        ComputeReconstruction = 3,
        DiscReconstruction = 4,
    };

    static inline float tileSizeLimit = 10.0f;

    // Held as a plain int32_t and not as MotionBlurFilter, so a stored value can lie outside 0 to
    // 4.
    int32_t blurFilter = TileReconstruction;
    bool previewMode = false;
    VE::Vector3 previewMotion = VE::Vector3(1, 1, 1);
    float translationWeight = 0.0f;
    float rotationWeight = 1.0f;
    float velocityLimit = 8.0f;
    float velocityFloor = 0.1f;
    float velocityGain = 0.375f;
    float depthSoftness = 0.005f;
    int32_t velocityDivider = 1;
    VE::LayerMask clearedLayers{0};
    Ref<VE::GameObject> helperCameraObject;
    Ref<VE::Shader> motionShader;
    Ref<VE::Shader> computeMotionShader;
    Ref<VE::Shader> velocityClearShader;
    Ref<VE::Material> motionMaterial;
    Ref<VE::Material> computeMotionMaterial;
    Ref<VE::Texture2D> jitterNoise;
    float jitterAmount = 0.05f;
    bool displayVelocity = false;
    float velocityDisplayGain = 1.0f;
    // Both matrices start as all zeros, which has no inverse, so they must be filled before any
    // velocity is worked out from them.
    VE::Matrix4x4 viewProjection = VE::Matrix4x4::get_zero();
    VE::Matrix4x4 previousViewProjection = VE::Matrix4x4::get_zero();
    int32_t rememberedFrame = 0;
    bool activeLastFrame = false;
    // The starting pose sits at the origin with perpendicular unit vectors for forward and up.
    VE::Vector3 previousForward = VE::Vector3(0, 0, 1);
    VE::Vector3 previousUp = VE::Vector3(0, 1, 0);
    VE::Vector3 previousPosition = VE::Vector3(0, 0, 0);
    Ref<VE::Camera> cameraRef;

    void UpdateViewProjection();
    void Start();
    void OnEnable();
    void OnDisable();
    bool ValidateResources();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
    void StorePreviousPose();
    Ref<VE::Camera> HelperCamera();
    void BeginFrame();
    static int32_t DivideRoundUp(int32_t x, int32_t d);
};

struct MotionBlur : ImageEffectBase
{
    float trailStrength = 0.8f;
    bool smearAccumulation = false;
    // Holds the blend of earlier frames, so its contents must survive between calls of
    // OnRenderImage.
    Ref<VE::RenderTexture> accumulation;

    void Start();
    void OnDisable();
    void OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination);
};
} // namespace ImageEffects
} // namespace VeltoStandardAssets
