// Script API: registrations of the legacy networking's script records.
#include "ScriptApi/Networking/LegacyNetwork.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
ManagedValueTypeRegistration<NetworkPlayer> s_NetworkPlayer(kManagedEngineImageName, "VeltoEngine", "NetworkPlayer",
                                                            [](ManagedClassBuilder<NetworkPlayer>& c) {
    c.Field("index", &NetworkPlayer::index, kManagedFieldPrivate).Method("get_index", &NetworkPlayer::get_index);
});
ManagedValueTypeRegistration<NetworkViewID> s_NetworkViewID(kManagedEngineImageName, "VeltoEngine", "NetworkViewID",
                                                            [](ManagedClassBuilder<NetworkViewID>& c) {
    c.Field("a", &NetworkViewID::a, kManagedFieldPrivate)
        .Field("b", &NetworkViewID::b, kManagedFieldPrivate)
        .Field("c", &NetworkViewID::c, kManagedFieldPrivate);
});
ManagedValueTypeRegistration<NetworkMessageInfo> s_NetworkMessageInfo(
    kManagedEngineImageName, "VeltoEngine", "NetworkMessageInfo", [](ManagedClassBuilder<NetworkMessageInfo>& c) {
        c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, kManagedFieldPrivate)
            .Field("m_Sender", &NetworkMessageInfo::m_Sender, kManagedFieldPrivate)
            .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, kManagedFieldPrivate)
            .Method("get_timestamp", &NetworkMessageInfo::get_timestamp)
            .Method("get_sender", &NetworkMessageInfo::get_sender)
            .Method("get_networkView", &NetworkMessageInfo::get_networkView);
    });
ManagedClassRegistration<RPC, System::Attribute> s_RPC(kManagedEngineImageName, "VeltoEngine", "RPC", nullptr);
ManagedClassRegistration<BitStream, ManagedObject> s_BitStream(kManagedEngineImageName, "VeltoEngine", "BitStream",
                                                               [](ManagedClassBuilder<BitStream>& c) {
    c.Field("m_Ptr", &BitStream::m_Ptr, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_IsReading", &BitStream::m_IsReading, kManagedFieldPrivate)
        .Method("get_isReading", &BitStream::get_isReading)
        .Method("get_isWriting", &BitStream::get_isWriting);
});
} // namespace
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(LegacyNetwork)
