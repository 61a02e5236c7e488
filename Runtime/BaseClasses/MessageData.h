// MessageData: the kind and payload that travel with an engine message.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Object;
struct ManagedObject;

// Parameter kinds of messages beyond the class identifiers (1-302), which carry an engine object.
enum MessageParameterKind
{
    kMessageDataNone = 0,
    kMessageDataInt = 100000,
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataScriptObject = 100003,
    kMessageDataCollision = 100004,
    kMessageDataVelocityChange = 100005,
    kMessageDataRootMotion = 100006,
    kMessageDataCollision2D = 100007,
    kMessageDataAudioMixerValue = 100008,
    kMessageDataAudioMixerSwitch = 100009,
};

// The record of "OnAnimatorMoveBuiltin" (kMessageDataRootMotion): the animator's root motion of
// one step; the receiver that applies it sets didApply.
struct RootMotionData
{
    Vector3f deltaPosition;
    // The target world rotation.
    Quaternionf targetRotation;
    float gravityWeight;
    bool didApply;
};

struct MessageData
{
    int32_t type;
    // The value or the pointer; pointers are owned by the sender for the duration of the call.
    uint64_t data;
    // Filled by script-side senders only.
    ManagedObject* scriptData;

    MessageData() : type(kMessageDataNone), data(0), scriptData(nullptr) {}

    void SetData(int32_t value) { SetRaw(value, kMessageDataInt); }
    void SetData(bool value) { SetRaw(int32_t(value ? 1 : 0), kMessageDataBool); }
    void SetData(float value) { SetRaw(value, kMessageDataFloat); }
    // An engine object, a contact record or another sender-owned record; kind names which.
    void SetData(const void* pointer, int32_t kind) { SetRaw(pointer, kind); }
    void SetScriptObject(ManagedObject* object)
    {
        type = kMessageDataScriptObject;
        data = 0;
        scriptData = object;
    }

    template<typename T>
    T GetData() const
    {
        static_assert(sizeof(T) <= sizeof(data), "the payload is 64 bits");
        T value;
        memcpy(&value, &data, sizeof(T));
        return value;
    }
    bool GetBool() const { return GetData<int32_t>() != 0; }
    Object* GetObject() const { return GetData<Object*>(); }

private:
    template<typename T>
    void SetRaw(T value, int32_t kind)
    {
        static_assert(sizeof(T) <= sizeof(data), "the payload is 64 bits");
        type = kind;
        data = 0;
        memcpy(&data, &value, sizeof(T));
    }
};
