// Delivers the service stand-ins' later answers once a frame, as the plug-in layer delivers the
// real services' results on the main thread. It sits on the play scene's persistent root.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct ServiceAnswers : VeltoEngine::MonoBehaviour
{
    void Update();
};
} // namespace Golf
