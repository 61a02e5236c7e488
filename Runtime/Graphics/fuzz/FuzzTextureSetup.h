// Fuzz support of the graphics targets: the engine started with its texture classes and a
// recording device that copies every upload (so an upload past the pixels faults).
#pragma once

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

inline void StartTextureFuzzEngine()
{
    KeepRegistrationsLinked({&RegisterClass_Texture, &RegisterClass_Texture2D, &RegisterClass_Cubemap,
                             &RegisterClass_Texture3D});
    StartFuzzObjectClasses();
    static TextureRecordingDevice* s_Device = new TextureRecordingDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    GetGfxCaps().maxTextureSize = 16384;
    GetGfxCaps().texture3DSupported = true;
}

// The recording device keeps what it saw; between inputs only its memory must not grow.
inline void ForgetRecordedCalls()
{
    TextureRecordingDevice* device = static_cast<TextureRecordingDevice*>(GetUncheckedGfxDevice());
    device->uploads.clear();
    device->uploads.shrink_to_fit();
    device->params.clear();
    device->deleted.clear();
    device->readbacks.clear();
    device->calls.clear();
}
