// Containers: the reference-counted record that weak pointers share with the object they point
// to; the object clears its target when it dies, so every holder sees it gone.
#pragma once

#include "Runtime/Foundation/Containers/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemoryLabel label) : m_Label(label) {}

    // The pointed-to object, or null once it is gone.
    virtual void* GetTarget() const = 0;

    MemoryLabel GetMemoryLabel() const { return m_Label; }

    using ThreadSharedObject::Release;
    // Drops one reference, freeing under the label the record was created with.
    void Release() { ThreadSharedObject::Release(m_Label); }

private:
    MemoryLabel m_Label;
};
