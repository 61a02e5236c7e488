// AudioListEntry: the link by which a source, listener, reverb zone or mixer sits in one of the
// audio manager's lists, with what the manager's per-frame walks call on its owner.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/LinkedList.h"

struct AudioListEntryCalls
{
    void (*update)(void* owner);
    void (*fixedUpdate)(void* owner);
    void (*updatePauseState)(void* owner);
    // A scheduled source: its main channel starts at this DSP clock value.
    void (*scheduleStart)(void* owner, uint64_t dspClock);
    // The output routing changed: a source sets up its groups, a mixer connects to its output.
    void (*setupOutput)(void* owner);
};

class AudioListEntry : public ListElement
{
public:
    AudioListEntry(void* owner, const AudioListEntryCalls* calls) : m_Owner(owner), m_Calls(calls) {}
    void* GetOwner() const { return m_Owner; }
    const AudioListEntryCalls* GetCalls() const { return m_Calls; }
    double startTime = 0.0;
    // The scheduled link of a source names its active link, which moves into the sources list.
    AudioListEntry* activeLink = nullptr;

private:
    void* m_Owner;
    const AudioListEntryCalls* m_Calls;
};
