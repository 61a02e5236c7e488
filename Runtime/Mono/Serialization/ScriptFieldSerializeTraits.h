// Script field serialization: the engine forms of script values that the engine's transfers
// have no traits for (layer masks, rect offsets, styles) and the temporary text of strings.
#pragma once

#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Serialize/MathTransfers.h"

class Object;

// Text staged under the temporary label.
typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char, MemoryLabel::TempAlloc>> ScriptTempString;

// A layer mask as stored: "BitField" version 2 holding "m_Bits". Version 1 kept layer 5's bit
// for every layer above 15, so reading it there sets bits 16 to 31.
struct ScriptBitField
{
    uint32_t m_Bits = 0;
};

// Upgrades old masks while reading. The version is set before the field is transferred, so that
// the data is marked as version 2 and can be told from version 1.
template<>
struct SerializeTraits<ScriptBitField> : ValueSerializeTraits<ScriptBitField>
{
    static const char* GetTypeString(const void*) { return "BitField"; }
    template<class TransferFunction>
    static void Transfer(ScriptBitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits");
        // The bits are spread only for data stored at version 1. There 0x20 becomes 0xffff0020 and
        // 0x10 stays as it is; in version 2 data bit 5 stands for itself and must not spread.
        if (transfer.IsConvertingRead() && transfer.IsOldVersion(1) && (data.m_Bits & 0x20))
            data.m_Bits |= 0xffff0000u;
    }
};

// The order left, right, top, bottom is the stored order. A read without conversion goes by
// position, so reordering these lines would mix up the sides of existing data.
template<>
struct SerializeTraits<StoredRectOffset> : ValueSerializeTraits<StoredRectOffset>
{
    static const char* GetTypeString(const void*) { return "RectOffset"; }
    template<class TransferFunction>
    static void Transfer(StoredRectOffset& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.left, "m_Left");
        transfer.Transfer(data.right, "m_Right");
        transfer.Transfer(data.top, "m_Top");
        transfer.Transfer(data.bottom, "m_Bottom");
    }
};

// References inside a style stay instance identifiers: no script object is looked up.
template<class TransferFunction>
void TransferStyleReference(int32_t& instanceID, const char* name, const char* typeName, TransferFunction& transfer)
{
    // The wrapper is typed PPtr<Object>, so the caller passes the type name that should appear in
    // the tree.
    PPtr<Object> reference(instanceID);
    transfer.TransferWithTypeString(reference, name, typeName);
    // Copied back because a read or a remap can change the identifier; without this line the
    // result would be lost with the local.
    instanceID = reference.GetInstanceID();
}

template<>
struct SerializeTraits<StoredGUIStyleState> : ValueSerializeTraits<StoredGUIStyleState>
{
    static const char* GetTypeString(const void*) { return "GUIStyleState"; }
    template<class TransferFunction>
    static void Transfer(StoredGUIStyleState& data, TransferFunction& transfer)
    {
        TransferStyleReference(data.background, "m_Background", "PPtr<Texture2D>", transfer);
        transfer.Transfer(data.textColor, "m_TextColor", 0x200000);
    }
};

// The sequence of calls is the stored layout of a style. It meets nine references, one background
// in each of the eight states and then the font, and the remap test counts on that.
template<>
struct SerializeTraits<StoredGUIStyle> : ValueSerializeTraits<StoredGUIStyle>
{
    static const char* GetTypeString(const void*) { return "GUIStyle"; }
    template<class TransferFunction>
    static void Transfer(StoredGUIStyle& data, TransferFunction& transfer)
    {
        // Entry i names the state at States()[i], so this table, the order of States() and the
        // loop bound of 8 have to change together.
        static const char* const kStates[] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
                                              "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(data.name, "m_Name");
        // The name can have any length, so the states start at a four-byte boundary only after
        // this step.
        transfer.Align();
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(data.States()[i], kStates[i]);
        transfer.Transfer(data.border, "m_Border");
        transfer.Transfer(data.margin, "m_Margin");
        transfer.Transfer(data.padding, "m_Padding");
        transfer.Transfer(data.overflow, "m_Overflow");
        TransferStyleReference(data.font, "m_Font", "PPtr<Font>", transfer);
        transfer.Transfer(data.fontSize, "m_FontSize");
        transfer.Transfer(data.fontStyle, "m_FontStyle");
        transfer.Transfer(data.alignment, "m_Alignment");
        transfer.Transfer(data.wordWrap, "m_WordWrap");
        transfer.Transfer(data.richText, "m_RichText");
        // One alignment serves both flags, which are stored next to each other without padding
        // between them.
        transfer.Align();
        transfer.Transfer(data.textClipping, "m_TextClipping");
        transfer.Transfer(data.imagePosition, "m_ImagePosition");
        transfer.Transfer(data.contentOffset, "m_ContentOffset", 0x200000);
        transfer.Transfer(data.fixedWidth, "m_FixedWidth");
        transfer.Transfer(data.fixedHeight, "m_FixedHeight");
        transfer.Transfer(data.stretchWidth, "m_StretchWidth");
        transfer.Transfer(data.stretchHeight, "m_StretchHeight");
        // Pads after the two stretch flags, so that whatever follows, such as the next style in an
        // array, starts aligned.
        transfer.Align();
    }
};
