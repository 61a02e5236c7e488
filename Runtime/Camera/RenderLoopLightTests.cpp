// Lights for the render loop tests, made here: the light header and the material header cannot
// share one file.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Lighting/Light.h"

GameObject& MakeRenderLoopTestLight(int type, const Vector3f& position, float range, int renderMode)
{
    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    go.GetTransform().SetPosition(position);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = type;
    light.m_Range = range;
    light.m_RenderMode = renderMode;
    light.TransformChanged();
    light.Precalc();
    return go;
}
