// HaloManager (class 127, manager slot 21): one soft glowing disc per light that draws a halo,
// drawn for the current camera in one strip when the render loop reaches queue 3000.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct Halo
{
    Vector3f position;
    Color32 colour;
    float size;
    int32_t handle;
    uint32_t layerMask;
};

// Camera space position, colour, texture coordinate: 24 bytes.
struct HaloVertex
{
    Vector3f position;
    Color32 colour;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "the halo and flare vertex is 24 bytes");

class HaloManager : public LevelGameManager, public Renderable
{
    VELTO_DECLARE_OBJECT_CLASS(HaloManager, 127, LevelGameManager)
public:
    // One strip of 21 vertices per halo, in a chunk of at most this many halos.
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;

    explicit HaloManager(MemoryLabel label) : LevelGameManager(label) {}

    void Awake(int awakeMode) override;
    void CleanupOnDestroy() override;
    void Render(const CameraCullingResults& results) override;

    int32_t AddHalo();
    void UpdateHalo(int32_t handle, Color32 colour, uint32_t layerMask, const Vector3f& position, float size);
    void DeleteHalo(int32_t handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // The strips of the first kMaxHalos halos the camera sees into out (room for
    // kMaxHalos * kVerticesPerHalo); returns the halos written.
    int WriteHaloVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear, HaloVertex* out) const;

private:
    std::vector<Halo> m_Halos;
};

// The manager of slot 21, or null.
HaloManager* GetHaloManager();
// The shared halo material goes (tests, before their shaders do).
void ReleaseHaloMaterial();
void RegisterClass_HaloManager();
