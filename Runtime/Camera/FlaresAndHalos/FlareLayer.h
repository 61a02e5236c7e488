// FlareLayer (class 124): a behaviour that lets the camera of its game object draw lens flares.
// It stores nothing of its own.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"

class Camera;

class FlareLayer : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(FlareLayer, 124, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit FlareLayer(MemoryLabel label) : Behaviour(label) {}

    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // The instance ID of the camera it added to the flare manager (0 for none), so that removal
    // erases that very entry even when the camera component went first.
    int32_t m_AddedCameraID = 0;
    bool m_Added = false;
};

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The enabled flare layer of the camera's game object, or null.
FlareLayer* FindEnabledFlareLayer(const Camera& camera);
void RegisterClass_FlareLayer();
