// Motion blur.
#include "ImageEffects/MotionBlurEffects.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
namespace
{
// Blurs moving pictures in two independent ways. CameraMotionBlur compares the current
// view-projection matrix with the stored one, draws a velocity texture from the difference and
// gathers colours along it, going through per-tile maxima for the reconstruction filters; its
// CameraMovement filter instead derives one blur vector from the change of pose. The stored pose
// may be replaced only after the frame has used the old one. MotionBlur keeps a texture of its own
// between frames and blends each new frame over it. Temporary textures are released in the call
// that took them.
VE::DepthTextureMode WithBit(VE::DepthTextureMode mode, int32_t bit) { return VE::DepthTextureMode(int32_t(mode) | bit); }
} // namespace

// Rounding up gives a partly filled last column or tile a texel of its own: 1921 by 2 is 961. The
// sum is made in 64 bits so that a large divider cannot overflow it.
int32_t CameraMotionBlur::DivideRoundUp(int32_t x, int32_t d)
{
    // A stored divider below 1 would divide by zero.
    d = std::max(d, int32_t(1));
    return int32_t((int64_t(x) + d - 1) / d);
}

// The view matrix applies first, then the projection in the form the GPU uses when drawing into a
// texture. The camera is looked up again if the kept reference is no longer alive.
void CameraMotionBlur::UpdateViewProjection()
{
    if (!Alive(cameraRef))
        cameraRef = GetComponent<VE::Camera>();
    const VE::Matrix4x4 projection = VE::GL::GetGPUProjectionMatrix(cameraRef->get_projectionMatrix(), true);
    viewProjection = projection * cameraRef->get_worldToCameraMatrix();
}

// Copies viewProjection as it stands, so UpdateViewProjection has to run first or the matrix and
// the pose would belong to different moments.
void CameraMotionBlur::StorePreviousPose()
{
    previousViewProjection = viewProjection;
    Ref<VE::Transform> t = get_transform();
    previousForward = t->get_forward();
    previousUp = t->get_up();
    previousPosition = t->get_position();
}

// Moves the remembered position three quarters of the way to the current one, which leaves the
// CameraMovement filter roughly a quarter of the real movement to blur by.
void CameraMotionBlur::BeginFrame()
{
    previousPosition = VE::Vector3::Slerp(previousPosition, get_transform()->get_position(), 0.75f);
}

void CameraMotionBlur::Start()
{
    CallValidateResources(this);
    if (!Alive(cameraRef))
        cameraRef = GetComponent<VE::Camera>();
    activeLastFrame = get_gameObject()->get_activeInHierarchy();
    UpdateViewProjection();
    StorePreviousPose();
    // Left false on purpose of the first render: OnRenderImage then sees the object as newly
    // active and stores the pose again, so the first picture is not blurred by anything that moved
    // since Start.
    activeLastFrame = false;
}

void CameraMotionBlur::OnEnable()
{
    if (!Alive(cameraRef))
        cameraRef = GetComponent<VE::Camera>();
    // The bit is added to the camera's mode rather than replacing it, so depth textures requested
    // by other effects stay on.
    if (Alive(cameraRef))
        cameraRef->set_depthTextureMode(WithBit(cameraRef->get_depthTextureMode(), 1));
}

// The references are cleared as well as the objects destroyed, so a later enable starts from null
// and builds new ones.
void CameraMotionBlur::OnDisable()
{
    DestroyIfAlive(motionMaterial);
    motionMaterial = Ref<VE::Material>();
    DestroyIfAlive(computeMotionMaterial);
    computeMotionMaterial = Ref<VE::Material>();
    DestroyIfAlive(helperCameraObject);
    helperCameraObject = Ref<VE::GameObject>();
}

bool CameraMotionBlur::ValidateResources()
{
    VerifySupport(true, true);
    motionMaterial = GetEffectMaterial(motionShader, motionMaterial);
    // The compute material is made only for the filter that uses it. When the device lacks support
    // it stays null, which OnRenderImage takes as the sign to use the tile filter.
    if (computeSupported && blurFilter == ComputeReconstruction)
        computeMotionMaterial = GetEffectMaterial(computeMotionShader, computeMotionMaterial);
    return FinishValidation();
}

Ref<VE::Camera> CameraMotionBlur::HelperCamera()
{
    if (!Alive(helperCameraObject))
    {
        const std::string name = "_" + TextOf(get_gameObject()->get_name()) + "_VelocityCamera";
        // Looks for an object of that name before making one, so a helper left from earlier is
        // taken over instead of duplicated.
        Ref<VE::GameObject> found = VE::GameObject::Find(Str(name.c_str()));
        helperCameraObject = Alive(found) ? found : ManagedNew<VE::GameObject>(Str(name.c_str()));
        if (!Alive(helperCameraObject->GetComponent<VE::Camera>()))
            helperCameraObject->AddComponent<VE::Camera>();
    }
    SetHideFlags(helperCameraObject, kEffectHideFlags);
    Ref<VE::Transform> mine = get_transform(), theirs = helperCameraObject->get_transform();
    theirs->set_position(mine->get_position());
    theirs->set_rotation(mine->get_rotation());
    theirs->set_localScale(mine->get_localScale());
    Ref<VE::Camera> camera = helperCameraObject->GetComponent<VE::Camera>();
    // CopyFrom brings over the main camera's settings, so the changes below have to come after it.
    // The helper is disabled because it is drawn by hand, and it clears nothing so that the
    // velocities already in its target survive.
    camera->CopyFrom(cameraRef);
    camera->set_enabled(false);
    camera->set_depthTextureMode(VE::DepthTextureMode::None);
    camera->set_clearFlags(VE::CameraClearFlags::Nothing);
    return camera;
}

void CameraMotionBlur::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    if (!EnterRender(source, destination))
        return;
    if (!Alive(cameraRef))
        cameraRef = GetComponent<VE::Camera>();
    if (blurFilter == CameraMovement)
        BeginFrame();
    // Velocities use two signed channels, so the two-channel half-float format is enough; the
    // other one is taken where the device lacks it.
    const VE::RenderTextureFormat fmt =
        VE::SystemInfo::SupportsRenderTextureFormat(int32_t(kFormatHalfRG)) ? kFormatHalfRG : kFormatHalf;
    Ref<VE::RenderTexture> v = Temporary(DivideRoundUp(source->get_width(), velocityDivider),
                                         DivideRoundUp(source->get_height(), velocityDivider), 0, fmt);
    // Not a number compares false everywhere: it takes the floor too.
    if (!(velocityLimit >= 2.0f))
        velocityLimit = 2.0f;
    const bool fallback = blurFilter == ComputeReconstruction && !Alive(computeMotionMaterial);
    // The tile pass reads no more than ten texels a side, so these filters are held to
    // tileSizeLimit. The result is written to the field itself and stays reduced after a change of
    // filter.
    if (blurFilter == TileReconstruction || blurFilter == DiscReconstruction || fallback)
        velocityLimit = std::min(velocityLimit, tileSizeLimit);
    // A huge stored limit would give tiles of no size; the count of texels it is taken as is bounded by the texture.
    const int32_t k = int32_t(std::min(velocityLimit, float(kMaxTemporarySide)));
    // Tiles are counted rounding up and their size is then derived rounding down: a width of 100
    // with k = 8 gives 13 tiles and a tileVel of 7. As k is at least 2 and tiles never outnumber
    // texels, tileVel is at least 1.
    const int32_t tilesWidth = DivideRoundUp(v->get_width(), k), tilesHeight = DivideRoundUp(v->get_height(), k);
    const int32_t tileVel = v->get_width() / tilesWidth;
    Ref<VE::RenderTexture> tm = Temporary(tilesWidth, tilesHeight, 0, fmt);
    Ref<VE::RenderTexture> nm = Temporary(tilesWidth, tilesHeight, 0, fmt);
    // Point sampling keeps neighbouring velocities apart; interpolating two opposite motions would
    // yield a vector that neither surface has.
    v->set_filterMode(VE::FilterMode::Point);
    tm->set_filterMode(VE::FilterMode::Point);
    nm->set_filterMode(VE::FilterMode::Point);
    if (Alive(jitterNoise))
        jitterNoise->set_filterMode(VE::FilterMode::Point);
    source->set_wrapMode(VE::TextureWrapMode::Clamp);
    v->set_wrapMode(VE::TextureWrapMode::Clamp);
    nm->set_wrapMode(VE::TextureWrapMode::Clamp);
    tm->set_wrapMode(VE::TextureWrapMode::Clamp);

    UpdateViewProjection();
    const bool active = get_gameObject()->get_activeInHierarchy();
    // After a time inactive the stored pose is stale, and comparing against it would smear the
    // whole picture. Taking the current pose makes this frame's motion zero.
    if (active && !activeLastFrame)
        StorePreviousPose();
    activeLastFrame = active;

    const VE::Matrix4x4 inv = VE::Matrix4x4::Inverse(viewProjection);
    Ref<VE::Material> m = motionMaterial;
    m->SetMatrix(Str("_InverseViewProjection"), inv);
    m->SetMatrix(Str("_PreviousViewProjection"), previousViewProjection);
    // Goes from current clip space to the world and on to the previous clip space in one matrix.
    // For a camera that has not moved it is the identity, and every velocity comes out as zero.
    m->SetMatrix(Str("_ToPrevious"), previousViewProjection * inv);
    // The same number limits the velocity and sets the tile size. Motion thus stays within about
    // one tile, which is why looking at the directly adjacent tiles is enough.
    m->SetFloat(Str("_MaxVelocity"), float(tileVel));
    m->SetFloat(Str("_MaxRadius"), float(tileVel));
    m->SetFloat(Str("_MinVelocity"), velocityFloor);
    m->SetFloat(Str("_VelocityScale"), velocityGain);
    m->SetFloat(Str("_Jitter"), jitterAmount);
    m->SetTexture(Str("_NoiseTex"), Tex(jitterNoise));
    m->SetTexture(Str("_VelocityTex"), Tex(v));
    m->SetTexture(Str("_NeighbourMaxTex"), Tex(nm));
    m->SetTexture(Str("_TileMaxTex"), Tex(tm));

    if (previewMode)
    {
        // Preview replaces the stored matrix with one shifted by previewMotion. The shift sits
        // between projection and view, so it acts along the camera's own axes whichever way it
        // faces.
        const VE::Matrix4x4 projection = VE::GL::GetGPUProjectionMatrix(cameraRef->get_projectionMatrix(), true);
        const VE::Matrix4x4 moved = VE::Matrix4x4::TRS(previewMotion * 0.3333f, VE::Quaternion::get_identity(), VE::Vector3(1, 1, 1));
        const VE::Matrix4x4 previous = projection * moved * cameraRef->get_worldToCameraMatrix();
        m->SetMatrix(Str("_PreviousViewProjection"), previous);
        m->SetMatrix(Str("_ToPrevious"), previous * inv);
    }

    if (blurFilter != CameraMovement)
    {
        BlitPass(Tex(source), v, m, 0);
        Ref<VE::Camera> helper;
        // The helper camera is created only when some layer is to be cleared, so scenes without
        // one carry no extra object.
        if (clearedLayers.m_Mask != 0)
            helper = HelperCamera();
        if (Alive(helper) && Alive(velocityClearShader) && velocityClearShader->get_isSupported())
        {
            // Draws the chosen layers straight over the velocities of pass 0, overwriting them
            // with zero so that those objects stay sharp.
            helper->set_targetTexture(v);
            helper->set_cullingMask(clearedLayers.m_Mask);
            helper->RenderWithShader(velocityClearShader, Str(""));
        }
    }
    else
    {
        Ref<VE::Transform> t = get_transform();
        const float w = float(source->get_width());
        const VE::Vector3 up = t->get_up(), forward = t->get_forward(), position = t->get_position();
        // Close to 1 for an upright camera, where turning blurs sideways through y; the more the
        // camera leans, the more of the turn moves to z.
        const float upValue = VE::Vector3::Dot(up, VE::Vector3(0, 1, 0));
        const VE::Vector3 d = previousPosition - position;
        const float angleUp = VE::Vector3::Angle(up, previousUp);
        const float angleFwd = VE::Vector3::Angle(forward, previousForward);
        const float fov = cameraRef->get_fieldOfView();
        // Angles become pixels as a share of the field of view: turning 3 degrees at a field of
        // 60, with weight 1 and a width of 1920, gives 3 / 60 * 0.75 * 1920 = 72.
        VE::Vector4 blur(rotationWeight * angleUp / fov * 0.75f * w, upValue * rotationWeight * angleFwd / fov * 0.75f * w,
                         (1.0f - upValue) * rotationWeight * angleFwd / fov * 0.75f * w, 0);
        // Movement along the camera's up and right axes adds to the rotation blur, while movement
        // along its view direction fills w, the zoom part.
        if (d.get_magnitude() > VE::Mathf::Epsilon && translationWeight > VE::Mathf::Epsilon)
        {
            blur.x += translationWeight * VE::Vector3::Dot(up, d) * 0.5f * w;
            blur.y += translationWeight * VE::Vector3::Dot(t->get_right(), d) * 0.5f * w;
            blur.w = translationWeight * VE::Vector3::Dot(forward, d) * 0.5f * w;
        }
        if (previewMode)
            blur = VE::Vector4(previewMotion.y, previewMotion.x, 0, previewMotion.z) * 0.5f * fov;
        m->SetVector(Str("_BlurDirection"), blur);
    }

    // The picture can be rendered several times within one frame. Storing once per frame count
    // keeps the later ones from replacing the pose again, and doing it here, after the matrices
    // and the blur vector are set, lets this render still use the old pose.
    if (!previewMode && VE::Time::get_frameCount() != rememberedFrame)
    {
        rememberedFrame = VE::Time::get_frameCount();
        StorePreviousPose();
    }
    // Gather points fall between texels, so the colours are interpolated, unlike the velocities.
    source->set_filterMode(VE::FilterMode::Bilinear);

    if (displayVelocity)
    {
        m->SetFloat(Str("_VelocityDisplayScale"), velocityDisplayGain);
        BlitPass(Tex(v), destination, m, 1);
    }
    else if (blurFilter == ComputeReconstruction && !fallback)
    {
        Ref<VE::Material> c = computeMotionMaterial;
        c->SetFloat(Str("_MinVelocity"), velocityFloor);
        c->SetFloat(Str("_VelocityScale"), velocityGain);
        c->SetFloat(Str("_Jitter"), jitterAmount);
        c->SetTexture(Str("_NoiseTex"), Tex(jitterNoise));
        c->SetTexture(Str("_VelocityTex"), Tex(v));
        c->SetTexture(Str("_NeighbourMaxTex"), Tex(nm));
        // The compute shader divides by this value, so it must not reach zero.
        c->SetFloat(Str("_SoftDepth"), std::max(0.00025f, depthSoftness));
        c->SetFloat(Str("_MaxRadius"), float(tileVel));
        // Each pass reads what the one before wrote: velocities to tile maxima, those to neighbour
        // maxima, and then the picture is gathered with both. The velocities themselves were drawn
        // with the other material, so this one needs no matrices.
        BlitPass(Tex(v), tm, c, 0);
        BlitPass(Tex(tm), nm, c, 1);
        BlitPass(Tex(source), destination, c, 2);
    }
    else if (blurFilter == TileReconstruction || fallback || blurFilter == DiscReconstruction)
    {
        m->SetFloat(Str("_SoftDepth"), std::max(0.00025f, depthSoftness));
        // The same chain as above through the ordinary passes; a missing compute material ends up
        // here with pass 4.
        BlitPass(Tex(v), tm, m, 2);
        BlitPass(Tex(tm), nm, m, 3);
        BlitPass(Tex(source), destination, m, blurFilter == DiscReconstruction ? 7 : 4);
    }
    else if (blurFilter == CameraMovement)
        BlitPass(Tex(source), destination, m, 6);
    else
        BlitPass(Tex(source), destination, m, 5);
    Release(v);
    Release(tm);
    Release(nm);
}

void MotionBlur::Start()
{
    // Without render textures there is nothing to accumulate in, so the component turns itself off
    // and the base class is not started.
    if (!VE::SystemInfo::get_supportsRenderTextures())
    {
        set_enabled(false);
        return;
    }
    ImageEffectBase::Start();
}

// Destroying the kept picture means that enabling the effect again begins from the frame then
// shown, not from an old trail.
void MotionBlur::OnDisable()
{
    ImageEffectBase::OnDisable();
    DestroyIfAlive(accumulation);
}

void MotionBlur::OnRenderImage(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    // A new or resized source needs a kept picture of the same size. It is seeded with the current
    // frame, so the first blend does not fade in from undefined contents.
    if (!Alive(accumulation) || accumulation->get_width() != source->get_width() ||
        accumulation->get_height() != source->get_height())
    {
        DestroyIfAlive(accumulation);
        accumulation = ManagedNew<VE::RenderTexture>(source->get_width(), source->get_height(), 0);
        SetHideFlags(accumulation, kEffectHiddenFlags);
        BlitCopy(Tex(source), accumulation);
    }
    if (smearAccumulation)
    {
        // Shrinking the kept picture to a quarter per side and stretching it back softens it. This
        // repeats every frame, so the older a trail is, the blurrier it gets.
        Ref<VE::RenderTexture> b = Temporary(source->get_width() / 4, source->get_height() / 4);
        accumulation->MarkRestoreExpected();
        BlitCopy(Tex(accumulation), b);
        BlitCopy(Tex(b), accumulation);
        Release(b);
    }
    // Not a number takes the lower end.
    trailStrength = std::isnan(trailStrength) ? 0.0f : VE::Mathf::Clamp(trailStrength, 0.0f, 0.92f);
    Ref<VE::Material> m = get_material();
    m->SetTexture(Str("_MainTex"), Tex(accumulation));
    // The strength is capped at 0.92, so the new frame always has a share of at least 0.08; at a
    // full 1 the picture would freeze.
    m->SetFloat(Str("_Accumulation"), 1.0f - trailStrength);
    // The blend reads what the target already holds, so its contents are declared as needed before
    // drawing.
    accumulation->MarkRestoreExpected();
    BlitAll(Tex(source), accumulation, m);
    BlitCopy(Tex(accumulation), destination);
}

namespace
{
ManagedClassRegistration<CameraMotionBlur, PostEffectsBase> s_CameraMotionBlur(
    kImageEffectsImageName, kImageEffectsNamespace, "CameraMotionBlur", [](ManagedClassBuilder<CameraMotionBlur>& c) {
        typedef CameraMotionBlur C;
        EffectClass(c, "Image Effects/Camera/Camera Motion Blur", true);
        // Poses, matrices, the frame number, and the camera and helper references are worked out
        // while running, so they are registered as private and not serialized. The materials are
        // only private.
        const uint32_t runtime = kManagedFieldPrivate | kManagedFieldNotSerialized;
        c.StaticField("tileSizeLimit", &C::tileSizeLimit, kManagedFieldPrivate)
            .Field("blurFilter", &C::blurFilter)
            .Field("previewMode", &C::previewMode)
            .Field("previewMotion", &C::previewMotion)
            .Field("translationWeight", &C::translationWeight)
            .Field("rotationWeight", &C::rotationWeight)
            .Field("velocityLimit", &C::velocityLimit)
            .Field("velocityFloor", &C::velocityFloor)
            .Field("velocityGain", &C::velocityGain)
            .Field("depthSoftness", &C::depthSoftness)
            .Field("velocityDivider", &C::velocityDivider)
            .Field("clearedLayers", &C::clearedLayers)
            .Field("helperCameraObject", &C::helperCameraObject, runtime)
            .Field("motionShader", &C::motionShader)
            .Field("computeMotionShader", &C::computeMotionShader)
            .Field("velocityClearShader", &C::velocityClearShader)
            .Field("motionMaterial", &C::motionMaterial, kManagedFieldPrivate)
            .Field("computeMotionMaterial", &C::computeMotionMaterial, kManagedFieldPrivate)
            .Field("jitterNoise", &C::jitterNoise)
            .Field("jitterAmount", &C::jitterAmount)
            .Field("displayVelocity", &C::displayVelocity)
            .Field("velocityDisplayGain", &C::velocityDisplayGain)
            .Field("viewProjection", &C::viewProjection, runtime)
            .Field("previousViewProjection", &C::previousViewProjection, runtime)
            .Field("rememberedFrame", &C::rememberedFrame, runtime)
            .Field("activeLastFrame", &C::activeLastFrame, runtime)
            .Field("previousForward", &C::previousForward, runtime)
            .Field("previousUp", &C::previousUp, runtime)
            .Field("previousPosition", &C::previousPosition, runtime)
            .Field("cameraRef", &C::cameraRef, runtime)
            .Method("UpdateViewProjection", &C::UpdateViewProjection)
            .Method("Start", &C::Start)
            .Method("OnEnable", &C::OnEnable)
            .Method("OnDisable", &C::OnDisable)
            .VirtualMethod("ValidateResources", &C::ValidateResources)
            .Method("OnRenderImage", &C::OnRenderImage)
            .Method("StorePreviousPose", &C::StorePreviousPose)
            .Method("HelperCamera", &C::HelperCamera)
            .Method("BeginFrame", &C::BeginFrame)
            .Method("DivideRoundUp", &C::DivideRoundUp);
    });

// Start and OnDisable are registered as virtual because they extend the versions in
// ImageEffectBase and call them in turn. The accumulation texture is not serialized, as
// OnRenderImage creates it when needed.
ManagedClassRegistration<MotionBlur, ImageEffectBase> s_MotionBlur(
    kImageEffectsImageName, kImageEffectsNamespace, "MotionBlur", [](ManagedClassBuilder<MotionBlur>& c) {
        EffectClass(c, "Image Effects/Blur/Motion Blur (Color Accumulation)", false);
        RequireCamera(c);
        c.Field("trailStrength", &MotionBlur::trailStrength)
            .Field("smearAccumulation", &MotionBlur::smearAccumulation)
            .Field("accumulation", &MotionBlur::accumulation, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .VirtualMethod("Start", &MotionBlur::Start)
            .VirtualMethod("OnDisable", &MotionBlur::OnDisable)
            .Method("OnRenderImage", &MotionBlur::OnRenderImage);
    });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(MotionBlurEffects)
