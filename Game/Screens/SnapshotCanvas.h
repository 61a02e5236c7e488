// The snapshot's objects on the play canvas, made through a canvas maker (Game/Screens/PlayCanvas.h)
// so that the bundle and the tests wire the same tree: the picture on the result screen (its frame
// with the animator, the preview and the text) and, for pop-up 7, the snapshot panel's background
// and the two button animators. addRawImage(GO) adds the preview's raw image, which the maker
// interface does not offer.
#pragma once

#include "Game/Screens/PressCall.h"
#include "Game/Screens/Snapshot.h"
#include "Game/Screens/UIButtonNames.h"
#include "Game/Screens/UIManager.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/Image.h"
#include "UI/Core/RawImage.h"

namespace Golf
{
namespace SnapshotCanvas
{
template<class Maker, class AddRawImage>
void Build(Maker& m, const Ref<VeltoEngine::GameObject>& canvas, const Ref<VeltoEngine::GameObject>& panel,
           const Ref<VeltoEngine::UI::Image>& panelBackground, const Ref<UIManager>& ui, const Ref<Snapshot>& s,
           AddRawImage addRawImage)
{
    using GO = Ref<VeltoEngine::GameObject>;
    auto rect = [](const GO& go) {
        return VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
    };
    s->uiManager = ui;
    // On the result screen's left, beside its buttons (PlayCanvas.h); the open card (half the
    // reference size) stays on the screen there too.
    GO root = m.Node("SnapshotRoot", canvas, -185, -150, 1, 1);
    m.SetActive(root, false);
    s->snapshotRoot = root;
    // The reference size has the screen's shape (640 x 1136 canvas units) at three quarters of its
    // size: the card is a copy of the screen small enough to sit beside the result's buttons.
    GO reference = m.Node("SnapshotSize", root, 0, 0, 480, 852);
    m.SetActive(reference, false);
    s->sizeReference = rect(reference);
    GO frame = m.Node("PictureFrame", root, 0, 0, 1, 1);
    s->pictureFrame = rect(frame);
    s->pictureAnimator = m.AddAnimator(frame);
    GO preview = m.Node("Preview", frame, 0, 0, 480 * 0.3f, 852 * 0.3f);
    s->previewRect = rect(preview);
    s->previewImage = addRawImage(preview);
    s->snapshotText = m.AddText(m.Node("SnapshotText", frame, 0, -160, 200, 60), "", 24, VeltoEngine::Color(1, 1, 1, 1));
    s->popupBackground = Ref<VeltoEngine::UI::Graphic>(panelBackground.Get());
    GO hint = m.Node("SnapshotHint", root, 0, -208, 200, 36);
    m.AddText(hint, "TAP TO OPEN", 22, VeltoEngine::Color(1, 1, 1, 1));
    s->hiddenWhileOpen = hint;
    // A press on the card (its picture or its hint) opens it; a press on the open card's panel,
    // beside its buttons, closes it.
    m.AddPressCall(root, Ref<VeltoEngine::Object>(ui.Get()), "OpenSnapshotIfIdle");
    m.AddPressCall(panel, Ref<VeltoEngine::Object>(ui.Get()), "ClosePopupIfIdle");
    GO shareButton = m.Node("SnapshotShareSlot", panel, 0, -180, 1, 1);
    s->buttonAnimatorA = m.AddAnimator(shareButton);
    GO closeButton = m.Node("SnapshotCloseSlot", panel, 0, -260, 1, 1);
    s->buttonAnimatorB = m.AddAnimator(closeButton);
    m.SetActive(shareButton, false);
    m.SetActive(closeButton, false);
}
} // namespace SnapshotCanvas
} // namespace Golf
