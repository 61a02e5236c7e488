// Script API: the legacy networking's records handed to scripts: the player and view identifier
// values, the message information of an arriving call or state, the attribute that marks a
// remotely callable method, and the state stream a script's serialiser reads or writes. The
// engine writes the value types bytewise, so their layouts are fixed here.
#pragma once

#include <cstdint>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
struct NetworkPlayer
{
    int32_t index;
    int32_t get_index() { return index; }
};

// The three words of a view identifier: allocated or scene identifier, level prefix, kind.
struct NetworkViewID
{
    int32_t a;
    int32_t b;
    int32_t c;
};

struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
    double get_timestamp() { return m_TimeStamp; }
    NetworkPlayer get_sender() { return m_Sender; }
    NetworkViewID get_networkView() { return m_ViewID; }
};

struct RPC : System::Attribute {};

// The targets of a script call (low two bits) and its buffered flag (4).
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};

// The script side of a network view: calls to the script methods of its object on other peers.
struct NetworkView : Behaviour
{
    // The arguments go in their network coding; a value of no coding logs an error and sends nothing.
    void RPC(Ref<ManagedString> name, RPCMode mode, Ref<System::Array<Ref<ManagedObject>>> args);
    // To one player alone (never buffered); a player that is not connected logs an error.
    void RPC(Ref<ManagedString> name, NetworkPlayer target, Ref<System::Array<Ref<ManagedObject>>> args);
};

// Holds the engine's state stream while a serialiser runs; the engine clears the pointer after,
// and a stream kept past its serialiser raises System.InvalidOperationException.
struct BitStream : ManagedObject
{
    void* m_Ptr = nullptr;
    bool m_IsReading = false;
    bool get_isReading() { return m_IsReading; }
    bool get_isWriting() { return !m_IsReading; }

    // Each value is written when writing and replaced by the received one when reading; floats
    // (and vectors) within maxDelta of the last value sent are not sent again.
    void Serialize(bool& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3& value, float maxDelta);
    void Serialize(Quaternion& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(NetworkPlayer& value) { Serialize(value.index); }

private:
    void* Stream();
};
} // namespace VeltoEngine
