// Tests of the network state stream: the wire form with and without delta, the new state it
// builds, reads that run out, the peer-given string length, and the view identifier's forms.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Network/NetworkStateStream.h"

namespace
{
// The byte count rounds up, so a last, partly filled byte is included.
std::vector<uint8_t> Wire(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> State(const dynamic_array<uint8_t>& state) { return std::vector<uint8_t>(state.begin(), state.end()); }

// Copies the values' own memory, which gives host byte order without padding, the same layout the
// stream gives its states.
template<typename T>
std::vector<uint8_t> StateOf(std::initializer_list<T> values)
{
    std::vector<uint8_t> bytes;
    for (const T& value : values)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    return bytes;
}

TEST(NetworkStateStream, PlainValuesGoOnTheWireInNetworkOrder)
{
    BitStream wire;
    NetworkStateStream out(wire, false);
    int32_t one = 1;
    out.SerializeInt(one);
    EXPECT_TRUE(out.dataWritten);
    // The most significant byte comes first whatever the host's order, so 1 ends in the fourth
    // byte.
    EXPECT_EQ(Wire(wire), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01}));
    float half = 0.5f; // 0x3F000000
    char letter = 'v';
    bool flag = true;
    Vector3f position(1.0f, -2.0f, 3.5f);
    Quaternionf rotation(0.0f, 0.5f, 0.5f, 0.70710677f);
    out.SerializeFloat(half, 0.0f);
    out.SerializeChar(letter);
    out.SerializeBool(flag);
    out.SerializeVector3(position, 0.0f);
    out.SerializeQuaternion(rotation, 0.0f);
    // The sum is 297 bits. The bool takes a single bit, so the vector and the quaternion after it
    // do not start on a byte boundary.
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 32u + 32u + 8u + 1u + 3u * 32u + 4u * 32u);
    // The int fills bytes 0 to 3 and the float bytes 4 to 7, so byte 4 is the float's highest and
    // byte 8 is the char.
    EXPECT_EQ(Wire(wire)[4], 0x3F);
    EXPECT_EQ(Wire(wire)[8], uint8_t('v'));

    // 297 bits occupy 38 bytes, so the reader sees 304 bits and has 7 padding bits over at the
    // end, too few for another int.
    BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
    NetworkStateStream in(incoming, true);
    int32_t i = 0;
    float f = 0.0f;
    char c = 0;
    bool b = false;
    Vector3f v;
    Quaternionf q;
    in.SerializeInt(i);
    in.SerializeFloat(f, 0.0f);
    in.SerializeChar(c);
    in.SerializeBool(b);
    in.SerializeVector3(v, 0.0f);
    in.SerializeQuaternion(q, 0.0f);
    EXPECT_TRUE(in.noError);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(c, 'v');
    EXPECT_TRUE(b);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(q.w, 0.70710677f);
    // Nothing is left: a further plain read fails and leaves its value alone.
    int32_t rest = 7;
    in.SerializeInt(rest);
    EXPECT_FALSE(in.noError);
    EXPECT_EQ(rest, 7);
}

TEST(NetworkStateStream, DeltaFloatsWithinTheMaximumKeepTheLastSentValue)
{
    const std::vector<uint8_t> previous = StateOf<float>({1.0f, 1.0f});
    BitStream wire;
    dynamic_array<uint8_t> newState;
    NetworkStateStream out(wire, &newState, previous.data(), int32_t(previous.size()), false);
    // About 0.000005 away from 1.0 and so within the 0.00001 limit: a single 0 bit goes out, and
    // the state keeps 1.0, not 1.000005.
    float small = 1.000005f;
    out.SerializeFloat(small, 0.00001f);
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 1u);
    EXPECT_FALSE(out.dataWritten);
    // 0.0001 away, ten times the limit, so a 1 bit and the 32 value bits are written.
    float large = 1.0001f;
    out.SerializeFloat(large, 0.00001f);
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 1u + 1u + 32u);
    EXPECT_TRUE(out.dataWritten);
    EXPECT_EQ(State(newState), StateOf<float>({1.0f, 1.0001f}));
    // Both floats moved the position by 4, whether they were sent or not.
    EXPECT_EQ(out.readPosition, 8);

    // The reader, from the same previous state, ends with the same values and state.
    BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
    dynamic_array<uint8_t> readState;
    NetworkStateStream in(incoming, &readState, previous.data(), int32_t(previous.size()), true);
    // 9.0 is neither on the wire nor in the previous state, so reading 1.0 shows that an unchanged
    // bit overwrites the caller's value.
    float a = 9.0f, b = 9.0f;
    in.SerializeFloat(a, 0.00001f);
    in.SerializeFloat(b, 0.00001f);
    EXPECT_TRUE(in.noError);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0001f);
    // Both ends must hold the same state, because the next delta is written against one and read
    // against the other.
    EXPECT_EQ(State(readState), State(newState));
}

TEST(NetworkStateStream, AgainstAnEmptyPreviousStateOnlyZeroCountsAsUnchanged)
{
    struct Case
    {
        const char* name;
        void (*serialize)(NetworkStateStream&, bool zero);
        uint64_t changedBits; // wire bits of a changed value
        int32_t stateBytes;
    };
    // A changed value costs its changed bit and its encoding: 1 + 32 for float and int, 1 + 8 for
    // char, and 1 + 16 for the identifier, because ID 12 fits the short form.
    const Case cases[] = {
        {"float", [](NetworkStateStream& s, bool zero) { float v = zero ? 0.0f : 2.0f; s.SerializeFloat(v, 0.0f); }, 33, 4},
        {"int", [](NetworkStateStream& s, bool zero) { int32_t v = zero ? 0 : -5; s.SerializeInt(v); }, 33, 4},
        {"char", [](NetworkStateStream& s, bool zero) { char v = zero ? 0 : 'x'; s.SerializeChar(v); }, 9, 1},
        {"view", [](NetworkStateStream& s, bool zero) {
             NetworkViewID v;
             v.id = zero ? 0 : 12;
             s.SerializeViewID(v);
         }, 17, 12},
    };
    for (const Case& c : cases)
        for (bool zero : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.name << (zero ? " zero" : " non-zero"));
            BitStream wire;
            dynamic_array<uint8_t> newState;
            // With no previous state each comparison is made against zero bytes, so a zero value
            // counts as already known.
            NetworkStateStream out(wire, &newState, nullptr, 0, false);
            c.serialize(out, zero);
            EXPECT_EQ(out.dataWritten, !zero);
            EXPECT_EQ(wire.GetNumberOfBitsUsed(), zero ? 1u : c.changedBits);
            // The state grows for an unchanged value too; otherwise the values after it would be
            // looked up at wrong offsets in the next update.
            EXPECT_EQ(out.newStatePosition, c.stateBytes);
            EXPECT_EQ(int32_t(newState.size()), c.stateBytes);
        }
}

TEST(NetworkStateStream, AStreamThatEndsEarlyFallsBackToThePreviousState)
{
    const std::vector<uint8_t> previous = StateOf<int32_t>({10, 20, 30});
    // Only the first value arrives, and it changed: 33 bits, read from the same stream.
    BitStream wire;
    {
        // A plain int placed after a hand-written 1 bit has the same wire form as a changed delta
        // int, so the delta reader below accepts it.
        NetworkStateStream out(wire, false);
        int32_t value = 11;
        wire.Write1();
        out.SerializeInt(value);
    }
    dynamic_array<uint8_t> newState;
    NetworkStateStream in(wire, &newState, previous.data(), int32_t(previous.size()), true);
    int32_t values[3] = {0, 0, 0};
    // The first call uses up all 33 bits. The other two find no changed bit, clear noError and
    // take 20 and 30, so the new state is still a complete 12 bytes.
    for (int32_t& value : values)
        in.SerializeInt(value);
    EXPECT_FALSE(in.noError);
    EXPECT_EQ(values[0], 11);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(State(newState), StateOf<int32_t>({11, 20, 30}));

    // A changed bit whose value is cut off falls back as well; so does a bool with no bit left.
    const uint8_t cut[2] = {0x80, 0x00};
    // The top bit of 0x80 says changed, which leaves 15 bits where the float needs 32.
    BitStream shortWire(cut, 2);
    dynamic_array<uint8_t> shortState;
    const std::vector<uint8_t> previousFloat = StateOf<float>({4.0f});
    NetworkStateStream shortIn(shortWire, &shortState, previousFloat.data(), 4, true);
    float f = 0.0f;
    shortIn.SerializeFloat(f, 0.0f);
    EXPECT_FALSE(shortIn.noError);
    EXPECT_EQ(f, 4.0f);
    // Drains what is left so that the bool meets a stream without a single bit.
    while (shortWire.GetNumberOfUnreadBits() > 0)
        shortWire.ReadBit();
    bool flag = true;
    shortIn.SerializeBool(flag);
    EXPECT_TRUE(flag);
    // 4.0f is 0x40800000, stored here with the low byte first; the fifth byte is the bool's.
    EXPECT_EQ(State(shortState), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x40, 0x01}));
}

TEST(NetworkStateStream, BoolsAreOneBitAndAnUnchangedOneWritesNothingNew)
{
    for (bool delta : {false, true})
        for (bool value : {false, true})
        {
            // The previous value is true, so in the delta form only false is a change.
            const uint8_t previous[1] = {1};
            BitStream wire;
            dynamic_array<uint8_t> newState;
            NetworkStateStream out = delta ? NetworkStateStream(wire, &newState, previous, 1, false)
                                           : NetworkStateStream(wire, false);
            bool v = value;
            out.SerializeBool(v);
            EXPECT_EQ(wire.GetNumberOfBitsUsed(), 1u);
            // Of the four combinations only a delta write of true leaves dataWritten clear,
            // although its bit is still put on the wire.
            EXPECT_EQ(out.dataWritten, !delta || !value);
            // Bits fill a byte from the top, so the first one written is bit 7.
            EXPECT_EQ(wire.GetData()[0] >> 7, value ? 1 : 0);
            // The plain form has no state buffer to append to, so newState stays empty.
            EXPECT_EQ(State(newState), delta ? std::vector<uint8_t>{uint8_t(value)} : std::vector<uint8_t>{});
        }
}

TEST(NetworkStateStream, PreviousStateTooShortForAValueCountsAsZero)
{
    const std::vector<uint8_t> previous = {0x05, 0x00}; // two bytes: no whole int
    BitStream wire;
    dynamic_array<uint8_t> newState;
    NetworkStateStream out(wire, &newState, previous.data(), 2, false);
    int32_t zero = 0;
    // Four bytes are wanted and two exist, so the int is compared with 0 and not with a partial 5.
    // The position still moves on to 4.
    out.SerializeInt(zero);
    // 5 equals the first previous byte. Had the position stayed at 0, the char would count as
    // unchanged and take 1 bit instead of 9.
    char c = 5;
    out.SerializeChar(c); // position 4 lies beyond the end too
    EXPECT_EQ(out.readPosition, 5);
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 1u + 9u);
}

TEST(NetworkStateStream, AStringLongerThanItsBufferIsRefused)
{
    BitStream wire;
    NetworkStateStream out(wire, false);
    char text[8] = "golf";
    int32_t length = 4;
    out.SerializeString(text, length, 8);
    EXPECT_TRUE(out.dataWritten);
    // Four characters at 8 bits each; the length itself is not written.
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 32u);
    int32_t tooLong = 9;
    // 9 exceeds the capacity of 8, and the bit count below stays at 32 because the check comes
    // before the write.
    out.SerializeString(text, tooLong, 8);
    EXPECT_FALSE(out.noError);
    EXPECT_EQ(wire.GetNumberOfBitsUsed(), 32u);

    BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
    char buffer[4] = {};
    // One length below zero, one just past the capacity of 4 and one far past it. The read offset
    // stays at 0, so the valid read further down still finds the whole text.
    for (int32_t peerLength : {-1, 5, 1 << 30})
    {
        // A new stream for each length, because noError is never set back to true once it has
        // cleared.
        NetworkStateStream in(incoming, true);
        in.SerializeString(buffer, peerLength, 4);
        EXPECT_FALSE(in.noError) << peerLength;
        EXPECT_EQ(incoming.GetReadOffset(), 0u);
    }
    NetworkStateStream in(incoming, true);
    // A length equal to the capacity is the largest one accepted.
    in.SerializeString(buffer, length, 4);
    EXPECT_TRUE(in.noError);
    EXPECT_EQ(std::string(buffer, 4), "golf");
    int32_t more = 1; // the bytes are used up
    in.SerializeString(buffer, more, 4);
    EXPECT_FALSE(in.noError);
}

TEST(NetworkViewID, EachFormTakesItsBitsAndReadsBack)
{
    // The rows lie on both sides of each limit. An allocated ID takes 16 bits up to 16383 and 32
    // bits up to 2^29 - 1. A scene ID takes 16 bits while its prefix fits in 4 bits and its ID in
    // 10, and 32 bits up to prefix 32767 and ID 16383.
    struct Case
    {
        bool scene;
        int32_t prefix;
        uint32_t id;
        uint64_t bits; // 0: too large, nothing written
        uint8_t firstByte;
    } cases[] = {
        {false, 0, 5, 16, 0x41},                 // 0, 1, then the ID's low byte first
        {false, 0, 16383, 16, 0x7F},
        {false, 0, 16384, 32, 0xA0},             // 1, 0, 1
        {false, 0, (1u << 29) - 1, 32, 0xBF},
        {false, 0, 1u << 29, 0, 0},
        {true, 15, 1023, 16, 0x3F},              // 0, 0, prefix (4)
        {true, 16, 5, 32, 0x82},                 // 1, 0, 0, prefix (15)
        {true, 32767, 16383, 32, 0x9F},
        {true, 32768, 5, 0, 0},
        {true, 3, 16384, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scene << " " << c.prefix << " " << c.id);
        NetworkViewID id;
        id.isSceneID = c.scene;
        id.levelPrefix = c.prefix;
        id.id = c.id;
        BitStream wire;
        id.Write(wire);
        ASSERT_EQ(wire.GetNumberOfBitsUsed(), c.bits);
        // An identifier that fits no form leaves the stream empty, so there is nothing to read
        // back.
        if (c.bits == 0)
            continue;
        // For allocated ID 5 the bits are 0, 1, then 00000101, so the first eight are 01000001, or
        // 0x41. For scene prefix 16 they are 1, 0, 0, then 00010, which gives 0x82.
        EXPECT_EQ(wire.GetData()[0], c.firstByte);
        // The value after it starts where the identifier ends.
        wire.WriteU32(0xA5C3F00Du);
        BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
        NetworkViewID back;
        ASSERT_TRUE(back.Read(incoming));
        // Full equality holds for the allocated rows because their prefix is 0, the value a read
        // gives them.
        EXPECT_EQ(back, id);
        uint32_t after = 0;
        ASSERT_TRUE(incoming.ReadU32(after));
        EXPECT_EQ(after, 0xA5C3F00Du);
    }
    // The 64-bit form: its three marker bits (the last one the kind) and nothing more are read.
    for (const bool allocated : {true, false})
    {
        BitStream wire;
        wire.Write1();
        wire.Write1();
        allocated ? wire.Write1() : wire.Write0();
        wire.WriteU64(0x0123456789ABCDEFull);
        BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
        NetworkViewID back;
        ASSERT_TRUE(back.Read(incoming));
        // A third marker bit of 1 means allocated, so isSceneID is its inverse.
        EXPECT_EQ(back.isSceneID, !allocated);
        uint64_t after = 0;
        ASSERT_TRUE(incoming.ReadU64(after));
        EXPECT_EQ(after, 0x0123456789ABCDEFull);
    }
    // Too few bits fail with the zero identifier; the 64-bit form is taken as read.
    const uint8_t shortForm[1] = {0x40};
    // 0x40 begins 0, 1 and so announces the 16-bit form, of which only 8 bits are there.
    BitStream tooShort(shortForm, 1);
    NetworkViewID failed;
    // A non-zero ID beforehand shows that the failed read resets the identifier instead of leaving
    // it alone.
    failed.id = 3;
    EXPECT_FALSE(failed.Read(tooShort));
    EXPECT_EQ(failed, NetworkViewID());
    const uint8_t longForm[4] = {0xA0, 0, 0, 0}; // says 32 bits, and 32 are there
    BitStream exact(longForm, 4);
    EXPECT_TRUE(failed.Read(exact));
    // The same 32-bit marker with only 24 bits behind it.
    const uint8_t cutLong[3] = {0xA0, 0, 0};
    BitStream cut(cutLong, 3);
    EXPECT_FALSE(failed.Read(cut));
    // 0xE0 begins 1, 1, 1, the 64-bit form; with all 8 bytes present the read succeeds and gives
    // the zero identifier.
    const uint8_t wide[8] = {0xE0, 0, 0, 0, 0, 0, 0, 0};
    BitStream sixtyFour(wide, 8);
    EXPECT_TRUE(failed.Read(sixtyFour));
    EXPECT_EQ(failed, NetworkViewID());
    // 56 bits are refused: the full 64 must be present even though only the three marker bits are
    // consumed.
    BitStream cutWide(wide, 7);
    EXPECT_FALSE(failed.Read(cutWide));
}

TEST(NetworkStateStream, DeltaViewIDsCompareAllThreeFields)
{
    NetworkViewID previous;
    previous.id = 7;
    previous.levelPrefix = 2;
    previous.isSceneID = true;
    // The state image puts the level prefix first, then the ID, then the scene flag.
    const uint32_t fields[3] = {2, 7, 1};
    const uint8_t* stored = reinterpret_cast<const uint8_t*>(fields);
    // Round 0 changes nothing and must stay unsent; rounds 1 to 3 change one field each, so a
    // comparison that skipped a field would fail its round.
    for (int change = 0; change < 4; ++change)
    {
        NetworkViewID value = previous;
        if (change == 1)
            value.id = 8;
        if (change == 2)
            value.levelPrefix = 3;
        if (change == 3)
            value.isSceneID = false;
        BitStream wire;
        dynamic_array<uint8_t> newState;
        NetworkStateStream out(wire, &newState, stored, 12, false);
        out.SerializeViewID(value);
        EXPECT_EQ(out.dataWritten, change != 0) << change;

        BitStream incoming(wire.GetData(), wire.GetNumberOfBytesUsed());
        dynamic_array<uint8_t> readState;
        NetworkStateStream in(incoming, &readState, stored, 12, true);
        NetworkViewID back;
        in.SerializeViewID(back);
        EXPECT_TRUE(in.noError);
        // An allocated identifier's encoding carries no level prefix.
        NetworkViewID expected = value;
        // In round 3 the writer's state holds prefix 2 while the reader decodes 0, which is why
        // the two states are compared for scene identifiers only.
        if (!expected.isSceneID)
            expected.levelPrefix = 0;
        EXPECT_EQ(back, expected) << change;
        if (value.isSceneID)
        {
            EXPECT_EQ(State(readState), State(newState));
        }
    }
}
} // namespace
