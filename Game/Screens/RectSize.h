// Keeps a rect transform's size equal to another's: the component's own rect takes the size delta
// of source when it starts and whenever source's changes.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
struct RectTransform;
}
namespace Golf
{
struct RectSize : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::RectTransform> source;

    void Start() { CopySize(); }
    void LateUpdate() { CopySize(); }
    void CopySize();
};
} // namespace Golf
