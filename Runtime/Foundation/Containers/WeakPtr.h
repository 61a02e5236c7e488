// Containers: a counted handle to an object that may die first; it reads null from then on.
#pragma once

#include "Runtime/Foundation/Containers/WeakPtrSharedData.h"

template<typename T>
class WeakPtr
{
public:
    // The record one target shares with all its weak pointers.
    class SharedData : public WeakPtrSharedData
    {
    public:
        SharedData(T* target, MemoryLabel label) : WeakPtrSharedData(label), m_Target(target) {}

        void* GetTarget() const override { return m_Target; }
        T* Get() const { return m_Target; }
        // Called by the target when it dies.
        void ClearTarget() { m_Target = nullptr; }

        // A record holding the creator's one reference.
        static SharedData* Create(T* target, MemoryLabel label)
        {
            return VELTO_NEW(SharedData, label)(target, label);
        }

    private:
        T* m_Target;
    };

    WeakPtr() : m_Data(nullptr) {}
    // Takes a reference of its own to the record.
    explicit WeakPtr(SharedData* data) : m_Data(data)
    {
        if (m_Data)
            m_Data->AddRef();
    }
    WeakPtr(const WeakPtr& other) : WeakPtr(other.m_Data) {}
    WeakPtr& operator=(const WeakPtr& other)
    {
        if (other.m_Data)
            other.m_Data->AddRef();
        Reset();
        m_Data = other.m_Data;
        return *this;
    }
    ~WeakPtr() { Reset(); }

    void Reset()
    {
        if (m_Data)
            m_Data->Release();
        m_Data = nullptr;
    }

    T* Get() const { return m_Data ? m_Data->Get() : nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

private:
    SharedData* m_Data;
};
