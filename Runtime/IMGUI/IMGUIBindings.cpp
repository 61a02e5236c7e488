// Script API bindings of the GUI module: the screen-space texture element and the GUI layer.
#include "Runtime/Bindings/BindingsUtility.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/IMGUIBindings.h"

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
    ScriptingObjectToNative<GUITexture>(self).SetColor(*color);
}

void GUITexture_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    ScriptingObjectToNative<GUITexture>(self).SetTexture(ScriptingObjectToNativeOrNull<Texture>(texture));
}

ScriptingObjectPtr GUILayer_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition)
{
    GUIElement* hit = ScriptingObjectToNative<GUILayer>(self).HitTest(screenPosition->x, screenPosition->y);
    return hit ? GetScriptingObject(hit) : nullptr;
}
} // namespace

void RegisterBindings_IMGUI()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::INTERNAL_get_color", &GUITexture_GetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::INTERNAL_set_color", &GUITexture_SetColor),
        VELTO_INTERNAL_CALL("VeltoEngine.GUITexture::set_texture", &GUITexture_SetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_HitTest),
    };
    RegisterInternalCallList(kCalls);
}
