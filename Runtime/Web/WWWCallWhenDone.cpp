// WWW: waiting for a request through the delayed calls: a poll from the next frame on that calls
// back and cancels itself once the request is done.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Web/WWW.h"

namespace
{
struct WaitRecord
{
    WWW* www;
    WWW::DoneCallback* callback;
    Object* object;
    void* userData;
    WWW::CleanupCallback* cleanup;
};

int IsThisRecord(void* userData, void* record)
{
    return userData == record;
}

void PollRequest(Object* object, void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (record->www && !record->www->IsDone())
        return;
    record->callback(object, record->userData);
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(record->object), &PollRequest, &IsThisRecord, record);
}

void CleanupRecord(void* userData)
{
    WaitRecord* record = static_cast<WaitRecord*>(userData);
    if (record->www)
        record->www->Release();
    if (record->cleanup)
        record->cleanup(record->userData);
    VELTO_DELETE(record, MemoryLabel::File);
}
} // namespace

void WWW::CallWhenDone(WWW* www, DoneCallback* callback, Object* object, void* userData, CleanupCallback* cleanup)
{
    WaitRecord* record = VELTO_NEW(WaitRecord, MemoryLabel::File)(WaitRecord{www, callback, object, userData, cleanup});
    if (www)
        www->Retain();
    GetDelayedCallManager().CallDelayed(&PollRequest, PPtr<Object>(object), record, &CleanupRecord,
                                        kRunDynamicFrameRate | kWaitForNextFrame, 0.0f, -1.0f);
}
