// Script API: registrations of the legacy networking's script records.
#include "ScriptApi/Networking/LegacyNetwork.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Passes the script side of the legacy networking through to the engine and registers its types
// with the script runtime. A BitStream call first fetches the engine's stream through Stream(),
// then hands it to one of the internal calls declared here with a reference to the value, so the
// same path serves sending and receiving. NetworkView's two RPC overloads forward remote calls
// likewise, one by mode and one by player. The registrations further down expose the records, the
// enum and the overloads to scripts under their managed names.
ManagedInternalCall<void (*)(void*, bool&)> s_SerializeBool("VeltoEngine.BitStream::Serializeb");
ManagedInternalCall<void (*)(void*, int32_t&)> s_SerializeInt("VeltoEngine.BitStream::Serializei");
ManagedInternalCall<void (*)(void*, float&, float)> s_SerializeFloat("VeltoEngine.BitStream::Serializef");
ManagedInternalCall<void (*)(void*, Vector3&, float)> s_SerializeVector3("VeltoEngine.BitStream::INTERNAL_CALL_Serializev");
ManagedInternalCall<void (*)(void*, Quaternion&, float)> s_SerializeQuaternion("VeltoEngine.BitStream::INTERNAL_CALL_Serializeq");
ManagedInternalCall<void (*)(void*, NetworkViewID&)> s_SerializeViewID("VeltoEngine.BitStream::INTERNAL_CALL_Serializen");
// This call and the next have the same signature, but the int32_t is an RPCMode here and a
// player's index there. The compiler cannot tell them apart: swapped, player 2 would be taken as
// mode 2, which is All.
ManagedInternalCall<void (*)(NetworkView*, ManagedString*, int32_t, System::Array<Ref<ManagedObject>>*)> s_ViewRPC(
    "VeltoEngine.NetworkView::Internal_RPC");
ManagedInternalCall<void (*)(NetworkView*, ManagedString*, int32_t, System::Array<Ref<ManagedObject>>*)> s_ViewRPCToPlayer(
    "VeltoEngine.NetworkView::Internal_RPCToPlayer");
} // namespace

// The Serialize overloads evaluate this as an argument, before their internal call starts, so a
// stream used too late raises with the caller's value untouched and the engine is not handed a
// null stream.
void* BitStream::Stream()
{
    if (!m_Ptr)
        ManagedRaiseFormat("System", "InvalidOperationException", "The BitStream is used outside OnSerializeNetworkView");
    return m_Ptr;
}
void BitStream::Serialize(bool& value) { s_SerializeBool(Stream(), value); }
void BitStream::Serialize(int32_t& value) { s_SerializeInt(Stream(), value); }
// maxDelta goes on as given; no comparison with an earlier value happens on this side.
void BitStream::Serialize(float& value, float maxDelta) { s_SerializeFloat(Stream(), value, maxDelta); }
void BitStream::Serialize(Vector3& value, float maxDelta) { s_SerializeVector3(Stream(), value, maxDelta); }
void BitStream::Serialize(Quaternion& value, float maxDelta) { s_SerializeQuaternion(Stream(), value, maxDelta); }
void BitStream::Serialize(NetworkViewID& value) { s_SerializeViewID(Stream(), value); }
void NetworkView::RPC(Ref<ManagedString> name, RPCMode mode, Ref<System::Array<Ref<ManagedObject>>> args)
{
    // The mode travels as its plain number: OthersBuffered is 5, that is 1 (Others) in the low two
    // bits plus the buffered flag 4.
    s_ViewRPC(this, name.Get(), int32_t(mode), args.Get());
}
void NetworkView::RPC(Ref<ManagedString> name, NetworkPlayer target, Ref<System::Array<Ref<ManagedObject>>> args)
{
    // Only the index crosses to the engine, and no mode goes with it.
    s_ViewRPCToPlayer(this, name.Get(), target.index, args.Get());
}

namespace
{
ManagedValueTypeRegistration<NetworkPlayer> s_NetworkPlayer(kManagedEngineImageName, "VeltoEngine", "NetworkPlayer",
                                                            [](ManagedClassBuilder<NetworkPlayer>& c) {
    // The field is private to scripts, which read it through get_index.
    c.Field("index", &NetworkPlayer::index, kManagedFieldPrivate).Method("get_index", &NetworkPlayer::get_index);
});
ManagedValueTypeRegistration<NetworkViewID> s_NetworkViewID(kManagedEngineImageName, "VeltoEngine", "NetworkViewID",
                                                            [](ManagedClassBuilder<NetworkViewID>& c) {
    // The words are registered without accessors, so scripts hold and pass the identifier as a
    // whole.
    c.Field("a", &NetworkViewID::a, kManagedFieldPrivate)
        .Field("b", &NetworkViewID::b, kManagedFieldPrivate)
        .Field("c", &NetworkViewID::c, kManagedFieldPrivate);
});
ManagedValueTypeRegistration<NetworkMessageInfo> s_NetworkMessageInfo(
    kManagedEngineImageName, "VeltoEngine", "NetworkMessageInfo", [](ManagedClassBuilder<NetworkMessageInfo>& c) {
        // get_networkView gives the NetworkViewID of the message, not a NetworkView component.
        c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, kManagedFieldPrivate)
            .Field("m_Sender", &NetworkMessageInfo::m_Sender, kManagedFieldPrivate)
            .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, kManagedFieldPrivate)
            .Method("get_timestamp", &NetworkMessageInfo::get_timestamp)
            .Method("get_sender", &NetworkMessageInfo::get_sender)
            .Method("get_networkView", &NetworkMessageInfo::get_networkView);
    });
ManagedClassRegistration<RPC, System::Attribute> s_RPC(kManagedEngineImageName, "VeltoEngine", "RPC", nullptr);
ManagedEnumRegistration<RPCMode> s_RPCMode(kManagedEngineImageName, "VeltoEngine", "RPCMode");
ManagedClassRegistration<NetworkView, Behaviour> s_NetworkView(kManagedEngineImageName, "VeltoEngine", "NetworkView",
                                                               [](ManagedClassBuilder<NetworkView>& c) {
    using Args = Ref<System::Array<Ref<ManagedObject>>>;
    // RPC names two overloads, so each cast picks the one to register by its full parameter list.
    c.Method("RPC", static_cast<void (NetworkView::*)(Ref<ManagedString>, RPCMode, Args)>(&NetworkView::RPC))
        .Method("RPC", static_cast<void (NetworkView::*)(Ref<ManagedString>, NetworkPlayer, Args)>(&NetworkView::RPC));
});
ManagedClassRegistration<BitStream, ManagedObject> s_BitStream(kManagedEngineImageName, "VeltoEngine", "BitStream",
                                                               [](ManagedClassBuilder<BitStream>& c) {
    // m_Ptr is kept out of serialisation because the address means something only while the
    // engine's serialiser runs. get_isWriting is the negation of m_IsReading, so a newly made
    // stream reports writing.
    c.Field("m_Ptr", &BitStream::m_Ptr, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_IsReading", &BitStream::m_IsReading, kManagedFieldPrivate)
        .Method("get_isReading", &BitStream::get_isReading)
        .Method("get_isWriting", &BitStream::get_isWriting)
        .Method("Serialize", static_cast<void (BitStream::*)(bool&)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(int32_t&)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(float&, float)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(Vector3&, float)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(Quaternion&, float)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(NetworkViewID&)>(&BitStream::Serialize))
        .Method("Serialize", static_cast<void (BitStream::*)(NetworkPlayer&)>(&BitStream::Serialize));
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(LegacyNetwork)
