// The network manager's state synchronisation: who gets a view's state, the initial state and
// the delta-compressed updates (messages 128 and 127), and the built-in serialisers of the
// observed object (rigid body, transform, legacy animation).
#include <cstring>

#include "Runtime/BaseClasses/AnimationStateNetworkProvider.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptCalls.h"
#include "Runtime/Network/NetworkStateStream.h"
#include "Runtime/Modules/IPhysics.h"

namespace
{
// Rigidbody and Animation are recognised by class number, whereas Transform and MonoBehaviour go
// through the typed check.
constexpr int kRigidbodyClassID = 54;
constexpr int kAnimationClassID = 111;

// Rigidbody and Animation lie above this library; both derive from Object alone, without
// virtual bases, so the object's address is theirs (their modules take them by reference).
template<class T>
T& AsDerived(Object& object)
{
    // Nothing is checked here, so the caller must have tested the class ID first.
    return *reinterpret_cast<T*>(&object);
}

// The network exchange of one Animation component: the count from the provider, then per state
// the enabled flag, the weight and the time (0.01 each).
bool SyncAnimationStates(IAnimationStateNetworkProvider& provider, Animation& animation, NetworkStateStream& stream)
{
    // The count comes from the local animation and is not put on the wire, so both ends must have
    // the same number of states for the values to line up.
    const int32_t count = provider.GetStateCount(animation);
    // With no states the function returns false, and SerializeState then reports that there is
    // nothing to send or keep.
    if (count <= 0)
        return false;
    std::vector<AnimationStateSyncRecord> records(static_cast<size_t>(count));
    // Filled for reading as well, so whatever the stream does not set goes back to SetStates as
    // the provider gave it.
    provider.GetStates(animation, records.data(), count);
    for (AnimationStateSyncRecord& record : records)
    {
        // SerializeBool needs a bool to refer to, so the flag passes through a local and is stored
        // back as 0 or 1.
        bool enabled = record.enabled != 0;
        stream.SerializeBool(enabled);
        record.enabled = enabled ? 1 : 0;
        stream.SerializeFloat(record.weight, 0.01f);
        stream.SerializeFloat(record.time, 0.01f);
    }
    // The records are applied all together or not at all; a message that runs out leaves the
    // animation as it was.
    if (stream.isReading && stream.noError)
        provider.SetStates(animation, records.data(), count);
    return true;
}
} // namespace

// Writing and reading share the same calls, so the order and the tolerances of the values agree at
// both ends. For the built-in kinds, true means that a writer has something to send or that a
// reader got every value; a script supplies its own result. `arrived` matters only to a script
// that is reading.
bool NetworkManager::SerializeState(NetworkViewRecord& view, NetworkStateStream& stream, const NetworkMessageInfo* arrived)
{
    Object* observed = view.observed;
    if (!observed)
    {
        if (stream.isReading)
            LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return false;
    }
    // Without a physics module a rigid body falls past this branch and ends at the unsupported
    // message.
    if (observed->IsDerivedFrom(kRigidbodyClassID) && GetIPhysics())
    {
        Rigidbody& body = AsDerived<Rigidbody>(*observed);
        RigidbodyState state;
        GetIPhysics()->GetRigidbodyState(body, state);
        // The order is the wire format: 3 + 4 + 3 + 3 floats, which makes 52 bytes of delta state.
        // A change here has to reach both ends.
        stream.SerializeVector3(state.position, 0.00001f);
        stream.SerializeQuaternion(state.rotation, 0.0001f);
        stream.SerializeVector3(state.velocity, 0.00001f);
        stream.SerializeVector3(state.angularVelocity, 0.00001f);
        // Applied only after the last value has arrived, so a truncated message cannot leave the
        // body with a mixture of new and old values.
        if (stream.isReading && stream.noError)
            GetIPhysics()->SetRigidbodyState(body, state);
        return stream.isReading ? stream.noError : stream.dataWritten;
    }
    if (observed->IsDerivedFrom<Transform>())
    {
        Transform& transform = *static_cast<Transform*>(observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        // Ten floats, 40 bytes of delta state; the rotation is allowed ten times the tolerance of
        // the position and scale.
        stream.SerializeVector3(position, 0.00001f);
        stream.SerializeQuaternion(rotation, 0.0001f);
        stream.SerializeVector3(scale, 0.00001f);
        // Position, rotation and scale are set in one call once the whole message has been read.
        if (stream.isReading && stream.noError)
            transform.SetLocalTRS(position, rotation, scale);
        return stream.isReading ? stream.noError : stream.dataWritten;
    }
    if (observed->IsDerivedFrom(kAnimationClassID) && GetIAnimationStateNetworkProvider())
    {
        // An animation without states must return here, because a reader's noError would still be
        // true and look like success.
        if (!SyncAnimationStates(*GetIAnimationStateNetworkProvider(), AsDerived<Animation>(*observed), stream))
            return false;
        return stream.isReading ? stream.noError : stream.dataWritten;
    }
    if (observed->IsDerivedFrom<MonoBehaviour>())
    {
        // A writer tells the script nothing but its view; a reader gets the arriving message's.
        NetworkMessageInfo info{-1.0, -1, view.viewID};
        // The placeholder time and player of -1 stay when writing, and also when reading without
        // message information.
        if (stream.isReading && arrived)
            info = *arrived;
        bool result = false;
        // The result counts only when the call itself returns true; otherwise control falls
        // through to the unsupported message.
        if (SerializeNetworkViewScript(*static_cast<MonoBehaviour*>(observed), stream, info, result))
            return result;
    }
    if (stream.isReading)
        ErrorString("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
    else
        ErrorLog(FormatString("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                              observed->GetClassName()));
    return false;
}

// The values the observed object holds now become the view's base: a delta write against a
// base of all-ones bytes, which as floats are not numbers and so differ from every value,
// keeps each value as it is.
void NetworkManager::RecordBase(NetworkViewRecord& view, bool received)
{
    // Other modes send whole values each time and need no base.
    if (view.stateSynchronization != kNetworkSyncReliableDeltaCompressed)
        return;
    std::vector<uint8_t> ones;
    // The first pass only measures the state; the second writes against that many 0xFF bytes. A
    // transform gives 40 bytes, then ten floats compared with NaN, where the test against the
    // tolerance is false, so each is stored exactly. Against zeros, a value of 0.000005 would be
    // recorded as 0. A script's serialiser runs in both passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The wire output is thrown away; only the state built beside it is wanted.
        BitStream scratch;
        dynamic_array<uint8_t> base(MemoryLabel::Network);
        NetworkStateStream writer(scratch, &base, ones.empty() ? nullptr : ones.data(), int32_t(ones.size()), false);
        // The debug level is -1 just for the trial write and must be put back before anything
        // leaves the loop.
        const int previousLevel = m_DebugLevel;
        m_DebugLevel = -1;
        SerializeState(view, writer);
        m_DebugLevel = previousLevel;
        if (pass == 0)
        {
            ones.assign(size_t(writer.newStatePosition), 0xFF);
            continue;
        }
        // The two directions keep separate bases: receivedState decodes the deltas that arrive,
        // lastState encodes those that go out.
        dynamic_array<uint8_t>& target = received ? view.receivedState : view.lastState;
        target.assign(base.begin(), base.begin() + writer.newStatePosition);
        (received ? view.hasReceivedState : view.hasLastState) = true;
    }
}

// With broadcast set, target is the one player left out; otherwise it is the only recipient.
// Recipients are split by whether they have already been given the view's initial state, and each
// group shares one message that is serialized once.
void NetworkManager::SendState(NetworkViewRecord& view, const SystemAddress& target, bool broadcast)
{
    std::vector<NetworkPlayerRecord*> updates, initials;
    for (NetworkPlayerRecord& player : m_Players)
    {
        if (broadcast ? player.address == target : player.address != target)
            continue;
        // The group number selects one of 32 bits, so group 3 tests 0x8. Only a server filters by
        // it.
        if (IsServer() && !(player.sentGroups & (1u << (uint32_t(view.group) & 31))))
            continue;
        const uint32_t slot = uint32_t(player.slot);
        // A player whose slot the view has no entry for is put in scope before the test below.
        if (slot >= view.scope.size())
            SetScope(view, slot, true);
        if (!view.InScope(slot))
            continue;
        if (view.InitialStateSent(slot))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            SetInitialStateSent(view, slot, true);
        }
    }
    const uint64_t now = NetKit::GetTimeMS();
    const bool delta = view.stateSynchronization == kNetworkSyncReliableDeltaCompressed;
    // Each delta builds on the one before, so none may be lost or reordered. A plain update
    // carries the whole state, so a lost or late one is made good by the next.
    const NetReliability reliability = delta ? kNetReliableOrdered : kNetUnreliableSequenced;
    auto send = [&](const BitStream& message, NetworkPlayerRecord& player, NetReliability how, const char* failure,
                    const char* relayFailure, const char* relayLine) {
        bool sent;
        if (player.relayed)
        {
            // For a player behind the proxy, the relay header and the player's address go in front
            // of the unchanged message, and the whole is sent to the proxy.
            BitStream relayed;
            relayed.WriteU8(kNetworkProxyRelayHeader);
            relayed.WriteAddress(player.address);
            relayed.WriteStream(message);
            if (IsFullLogging())
                FullLog(FormatString(relayLine, player.address.ToString().c_str()));
            sent = m_Peer.Send(relayed, kNetHighPriority, how, 0, m_ProxyAddress, false);
        }
        else
            sent = m_Peer.Send(message, kNetHighPriority, how, 0, player.address, false);
        if (!sent)
            ErrorLog(player.relayed ? relayFailure : failure);
    };
    // A client using a proxy puts one more byte first. From the timestamp on, the order is the one
    // HandleStateUpdate reads: marker, time, message ID, view identifier.
    auto header = [&](BitStream& message, uint8_t id) {
        if (IsClient() && m_UseProxy)
            message.WriteU8(kNetworkClientStateThroughProxy);
        message.WriteU8(kNetTimestamp);
        message.WriteU64(now);
        message.WriteU8(id);
        view.viewID.Write(message);
    };
    if (!updates.empty())
    {
        BitStream message;
        header(message, kNetworkStateUpdate);
        dynamic_array<uint8_t> base(MemoryLabel::Network);
        bool written;
        int32_t size = 0;
        if (delta)
        {
            // One lastState serves all update recipients, which is what lets a single message go
            // to each of them. Without a base the values are compared with zero.
            NetworkStateStream writer(message, &base, view.hasLastState ? view.lastState.data() : nullptr,
                                      int32_t(view.lastState.size()), false);
            written = SerializeState(view, writer);
            size = writer.newStatePosition;
        }
        else
        {
            NetworkStateStream writer(message, false);
            written = SerializeState(view, writer);
        }
        // If no value changed, nothing is sent and the base stays as it is.
        if (written)
        {
            for (NetworkPlayerRecord* player : updates)
                send(message, *player, reliability, "Failed to send state update", "Failed to send relayed state update",
                     "Sending state update relay message through proxy, destination is %s");
            if (IsFullLogging())
                FullLog(FormatString("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                     view.viewID.ToString().c_str()));
            if (delta)
            {
                // The new base holds what was sent, not what the object holds: a float within its
                // tolerance keeps its older value, so slow drift is sent once it adds up.
                view.lastState.assign(base.begin(), base.begin() + size);
                view.hasLastState = true;
            }
        }
    }
    if (!initials.empty())
    {
        // A newcomer has no base to decode against, so the plain form is used in both modes and
        // carries every value.
        BitStream message;
        header(message, kNetworkStateInitial);
        NetworkStateStream writer(message, false);
        SerializeState(view, writer);
        // Reliable even for views whose updates are unreliable, because the initial state is not
        // repeated in later calls.
        for (NetworkPlayerRecord* player : initials)
            send(message, *player, kNetReliableOrdered, "Failed to send initial update", "Failed to send relayed initial update",
                 "Sending initial state relay message through proxy, destination is %s");
        if (IsFullLogging())
            FullLog(FormatString("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                 view.viewID.ToString().c_str()));
        // Has to follow the update block: recorded earlier, the present values would look
        // unchanged there and the other players would not receive them.
        RecordBase(view, false);
    }
}

// The checks run from the message's framing through the view and its group to the sender's right
// to speak for it, and all of them come before the observed object is touched.
void NetworkManager::HandleStateUpdate(const NetPacket& packet, const SystemAddress& sender)
{
    BitStream stream = BitStream::Borrowing(packet.data.data(), packet.length());
    uint8_t id = 0;
    uint64_t time = 0;
    NetworkViewID viewID;
    // The timestamp is optional: if the first byte is its marker, 8 bytes of time and the real
    // message ID follow. Short-circuiting stops at the first read that fails.
    if (!stream.ReadU8(id) || (id == kNetTimestamp && (!stream.ReadU64(time) || !stream.ReadU8(id))) || !viewID.Read(stream))
    {
        ErrorLog(FormatString("Malformed state update from %s", sender.ToString().c_str()));
        return;
    }
    if (!HasView(viewID))
    {
        ErrorLog(FormatString("Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str()));
        return;
    }
    NetworkViewRecord& view = *FindView(viewID);
    NetworkPlayerRecord* player = GetPlayer(sender);
    // A sender without a player record is turned away in the same way as one whose group is
    // disabled.
    if (!player || !(player->acceptedGroups & (1u << (uint32_t(view.group) & 31))))
    {
        InfoLog(FormatString("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                             viewID.ToString().c_str(), view.group));
        return;
    }
    if (IsClient())
    {
        // A client's own view is driven locally, so an incoming state must not overwrite it.
        if (view.owner == m_Peer.GetInternalAddress())
        {
            ErrorLog("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the packets arrive from the proxy's address, so the packet's own address
        // is compared here and not `sender`.
        const SystemAddress server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (packet.systemAddress != server)
        {
            ErrorLog(FormatString("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                                  sender.ToString().c_str()));
            return;
        }
    }
    else if (IsServer() && view.owner != sender)
    {
        // Only the owner's client speaks for a view.
        ErrorLog(FormatString("State update for view '%s' from %s, which does not own it, was ignored", viewID.ToString().c_str(),
                              sender.ToString().c_str()));
        return;
    }
    const bool delta = view.stateSynchronization == kNetworkSyncReliableDeltaCompressed;
    // A message without its kit timestamp is taken as sent now.
    const NetworkMessageInfo info{double(time != 0 ? time : NetKit::GetTimeMS()) / 1000.0, GetPlayerIndex(sender), viewID};
    if (id == kNetworkStateInitial)
    {
        view.initialStateReceived = true;
        // The old base goes before the read and is replaced only after a full one, so deltas are
        // not decoded against a state from before this message.
        view.receivedState.clear();
        view.hasReceivedState = false;
        NetworkStateStream reader(stream, true);
        // The plain form builds no state, so RecordBase takes the base from the object, which by
        // now holds the received values.
        if (SerializeState(view, reader, &info))
            RecordBase(view, true);
    }
    else if (delta)
    {
        // A delta leaves out unchanged values, so it cannot be understood before an initial state
        // has set them.
        if (!view.initialStateReceived)
        {
            ErrorLog(FormatString("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                                  viewID.ToString().c_str()));
            return;
        }
        dynamic_array<uint8_t> base(MemoryLabel::Network);
        // Values marked unchanged are filled in from receivedState, in the same order in which
        // they were serialized.
        NetworkStateStream reader(stream, &base, view.hasReceivedState ? view.receivedState.data() : nullptr,
                                  int32_t(view.receivedState.size()), true);
        // The base moves on only after a successful read; otherwise the previous one stays.
        if (SerializeState(view, reader, &info))
        {
            view.receivedState.assign(base.begin(), base.begin() + reader.newStatePosition);
            view.hasReceivedState = true;
        }
    }
    else
    {
        // Each plain update is complete in itself, so it is applied even if no initial state has
        // arrived.
        NetworkStateStream reader(stream, true);
        SerializeState(view, reader, &info);
    }
    if (IsFullLogging())
        FullLog(FormatString("Received state update for view ID %s\n", viewID.ToString().c_str()));
}
