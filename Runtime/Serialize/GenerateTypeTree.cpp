// GenerateTypeTree: the transfer kind that describes a layout as a type tree instead of moving data.
#include "Runtime/Serialize/GenerateTypeTree.h"

#include <cstring>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/ObjectCore/ClassRegistry.h"

// Builds a type tree while a Transfer function walks its fields: each field becomes a node and no
// values are moved. BeginTransfer adds a node below the current one and pushes it on m_Open;
// EndTransfer pops it and folds its size and alignment into the parent, so the calls must nest
// exactly. Arrays and typeless data are built from the same pair. Align and AddStringArrayMetaFlag
// work on the child closed last, so they have to follow the field they concern, while SetVersion
// and AddMetaFlag change the node still open.
GenerateTypeTree::GenerateTypeTree(TypeTree& tree, uint32_t flags, const void* object, int32_t byteSize)
    : TransferBase(flags), m_Tree(tree), m_Open(MemoryLabel::TempAlloc), m_Current(-1),
      m_ObjectBase(static_cast<const uint8_t*>(object)), m_ObjectSize(byteSize), m_ScriptObjectBase(nullptr),
      m_ScriptObjectSize(0), m_Index(0), m_TypelessPending(false)
{
}

// Must come before the script's fields are transferred, since BeginTransfer compares addresses as
// each node is opened.
void GenerateTypeTree::SetScriptObject(const void* scriptObject, int32_t byteSize)
{
    m_ScriptObjectBase = static_cast<const uint8_t*>(scriptObject);
    m_ScriptObjectSize = byteSize;
}

// The first node opened fills node 0 in place; later ones are added below m_Current.
void GenerateTypeTree::BeginTransfer(const char* name, const char* typeName, const void* member, uint32_t metaFlags)
{
    uint32_t node = 0;
    if (m_Current >= 0)
    {
        // A field's alignment after itself is its own: its children do not align after each of them.
        const uint32_t parentFlags = m_Tree.GetNode(m_Current).m_MetaFlag & ~uint32_t(AlignAfter);
        node = m_Tree.AddChildNode(TypeTreeIterator(&m_Tree, uint32_t(m_Current))).GetIndex();
        // ChildAligns tells about children already closed, so a new node must not inherit it.
        // Other parent flags do pass down, which is how a whole subtree becomes IndexOptional.
        m_Tree.GetNode(node).m_MetaFlag = (metaFlags | parentFlags) & ~uint32_t(ChildAligns);
    }
    else
        m_Tree.GetNode(0).m_MetaFlag = metaFlags;

    m_Tree.SetTypeString(node, typeName);
    m_Tree.SetNameString(node, name);
    TypeTreeNode& stored = m_Tree.GetNode(node);
    stored.m_ByteSize = 0;
    // A skipped node does not advance m_Index, so the remaining nodes stay numbered without gaps.
    if ((stored.m_MetaFlag & IndexOptional) && (m_Flags & OmitDebugIndices))
        stored.m_Index = -1;
    else
        stored.m_Index = m_Index++;

    const uint8_t* address = static_cast<const uint8_t*>(member);
    // Array elements are described through temporaries, whose addresses lie outside both objects,
    // and arrays pass null; neither gets an offset.
    if (m_ObjectBase && address)
    {
        if (address >= m_ObjectBase && address < m_ObjectBase + m_ObjectSize)
            m_Tree.SetByteOffset(node, int32_t(address - m_ObjectBase));
        else if (m_ScriptObjectBase && address >= m_ScriptObjectBase && address < m_ScriptObjectBase + m_ScriptObjectSize)
            m_Tree.SetByteOffset(node, int32_t(uint32_t(address - m_ScriptObjectBase) | 0x80000000u));
    }

    m_Open.push_back(Open{int32_t(node), -1});
    m_Current = int32_t(node);
}

// The closed node becomes its parent's lastChild, the target of a following Align.
void GenerateTypeTree::EndTransfer()
{
    const int32_t child = m_Current;
    m_Open.pop_back();
    if (m_Open.empty())
    {
        m_Current = -1;
        return;
    }
    Open& parent = m_Open.back();
    parent.lastChild = child;
    m_Current = parent.node;

    const TypeTreeNode& closed = m_Tree.GetNode(child);
    TypeTreeNode& owner = m_Tree.GetNode(parent.node);
    // A size of -1 means variable and spreads to every enclosing node. Fixed sizes add up: a
    // reference of 4 and 8 bytes gives 12.
    if (owner.m_ByteSize == -1 || closed.m_ByteSize == -1)
        owner.m_ByteSize = -1;
    else
        owner.m_ByteSize += closed.m_ByteSize;
    if (closed.m_MetaFlag & ChildAligns)
        owner.m_MetaFlag |= ChildAligns;
}

// Leaves the array node open, so that the caller can add the element as the second child before
// EndArrayTransfer.
void GenerateTypeTree::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.GetNode(m_Current).m_IsArray = 1;
    BeginTransfer("size", "int", nullptr, 0);
    TransferBasicData(size);
    EndTransfer();
}

void GenerateTypeTree::EndArrayTransfer()
{
    // Set before closing, so that the parent turns variable as well. Otherwise a char array would
    // count as 4 + 1 = 5 bytes.
    m_Tree.GetNode(m_Current).m_ByteSize = -1;
    EndTransfer();
}

// Does nothing when the open node has no closed child yet. ChildAligns on the owner then travels
// upwards as each enclosing node closes.
void GenerateTypeTree::Align()
{
    if (m_Open.empty() || m_Open.back().lastChild < 0)
        return;
    m_Tree.GetNode(m_Open.back().lastChild).m_MetaFlag |= AlignAfter;
    m_Tree.GetNode(m_Current).m_MetaFlag |= ChildAligns;
}

void GenerateTypeTree::SetVersion(int32_t version)
{
    if (m_Current >= 0)
        m_Tree.GetNode(m_Current).m_Version = uint16_t(version);
}

// Children opened later inherit these flags; those already closed keep theirs.
void GenerateTypeTree::AddMetaFlag(uint32_t metaFlags)
{
    if (m_Current >= 0)
        m_Tree.GetNode(m_Current).m_MetaFlag |= metaFlags;
}

void GenerateTypeTree::AddStringArrayMetaFlag(uint32_t metaFlags)
{
    if (m_Open.empty() || m_Open.back().lastChild < 0)
        return;
    // Nodes are stored depth first: the field's subtree follows it, and a string's "Array" follows
    // the string. Nodes made below an "Array" keep their own flags.
    const uint32_t field = uint32_t(m_Open.back().lastChild);
    const uint8_t level = m_Tree.GetNode(field).m_Level;
    // The bound is i + 1 because each step looks at the following node. For a string at level 1
    // the walk covers the string, its "Array", "size" and "data", then stops at the next level 1
    // node.
    for (uint32_t i = field; i + 1 < m_Tree.GetNodeCount() && (i == field || m_Tree.GetNode(i).m_Level > level); ++i)
    {
        TypeTreeNode& array = m_Tree.GetNode(i + 1);
        if (strcmp(TypeTreeIterator(&m_Tree, i).Type(), "string") == 0 && array.m_IsArray &&
            array.m_Level == m_Tree.GetNode(i).m_Level + 1)
            array.m_MetaFlag |= metaFlags;
    }
}

// The node is itself the array, with no "Array" level between. Align comes after the close because
// it marks the last closed child.
void GenerateTypeTree::TransferTypeless(uint32_t*, const char* name, uint32_t metaFlags)
{
    int32_t size = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    m_TypelessPending = true;
    Align();
}

void GenerateTypeTree::TransferTypelessData(uint32_t, const void*)
{
    m_TypelessPending = false;
}

void GenerateTypeTreeOfObject(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    const ClassInfo* info = Object::GetClassInfo(object.GetClassIDVirtual());
    // Without class information the size is 0, the address range is empty and no offsets are
    // recorded.
    GenerateTypeTree transfer(tree, flags, &object, info ? info->byteSize : 0);
    transfer.BeginTransfer("Base", GetTransferRootTypeName(object.GetClassIDVirtual()), &object, 0);
    object.Transfer(transfer);
    transfer.EndTransfer();
}
