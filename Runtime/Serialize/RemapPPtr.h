// RemapPPtr: the transfer kind that visits every object reference, optionally writing back a new identifier.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class RemapPPtr : public TransferBase
{
public:
    // readBack: each visited reference takes the identifier the functor returns.
    RemapPPtr(uint32_t flags, bool readBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    bool IsRemapPPtrTransfer() const { return true; }
    bool IsReadingPPtr() const { return m_ReadBack; }
    bool IsWritingPPtr() const { return true; }

    void PushMetaFlag(uint32_t flags);
    void PopMetaFlag();
    uint32_t GetMetaFlags() const { return m_CachedMetaFlags; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
            return;
        else
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T&)
    {
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        if constexpr (!SerializeTraits<Element>::IsBasicType())
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        if (m_Functor == nullptr)
            return;
        const int32_t remapped = m_Functor->GenerateInstanceID(data.GetInstanceID(), m_CachedMetaFlags);
        if (m_ReadBack)
            data.SetInstanceID(remapped);
    }

    void Align() {}
    void TransferTypeless(uint32_t*, const char* = "", uint32_t = 0) {}
    void TransferTypelessData(uint32_t, void*) {}

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlags;
    uint32_t m_CachedMetaFlags;
    bool m_ReadBack;
};

// Fills a set with every object reached through references that carry StrongReference.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& collected);
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_Collected;
    // Objects found but not yet walked: long chains are walked in a loop, not by recursion.
    dynamic_array<Object*> m_Pending;
    bool m_Walking;
};

// The object itself and everything reachable from it through strong references.
void CollectStrongReferences(Object& object, std::set<int32_t>& collected);
