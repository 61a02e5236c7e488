/*
 * Puts the picture of a game's last shot on the result screen and runs the coroutines that open it
 * large, close it and capture it. Round events drive the resting state: the last shot's capture
 * fills and sizes the preview, and the best-score event writes the text and shows the root.
 * Opening and closing each start a background fade, a height tween and a size tween that run side
 * by side. They share uiManager's popupBusy, which the fade clears after opening and the size
 * tween clears after closing. The two fades also share backgroundColour, so they must not overlap.
 */
#include "Game/Screens/Snapshot.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/ScreenSize.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/WBManager.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "Runtime/ScriptMath/ValueTypes.h"
#include "ScriptApi/Texture/Texture.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/RawImage.h"
#include "UI/Core/Text.h"

using namespace Golf;

namespace
{
using VeltoEngine::Texture2D;
using VeltoEngine::TextureFormat;
using VeltoEngine::Vector2;

constexpr const char* kAppearState = "Appear";
constexpr const char* kOpenTrigger = "Open";
constexpr const char* kCloseTrigger = "Close";
constexpr const char* kTextFormat = "{0}\nBEST {1}";
constexpr const char* kCaptureLayer = "UI";
// Tween rates are multiplied by the frame's delta to give the share of the remaining distance
// covered in that frame: at 60 frames a second, 8 / 60 is about 13% and 5 / 60 about 8%.
constexpr float kSizeRate = 8.0f;
constexpr float kHeightRate = 5.0f;
// Added once per frame, not scaled by time, so a fade takes about 20 frames at whatever frame rate
// the game runs.
constexpr float kAlphaStep = 0.05f;

Ref<ManagedObject> EndOfFrame() { return Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForEndOfFrame>().Get()); }
float Delta() { return VeltoEngine::Time::get_deltaTime(); }
} // namespace

Snapshot::ScreenRect Snapshot::ShareRect(int32_t w, int32_t h)
{
    // Integer division comes before the margin and nothing is clamped: a width of 1125 gives x =
    // 281 - 5 = 276 and width = 562 + 10 = 572.
    return ScreenRect{w / 4 - 5, h / 4 - 5, w / 2 + 10, h / 2 + 10};
}

void Snapshot::SetRootActive(bool active) { snapshotRoot->SetActive(active); }

Ref<Texture2D> Snapshot::CopyRenderTexture(Ref<VeltoEngine::RenderTexture> rt)
{
    Ref<VeltoEngine::RenderTexture> previous = VeltoEngine::RenderTexture::get_active();
    // ReadPixels reads from the active render target, so rt has to be active for the read, and the
    // previous target is put back only after it.
    VeltoEngine::RenderTexture::set_active(rt);
    Ref<Texture2D> picture = ManagedNew<Texture2D>(rt->get_width(), rt->get_height(), TextureFormat::RGB24, false);
    picture->ReadPixels(VeltoEngine::Rect(0, 0, float(picture->get_width()), float(picture->get_height())), 0, 0);
    picture->Apply();
    VeltoEngine::RenderTexture::set_active(previous);
    return picture;
}

void Snapshot::ShowCapture(float scale)
{
    Ref<Texture2D> picture = CopyRenderTexture(GameManager::instance->captureTexture);
    previewImage->set_texture(Ref<VeltoEngine::Texture>(picture.Get()));
    const Vector2 size = sizeReference->get_sizeDelta();
    // The size is computed from the reference, not from the preview's present size, so repeated
    // calls do not compound the scale. The root's visibility is left alone.
    previewRect->set_sizeDelta(Vector2(size.x * scale, size.y * scale));
}

void Snapshot::ShowBestSnapshot()
{
    SetSnapshotText(GameManager::instance->bestScore);
    // The animator sits on a frame below the root, so the root is switched on before the state is
    // played from its start.
    snapshotRoot->SetActive(true);
    pictureAnimator->Play(S(kAppearState), -1, 0.0f);
}

void Snapshot::SetSnapshotText(int32_t best)
{
    // A worn value that names no costume row (missing, damaged, out of the table) shows no name.
    const std::string worn = WBManager::UserValue(UserRow::CostumeId);
    // At most nine digits pass, so the largest value is 999999999, which fits an int32_t and keeps
    // std::stoi from throwing. An empty value, "-1" or "12a" fails the test.
    const bool number = !worn.empty() && worn.size() < 10 && worn.find_first_not_of("0123456789") == std::string::npos;
    std::string text = kTextFormat;
    // An empty name still leaves the line break: a best of 3 then reads as a blank line followed
    // by "BEST 3".
    text.replace(text.find("{0}"), 3, number ? StoreManager::CostumeName(std::stoi(worn)) : std::string());
    text.replace(text.find("{1}"), 3, std::to_string(best));
    snapshotText->set_text(S(text));
}

ManagedCoroutine Snapshot::FinalSnapshot(Ref<System::Delegate> callback)
{
    // The read has to wait until the frame has been rendered, otherwise the screen would not yet
    // hold the finished picture.
    co_yield EndOfFrame();
    const ScreenRect r = ShareRect(GameScreenWidth(), GameScreenHeight());
    Ref<Texture2D> picture = ManagedNew<Texture2D>(r.width, r.height, TextureFormat::RGB24, false);
    picture->ReadPixels(VeltoEngine::Rect(float(r.x), float(r.y), float(r.width), float(r.height)), 0, 0);
    picture->Apply();
    ManagedDelegateCall(callback, picture);
}

ManagedCoroutine Snapshot::CoGetScrrenshot(Ref<System::Delegate> callback)
{
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    const int32_t remembered = camera->get_cullingMask();
    // The first wait lets the current frame finish with its own mask; the second lets one whole
    // frame render with the changed mask before the pixels are read.
    co_yield EndOfFrame();
    // One frame without the named layer's neighbours: the remembered mask with the layer index
    // toggled, then complemented.
    const int32_t layer = VeltoEngine::LayerMask::NameToLayer(S(kCaptureLayer));
    camera->set_cullingMask(~(remembered ^ layer));
    co_yield EndOfFrame();
    const Vector2 size = sizeReference->get_sizeDelta();
    Ref<Texture2D> picture = ManagedNew<Texture2D>(int32_t(size.x), int32_t(size.y), TextureFormat::RGB24, false);
    // The rectangle uses the same truncated sizes as the texture, so the two match even when the
    // reference size has a fraction. The read starts at the corner (0, 0), not at the middle as in
    // FinalSnapshot.
    picture->ReadPixels(VeltoEngine::Rect(0, 0, float(int32_t(size.x)), float(int32_t(size.y))), 0, 0);
    picture->Apply();
    ManagedDelegateCall(callback, picture);
    // The mask is restored after the callback returns, so the callback still runs under the
    // changed one.
    camera->set_cullingMask(remembered);
}

ManagedCoroutine Snapshot::CoOpenSnapshotPopup()
{
    hiddenWhileOpen->SetActive(false);
    StartOn(this, CoBgAlphaOn());
    pictureAnimator->SetTrigger(S(kOpenTrigger));
    StartOn(this, CoSetHeight());
    StartOn(this, CoSetSizeUp());
    co_yield Wait(0.5f);
    // The buttons are made active before their triggers are set. Animators A and B get opposite
    // triggers here, and CoCloseSnapshotPopup swaps them.
    buttonAnimatorA->get_gameObject()->SetActive(true);
    buttonAnimatorB->get_gameObject()->SetActive(true);
    buttonAnimatorA->SetTrigger(S(GameLiterals::kHudIn));
    buttonAnimatorB->SetTrigger(S(GameLiterals::kHudOut));
}

ManagedCoroutine Snapshot::CoCloseSnapshotPopup()
{
    StartOn(this, CoBgAlphaOff());
    pictureAnimator->SetTrigger(S(kCloseTrigger));
    StartOn(this, CoSetHeightDefault());
    StartOn(this, CoSetSizeDown());
    buttonAnimatorA->SetTrigger(S(GameLiterals::kHudOut));
    buttonAnimatorB->SetTrigger(S(GameLiterals::kHudIn));
    co_yield Wait(0.5f);
    hiddenWhileOpen->SetActive(true);
    co_yield Wait(0.5f);
    // The buttons stay active for the full second after their closing triggers, so those
    // animations have time to play.
    buttonAnimatorA->get_gameObject()->SetActive(false);
    buttonAnimatorB->get_gameObject()->SetActive(false);
}

// Growing passes false because the opening fade is what releases popupBusy.
ManagedCoroutine Snapshot::CoSetSizeUp() { return CoSize(largeScale, false); }
ManagedCoroutine Snapshot::CoSetSizeDown() { return CoSize(smallScale, true); }

ManagedCoroutine Snapshot::CoSize(float scale, bool closing)
{
    float t = 0.0f;
    while (t < 1.0f)
    {
        const float dt = Delta();
        t += dt;
        const Vector2 reference = sizeReference->get_sizeDelta();
        const Vector2 current = previewRect->get_sizeDelta();
        // Each step starts from the present size, so the motion slows as it nears the target and
        // stops close to it without snapping. With a reference width of 480, growing from 144 to
        // 240 at 1/60 s first moves 96 * 0.133, to about 156.8.
        previewRect->set_sizeDelta(Vector2(VeltoEngine::Mathf::Lerp(current.x, reference.x * scale, dt * kSizeRate),
                                           VeltoEngine::Mathf::Lerp(current.y, reference.y * scale, dt * kSizeRate)));
        co_yield nullptr;
    }
    if (closing)
    {
        // Both change without a yield between them, so no frame sees an idle controller that still
        // names the old pop-up.
        uiManager->popupBusy = false;
        uiManager->currentPopup = POPUP_TYPE::NONE;
    }
}

// The open height is the scene's: the frame rises there, into the pop-up's panel.
ManagedCoroutine Snapshot::CoSetHeight() { return CoHeight(openHeight); }
ManagedCoroutine Snapshot::CoSetHeightDefault() { return CoHeight(0.0f); }

ManagedCoroutine Snapshot::CoHeight(float target)
{
    // x is read once and written back unchanged, since the preview's pivot depends on the frame
    // moving only vertically.
    const float x = pictureFrame->get_anchoredPosition().x;
    float t = 0.0f;
    while (t < 1.0f)
    {
        const float dt = Delta();
        t += dt;
        const float y = pictureFrame->get_anchoredPosition().y;
        pictureFrame->set_anchoredPosition(Vector2(x, VeltoEngine::Mathf::Lerp(y, target, dt * kHeightRate)));
        co_yield nullptr;
    }
}

ManagedCoroutine Snapshot::CoBgAlphaOn()
{
    backgroundColour = popupBackground->get_color();
    // Alpha is cleared before the object is activated, so the panel does not flash at its earlier
    // opacity.
    backgroundColour.a = 0.0f;
    popupBackground->set_color(backgroundColour);
    popupBackground->get_gameObject()->SetActive(true);
    while (backgroundColour.a < 1.0f)
    {
        co_yield nullptr;
        backgroundColour.a += kAlphaStep;
        popupBackground->set_color(backgroundColour);
    }
    uiManager->popupBusy = false;
}

ManagedCoroutine Snapshot::CoBgAlphaOff()
{
    backgroundColour = popupBackground->get_color();
    backgroundColour.a = 1.0f;
    popupBackground->set_color(backgroundColour);
    while (backgroundColour.a > 0.0f)
    {
        co_yield nullptr;
        backgroundColour.a -= kAlphaStep;
        popupBackground->set_color(backgroundColour);
    }
    // The panel is switched off only once it is clear; popupBusy stays set because CoSize is still
    // shrinking the picture.
    popupBackground->get_gameObject()->SetActive(false);
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// The names are plain strings that do not follow a C++ rename, so a renamed member needs its entry
// checked too. CoSize, CoHeight and ShareRect are not registered.
ManagedClassRegistration<Snapshot, MonoBehaviour> s_Snapshot(kGameImage, "", "Snapshot", [](ManagedClassBuilder<Snapshot>& c) {
    c.Field("sizeReference", &Snapshot::sizeReference)
        .Field("pictureFrame", &Snapshot::pictureFrame)
        .Field("previewRect", &Snapshot::previewRect)
        .Field("snapshotRoot", &Snapshot::snapshotRoot)
        .Field("previewImage", &Snapshot::previewImage)
        .Field("snapshotText", &Snapshot::snapshotText)
        .Field("pictureAnimator", &Snapshot::pictureAnimator)
        .Field("popupBackground", &Snapshot::popupBackground)
        .Field("uiManager", &Snapshot::uiManager)
        .Field("buttonAnimatorA", &Snapshot::buttonAnimatorA)
        .Field("buttonAnimatorB", &Snapshot::buttonAnimatorB)
        .Field("hiddenWhileOpen", &Snapshot::hiddenWhileOpen)
        .Field("backgroundColour", &Snapshot::backgroundColour)
        .Field("smallScale", &Snapshot::smallScale)
        .Field("largeScale", &Snapshot::largeScale)
        .Field("openHeight", &Snapshot::openHeight)
        .Method("SetRootActive", &Snapshot::SetRootActive)
        .Method("ShowRoot", &Snapshot::ShowRoot)
        .Method("HideRoot", &Snapshot::HideRoot)
        .Method("Hide", &Snapshot::Hide)
        .Method("CopyRenderTexture", &Snapshot::CopyRenderTexture)
        .Method("ShowCapture", &Snapshot::ShowCapture)
        .Method("ShowBestSnapshot", &Snapshot::ShowBestSnapshot)
        .Method("SetSnapshotText", &Snapshot::SetSnapshotText)
        .Method("FinalSnapshot", &Snapshot::FinalSnapshot)
        .Method("CoGetScrrenshot", &Snapshot::CoGetScrrenshot)
        .Method("CoOpenSnapshotPopup", &Snapshot::CoOpenSnapshotPopup)
        .Method("CoCloseSnapshotPopup", &Snapshot::CoCloseSnapshotPopup)
        .Method("CoSetSizeUp", &Snapshot::CoSetSizeUp)
        .Method("CoSetSizeDown", &Snapshot::CoSetSizeDown)
        .Method("CoSetHeight", &Snapshot::CoSetHeight)
        .Method("CoSetHeightDefault", &Snapshot::CoSetHeightDefault)
        .Method("CoBgAlphaOn", &Snapshot::CoBgAlphaOn)
        .Method("CoBgAlphaOff", &Snapshot::CoBgAlphaOff);
});
} // namespace

namespace
{
// Acts on two events and ignores the rest. The capture is shown at smallScale, the same size that
// the closing tween returns to.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    if (event == RoundEvent::LastShotCaptured)
    {
        Ref<Snapshot> snapshot(args.snapshot);
        snapshot->ShowCapture(snapshot->smallScale);
    }
    else if (event == RoundEvent::BestSnapshotShown)
        Ref<Snapshot>(args.snapshot)->ShowBestSnapshot();
}
// The comma expression subscribes while statics are initialised; the bool exists only to give that
// call a place to run.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Snapshot, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(Snapshot)
