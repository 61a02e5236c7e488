// The snapshot's objects on the play canvas, made through a canvas maker (Game/Screens/PlayCanvas.h)
// so that the bundle and the tests wire the same tree: in the result's card (the play canvas makes
// it with its hint and, drawn under the picture, the snapshot pop-up's panel) the picture's frame
// with the animator, the preview and the text; in the panel the two button animators. What the
// open pop-up hides is the result labels' group. addRawImage(GO) adds the preview's raw image,
// which the maker interface does not offer.
#pragma once

#include <cmath>

#include "Game/Screens/PlayCanvas.h"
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
// canvas is the play canvas's root, with the card and the labels' group that PlayCanvas::Build made.
template<class Maker, class AddRawImage>
void Build(Maker& m, const Ref<VeltoEngine::GameObject>& canvas, const Ref<UIManager>& ui, const Ref<Snapshot>& s, AddRawImage addRawImage)
{
    using GO = Ref<VeltoEngine::GameObject>;
    auto rect = [](const GO& go) {
        return VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
    };
    auto child = [&](const char* path) { return canvas->get_transform()->Find(ManagedStringNew(path))->get_gameObject(); };
    s->uiManager = ui;
    const GO root = child(PlayCanvas::kSnapshotRootName);
    const GO panel = child(PlayCanvas::kSnapshotPanelPath);
    s->snapshotRoot = root;
    // The reference size has the screen's shape (640 x 1136 canvas units) at three quarters of its
    // size: the card is a copy of the screen small enough to sit beside the result's buttons.
    constexpr float referenceWidth = 480, referenceHeight = 852;
    GO reference = m.Node("SnapshotSize", root, 0, 0, referenceWidth, referenceHeight);
    m.SetActive(reference, false);
    s->sizeReference = rect(reference);
    // The open picture lies in the screen's middle, where SHARE captures it. The frame rises there;
    // the frame keeps its x, so the preview grows from a pivot left of the card, which carries its
    // centre from the card to the middle as it grows to the open size (and back as it shrinks).
    GO frame = m.Node("PictureFrame", root, 0, 0, 1, 1);
    s->pictureFrame = rect(frame);
    s->openHeight = PlayCanvas::kSnapshotOpenY - PlayCanvas::kSnapshotCardY;
    s->pictureAnimator = m.AddAnimator(frame);
    const float cardWidth = referenceWidth * s->smallScale;
    // The pivot's distance in widths, in 1/1024ths: the products with it are exact, so the closed
    // card sits exactly where its centre is.
    const float reach =
        std::round((PlayCanvas::kSnapshotOpenX - PlayCanvas::kSnapshotCardX) / (referenceWidth * s->largeScale - cardWidth) * 1024.0f) /
        1024.0f;
    GO preview = m.Node("Preview", frame, -reach * cardWidth, 0, cardWidth, referenceHeight * s->smallScale);
    rect(preview)->set_pivot(VeltoEngine::Vector2(0.5f - reach, 0.5f));
    s->previewRect = rect(preview);
    s->previewImage = addRawImage(preview);
    // The text goes with the picture: under the card, over the open picture's ground.
    s->snapshotText = m.AddText(m.Node("SnapshotText", preview, 0, -160, 200, 60), "", 24, VeltoEngine::Color(1, 1, 1, 1));
    s->popupBackground = Ref<VeltoEngine::UI::Graphic>(panel->GetComponent<VeltoEngine::UI::Image>().Get());
    s->hiddenWhileOpen = child(PlayCanvas::kResultLabelsGroupPath);
    // A press on the card (its picture or its hint) opens it; a press on the open card's panel,
    // beside its buttons, closes it.
    m.AddPressCall(root, Ref<VeltoEngine::Object>(ui.Get()), "OpenSnapshotIfIdle");
    m.AddPressCall(panel, Ref<VeltoEngine::Object>(ui.Get()), "ClosePopupIfIdle");
    const float shareY = PlayCanvas::kSnapshotShareY - PlayCanvas::kSnapshotPanelY;
    GO shareButton = m.Node("SnapshotShareSlot", panel, 0, shareY, 1, 1);
    s->buttonAnimatorA = m.AddAnimator(shareButton);
    GO closeButton = m.Node("SnapshotCloseSlot", panel, 0, shareY, 1, 1);
    s->buttonAnimatorB = m.AddAnimator(closeButton);
    m.SetActive(shareButton, false);
    m.SetActive(closeButton, false);
}
} // namespace SnapshotCanvas
} // namespace Golf
