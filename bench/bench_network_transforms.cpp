// 1,000 transform views in one send tick, encoded through the network manager's serialiser
// against each view's base and decoded into a second set of transforms, beside a bare loop making
// the same delta tests and writing and reading the same values through the same bit stream. A
// quarter of the transforms move every tick; both sides must end with the same transforms.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"
#include "BenchPaired.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStateStream.h"

namespace
{
// Sends the state of many transforms from one set to another inside a single process, with no
// network between them. Each tick first moves some senders, then encodes each view against the
// last state sent for it and decodes the result at once into the matching receiver. EngineTick
// does this through NetworkManager::SerializeState and BareTick with plain float comparisons. Each
// works on its own Side, so the states they carry from tick to tick never mix. Sender and receiver
// must hold the same previous state, or a value left out as unchanged would decode wrongly.
const int kViews = 1000;

// All the arrays are indexed by view number. The record arrays carry the previous states for
// EngineTick, and the float arrays do the same for BareTick.
struct Side
{
    std::vector<Transform*> senders, receivers;
    std::vector<NetworkViewRecord> sent, received;
    std::vector<std::vector<float>> bareSent, bareReceived;
    int tick = 0;
};

NetworkManager& Manager()
{
    // The engine is started inside this initialiser, so it runs once and comes before the manager
    // is produced.
    static NetworkManager* manager = [] {
        KeepRegistrationsLinked({&RegisterClass_NetworkManager});
        StartBenchEngine([] {});
        NetworkManager* made = Object::Produce<NetworkManager>();
        made->Reset();
        made->m_DebugLevel = -1;
        return made;
    }();
    return *manager;
}

void MakeSide(Side& side)
{
    // Called for its effect: the engine must be running before the first game object is created.
    Manager();
    side.sent.resize(kViews);
    side.received.resize(kViews);
    // Ten floats per view: three of position, four of rotation, three of scale. Both ends start
    // from zeros, so they agree before the first tick.
    side.bareSent.assign(kViews, std::vector<float>(10, 0.0f));
    side.bareReceived.assign(kViews, std::vector<float>(10, 0.0f));
    for (int i = 0; i < kViews; ++i)
    {
        side.senders.push_back(&CreateGameObject("sender").GetTransform());
        side.receivers.push_back(&CreateGameObject("receiver").GetTransform());
        side.senders[i]->SetLocalPosition(Vector3f(float(i), 1.0f, 2.0f));
        side.sent[i].observed = side.senders[i];
        side.received[i].observed = side.receivers[i];
        // Set by hand, since no initial state is exchanged before the first tick.
        side.received[i].initialStateReceived = true;
    }
}

// A quarter of the senders move well beyond the delta; the rest stay.
void Move(Side& side)
{
    // The height alternates between 1 and 0. Tick 1 sets 1, which is already the starting height;
    // from tick 2 on, 250 of the 1,000 senders change by a full unit each time.
    ++side.tick;
    for (int i = 0; i < kViews; i += 4)
        side.senders[i]->SetLocalPosition(Vector3f(float(i), float(side.tick & 1), 2.0f));
}

void EngineTick(Side& side, BitStream& stream)
{
    Move(side);
    NetworkManager& manager = Manager();
    // Scratch space for the new state, shared by all views and by both directions. The previous
    // state is read from the view's own record, so writing here does not disturb it.
    dynamic_array<uint8_t> base(MemoryLabel::Network);
    for (int i = 0; i < kViews; ++i)
    {
        NetworkViewRecord& view = side.sent[i];
        stream.Reset();
        // A view that has sent nothing yet passes a null previous state with size 0.
        NetworkStateStream writer(stream, &base, view.hasLastState ? view.lastState.data() : nullptr, int32_t(view.lastState.size()), false);
        // When there is nothing to send, the stored state stays as it was, so later changes are
        // still measured against what the receiver last got.
        if (!manager.SerializeState(view, writer))
            continue;
        // Only the first newStatePosition bytes are this view's new state. They are copied out
        // before the reader below reuses the same scratch array.
        view.lastState.assign(base.begin(), base.begin() + writer.newStatePosition);
        view.hasLastState = true;
        NetworkViewRecord& target = side.received[i];
        // The length is given in bits as well as bytes, because a state need not end on a byte
        // boundary.
        BitStream input(stream.GetData(), size_t(stream.GetNumberOfBytesUsed()), stream.GetNumberOfBitsUsed());
        NetworkStateStream reader(input, &base, target.hasReceivedState ? target.receivedState.data() : nullptr,
                                  int32_t(target.receivedState.size()), true);
        if (manager.SerializeState(target, reader))
        {
            target.receivedState.assign(base.begin(), base.begin() + reader.newStatePosition);
            target.hasReceivedState = true;
        }
    }
}

void BareWriteFloat(BitStream& stream, float value, float& last, float maxDelta, bool& written)
{
    // The stored value changes only when a value is written, so slow drift adds up. With a delta
    // of 0.1 and 1.0 stored, 1.08 costs one bit and leaves 1.0 in place, and a following 1.16 is
    // sent. A NaN fails the test and is written every time.
    if (std::fabs(value - last) <= maxDelta)
    {
        stream.Write0();
        return;
    }
    stream.Write1();
    uint32_t bits;
    memcpy(&bits, &value, 4);
    // Puts the most significant byte first on a little-endian machine: 1.0f goes out as 3F 80 00
    // 00. BareReadFloat swaps it back.
    bits = __builtin_bswap32(bits);
    stream.WriteBits(reinterpret_cast<const uint8_t*>(&bits), 32);
    last = value;
    written = true;
}

// A 0 bit returns the stored value and a 1 bit replaces it with the next 32 bits, so the calls
// must come in the same order as the writes.
float BareReadFloat(BitStream& stream, float& last)
{
    if (stream.ReadBit())
    {
        uint32_t bits = 0;
        stream.ReadBits(reinterpret_cast<uint8_t*>(&bits), 32);
        bits = __builtin_bswap32(bits);
        memcpy(&last, &bits, 4);
    }
    return last;
}

void BareTick(Side& side, BitStream& stream)
{
    Move(side);
    // In the order of the values array below: position, rotation, scale. The rotation's tolerance
    // is ten times wider than the others.
    static const float kDeltas[10] = {0.00001f, 0.00001f, 0.00001f, 0.0001f, 0.0001f, 0.0001f, 0.0001f, 0.00001f, 0.00001f, 0.00001f};
    for (int i = 0; i < kViews; ++i)
    {
        const Transform& transform = *side.senders[i];
        const Vector3f p = transform.GetLocalPosition(), s = transform.GetLocalScale();
        const Quaternionf r = transform.GetLocalRotation();
        const float values[10] = {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z};
        std::vector<float>& last = side.bareSent[i];
        stream.Reset();
        bool written = false;
        for (int v = 0; v < 10; ++v)
            BareWriteFloat(stream, values[v], last[v], kDeltas[v], written);
        // A resting view has written ten 0 bits by now, and they are dropped. A view whose height
        // alone changed takes 9 + 33 = 42 bits.
        if (!written)
            continue;
        BitStream input(stream.GetData(), size_t(stream.GetNumberOfBytesUsed()), stream.GetNumberOfBitsUsed());
        std::vector<float>& got = side.bareReceived[i];
        float read[10];
        for (int v = 0; v < 10; ++v)
            read[v] = BareReadFloat(input, got[v]);
        // All ten values are valid even if only one was sent, since the others come from the
        // stored ones.
        side.receivers[i]->SetLocalTRS(Vector3f(read[0], read[1], read[2]), Quaternionf(read[3], read[4], read[5], read[6]),
                                       Vector3f(read[7], read[8], read[9]));
    }
}
} // namespace

static void BM_NetworkTransformViewsPairedWithBareLoop(benchmark::State& state)
{
    static Side engine, bare;
    // The benchmark function can be entered more than once, and MakeSide appends to the transform
    // lists, so the sides are filled only the first time.
    if (engine.senders.empty())
    {
        MakeSide(engine);
        MakeSide(bare);
    }
    BitStream engineStream, bareStream;
    RunPaired(
        state, "vs_bare", [&] { EngineTick(engine, engineStream); }, [&] { BareTick(bare, bareStream); });
    // Exact equality is right here: the moves are far larger than the delta and the floats travel
    // with all their bits.
    for (int i = 0; i < kViews; ++i)
        if (!(engine.receivers[i]->GetLocalPosition() == engine.senders[i]->GetLocalPosition()) ||
            !(bare.receivers[i]->GetLocalPosition() == bare.senders[i]->GetLocalPosition()))
        {
            state.SkipWithError("a receiving transform is not in step");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kViews);
}
BENCHMARK(BM_NetworkTransformViewsPairedWithBareLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
