/*
 * Runs a script's audio filter method inside the kit's mixing by giving the component a unit whose
 * user data points back at its AudioCustomFilter. Init makes the unit, the kit then calls
 * ProcessCallback for a block, and Cleanup stops the playing source and releases the unit. Lookups
 * from a unit or a bare filter pointer go through the set of live filters first. The float arrays
 * handed to scripts come from one shared ScriptAudioBuffers, which is rebuilt when the audio
 * manager or the scripting domain changes and whose mutex must be held while an array is in use.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreadRegistry.h"

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioCustomFilter";

// Live filters, so that a unit's user data is only taken for a filter when it is one.
std::unordered_set<AudioCustomFilter*>& LiveFilters()
{
    static std::unordered_set<AudioCustomFilter*> filters;
    return filters;
}

// Logs failures and stays silent on kOK; it does not alter the control flow, so a caller that must
// react tests the result itself.
void LogKitCall(AudioKit::Result result, int line, const char* callText)
{
    if (result != AudioKit::kOK)
        ErrorString(FormatString("%s(%d) : Error executing %s (%s)", kSourceFile, line, callText, AudioKit::ResultText(result)));
}

// Null when there is no script manager, no float class or a negative count, so callers must test
// the result. A count of 0 passes the check and goes on to the array call.
ScriptingArrayPtr NewFloatArray(int64_t count)
{
    MonoManager* mono = GetMonoManager();
    if (!mono || !mono->GetCommonClasses().systemSingle || count < 0)
        return nullptr;
    return ScriptingArrayNew(mono->GetCommonClasses().systemSingle, count);
}

// The two pointers beside the buffers record what they were made for; GetScriptAudioBuffers
// compares them with the current manager and domain.
std::unique_ptr<ScriptAudioBuffers> s_Buffers;
AudioManager* s_BuffersManager = nullptr;
ManagedDomain* s_BuffersDomain = nullptr;

} // namespace

// The class check is what makes the static_cast valid. With create false this is a plain lookup
// and brings no unit into being.
AudioKit::DSP* GetScriptFilterDSP(Component& component, bool create)
{
    if (!component.IsDerivedFrom(MonoBehaviour::kClassID))
        return nullptr;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    return create ? behaviour.GetOrCreateFilterDSP() : behaviour.GetFilterDSP();
}

AudioCustomFilter* GetScriptFilterOfDSP(AudioKit::DSP* dsp)
{
    return dsp ? AudioCustomFilter::FromDSP(dsp) : nullptr;
}

// The set is searched by address before the pointer is dereferenced, so a pointer to a destroyed
// filter gives null.
AudioFilterUsers* GetFilterUsers(AudioCustomFilter* filter)
{
    return filter && LiveFilters().count(filter) ? &filter->GetUsers() : nullptr;
}

// Construction can end without a unit, for instance while audio is disabled; GetOrCreateDSP tries
// again later.
AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    LiveFilters().insert(this);
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // Cleanup comes before the erase, so FromDSP still recognises the filter while its source is
    // being stopped and its unit released.
    Cleanup();
    LiveFilters().erase(this);
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || manager->IsAudioDisabled())
        return;
    if (!m_DSP && manager->GetFMODSystem())
    {
        AudioKit::DSPDescription description;
        // Zeroing leaves each callback that is not set below null.
        std::memset(&description, 0, sizeof(description));
        description.read = &AudioCustomFilter::ProcessCallback;
        description.userData = this;
        const AudioKit::Result result = manager->GetFMODSystem()->createDSP(&description, &m_DSP);
        if (result != AudioKit::kOK)
        {
            LogKitCall(result, __LINE__, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
            // Back to null after a failure, so that the next GetOrCreateDSP makes a new attempt.
            m_DSP = nullptr;
        }
        else
        {
            // FromDSP and ProcessCallback both find the filter through this pointer. The new unit
            // starts out bypassed, and Init never clears that.
            m_DSP->setUserData(this);
            m_DSP->setBypass(true);
        }
    }
    m_ScriptDomain = GetScriptingDomain();
}

// May still return null after the attempt, when audio is disabled, the kit system does not exist
// or the unit could not be made.
AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (!m_DSP)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // The null test makes a second call harmless, such as the destructor's after an explicit
    // Cleanup.
    if (!m_DSP)
        return;
    // The source is stopped while the unit still exists; releasing first would leave it playing
    // through a unit that is gone.
    if (AudioSource* source = m_Users.playingSource)
        source->Stop(true);
    m_Users.playingSource = nullptr;
    m_Users.listener = nullptr;
    // A failed release is logged and the pointer is dropped all the same, so a later Init makes a
    // fresh unit.
    LogKitCall(m_DSP->release(), __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

AudioCustomFilter* AudioCustomFilter::FromDSP(AudioKit::DSP* dsp)
{
    void* data = nullptr;
    if (!dsp || dsp->getUserData(&data) != AudioKit::kOK)
        return nullptr;
    // Other units keep other types here: those of the effect adapter hold an EffectInstanceState.
    // The cast pointer is therefore just compared by address until the set confirms it.
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(data);
    return LiveFilters().count(filter) ? filter : nullptr;
}

// Copies the input into a script array, lets the script change that array in place, and copies it
// to the output. The output is written only when the script ran without an exception, and the kit
// gets kOK on every path.
AudioKit::Result AudioCustomFilter::ProcessCallback(AudioKit::DSPState* state, float* input, float* output,
                                                    unsigned int length, int inChannels, int)
{
    void* data = nullptr;
    if (!state || !state->instance || state->instance->getUserData(&data) != AudioKit::kOK || !data)
        return AudioKit::kOK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(data);
    MonoBehaviour* behaviour = filter->m_Behaviour;
    if (!behaviour || !behaviour->GetEnabled())
        return AudioKit::kOK;

    // Raised around the thread attachment, the wait for the lock and the script call. The inner
    // braces end the lock and the attachment before the flag drops again.
    filter->m_InCallback = true;
    {
        // A thread the registry refuses runs no script: the block stays as it is.
        ScriptingThreadAttachScope attach;
        if (attach.IsAttached())
        {
            ScriptAudioBuffers& buffers = GetScriptAudioBuffers();
            // Held until the result has been copied out, because filters share one array: a second
            // callback would otherwise overwrite the samples of the first. The buffers are fetched
            // beforehand since they own the mutex.
            std::lock_guard<std::mutex> lock(buffers.m_FilterMutex);
            // Samples over all channels, widened before multiplying: 1024 frames of 2 channels
            // give 2048 floats, or 8192 bytes per copy.
            const int64_t count = int64_t(length) * inChannels;
            ScriptingObjectPtr instance = behaviour->GetInstance();
            ScriptingMethodPtr method = behaviour->GetMethod(kAudioFilterRead);
            // A missing script instance or method gives a null array, which skips the call below.
            ScriptingArrayPtr array = instance && method ? buffers.GetFilterArray(count) : nullptr;
            if (array)
            {
                float* samples = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
                std::memcpy(samples, input, size_t(count) * sizeof(float));
                ScriptingInvocation invocation(method);
                invocation.object = instance;
                invocation.logContextInstanceID = behaviour->GetInstanceID();
                invocation.arguments.AddArray(array);
                invocation.arguments.AddInt(inChannels);
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
                if (!exception)
                    std::memcpy(output, samples, size_t(count) * sizeof(float));
            }
        }
    }
    filter->m_InCallback = false;
    return AudioKit::kOK;
}

ScriptAudioBuffers::ScriptAudioBuffers()
{
    Init();
}

ScriptAudioBuffers::~ScriptAudioBuffers()
{
    // Handles of a domain that is gone went with it.
    if (m_Domain && m_Domain == GetScriptingDomain())
    {
        if (m_ReaderHandle)
            ScriptingGCHandleFree(m_ReaderHandle);
        if (m_FilterHandle)
            ScriptingGCHandleFree(m_FilterHandle);
    }
}

void ScriptAudioBuffers::Init()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem())
        return;
    // Both locks are taken in the order filter, then reader; code that needs the two together must
    // keep that order to avoid a deadlock.
    std::lock_guard<std::mutex> filterLock(m_FilterMutex);
    std::lock_guard<std::mutex> readerLock(m_ReaderMutex);
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    int outputChannels = 0, maxInputChannels = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, &bufferCount);
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    m_Domain = GetScriptingDomain();
    // Sized for the wider of the two channel counts: 1024 frames with 2 output and 6 input
    // channels give 6144 floats. A 2-channel block then needs 2048 and gets an array of its own
    // from GetFilterArray.
    m_FilterLength = int64_t(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_ReaderArray = NewFloatArray(kReaderLength);
    m_FilterArray = NewFloatArray(m_FilterLength);
    // The handles keep the arrays alive: the collector does not see the native member pointers as
    // references.
    if (m_ReaderArray)
        m_ReaderHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_ReaderArray));
    if (m_FilterArray)
        m_FilterHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_FilterArray));
}

ScriptingArrayPtr ScriptAudioBuffers::GetReaderArray(int64_t count)
{
    // The length must match exactly because a script sees the array's own length; a longer shared
    // array would show it samples that are not part of the request. 4096 gets the shared array,
    // 4095 a new one.
    return m_ReaderArray && count == kReaderLength ? m_ReaderArray : NewFloatArray(count);
}

ScriptingArrayPtr ScriptAudioBuffers::GetFilterArray(int64_t count)
{
    return m_FilterArray && count == m_FilterLength ? m_FilterArray : NewFloatArray(count);
}

ScriptAudioBuffers& GetScriptAudioBuffers()
{
    // Made again for a new manager or domain: the arrays belong to the domain they were made in.
    AudioManager* manager = GetAudioManagerIfExists();
    ManagedDomain* domain = GetScriptingDomain();
    if (!s_Buffers || s_BuffersManager != manager || s_BuffersDomain != domain)
    {
        // The old buffers go before the new ones are made. Their destructor frees the handles if
        // just the manager changed and leaves them if the domain did. References from earlier
        // calls are invalid from here on.
        s_Buffers.reset();
        s_Buffers = std::make_unique<ScriptAudioBuffers>();
        s_BuffersManager = manager;
        s_BuffersDomain = domain;
    }
    return *s_Buffers;
}
