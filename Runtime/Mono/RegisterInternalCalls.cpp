// RegisterInternalCalls: the binding units in the order of the classes they bind.
#include "Runtime/Mono/RegisterInternalCalls.h"

#include "Runtime/Mono/ScriptComponentBindings.h"

// The units sit in libraries above the scripting bridge: weak references, null when not linked.
// Engine core (Runtime/Bindings).
void RegisterBindings_Object() __attribute__((weak));
// The declarations share one signature, void with no arguments, which is what lets the same helper
// take the address of each. A declaration alone registers nothing: the unit also needs its line in
// RegisterInternalCalls below.
void RegisterBindings_GameObject() __attribute__((weak));
void RegisterBindings_Transform() __attribute__((weak));
void RegisterBindings_Behaviour() __attribute__((weak));
void RegisterBindings_Application() __attribute__((weak));
void RegisterBindings_Time() __attribute__((weak));
void RegisterBindings_Debug() __attribute__((weak));
void RegisterBindings_Random() __attribute__((weak));
void RegisterBindings_Input() __attribute__((weak));
void RegisterBindings_PlayerPrefs() __attribute__((weak));
void RegisterBindings_Screen() __attribute__((weak));
void RegisterBindings_SystemInfo() __attribute__((weak));
void RegisterBindings_Resources() __attribute__((weak));
void RegisterBindings_WWW() __attribute__((weak));
void RegisterBindings_CloudService() __attribute__((weak));
void RegisterBindings_Analytics() __attribute__((weak));
void RegisterBindings_GameCenter() __attribute__((weak));
void RegisterBindings_Match() __attribute__((weak));
void RegisterBindings_Network() __attribute__((weak));
void RegisterBindings_Math() __attribute__((weak));
void RegisterBindings_Mesh() __attribute__((weak));
void RegisterBindings_Renderer() __attribute__((weak));
void RegisterBindings_Graphics() __attribute__((weak));
void RegisterBindings_Texture() __attribute__((weak));
void RegisterBindings_Material() __attribute__((weak));
void RegisterBindings_Camera() __attribute__((weak));
void RegisterBindings_Sprite() __attribute__((weak));
void RegisterBindings_GUI() __attribute__((weak));
void RegisterBindings_GUIElement() __attribute__((weak));
// Optional modules, each in its own library.
void RegisterBindings_Animation() __attribute__((weak));
// Nothing here is included from the modules' own headers, so the names have to match the modules'
// definitions exactly. A misspelt name still builds, because a weak reference may stay undefined,
// and the unit is then passed over at run time without a message.
void RegisterBindings_Audio() __attribute__((weak));
void RegisterBindings_ParticleSystem() __attribute__((weak));
void RegisterBindings_Physics() __attribute__((weak));
void RegisterBindings_Physics2D() __attribute__((weak));
void RegisterBindings_TextRendering() __attribute__((weak));
void RegisterBindings_UI() __attribute__((weak));

namespace
{
// Takes a unit's address instead of calling it by name, because a weak function that was not
// linked has the address null and calling it would crash. Passing the address as a parameter gives
// one place for the test.
void RunIfLinked(void (*unit)())
{
    if (unit)
        unit();
}
}

// To add a unit, declare it weak above and add its line here. Order matters when two units
// register the same name, since the later registration replaces the earlier one.
void RegisterInternalCalls()
{
    // First, so that a unit registering one of its names again replaces it.
    RegisterScriptComponentInternalCalls();

    // A weak reference does not by itself make the linker pull an object out of a static library.
    // A unit kept in one therefore runs here only if something else brings its object into the
    // program.
    RunIfLinked(&RegisterBindings_Object);
    RunIfLinked(&RegisterBindings_GameObject);
    RunIfLinked(&RegisterBindings_Transform);
    RunIfLinked(&RegisterBindings_Behaviour);
    RunIfLinked(&RegisterBindings_Application);
    RunIfLinked(&RegisterBindings_Time);
    RunIfLinked(&RegisterBindings_Debug);
    RunIfLinked(&RegisterBindings_Random);
    RunIfLinked(&RegisterBindings_Input);
    RunIfLinked(&RegisterBindings_PlayerPrefs);
    RunIfLinked(&RegisterBindings_Screen);
    RunIfLinked(&RegisterBindings_SystemInfo);
    RunIfLinked(&RegisterBindings_Resources);
    RunIfLinked(&RegisterBindings_WWW);
    RunIfLinked(&RegisterBindings_CloudService);
    RunIfLinked(&RegisterBindings_Analytics);
    RunIfLinked(&RegisterBindings_GameCenter);
    RunIfLinked(&RegisterBindings_Match);
    RunIfLinked(&RegisterBindings_Network);
    RunIfLinked(&RegisterBindings_Math);
    RunIfLinked(&RegisterBindings_Mesh);
    RunIfLinked(&RegisterBindings_Renderer);
    RunIfLinked(&RegisterBindings_Graphics);
    RunIfLinked(&RegisterBindings_Texture);
    RunIfLinked(&RegisterBindings_Material);
    RunIfLinked(&RegisterBindings_Camera);
    RunIfLinked(&RegisterBindings_Sprite);
    RunIfLinked(&RegisterBindings_GUI);
    RunIfLinked(&RegisterBindings_GUIElement);

    // Modules come after the core units, so a module that registers a core name again takes that
    // name over. In a program that links only Physics of these seven, this block makes one call
    // and passes over the other six.
    RunIfLinked(&RegisterBindings_Animation);
    RunIfLinked(&RegisterBindings_Audio);
    RunIfLinked(&RegisterBindings_ParticleSystem);
    RunIfLinked(&RegisterBindings_Physics);
    RunIfLinked(&RegisterBindings_Physics2D);
    RunIfLinked(&RegisterBindings_TextRendering);
    RunIfLinked(&RegisterBindings_UI);
}
