// The picture of a game's last shot: copied from the capture camera's render texture when the last
// life is played, shown small on the result screen with the best score and the worn costume's name,
// opened large as a pop-up and shared from the middle of the screen.
#pragma once

#include "Game/Gameplay/ScreenRefs.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
struct RectTransform;
struct Texture2D;
}
namespace VeltoEngine::UI
{
struct RawImage;
struct Text;
struct Graphic;
} // namespace VeltoEngine::UI
namespace Golf
{
struct UIManager;

struct Snapshot : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::RectTransform> sizeReference;
    Ref<VeltoEngine::RectTransform> pictureFrame;
    Ref<VeltoEngine::RectTransform> previewRect;
    Ref<VeltoEngine::GameObject> snapshotRoot;
    Ref<VeltoEngine::UI::RawImage> previewImage;
    Ref<VeltoEngine::UI::Text> snapshotText;
    Ref<VeltoEngine::Animator> pictureAnimator;
    Ref<VeltoEngine::UI::Graphic> popupBackground;
    Ref<UIManager> uiManager;
    Ref<VeltoEngine::Animator> buttonAnimatorA;
    Ref<VeltoEngine::Animator> buttonAnimatorB;
    Ref<VeltoEngine::GameObject> hiddenWhileOpen;
    VeltoEngine::Color backgroundColour = VeltoEngine::Color(0, 0, 0, 0);
    float smallScale = 0.3f;
    float largeScale = 0.5f;
    // The picture frame's anchored y while the pop-up is open (the scene places it in the panel).
    float openHeight = 0.0f;

    void SetRootActive(bool active);
    void ShowRoot() { SetRootActive(true); }
    void HideRoot() { SetRootActive(false); }
    void Hide() { SetRootActive(false); }
    // A 24-bit copy of the render texture; the render target that was active stays active.
    static Ref<VeltoEngine::Texture2D> CopyRenderTexture(Ref<VeltoEngine::RenderTexture> rt);
    void ShowCapture(float scale);
    void ShowBestSnapshot();
    void SetSnapshotText(int32_t best);
    ManagedCoroutine FinalSnapshot(Ref<System::Delegate> callback);
    ManagedCoroutine CoGetScrrenshot(Ref<System::Delegate> callback);
    ManagedCoroutine CoOpenSnapshotPopup();
    ManagedCoroutine CoCloseSnapshotPopup();
    ManagedCoroutine CoSetSizeUp();
    ManagedCoroutine CoSetSizeDown();
    ManagedCoroutine CoSetHeight();
    ManagedCoroutine CoSetHeightDefault();
    ManagedCoroutine CoBgAlphaOn();
    ManagedCoroutine CoBgAlphaOff();

    struct ScreenRect
    {
        int32_t x, y, width, height;
    };
    // The middle half of a w x h screen with a 5-pixel margin, as the share capture reads it.
    static ScreenRect ShareRect(int32_t w, int32_t h);

private:
    ManagedCoroutine CoSize(float scale, bool closing);
    ManagedCoroutine CoHeight(float target);
};
} // namespace Golf
