// Script API bindings of the GUI module: the screen-space texture element, the GUI layer and the
// touch-screen keyboard.
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/TouchScreenKeyboard.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The script Color: four floats, the same bytes as ColorRGBA.
static_assert(sizeof(ColorRGBA) == 16, "a script Color crosses as four floats");

void GUITexture_GetColor(ScriptingObjectPtr self, ColorRGBA* out)
{
    *out = ScriptingObjectToNative<GUITexture>(self).GetColor();
}

void GUITexture_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    // The colour crosses by pointer in both directions; the size check above guards the layout
    // this relies on.
    ScriptingObjectToNative<GUITexture>(self).SetColor(*color);
}

void GUITexture_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // A null script texture is allowed and becomes a null pointer, which clears the element's
    // texture.
    ScriptingObjectToNative<GUITexture>(self).SetTexture(ScriptingObjectToNativeOrNull<Texture>(texture));
}

ScriptingObjectPtr GUILayer_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition)
{
    // Only x and y take part in the test; z is ignored. When nothing is hit the script receives
    // null.
    GUIElement* hit = ScriptingObjectToNative<GUILayer>(self).HitTest(screenPosition->x, screenPosition->y);
    return hit ? GetScriptingObject(hit) : nullptr;
}
// TouchScreenKeyboard: the native record sits in the script object's first field. Every member
// answers for a destroyed keyboard (false, "" or nothing) instead of raising.
TouchScreenKeyboard*& KeyboardSlot(ScriptingObjectPtr self)
{
    // Skips the managed object header to reach the first field, so the script class must keep its
    // native pointer there. Returning a reference lets Construct and Destroy replace the pointer
    // as well as read it.
    return *reinterpret_cast<TouchScreenKeyboard**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

TouchScreenKeyboard* Keyboard(ScriptingObjectPtr self)
{
    // Null stands both for a missing script object and for a keyboard already destroyed, so
    // callers need just one test.
    return self ? KeyboardSlot(self) : nullptr;
}

void TouchScreenKeyboard_Construct(ScriptingObjectPtr self, const TouchScreenKeyboardConstructorArguments* arguments,
                                   ManagedStringArg text, ManagedStringArg placeholder)
{
    // Must come before KeyboardSlot is used, which computes an address from self without checking
    // it.
    if (!self)
        RaiseNullException("%s", "GetRef");
    ShellKeyboardParams params;
    params.keyboardType = int(arguments->keyboardType);
    // The script side sends flags as 32-bit integers; any nonzero value counts as true.
    params.autocorrection = arguments->autocorrection != 0;
    params.multiline = arguments->multiline != 0;
    params.secure = arguments->secure != 0;
    params.alert = arguments->alert != 0;
    // Frees the record of an earlier construction on the same object, which the assignment below
    // would otherwise leak. On the first construction the slot is null and the delete does
    // nothing.
    delete KeyboardSlot(self);
    KeyboardSlot(self) = new TouchScreenKeyboard(params, text.AsString(), placeholder.AsString());
}

void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    if (!self)
        return;
    // Frees just the native record. TouchScreenKeyboard has no destructor of its own that hides
    // anything, so the system keyboard stays as it is.
    delete KeyboardSlot(self);
    // Later calls find null here, so a second Destroy does nothing and the getters fall back to
    // their defaults.
    KeyboardSlot(self) = nullptr;
}

ScriptingStringPtr TouchScreenKeyboard_GetText(ScriptingObjectPtr self)
{
    TouchScreenKeyboard* keyboard = Keyboard(self);
    // GetText returns a temporary string; it lives until the end of this full expression, so the
    // pointer stays valid while the script string is made.
    return ScriptingStringNew(keyboard ? keyboard->GetText().c_str() : "");
}

void TouchScreenKeyboard_SetText(ScriptingObjectPtr self, ManagedStringArg text)
{
    if (TouchScreenKeyboard* keyboard = Keyboard(self))
        keyboard->SetText(text.AsString());
}

// Takes no script object, because the setting belongs to the one system keyboard and not to a
// single twin.
void TouchScreenKeyboard_SetHideInput(ScriptingBool hidden)
{
    ShellKeyboardSetInputHidden(hidden != 0);
}

ScriptingBool TouchScreenKeyboard_GetActive(ScriptingObjectPtr self)
{
    TouchScreenKeyboard* keyboard = Keyboard(self);
    return keyboard && keyboard->IsActive();
}

void TouchScreenKeyboard_SetActive(ScriptingObjectPtr self, ScriptingBool active)
{
    // On a destroyed keyboard the request is dropped, so it can't show or hide the keyboard that
    // other twins share.
    if (TouchScreenKeyboard* keyboard = Keyboard(self))
        keyboard->SetActive(active != 0);
}

ScriptingBool TouchScreenKeyboard_GetDone(ScriptingObjectPtr self)
{
    TouchScreenKeyboard* keyboard = Keyboard(self);
    // A destroyed keyboard answers false here and for active too, so false does not mean that
    // input is still going on.
    return keyboard && keyboard->IsDone();
}

ScriptingBool TouchScreenKeyboard_GetWasCanceled(ScriptingObjectPtr self)
{
    TouchScreenKeyboard* keyboard = Keyboard(self);
    // The flag is the shell's, so a cancel shows up on every live twin, whichever one opened the
    // keyboard.
    return keyboard && keyboard->WasCanceled();
}
} // namespace

void RegisterBindings_GUIElement()
{
    // Each name must match the script side's class and method exactly, and each function's
    // parameters must match that declaration. The INTERNAL_ entries are the ones that pass a
    // colour or vector by pointer.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::INTERNAL_get_color", &GUITexture_GetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::INTERNAL_set_color", &GUITexture_SetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::set_texture", &GUITexture_SetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_HitTest),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                            &TouchScreenKeyboard_Construct),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_Destroy),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_GetText),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_SetText),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::set_hideInput", &TouchScreenKeyboard_SetHideInput),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::get_active", &TouchScreenKeyboard_GetActive),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::set_active", &TouchScreenKeyboard_SetActive),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_GetDone),
        VELTO_INTERNAL_CALL("VeltoEngine.TouchScreenKeyboard::get_wasCanceled", &TouchScreenKeyboard_GetWasCanceled),
    };
    RegisterInternalCallList(kCalls);
}
