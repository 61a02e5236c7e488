// The renderer script API over native renderers: the instanced material, the material list and
// its null and destroyed entries, sorting by layer name, a line renderer's positions and bounds.
#include "ScriptApi/Renderer/Renderer.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
// Gives the tests a native object and its script wrapper side by side, so that a change made
// through one can be checked through the other.
class RendererScriptTest : public ScriptApiTest
{
protected:
    Velto::Material& NewMaterial(const char* name)
    {
        Velto::Material* material = Object::Produce<Velto::Material>();
        material->Reset();
        material->SetName(name);
        Track(*material);
        return *material;
    }
    // The class name picks the native component and T the script type. The cast between them is
    // unchecked, so T must be the component's own script class or a base of it: "SpriteRenderer"
    // with VE::Renderer is fine. The native component comes back through the second parameter.
    template<class T>
    Ref<T> NewRenderer(const char* className, ::Renderer*& native)
    {
        GameObject& go = CreateGameObjectWithComponents("Drawn", "Transform", className, nullptr);
        Track(go);
        // The lookup is by the base class, so one helper finds mesh, line and sprite renderers
        // alike.
        native = static_cast<::Renderer*>(go.FindComponentDerivedFrom(::Renderer::kClassID));
        return Ref<T>(static_cast<T*>(GetScriptingObject(native)));
    }
    static Ref<VE::Material> Wrap(Velto::Material& material)
    {
        return Ref<VE::Material>(static_cast<VE::Material*>(GetScriptingObject(&material)));
    }
};

// Slots start as Rock, Moss, Sand. Reading the material turns slot 0 into "Rock (Instance)", and
// setting it then gives Sand, Moss, Sand.
TEST_F(RendererScriptTest, MaterialIsInstancedOnceAndSetReplacesSlotZeroOnly)
{
    ::Renderer* native = nullptr;
    Ref<VE::Renderer> renderer = NewRenderer<VE::Renderer>("MeshRenderer", native);
    Velto::Material& rock = NewMaterial("Rock");
    Velto::Material& moss = NewMaterial("Moss");
    Velto::Material& sand = NewMaterial("Sand");
    Ref<System::Array<Ref<VE::Material>>> three = System::Array<Ref<VE::Material>>::New(3);
    three->Elements()[0] = Wrap(rock);
    three->Elements()[1] = Wrap(moss);
    three->Elements()[2] = Wrap(sand);
    renderer->set_sharedMaterials(three);

    Ref<VE::Material> first = renderer->get_material();
    Ref<VE::Material> second = renderer->get_material();
    ASSERT_TRUE(first);
    // The same wrapper twice means that the second read reuses the instance and does not copy it
    // again.
    EXPECT_EQ(first.Get(), second.Get());
    // The renderer made this material itself, so the test has to fetch the native object before it
    // can track it.
    Velto::Material* instance = static_cast<Velto::Material*>(GetCachedNativePointer(first.Get()));
    Track(*instance);
    EXPECT_STREQ(instance->GetName(), "Rock (Instance)");
    EXPECT_EQ(native->GetMaterialID(0), instance->GetInstanceID());
    // Moss is still the shared material: reading the single material leaves the later slots alone.
    EXPECT_EQ(native->GetMaterialID(1), moss.GetInstanceID());

    renderer->set_material(Wrap(sand));
    // The count stays at 3, so the setter swaps one slot and does not replace the list by a list
    // of one.
    ASSERT_EQ(native->GetMaterialCount(), 3);
    EXPECT_EQ(native->GetMaterialID(0), sand.GetInstanceID());
    EXPECT_EQ(native->GetMaterialID(2), sand.GetInstanceID());
}

// A null array is an error, while an entry whose native material is destroyed is accepted and
// leaves an empty slot.
TEST_F(RendererScriptTest, SharedMaterialsRefusesNullAndEmptiesDestroyedSlots)
{
    ::Renderer* native = nullptr;
    Ref<VE::Renderer> renderer = NewRenderer<VE::Renderer>("MeshRenderer", native);
    EXPECT_EQ(ScriptExceptionOf([&] { renderer->set_sharedMaterials(nullptr); }),
              "System.NullReferenceException: material array is null");
    Velto::Material& kept = NewMaterial("Kept");
    Velto::Material* gone = &NewMaterial("Gone");
    Ref<System::Array<Ref<VE::Material>>> two = System::Array<Ref<VE::Material>>::New(2);
    // The wrapper goes into the array before its material is deleted. The entry is therefore a
    // live wrapper with no native object behind it, which is a different case from a null entry.
    two->Elements()[0] = Wrap(*gone);
    two->Elements()[1] = Wrap(kept);
    DeleteObject(gone);
    renderer->set_sharedMaterials(two);
    ASSERT_EQ(native->GetMaterialCount(), 2);
    // Identifier 0 marks the empty slot. The list is not closed up, so the kept material stays at
    // index 1.
    EXPECT_EQ(native->GetMaterialID(0), 0);
    EXPECT_EQ(native->GetMaterialID(1), kept.GetInstanceID());
    Ref<System::Array<Ref<VE::Material>>> materials = renderer->get_materials();
    ASSERT_EQ(materials->m_Length, 2u);
    // Every slot is instanced on this access, the empty one from the default material.
    for (uint64_t i = 0; i < 2; ++i)
        Track(*static_cast<Object*>(GetCachedNativePointer(materials->Elements()[i].Get())));
}

// A layer name that is not known gives layer identifier 0 without an exception.
TEST_F(RendererScriptTest, UnknownSortingLayerIsTheDefault)
{
    ::Renderer* native = nullptr;
    Ref<VE::Renderer> renderer = NewRenderer<VE::Renderer>("SpriteRenderer", native);
    renderer->set_sortingLayerName(ManagedStringNew("NoSuchLayer"));
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);
    // The order is set on the native side and read through the script, which shows that a negative
    // value keeps its sign.
    native->SetSortingOrder(-3);
    EXPECT_EQ(renderer->get_sortingOrder(), -3);
    // The wrapper is held as a plain Renderer, so it is cast to reach get_sprite. No sprite was
    // assigned, hence null.
    EXPECT_EQ(VE::CastObject<VE::SpriteRenderer>(Ref<ManagedObject>(renderer.Get()))->get_sprite().Get(), nullptr);
}

// A line needs two positions to be renderable. Bad indices and counts are reported on the console
// and do not raise.
TEST_F(RendererScriptTest, LineOfOnePositionIsNotDrawn)
{
    ::Renderer* native = nullptr;
    Ref<VE::LineRenderer> line = NewRenderer<VE::LineRenderer>("LineRenderer", native);
    line->SetVertexCount(1);
    EXPECT_FALSE(native->IsRenderable());
    TestConsoleCapture console;
    // With a count of 1 the valid index is 0, so 1 is already outside.
    line->SetPosition(1, {1, 2, 3});
    EXPECT_TRUE(console.Contains("LineRenderer.SetPosition index out of bounds!"));
    // The captured console covers this call as well as the one before, which is why the two
    // messages are told apart by their full text.
    line->SetVertexCount(-2);
    EXPECT_TRUE(console.Contains("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    line->SetVertexCount(2);
    EXPECT_TRUE(native->IsRenderable());
    // No extents yet: the bounds are all zero.
    const VE::Bounds bounds = line->get_bounds();
    EXPECT_EQ(bounds.m_Extents, (VE::Vector3{0, 0, 0}));
}

TEST_F(RendererScriptTest, RegistersTheRendererCalls)
{
    // These are the names of the internal calls without their parameter lists, so the entry is
    // INTERNAL_get_bounds and not the get_bounds that scripts see. Renaming a cell means changing
    // this list too.
    ExpectInternalCallsOfClass("Renderer", {"set_enabled", "get_material", "set_material", "get_materials",
                                            "set_sharedMaterials", "INTERNAL_get_bounds", "set_sortingLayerName",
                                            "get_sortingLayerID", "get_sortingOrder"});
    ExpectInternalCallsOfClass("LineRenderer", {"INTERNAL_CALL_SetVertexCount", "INTERNAL_CALL_SetPosition"});
    ExpectInternalCallsOfClass("SpriteRenderer", {"GetSprite_INTERNAL", "INTERNAL_set_color"});
}
} // namespace
