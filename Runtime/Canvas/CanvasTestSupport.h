// Test support of the canvas library: game objects with rect transforms, quads for renderers,
// the built-in UI shader and materials on it, and a screen size the tests choose. Header only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

namespace CanvasTest
{
// Gives canvas tests a scene to build in: a screen size held in globals, quads, and a fixture that
// creates game objects, canvases and images. The fixture points the player loop's screen query at
// those globals and restores it afterwards. Objects made through Make are recorded by id and
// destroyed in TearDown, and MakeCanvas and MakeImage both go through it.
inline float g_ScreenWidth = 1136.0f, g_ScreenHeight = 640.0f;
inline void TestScreenSize(float& w, float& h)
{
    w = g_ScreenWidth;
    h = g_ScreenHeight;
}

// Four corners of the rectangle in the order the UI library writes them.
inline std::vector<UIVertex> Quad(float x, float y, float w, float h, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
{
    // Quad(10, 20, 100, 50) gives (10,20), (10,70), (110,70), (110,20), with texture coordinates
    // running from 0 to 1 in the same order.
    std::vector<UIVertex> v(4);
    const Vector2f corners[4] = {Vector2f(x, y), Vector2f(x, y + h), Vector2f(x + w, y + h), Vector2f(x + w, y)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        v[size_t(i)].position = Vector3f(corners[i].x, corners[i].y, 0.0f);
        v[size_t(i)].uv0 = uvs[i];
        v[size_t(i)].color = color;
    }
    return v;
}

class CanvasFixture : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        InitShaderRuntime();
        m_PreviousScreen = GetPlayerLoopServices().getScreenSize;
        GetPlayerLoopServices().getScreenSize = &TestScreenSize;
        // The globals outlive a test, so a size chosen by an earlier one is reset here.
        g_ScreenWidth = 1136.0f;
        g_ScreenHeight = 640.0f;
        ASSERT_NE(nullptr, UI::GetCanvasManagerPtr());
    }
    void TearDown() override
    {
        // Later objects go first, so children made under a parent precede it. Ids are kept instead
        // of pointers, so an object the test already destroyed is skipped.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* go = PPtrToObject(*it))
                DestroyObjectChecked(go, 0);
        m_GameObjects.clear();
        GetPlayerLoopServices().getScreenSize = m_PreviousScreen;
        ShaderTest::TearDown();
    }

    GameObject& Make(const char* name, GameObject* parent, std::initializer_list<const char*> components)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", nullptr);
        m_GameObjects.push_back(go.GetInstanceID());
        // The parent is set before the components are added, so that a renderer can find the
        // canvas above it when it wakes.
        if (parent)
            go.GetTransform().SetParent(&parent->GetTransform());
        for (const char* c : components)
            GameObject::AddComponentByClassID(go, Object::GetClassIDByName(c), nullptr);
        return go;
    }
    template<class T>
    static T& Get(GameObject& go)
    {
        // The result is dereferenced without a check, so the component must be present.
        return *static_cast<T*>(go.FindComponentDerivedFrom(T::kClassID));
    }
    UI::Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr, int mode = UI::kRenderModeOverlay)
    {
        GameObject& go = Make(name, parent, {});
        // The object stays inactive while the canvas is added and its mode set, so that activation
        // happens with the chosen mode.
        go.SetActive(false);
        GameObject::AddComponentByClassID(go, UI::Canvas::kClassID, nullptr);
        UI::Canvas& canvas = Get<UI::Canvas>(go);
        canvas.SetRenderMode(mode);
        go.SetActive(true);
        return canvas;
    }
    UI::CanvasRenderer& MakeImage(const char* name, GameObject& parent, Velto::Material* material,
                                  std::vector<UIVertex> quad)
    {
        GameObject& go = Make(name, &parent, {"CanvasRenderer"});
        UI::CanvasRenderer& r = Get<UI::CanvasRenderer>(go);
        r.SetMaterial(material, nullptr);
        r.SetVertices(quad.data(), int(quad.size()));
        return r;
    }
    Velto::Material* UIMaterial()
    {
        // The shader is built on first use and shared by later materials of the same test.
        if (m_UIShader == nullptr)
            m_UIShader = MakeShader(FindBuiltinShaderText("UI/UI-Default.shader"), true);
        return Keep(Velto::Material::CreateMaterial(m_UIShader, 0));
    }

    std::vector<int32_t> m_GameObjects;
    Shader* m_UIShader = nullptr;
    void (*m_PreviousScreen)(float&, float&) = nullptr;
};
} // namespace CanvasTest
