// A reliable remote call's round trip between a server and a client on 127.0.0.1 through the
// network manager (the client's call runs the server script's method of its name, which calls
// back), beside a bare loop of two ENet hosts exchanging the same packet bytes reliably on the
// same channel and, on receipt, calling the same script method by name through the scripting
// bridge.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"
#include "BenchScripting.h"

#include <enet/enet.h>

#include <cstdlib>
#include <cstring>

#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptCalls.h"

// Measures one call to the server and one call back, first through a pair of NetworkManager
// objects and then through a pair of ENet hosts. Everything runs on one thread, so neither side
// progresses unless the code pumps both ends by hand. Each trip ends in PingScript::Ping on the
// receiving object; the Engine side watches the script's counter to see the call arrive, while the
// Bare side waits for the ENet packet and invokes the method itself. In both pairs index 0 is the
// server's object and index 1 the client's.
#define kBenchImageName "NetworkBench.dll"

namespace
{
struct PingScript : VeltoEngine::MonoBehaviour
{
    // A running sum. Every call carries the value 1, so one arrival raises it by one, and
    // Engine::RoundTrip waits for that change.
    int32_t received = 0;
    void Ping(int32_t value) { received += value; }
};
// The string "Ping" is the name that the remote calls and the bare lookup both use, so the three
// have to change together.
ManagedClassRegistration<PingScript, VeltoEngine::MonoBehaviour> s_PingScript(
    kBenchImageName, "", "PingScript", [](ManagedClassBuilder<PingScript>& c) { c.Method("Ping", &PingScript::Ping); });

PingScript* ScriptOf(GameObject& gameObject)
{
    // Component 0 is the Transform and component 1 the behaviour that MakeScripted adds, so this
    // works only for objects built there.
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(1));
    return static_cast<PingScript*>(static_cast<ManagedObject*>(behaviour.GetInstance()));
}

GameObject& MakeScripted()
{
    GameObject& gameObject = CreateGameObjectWithComponents("Pinger", "Transform", nullptr);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    // The class is set before the behaviour joins the object. No instance is passed in, yet
    // ScriptOf and Receive both rely on GetInstance returning one afterwards.
    behaviour->SetClassAndInstance(FindScriptingClass(kBenchImageName, "", "PingScript"), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return gameObject;
}

// The engine's side: two managers joined on 127.0.0.1, each with the view on a scripted object.
struct Engine
{
    NetworkManager* managers[2] = {};
    NetworkViewRecord views[2];
    PingScript* scripts[2] = {};
    BitStream parameters;

    Engine()
    {
        for (NetworkManager*& manager : managers)
        {
            manager = Object::Produce<NetworkManager>();
            manager->Reset();
            manager->Awake(0);
            manager->m_DebugLevel = -1;
        }
        // The server is started first, because the client's connect call needs its port. The ||
        // operator keeps that order and skips the connect if the server fails to start.
        if (managers[0]->InitializeServer(2, 0) != kNetworkNoError ||
            managers[1]->ConnectToServer("127.0.0.1", managers[0]->GetPort(), nullptr) != kNetworkNoError)
            abort();
        // The connect call only starts the handshake, so both managers are updated in turn until
        // the client reports that it is connected.
        while (!managers[1]->IsClient())
            Pump();
        // The client allocates a single identifier and both views receive it, so a call addressed
        // to it on one side finds the view on the other.
        const NetworkViewID id = managers[1]->AllocateViewID();
        for (int i = 0; i < 2; ++i)
        {
            GameObject& gameObject = MakeScripted();
            scripts[i] = ScriptOf(gameObject);
            views[i].gameObject = &gameObject;
            managers[i]->AddView(views[i]);
            managers[i]->SetViewID(views[i], id);
        }
        // Written once and sent unchanged in both directions on every trip.
        parameters.WriteI32(1);
    }
    void Pump()
    {
        managers[0]->NetworkUpdate();
        managers[1]->NetworkUpdate();
    }
    void RoundTrip()
    {
        // Both counters are read before anything is sent. If the server's stands at 7, the first
        // loop pumps until it changes to 8, and only then does the reply go out.
        const int32_t atServer = scripts[0]->received, atClient = scripts[1]->received;
        managers[1]->SendRPC(views[1], "Ping", parameters, kNetworkRPCServer);
        while (scripts[0]->received == atServer)
            Pump();
        // The server has a single client here, so sending to the others reaches exactly that one.
        managers[0]->SendRPC(views[0], "Ping", parameters, kNetworkRPCOthers);
        while (scripts[1]->received == atClient)
            Pump();
    }
};

// The peer: two ENet hosts, the same call bytes on the same channel, the method found by name.
struct Bare
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
    BitStream call;
    GameObject* objects[2] = {};

    Bare()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        // Port 0 lets the system choose a free port. It is read back from the bound socket below,
        // and only the port is copied, so the address keeps 127.0.0.1.
        address.port = 0;
        server = enet_host_create(&address, 2, 4, 0, 0);
        client = enet_host_create(nullptr, 1, 4, 0, 0);
        ENetAddress bound;
        enet_socket_get_address(server->socket, &bound);
        address.port = bound.port;
        toServer = enet_host_connect(client, &address, 4, 0);
        ENetEvent event;
        // ENet makes progress only while a host is serviced, so both are polled. The server's end
        // is known from its connect event and the client's end from its peer state, since the
        // event taken from the client is not looked at.
        while (!toClient || toServer->state != ENET_PEER_STATE_CONNECTED)
        {
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                toClient = event.peer;
            enet_host_service(client, &event, 0);
        }
        objects[0] = &MakeScripted();
        objects[1] = &MakeScripted();
        // The bytes the manager sends: mode, view identifier, the parameter, in a kit call.
        BitStream bits;
        // The integer has to be written last, because Receive takes its value from the final four
        // bytes of the packet.
        bits.WriteU8(kNetworkRPCServer);
        NetworkViewID id;
        id.id = 1;
        id.Write(bits);
        bits.WriteI32(1);
        // The time is taken once and the call is encoded once, so every trip sends identical bytes
        // and encoding is not part of the bare time.
        const uint64_t now = NetKit::GetTimeMS();
        NetPeer::WriteRPC(call, "Ping", &bits, &now);
    }
    void Send(ENetPeer* peer)
    {
        // ENet copies the bytes into the packet, so the call buffer can be reused. Sending only
        // queues the packet; it leaves when the host is next serviced, which Receive does.
        ENetPacket* packet = enet_packet_create(call.GetData(), size_t(call.GetNumberOfBytesUsed()), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, 2, packet);
    }
    void Receive(ENetHost* host, ENetHost* other, GameObject& gameObject)
    {
        ENetEvent event;
        for (;;)
        {
            // The sending host is serviced too, so that its queued packet goes out and
            // acknowledgements are handled. Any event it returns is overwritten by the next call.
            enet_host_service(other, &event, 0);
            if (enet_host_service(host, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                break;
        }
        int32_t value = 0;
        const size_t size = event.packet->dataLength;
        uint32_t raw = 0;
        // The value is copied because it may not be aligned, then swapped from big-endian: bytes
        // 00 00 00 01 load as 0x01000000 on a little-endian machine and become 1. This must happen
        // before the packet is destroyed.
        std::memcpy(&raw, event.packet->data + size - 4, 4);
        value = int32_t(__builtin_bswap32(raw));
        enet_packet_destroy(event.packet);
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(1));
        ScriptingObjectPtr instance = behaviour.GetInstance();
        // The method is looked up by name on every call and not cached, so the lookup is part of
        // the measured work.
        ScriptingInvocation invocation(FindScriptingMethod(GetScriptingObjectClass(instance), "Ping", -1));
        invocation.object = instance;
        invocation.arguments.AddInt(value);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    void RoundTrip()
    {
        Send(toServer);
        Receive(server, client, *objects[0]);
        Send(toClient);
        Receive(client, server, *objects[1]);
    }
};

void BM_NetworkRPCRoundTripPairedWithBareENet(benchmark::State& state)
{
    static char folder[] = "/tmp/velto-bench-network-rpc-XXXXXX";
    // These statics are initialised in the order written: scripting has to run before Engine and
    // Bare create their scripted objects. They are built once and reused when the library calls
    // this function again with another iteration count.
    static MonoManager* scripting = [] {
        KeepRegistrationsLinked({&RegisterClass_NetworkManager});
        return StartBenchScripting(folder, {kManagedEngineImageName, kBenchImageName});
    }();
    (void)scripting;
    static Engine engine;
    static Bare bare;
    RunPaired(state, "vs_bare", [&] { engine.RoundTrip(); }, [&] { bare.RoundTrip(); });
}
BENCHMARK(BM_NetworkRPCRoundTripPairedWithBareENet)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
