/*
 * Dresses an already built figure: a small table pairs part paths with the costume manager's two
 * materials, Below finds each part by name, and a part that is absent or has no sprite renderer is
 * logged and skipped while the rest go on.
 */
#include "Tools/GameData/FigureLookContent.h"

#include <sstream>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/SceneBuilder.h"

namespace
{
// The object at the '/'-separated path below root, null when there is none.
GameObject* Below(GameObject& root, const char* path)
{
    Transform* at = &root.GetTransform();
    std::istringstream names(path);
    std::string name;
    // "Body/Arms/Arm" steps from root to Body, Arms, then Arm; an unmatched name leaves a null
    // that ends the walk, and an empty path yields root itself.
    while (at && std::getline(names, name, '/'))
    {
        Transform* found = nullptr;
        // Only direct children are compared, and the first in child order wins when names repeat.
        for (int i = 0; i < at->GetChildrenCount() && !found; ++i)
            if (name == at->GetChild(i).GetGameObject().GetName())
                found = &at->GetChild(i);
        at = found;
    }
    return at ? &at->GetGameObject() : nullptr;
}
} // namespace

void AddFigureLook(SceneBuilder& b, GameObject& figure, const Ref<Golf::CostumeManager>& costumes)
{
    Sprite& white = b.SharedSprite("FigureWhite", {255, 255, 255}, false);
    const struct
    {
        const char* path;
        const Ref<VeltoEngine::Material>& material;
    } parts[] = {{"Body/Torso", costumes->setColourMaterialA}, {"Body/Arms/Arm", costumes->setColourMaterialA},
                 {"Body/Neck/Cap", costumes->setColourMaterialB}};
    for (const auto& part : parts)
    {
        GameObject* go = Below(figure, part.path);
        SpriteRenderer* renderer = go ? go->QueryComponent<SpriteRenderer>() : nullptr;
        if (!renderer)
        {
            ErrorString(std::string("The figure has no drawn part ") + part.path);
            continue;
        }
        renderer->SetSprite(PPtr<Sprite>(white.GetInstanceID()));
        // The renderer takes the native material's instance ID, so costumes must already hold both
        // materials, backed by native objects.
        renderer->SetMaterial(static_cast<Velto::Material*>(part.material->m_CachedPtr)->GetInstanceID(), 0);
    }
}
