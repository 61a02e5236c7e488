// Scripting bridge tests: a fixture that runs frames of the player loop's behaviour and
// delayed-call passes over script components, with a recorder of script calls. Defined in
// MonoBehaviourTests.cpp.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoTestScripts.h"

// Every recorded script call, as "<name>" or "<name>:<detail>".
std::vector<std::string>& ScriptCalls();
void RecordScriptCall(const std::string& call);
std::vector<std::string> ScriptCallsNamed(const char* prefix);

// The component behind a script instance.
inline MonoBehaviour* NativeBehaviour(VeltoEngine::Object* script) { return static_cast<MonoBehaviour*>(script->m_CachedPtr); }

class ScriptComponentTest : public MonoManagerFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& MakeObject(const char* name, bool active = true);
    // Adds a script component of the class (from the test image) and wakes it as adding does.
    MonoBehaviour& AddScript(GameObject& gameObject, const char* className, bool enabled = true);
    // One frame: startup pass, one fixed step, update, late update and the end of the frame.
    void Frame(double seconds = 0.02);
    void SetTimeScale(double scale) { s_TimeScale = scale; }

    // Script exceptions logged while the test ran, as "<message>@<instance id>".
    std::vector<std::string> m_Exceptions;
    // Their stack traces, in the same order.
    std::vector<std::string> m_ExceptionTraces;

public:
    static double s_Time;
    static double s_FrameTime;
    static double s_TimeScale;
    static int s_Frame;

private:
    static void OnException(const char* message, const char* trace, uint32_t, int32_t instanceID);
    static ScriptComponentTest* s_Current;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<int32_t> m_Objects;
};
