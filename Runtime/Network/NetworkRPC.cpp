// The network manager's remote calls: script calls on views (relayed and buffered by the
// server), the removal of buffered calls, and the internal calls of network instantiation and
// destruction. A view call travels as a kit call named by the method, its bits starting with
// the u8 mode and the view's identifier (docs/Networking.md).
#include <algorithm>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptCalls.h"
#include "Runtime/Network/NetworkStateStream.h"

namespace
{
// Over the call's bits, which stay put while the call runs.
BitStream FromParameters(const RPCParameters& parameters)
{
    // Rounds the bits up to whole bytes, so 13 bits span 2 bytes. Nothing is copied: the stream
    // must not be used after the call that owns the parameters returns.
    return BitStream::Borrowing(parameters.input, size_t((parameters.numberOfBitsOfData + 7) / 8), parameters.numberOfBitsOfData);
}

// The mask keeps the shift within 0 to 31, as a shift by 32 or more is undefined. Groups 32 apart
// therefore share a bit: 33 and 1 both give 2.
uint32_t GroupBit(int group)
{
    return 1u << (uint32_t(group) & 31);
}

// Depth first: an object's components in order, then its children in order.
void CollectNetworkViews(GameObject& gameObject, std::vector<NetworkView*>& views)
{
    // This order is part of the protocol: NetworkInstantiate writes one identifier per view found
    // in the prefab, and Instantiate hands them out by position in the clone. A different order on
    // one peer would put identifiers on the wrong views.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom<NetworkView>())
            views.push_back(static_cast<NetworkView*>(&component));
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            CollectNetworkViews(transform->GetChild(i).GetGameObject(), views);
}
} // namespace

// Sends one finished message to a player by whichever route it joined. For a relayed player the
// message is wrapped with the player's address and goes to the proxy, which strips that wrapping,
// so callers build the same bytes for both kinds.
bool NetworkManager::SendToPlayer(const NetworkPlayerRecord& player, const BitStream& stream)
{
    if (!player.relayed)
        return m_Peer.Send(stream, kNetHighPriority, kNetReliableOrdered, 0, player.address, false);
    BitStream relayed;
    relayed.WriteU8(kNetworkProxyRelayHeader);
    relayed.WriteAddress(player.address);
    relayed.WriteStream(stream);
    return m_Peer.Send(relayed, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, false);
}

// Runs a view's call on the peers the mode names. A client sends it to its server, which does the
// spreading; the server spreads it itself through RelayRPC. The parameters are written after a
// header of mode and view identifier, which RPCViewCall reads back in the same order.
bool NetworkManager::SendRPC(NetworkViewRecord& view, const char* name, const BitStream& parameters, int mode)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        ErrorLog("Can't send RPC function since no connection was started.");
        return false;
    }
    BitStream bits;
    bits.WriteU8(uint8_t(mode));
    view.viewID.Write(bits);
    bits.WriteStream(parameters);
    // One time serves both the sent call and the local one, so the peers see the same timestamp.
    // It is in milliseconds and scripts get seconds: 1500 becomes 1.5.
    const uint64_t now = NetKit::GetTimeMS();
    if (IsClient())
    {
        if (!m_Peer.RPC(name, &bits, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false, &now))
        {
            ErrorLog(FormatString("Couldn't send RPC function '%s'\n", name));
            return false;
        }
        // An all-targets call runs here at once; the server does not send it back.
        if ((mode & 3) == kNetworkRPCAll)
        {
            // Delivery moves a stream's read position and parameters is const, so the local run
            // reads through its own stream over the same bytes. It starts without the header, as a
            // remote receiver's stream does once RPCViewCall has read it.
            BitStream own = BitStream::Borrowing(parameters.GetData(), size_t(parameters.GetNumberOfBytesUsed()), parameters.GetNumberOfBitsUsed());
            NetworkMessageInfo info{double(now) / 1000.0, m_PlayerID, view.viewID};
            DeliverRPC(view, name, own, info);
        }
        return true;
    }
    // The unassigned address stands for the server itself: it leaves no connected player out, and
    // a buffered entry is filed under the server's own index.
    RelayRPC(name, mode, kUnassignedSystemAddress, view.group, bits.GetData(), bits.GetNumberOfBitsUsed(), now);
    // The server runs calls meant for the server and for all; only a call to the others leaves it
    // out.
    if ((mode & 3) != kNetworkRPCOthers)
    {
        BitStream own = BitStream::Borrowing(parameters.GetData(), size_t(parameters.GetNumberOfBytesUsed()), parameters.GetNumberOfBitsUsed());
        NetworkMessageInfo info{double(now) / 1000.0, m_PlayerID, view.viewID};
        DeliverRPC(view, name, own, info);
    }
    return true;
}

// Sends a call to one player. A call to oneself is delivered directly and never touches the
// network; a client hands the rest to its server; the server looks the player up and sends
// straight to it. These calls are never buffered.
bool NetworkManager::SendRPCToPlayer(NetworkViewRecord& view, const char* name, const BitStream& parameters, int targetPlayer)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        ErrorLog("Can't send RPC function since no connection was started.");
        return false;
    }
    const uint64_t now = NetKit::GetTimeMS();
    if (targetPlayer == m_PlayerID)
    {
        BitStream own = BitStream::Borrowing(parameters.GetData(), size_t(parameters.GetNumberOfBytesUsed()), parameters.GetNumberOfBitsUsed());
        NetworkMessageInfo info{double(now) / 1000.0, m_PlayerID, view.viewID};
        DeliverRPC(view, name, own, info);
        return true;
    }
    BitStream bits;
    // The target's index sits between the view identifier and the parameters, and this mode value
    // tells RPCViewCall to expect it there.
    bits.WriteU8(kNetworkRPCToPlayer);
    view.viewID.Write(bits);
    bits.WriteI32(targetPlayer);
    bits.WriteStream(parameters);
    if (IsClient())
    {
        // A client reaches the others only through its server, which checks the target.
        if (m_Peer.RPC(name, &bits, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false, &now))
            return true;
        ErrorLog(FormatString("Couldn't send RPC function '%s'\n", name));
        return false;
    }
    const NetworkPlayerRecord* player = GetPlayerByIndex(targetPlayer);
    if (!player || player->leaving)
    {
        ErrorLog(FormatString("Can't send RPC function '%s' to player %d: no such player is connected", name, targetPlayer));
        return false;
    }
    // The call is written by hand rather than through m_Peer.RPC because SendToPlayer may have to
    // wrap it for the proxy.
    BitStream call;
    NetPeer::WriteRPC(call, name, &bits, &now);
    if (SendToPlayer(*player, call))
        return true;
    ErrorLog(FormatString(player->relayed ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n", name));
    return false;
}

// The server's spreading of a call: to the connected players first, then into the buffer for those
// who join later. The bits are passed on exactly as they came, header included, so receivers see
// the mode and view the caller wrote.
void NetworkManager::RelayRPC(const char* name, int mode, const SystemAddress& sender, int group, const uint8_t* bits,
                              uint64_t bitCount, uint64_t timestamp)
{
    if (IsFullLogging())
        FullLog(FormatString("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str()));
    BitStream parameters = BitStream::Borrowing(bits, size_t((bitCount + 7) / 8), bitCount);
    // A call for the server alone skips the sending, but it is still buffered below if its mode
    // says so.
    if ((mode & 3) != kNetworkRPCServer)
    {
        BitStream call;
        NetPeer::WriteRPC(call, name, &parameters, &timestamp);
        for (const NetworkPlayerRecord& player : m_Players)
        {
            // The sender is left out because SendRPC has already run an all-targets call there.
            // Players on their way out and players whose sentGroups lacks the group are skipped as
            // well; for group 3 the bit tested is 8.
            if (player.address == sender || player.leaving || !(player.sentGroups & GroupBit(group)))
                continue;
            if (!SendToPlayer(player, call))
                ErrorLog(FormatString(player.relayed ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n", name));
        }
    }
    if (mode & kNetworkRPCBuffered)
    {
        NetworkBufferedRPC entry;
        entry.name = name;
        entry.playerIndex = sender.IsUnassigned() ? m_PlayerID : GetPlayerIndex(sender);
        BitStream header = BitStream::Borrowing(bits, size_t((bitCount + 7) / 8), bitCount);
        uint8_t ignored = 0;
        // Internal calls carry no view header; their view stays the zero identifier.
        if (name[0] != '_' && header.ReadU8(ignored))
            entry.viewID.Read(header);
        entry.group = group;
        // The bits are copied because the caller only lends them for the length of this call.
        entry.bits.assign(bits, bits + (bitCount + 7) / 8);
        entry.bitCount = bitCount;
        // Appending keeps the order of the calls, and SendBufferedRPCs replays them in that order,
        // so an instantiation reaches a new player before later calls on the views it creates.
        m_RPCBuffer.push_back(std::move(entry));
        InfoLog(FormatString("Added RPC '%s' to buffer.", name));
    }
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const uint64_t now = NetKit::GetTimeMS();
    for (const NetworkBufferedRPC& entry : m_RPCBuffer)
    {
        // An entry holds its original header, so the receiver handles it just like a live call.
        // The timestamp, however, is the time of the replay and not that of the first sending.
        BitStream parameters(entry.bits.data(), entry.bits.size(), entry.bitCount);
        BitStream call;
        NetPeer::WriteRPC(call, entry.name.c_str(), &parameters, &now);
        if (!SendToPlayer(player, call))
            ErrorString(player.relayed ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
    }
}

// Entry point for script calls from the network. It reads the header, lets the server pass the
// call on, and then runs it on this peer's own view. Being static, it gets its manager through
// userData.
void NetworkManager::RPCViewCall(RPCParameters* parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters->userData);
    BitStream stream = FromParameters(*parameters);
    uint8_t mode = 0;
    NetworkViewID viewID;
    if (!stream.ReadU8(mode) || !viewID.Read(stream))
    {
        self.ErrorLog(FormatString("Malformed RPC call '%s' from %s", parameters->functionName, parameters->sender.ToString().c_str()));
        return;
    }
    NetworkViewRecord* view = self.FindView(viewID);
    // A view this peer does not have counts as group 0. On the server that decides whether the
    // call is accepted and who receives it, even though the server cannot run it.
    const int group = view ? view->group : 0;
    // Must be decided before the server's relaying, which would spread a call meant for one player
    // to all of them.
    if (mode == kNetworkRPCToPlayer)
    {
        self.RPCViewCallToPlayer(*parameters, stream, view, group);
        return;
    }
    if (self.IsServer())
    {
        NetworkPlayerRecord* player = self.GetPlayer(parameters->sender);
        if (!player)
            return;
        // A group the server does not accept from this player stops the call entirely: it is
        // neither run, relayed nor buffered.
        if (!(player->acceptedGroups & GroupBit(group)))
            return;
        // The server is one of the others too: it runs every call that reaches it.
        self.RelayRPC(parameters->functionName, mode, parameters->sender, group, parameters->input,
                      parameters->numberOfBitsOfData, parameters->remoteTimestamp);
    }
    else if (parameters->sender != self.m_ServerAddress)
    {
        // A client takes calls only from the address it connected to, which for a proxied client
        // is the proxy's.
        self.ErrorLog(FormatString("RPC '%s' from %s, which is not the server, was ignored", parameters->functionName,
                                   parameters->sender.ToString().c_str()));
        return;
    }
    // This test comes after the relaying, so a view missing on the server does not keep the call
    // from the other players.
    if (!view)
        return;
    NetworkPlayerRecord* player = self.GetPlayer(parameters->sender);
    // The stream now stands just past the header, so the receiver reads the parameters alone. A
    // sender without a player record is reported as -1.
    NetworkMessageInfo info{double(parameters->remoteTimestamp) / 1000.0, player ? player->playerIndex : -1, viewID};
    self.DeliverRPC(*view, parameters->functionName, stream, info);
}

// Second half of RPCViewCall for a call with one target. The stream must already be past the mode
// and view identifier, and the target comes next. The server passes the call on to another player
// or keeps it if it is the target itself; a client runs only what its server sends for its own
// index.
void NetworkManager::RPCViewCallToPlayer(const RPCParameters& parameters, BitStream& stream, NetworkViewRecord* view, int group)
{
    int32_t target = 0;
    if (!stream.ReadI32(target))
    {
        ErrorLog(FormatString("Malformed RPC call '%s' from %s", parameters.functionName, parameters.sender.ToString().c_str()));
        return;
    }
    if (IsServer())
    {
        const NetworkPlayerRecord* player = GetPlayer(parameters.sender);
        if (!player || !(player->acceptedGroups & GroupBit(group)))
            return;
        if (target != m_PlayerID)
        {
            const NetworkPlayerRecord* to = GetPlayerByIndex(target);
            if (!to || to->leaving)
            {
                ErrorLog(FormatString("RPC '%s' from %s names player %d, who is not connected; it was dropped", parameters.functionName,
                                      parameters.sender.ToString().c_str(), target));
                return;
            }
            // The whole input is passed on, target included, because the receiving client compares
            // that target with its own index. The caller's timestamp is kept as well.
            BitStream passed(parameters.input, size_t((parameters.numberOfBitsOfData + 7) / 8), parameters.numberOfBitsOfData);
            BitStream call;
            NetPeer::WriteRPC(call, parameters.functionName, &passed, &parameters.remoteTimestamp);
            if (!SendToPlayer(*to, call))
                ErrorLog(FormatString(to->relayed ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n",
                                      parameters.functionName));
            return;
        }
    }
    else if (parameters.sender != m_ServerAddress || target != m_PlayerID)
    {
        // Either mismatch is enough to drop the call: a sender other than the server, or a target
        // other than this player.
        ErrorLog(FormatString("RPC '%s' from %s for player %d was ignored", parameters.functionName, parameters.sender.ToString().c_str(),
                              target));
        return;
    }
    if (!view)
        return;
    NetworkPlayerRecord* player = GetPlayer(parameters.sender);
    NetworkMessageInfo info{double(parameters.remoteTimestamp) / 1000.0, player ? player->playerIndex : -1, view->viewID};
    DeliverRPC(*view, parameters.functionName, stream, info);
}

// The last step for local and remote calls alike; the parameters must stand at the first script
// argument. A receiver set on the view takes precedence, and scripts on the view's game object are
// then not tried.
void NetworkManager::DeliverRPC(NetworkViewRecord& view, const char* name, BitStream& parameters, const NetworkMessageInfo& info)
{
    if (view.rpcReceiver)
    {
        view.rpcReceiver(view.rpcReceiverData, name, parameters, info);
        return;
    }
    GameObject* gameObject = view.gameObject;
    std::string error;
    if (gameObject && InvokeNetworkScriptCallOnGameObject(*gameObject, name, parameters, info, error))
        return;
    // An error set by the script call is kept and reported as it is. An empty one means that no
    // script took the call or that the view has no game object.
    if (error.empty())
        error = FormatString("RPC call failed because the function '%s' does not exist in any script attached to '%s'", name,
                             view.viewID.ToString().c_str());
    ErrorLog(error);
}

// The buffer that gets replayed is the server's, so a client only sends a command, which
// HandleRemoveRPCs checks there. The fields must be written in the order that method reads them.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream command;
        command.WriteU8(kNetworkRemoveRPCs);
        command.WriteI32(player);
        viewID.Write(command);
        command.WriteU32(groupMask);
        if (m_Peer.Send(command, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false))
            InfoLog("Sent remove RPCs player command to server");
        else
            ErrorLog("Failed to send remove RPCs command to network");
        return;
    }
    RemoveBufferedRPCs(player, viewID, groupMask);
}

// Removes the entries that match all three conditions. Player -1 and the zero identifier each
// match everything, while a mask of 0 matches nothing. For example, player 2 with the zero
// identifier and mask 8 drops player 2's calls in group 3 (and any that share its bit).
void NetworkManager::RemoveBufferedRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        const bool match = (groupMask & GroupBit(it->group)) && (viewID == NetworkViewID() || it->viewID == viewID) &&
                           (player == -1 || it->playerIndex == player);
        if (!match)
        {
            ++it;
            continue;
        }
        InfoLog(FormatString("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                             it->viewID.ToString().c_str(), it->playerIndex, it->group));
        // The erase returns the entry after the removed one, so the iterator is not advanced
        // again.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    InfoLog(FormatString("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkManager::HandleRemoveRPCs(const NetPacket& packet, BitStream& stream)
{
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    // The stream must already be past the message identifier. The reads stop at the first missing
    // field, so nothing is removed on half a command.
    if (!IsServer() || !stream.ReadI32(player) || !viewID.Read(stream) || !stream.ReadU32(groupMask))
    {
        ErrorLog(FormatString("Malformed remove RPCs command from %s", packet.systemAddress.ToString().c_str()));
        return;
    }
    // A client may drop its own calls, or those of a view it owns, and no one else's.
    const int senderIndex = GetPlayerIndex(packet.systemAddress);
    bool allowed = senderIndex != -1 && player == senderIndex;
    if (!allowed && senderIndex != -1 && viewID != NetworkViewID())
    {
        NetworkViewRecord* view = FindView(viewID);
        // For a view it owns, a client may also give -1 and so drop every player's calls on that
        // view. Naming another player is refused even then.
        allowed = view && view->owner == packet.systemAddress && (player == -1 || player == senderIndex);
    }
    if (!allowed)
    {
        ErrorLog(FormatString("Remove RPCs command from %s for player %d and %s was refused: it is neither that player nor the view's owner",
                              packet.systemAddress.ToString().c_str(), player, viewID.ToString().c_str()));
        return;
    }
    RemoveBufferedRPCs(player, viewID, groupMask);
}

bool NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetworkViewRecord* view = FindView(viewID);
    if (!view)
        return false;
    BitStream parameters;
    // The identifier is written out and the group read before the object is destroyed, because the
    // view record may not outlast it.
    viewID.Write(parameters);
    const int group = view->group;
    if (GameObject* gameObject = view->gameObject)
        DestroyObjectChecked(gameObject, 0);
    else
        RemoveView(*view);
    // The client has already removed its own copy. The server then removes its copy and tells the
    // other players.
    if (IsClient())
        return m_Peer.RPC("__RPCNetworkDestroy", &parameters, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false, nullptr);
    BitStream call;
    NetPeer::WriteRPC(call, "__RPCNetworkDestroy", &parameters, nullptr);
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.sentGroups & GroupBit(group))
            SendToPlayer(player, call);
    return true;
}

// Handles a destroy call on a client or the server. A client obeys only its server. The server
// first checks ownership, destroys its own copy and then forwards the call.
void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters->userData);
    BitStream stream = FromParameters(*parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        self.ErrorLog("Malformed remote Network.Destroy call");
        return;
    }
    if (!self.IsServer() && parameters->sender != self.m_ServerAddress)
        return;
    self.FullLog(FormatString("Network destroying view ID '%s'", viewID.ToString().c_str()));
    NetworkViewRecord* view = self.FindView(viewID);
    // Only the view's owner may destroy it through the server.
    if (view && self.IsServer() && view->owner != parameters->sender)
    {
        self.ErrorLog(FormatString("Network.Destroy of '%s' from %s, which does not own it, was refused",
                                   viewID.ToString().c_str(), parameters->sender.ToString().c_str()));
        return;
    }
    int group = 0;
    if (view)
    {
        // Read before the destruction, since the forwarding below still needs the group when the
        // view is gone.
        group = view->group;
        if (GameObject* gameObject = view->gameObject)
            DestroyObjectChecked(gameObject, 0);
        else
            self.RemoveView(*view);
    }
    else
        self.ErrorLog(FormatString("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                                   viewID.ToString().c_str()));
    if (!self.IsServer())
        return;
    BitStream call;
    BitStream forwarded;
    viewID.Write(forwarded);
    NetPeer::WriteRPC(call, "__RPCNetworkDestroy", &forwarded, nullptr);
    // The sender is skipped because NetworkDestroy removed its copy before the call went out.
    for (const NetworkPlayerRecord& player : self.m_Players)
        if (player.address != parameters->sender && (player.sentGroups & GroupBit(group)))
            self.SendToPlayer(player, call);
}

// Creates a prefab on all peers under shared view identifiers. It writes the group, asset,
// component, position, rotation and identifiers once, runs Instantiate on those same bytes here,
// and then sends them, so that the local copy is built the way the remote ones are.
bool NetworkManager::NetworkInstantiate(const NetworkAssetGUID& guid, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        ErrorLog("Failed Network.Instantiate because we are not connected.");
        return false;
    }
    BitStream parameters;
    NetworkStateStream writer(parameters, false);
    uint32_t groupWord = uint32_t(group);
    // The group must come first: RPCNetworkInstantiate reads it alone to decide whether to accept
    // the call.
    writer.SerializeInt(reinterpret_cast<int32_t&>(groupWord));
    for (uint32_t word : guid.data)
        writer.SerializeInt(reinterpret_cast<int32_t&>(word));
    // 255 stands for the whole prefab; Instantiate takes any other value as a component index.
    char component = char(255);
    writer.SerializeChar(component);
    Vector3f p = position;
    Quaternionf r = rotation;
    writer.SerializeVector3(p, 0.0f);
    writer.SerializeQuaternion(r, 0.0f);
    // One new identifier per network view of the prefab, in the order the receivers walk theirs.
    GameObject* prefab = nullptr;
    // The binary search needs m_AssetToPrefab sorted by identifier. If the asset is not listed, no
    // views are collected, the count is 0, and the local Instantiate reports the missing asset.
    auto entry = std::lower_bound(m_AssetToPrefab.begin(), m_AssetToPrefab.end(), guid,
                                  [](const NetworkAssetToPrefabEntry& e, const NetworkAssetGUID& g) { return e.first < g; });
    if (entry != m_AssetToPrefab.end() && entry->first == guid)
        prefab = entry->second;
    std::vector<NetworkView*> views;
    if (prefab)
        CollectNetworkViews(*prefab, views);
    int32_t count = int32_t(views.size());
    writer.SerializeInt(count);
    for (size_t i = 0; i < views.size(); ++i)
    {
        NetworkViewID id = AllocateViewID();
        // The zero identifier means that none could be allocated. Returning here comes before
        // anything has been created or sent.
        if (id == NetworkViewID())
            return false;
        writer.SerializeViewID(id);
    }
    const uint64_t now = NetKit::GetTimeMS();
    {
        BitStream own = BitStream::Borrowing(parameters.GetData(), size_t(parameters.GetNumberOfBytesUsed()), parameters.GetNumberOfBitsUsed());
        // Passing this peer's internal address as the sender is how Instantiate knows the call is
        // local and reports m_PlayerID.
        Instantiate(own, m_Peer.GetInternalAddress(), now);
    }
    if (IsClient())
        return m_Peer.RPC("__RPCNetworkInstantiate", &parameters, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false, &now);
    // The buffered mode sends the call to the connected players and also keeps it, so that later
    // joiners create the object too.
    RelayRPC("__RPCNetworkInstantiate", kNetworkRPCAllBuffered, kUnassignedSystemAddress, group, parameters.GetData(),
             parameters.GetNumberOfBitsUsed(), now);
    return true;
}

void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters->userData);
    BitStream stream = FromParameters(*parameters);
    uint32_t group = 0;
    if (!stream.ReadU32(group))
    {
        self.ErrorLog("Malformed Network.Instantiate call");
        return;
    }
    if (!self.IsServer() && parameters->sender != self.m_ServerAddress)
        return;
    NetworkPlayerRecord* player = self.GetPlayer(parameters->sender);
    // The sender needs a player record on clients as well as on the server, and its accepted
    // groups decide whether the object is created at all.
    if (!player || !(player->acceptedGroups & GroupBit(int(group))))
    {
        self.InfoLog("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // Only the group has been read so far; Instantiate expects the parameters from their start.
    stream.ResetReadPointer();
    self.Instantiate(stream, parameters->sender, parameters->remoteTimestamp);
    // The original bits are passed on under the sender's address. RelayRPC therefore leaves the
    // sender out, as it made its own copy already, and files the buffered entry under that
    // player's index.
    if (self.IsServer())
        self.RelayRPC("__RPCNetworkInstantiate", kNetworkRPCAllBuffered, parameters->sender, int(group), parameters->input,
                      parameters->numberOfBitsOfData, parameters->remoteTimestamp);
}

// Shared by the local and the remote path. The reads must mirror the writes in NetworkInstantiate
// field by field. Everything is read and checked before the clone is made, so malformed parameters
// create nothing.
void NetworkManager::Instantiate(BitStream& parameters, const SystemAddress& sender, uint64_t timestamp)
{
    NetworkStateStream reader(parameters, true);
    int32_t group = 0;
    NetworkAssetGUID guid;
    char component = 0;
    Vector3f position;
    Quaternionf rotation;
    int32_t count = 0;
    reader.SerializeInt(group);
    for (uint32_t& word : guid.data)
        reader.SerializeInt(reinterpret_cast<int32_t&>(word));
    reader.SerializeChar(component);
    reader.SerializeVector3(position, 0.0f);
    reader.SerializeQuaternion(rotation, 0.0f);
    reader.SerializeInt(count);
    // Each identifier takes 16 bits at least: a count beyond the bits left is a lie.
    if (!reader.noError || count < 0 || uint64_t(count) * 16 > parameters.GetNumberOfUnreadBits())
    {
        ErrorLog("Malformed Network.Instantiate parameters");
        return;
    }
    std::vector<NetworkViewID> ids(static_cast<size_t>(count));
    for (NetworkViewID& id : ids)
        reader.SerializeViewID(id);
    if (!reader.noError)
    {
        ErrorLog("Malformed Network.Instantiate parameters");
        return;
    }
    auto entry = std::lower_bound(m_AssetToPrefab.begin(), m_AssetToPrefab.end(), guid,
                                  [](const NetworkAssetToPrefabEntry& e, const NetworkAssetGUID& g) { return e.first < g; });
    if (entry == m_AssetToPrefab.end() || !(entry->first == guid))
    {
        ErrorLog("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return;
    }
    GameObject* prefab = entry->second;
    if (!prefab)
    {
        ErrorLog("Network.Instantiate sent component but found asset is not a prefab.");
        return;
    }
    Object* source = prefab;
    // The casts to uint8_t matter where char is signed: 255 would otherwise read as -1 and an
    // index of 200 as -56.
    if (uint8_t(component) != 255)
    {
        if (uint32_t(uint8_t(component)) >= uint32_t(prefab->GetComponentCount()))
        {
            ErrorLog("Network.Instantiate component index is out of bounds.");
            return;
        }
        source = &prefab->GetComponentAtIndex(uint8_t(component));
    }
    Object* clone = InstantiateObject(*source, position, rotation);
    GameObject* cloned = nullptr;
    // A cloned component leads back to the game object that holds it, so the rest works on a whole
    // object in both cases.
    if (clone && clone->IsDerivedFrom<GameObject>())
        cloned = static_cast<GameObject*>(clone);
    else if (clone && clone->IsDerivedFrom<Component>())
        cloned = &static_cast<Component*>(clone)->GetGameObject();
    if (!cloned)
        return;
    // The clone's views take the sender's identifiers in walk order, and this peer's lists.
    std::vector<NetworkView*> views;
    CollectNetworkViews(*cloned, views);
    // A mismatch is reported but does not undo the clone. The pairing stops at the shorter list:
    // with 3 views and 2 identifiers, the third view gets none.
    if (views.size() != ids.size())
        ErrorLog("Network.Instantiate received non-matching number of view id's as contained in prefab");
    for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
    {
        // The view joins this manager before SetViewID, so that the identifier is set on a record
        // this manager holds.
        if (views[i]->IsAddedToManager())
            views[i]->JoinManager(*this);
        SetViewID(views[i]->GetRecord(), ids[i]);
    }
    const int senderIndex = sender == m_Peer.GetInternalAddress() ? m_PlayerID : GetPlayerIndex(sender);
    // The message names the first view's identifier, or the zero identifier when the prefab has no
    // views. It goes out after the loop, so scripts handling it find the identifiers in place.
    NetworkMessageInfo info{double(timestamp) / 1000.0, senderIndex, ids.empty() ? NetworkViewID() : ids[0]};
    SendNetworkInstantiateMessage(*cloned, info);
}
