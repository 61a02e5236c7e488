/*
 * Start and LateUpdate both go through CopySize, which reads the source rect's size delta and
 * writes it to this object's own rect. The registration below gives the managed side the field and
 * the three methods by name.
 */
#include "Game/Screens/RectSize.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

// Written only when the sizes differ, so an unchanged rect does not rebuild its layout each frame.
void RectSize::CopySize()
{
    // Source must be assigned and the object's own transform must be a RectTransform, as both are
    // used unchecked.
    Ref<VeltoEngine::RectTransform> own = VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(get_transform().Get()));
    const VeltoEngine::Vector2 size = source->get_sizeDelta();
    const VeltoEngine::Vector2 current = own->get_sizeDelta();
    if (current.x != size.x || current.y != size.y)
        own->set_sizeDelta(size);
}

namespace
{
ManagedClassRegistration<RectSize, VeltoEngine::MonoBehaviour> s_RectSize(GameLiterals::kGameImage, "", "RectSize",
    [](ManagedClassBuilder<RectSize>& c) {
        c.Field("source", &RectSize::source)
            .Method("Start", &RectSize::Start)
            .Method("LateUpdate", &RectSize::LateUpdate)
            .Method("CopySize", &RectSize::CopySize);
    });
} // namespace

VELTO_GAME_UNIT(RectSize)
