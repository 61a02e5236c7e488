// The script side of remote calls and network instantiation: an arriving call's parameter bits
// decoded by the parameter types of the script method of that name and the method invoked, and
// "OnNetworkInstantiate" sent to the scripts of a network-instantiated object. The parameter
// coding is in docs/Networking.md.
#pragma once

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Network/NetworkView.h"

class GameObject;

// The bytes the engine hands a script for the value types of its networking records.
struct ScriptNetworkPlayer
{
    int32_t index;
};
struct ScriptNetworkViewID
{
    int32_t a; // identifier
    int32_t b; // level prefix
    int32_t c; // 1 for a scene identifier
};
struct ScriptNetworkMessageInfo
{
    double timestamp;
    ScriptNetworkPlayer sender;
    ScriptNetworkViewID viewID;
};

ScriptNetworkViewID ToScriptViewID(const NetworkViewID& id);
NetworkViewID FromScriptViewID(const ScriptNetworkViewID& id);
ScriptNetworkMessageInfo ToScriptMessageInfo(const NetworkMessageInfo& info);

enum NetworkScriptCallResult
{
    kNetworkScriptCallDone,
    kNetworkScriptCallNoMethod,
    // The bits do not hold the method's parameters, or a parameter type has no coding.
    kNetworkScriptCallBadParameters,
};

class MonoBehaviour;

// Calls the named method of the script instance with the decoded parameters; a parameter of type
// NetworkMessageInfo is not read but takes the call's information. error is the line to log on a
// refusal. With the instance's component, an enumerator the method returns runs as its coroutine.
NetworkScriptCallResult InvokeNetworkScriptCall(ScriptingObjectPtr instance, int32_t logContextInstanceID, const char* name,
                                                BitStream& parameters, const NetworkMessageInfo& info, std::string& error,
                                                MonoBehaviour* behaviour = nullptr);

// A script call's arguments (an object array: boxed bool, int, float, Vector3, Quaternion,
// NetworkViewID, NetworkPlayer, strings, and one-dimensional arrays of these or of byte) in the
// coding the receiver decodes by its method's parameter types; false, saying why, on any other.
bool EncodeNetworkScriptArguments(ScriptingArrayPtr arguments, BitStream& output, std::string& error);

// The same over every script component of the game object, the first that has the method
// answering; false when none has it (error empty) or its parameters do not decode (error says so).
bool InvokeNetworkScriptCallOnGameObject(GameObject& gameObject, const char* name, BitStream& parameters,
                                         const NetworkMessageInfo& info, std::string& error);

// "OnSerializeNetworkView" of the script component with a script BitStream over the state stream
// (and the message information when the method takes it). False when the script has no such
// method; otherwise what the stream says: no read error, or something written.
class NetworkStateStream;
bool SerializeNetworkViewScript(MonoBehaviour& behaviour, NetworkStateStream& stream, const NetworkMessageInfo& info, bool& result);

// "OnNetworkInstantiate" (with a NetworkMessageInfo, or without parameters) on every script
// component of the object and of its children.
void SendNetworkInstantiateMessage(GameObject& gameObject, const NetworkMessageInfo& info);

// The native bodies of the script BitStream's calls.
void RegisterBindings_Network();
