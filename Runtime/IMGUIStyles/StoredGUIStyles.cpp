// The stored form of the GUI's offsets and styles: script fields of those types (a skin's styles
// among them) read into and written from the native records their wrappers hold.
#include "Runtime/IMGUIStyles/StoredGUIStyles.h"

#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace
{
// These conversions let the script-field serializer read and write styles and offsets without
// knowing the native types. Direction is named from the serializer's side: loading copies a native
// record into its stored form, and storing writes the stored form back into the record.
// InstallStoredGUIStyleHooks publishes them in a shared table of function pointers. Both style
// functions list the same fields, so a new one must be added to both or it is lost on a round
// trip.
void ToStored(const RectOffset& in, StoredRectOffset& out) { out = {in.m_Left, in.m_Right, in.m_Top, in.m_Bottom}; }

// Assigns by name, while ToStored fills by position; the stored fields must therefore stay in the
// order left, right, top, bottom, or sides would be swapped.
void FromStored(const StoredRectOffset& in, RectOffset& out)
{
    out.m_Left = in.left;
    out.m_Right = in.right;
    out.m_Top = in.top;
    out.m_Bottom = in.bottom;
}

void LoadStyle(const void* record, StoredGUIStyle& out)
{
    // The cast is there for the table of non-const state pointers below; the record itself is only
    // read.
    GUIStyle& s = *const_cast<GUIStyle*>(static_cast<const GUIStyle*>(record));
    out.name = s.m_Name;
    GUIStyleState* states[8] = {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused,
                                &s.m_OnNormal, &s.m_OnHover, &s.m_OnActive, &s.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        // Position i must mean the same state here, in StoreStyle and in the stored array. Only
        // the texture's instance ID is taken.
        out.States()[i].background = states[i]->m_Background.GetInstanceID();
        out.States()[i].textColor = states[i]->m_TextColor;
    }
    ToStored(s.m_Border, out.border);
    ToStored(s.m_Margin, out.margin);
    ToStored(s.m_Padding, out.padding);
    ToStored(s.m_Overflow, out.overflow);
    out.font = s.m_Font.GetInstanceID();
    out.fontSize = s.m_FontSize;
    out.fontStyle = s.m_FontStyle;
    out.alignment = s.m_Alignment;
    out.wordWrap = s.m_WordWrap;
    out.richText = s.m_RichText;
    out.textClipping = s.m_TextClipping;
    out.imagePosition = s.m_ImagePosition;
    out.contentOffset = s.m_ContentOffset;
    out.fixedWidth = s.m_FixedWidth;
    out.fixedHeight = s.m_FixedHeight;
    out.stretchWidth = s.m_StretchWidth;
    out.stretchHeight = s.m_StretchHeight;
}

void StoreStyle(void* record, const StoredGUIStyle& in)
{
    GUIStyle& s = *static_cast<GUIStyle*>(record);
    s.m_Name = in.name;
    GUIStyleState* states[8] = {&s.m_Normal, &s.m_Hover, &s.m_Active, &s.m_Focused,
                                &s.m_OnNormal, &s.m_OnHover, &s.m_OnActive, &s.m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        // Rebuilds the reference from its ID, so the record holds no direct pointer to the
        // texture.
        states[i]->m_Background = PPtr<Texture2D>(in.States()[i].background);
        states[i]->m_TextColor = in.States()[i].textColor;
    }
    FromStored(in.border, s.m_Border);
    FromStored(in.margin, s.m_Margin);
    FromStored(in.padding, s.m_Padding);
    FromStored(in.overflow, s.m_Overflow);
    s.m_Font = PPtr<TextRenderingPrivate::Font>(in.font);
    s.m_FontSize = in.fontSize;
    s.m_FontStyle = in.fontStyle;
    s.m_Alignment = in.alignment;
    s.m_WordWrap = in.wordWrap;
    s.m_RichText = in.richText;
    s.m_TextClipping = in.textClipping;
    s.m_ImagePosition = in.imagePosition;
    s.m_ContentOffset = in.contentOffset;
    s.m_FixedWidth = in.fixedWidth;
    s.m_FixedHeight = in.fixedHeight;
    s.m_StretchWidth = in.stretchWidth;
    s.m_StretchHeight = in.stretchHeight;
}
} // namespace

void InstallStoredGUIStyleHooks()
{
    StoredGUIStyleHooks& hooks = GetStoredGUIStyleHooks();
    // Records arrive untyped, so the serializer must choose the hook that fits: an offset given to
    // a style hook would be read as a GUIStyle.
    hooks.loadOffset = [](const void* record, StoredRectOffset& out) { ToStored(*static_cast<const RectOffset*>(record), out); };
    hooks.storeOffset = [](void* record, const StoredRectOffset& value) { FromStored(value, *static_cast<RectOffset*>(record)); };
    hooks.loadStyle = &LoadStyle;
    hooks.storeStyle = &StoreStyle;
}
