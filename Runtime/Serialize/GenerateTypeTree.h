// GenerateTypeTree: the transfer kind that describes a layout as a type tree instead of moving data.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

class GenerateTypeTree : public TransferBase
{
public:
    // object and byteSize give the byte offsets of members; without them no offsets are recorded.
    GenerateTypeTree(TypeTree& tree, uint32_t flags, const void* object = nullptr, int32_t byteSize = 0);

    // The second base, for script fields that live in the script object.
    void SetScriptObject(const void* scriptObject, int32_t byteSize);

    bool IsGeneratingTypeTree() const { return true; }
    TypeTree& GetTypeTree() { return m_Tree; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        m_Tree.GetNode(m_Current).m_ByteSize = int32_t(sizeof(T));
    }

    template<class Container>
    void TransferSTLStyleArray(Container&)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, 0);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template<class T>
    void TransferPPtr(PPtr<T>&)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        // Both halves of a reference carry meta flag 1 besides what they inherit from it.
        Transfer(fileID, "m_FileID", 1);
        Transfer(pathID, "m_PathID", 1);
    }

    void BeginTransfer(const char* name, const char* typeName, const void* member, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int32_t version);
    void AddMetaFlag(uint32_t metaFlags);
    void AddStringArrayMetaFlag(uint32_t metaFlags);
    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t byteSize, const void* data);

private:
    struct Open
    {
        int32_t node;
        int32_t lastChild;
    };

    TypeTree& m_Tree;
    dynamic_array<Open> m_Open;
    int32_t m_Current;
    const uint8_t* m_ObjectBase;
    int32_t m_ObjectSize;
    const uint8_t* m_ScriptObjectBase;
    int32_t m_ScriptObjectSize;
    int32_t m_Index;
    bool m_TypelessPending;
};

// The tree of an object's layout: a root "Base" of the class's name, then its fields.
void GenerateTypeTreeOfObject(Object& object, TypeTree& tree, uint32_t flags);
