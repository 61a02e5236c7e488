// Tests of the plug-in message queue: order across threads, the two console lines, messages sent
// during delivery, value conversion and the method names that may reach the scripts.
#include "Runtime/BaseClasses/PluginMessageQueue.h"

#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// Script values of the fake bridge.
struct FakeValue
{
    // Holds the script type name, such as "Int32" or "Object[]", which the conversion test checks
    // against each element.
    std::string kind;
    std::string text;
    // Points at other entries of g_Values without owning them; a null entry stands for a script
    // null.
    std::vector<FakeValue*> elements;
};
// Owns the fake values. A deque keeps its elements in place on push_back, so the pointers handed
// out as script values stay valid while more are made. Clearing it in SetUp ends the life of those
// from earlier tests.
std::deque<FakeValue> g_Values;

FakeValue* NewValue(const std::string& kind, const std::string& text)
{
    g_Values.push_back(FakeValue{kind, text, {}});
    return &g_Values.back();
}
PluginScriptValue NewInt32(int32_t value) { return NewValue("Int32", std::to_string(value)); }
PluginScriptValue NewSingle(float value) { return NewValue("Single", std::to_string(value)); }
// Copies exactly length bytes and does not look for a terminating zero, so a wrong length would
// show up in the recorded text.
PluginScriptValue NewString(const char* utf8, int32_t length) { return NewValue("String", std::string(utf8, size_t(length))); }
PluginScriptValue NewArray(int32_t count)
{
    FakeValue* array = NewValue("Object[]", "");
    // Slots start as null, so an element that is never set reads the same as one set to null.
    array->elements.resize(size_t(count), nullptr);
    return array;
}
void SetElement(PluginScriptValue array, int32_t index, PluginScriptValue element)
{
    static_cast<FakeValue*>(array)->elements[size_t(index)] = static_cast<FakeValue*>(element);
}

// Received messages as "object.method(argument)"; the fake scripts answer "OnMessage" and
// "Resend" only.
std::vector<std::string> g_Received;
// Returning false tells the queue that no script took the message, which leads to the "does not
// have receiver" console line. Accepted messages are recorded in the order they arrive.
bool SendToGameObject(GameObject& gameObject, const char* method, PluginScriptValue argument)
{
    const std::string name = method;
    if (name != "OnMessage" && name != "Resend")
        return false;
    // A null argument is recorded as "(null)" and an empty string as "()", so the two cases stay
    // distinct in the expected lists.
    const FakeValue* value = static_cast<FakeValue*>(argument);
    g_Received.push_back(std::string(gameObject.GetName()) + "." + name + "(" + (value ? value->text : "null") + ")");
    // This call re-enters the queue while DeliverAll is still running, which is the case the
    // same-pass test needs. It addresses the object by its bare name, without the path of its
    // parents.
    if (name == "Resend")
        SendMessage(gameObject.GetName(), "OnMessage", "resent");
    return true;
}

// The entries follow the member order of PluginMessageScripting. The object is a constant with
// static lifetime, so the installed pointer stays valid through the tests.
const PluginMessageScripting kFakeBridge = {&NewInt32, &NewSingle, &NewString, &NewArray, &SetElement,
                                            &SendToGameObject};

class PluginMessageQueueTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetPluginMessageScripting(&kFakeBridge);
        g_Received.clear();
        g_Values.clear();
        // The queue lives as long as the process, so messages left over from an earlier test are
        // drained before this one sends its own.
        GetPluginMessageQueue().DeliverAll();
    }
    void TearDown() override
    {
        SetPluginMessageScripting(nullptr);
        GameObjectTest::TearDown();
    }
};

// The extra parentheses around Names{...} in the expectations keep the commas of the list from
// splitting the macro's arguments.
typedef std::vector<std::string> Names;

TEST_F(PluginMessageQueueTest, MessagesFromAnotherThreadArriveInOrderAtTheNextDelivery)
{
    Make("Player");
    std::thread sender([] {
        SendMessage("Player", "OnMessage", "one");
        SendMessage("Player", "OnMessage", "two");
        SendMessage("Player", "OnMessage", nullptr);
    });
    // The join makes sure that the three messages are queued before the next check. An empty
    // g_Received then proves that sending alone delivers nothing.
    sender.join();
    EXPECT_TRUE(g_Received.empty());
    GetPluginMessageQueue().DeliverAll();
    // An empty text arrives as an empty string, not null.
    EXPECT_EQ((Names{"Player.OnMessage(one)", "Player.OnMessage(two)", "Player.OnMessage()"}), g_Received);
    EXPECT_EQ(0, GetPluginMessageQueue().GetCountForTests());
}

TEST_F(PluginMessageQueueTest, MissingObjectsAndReceiversPrintTheirLinesAndAreDropped)
{
    Make("Player");
    TestConsoleCapture console;
    SendMessage("Nobody", "OnMessage", "x");
    SendMessage("Player", "NoSuchMethod", "x");
    // Only a plain method name can reach the bridge.
    SendMessage("Player", "OnMessage()", "x");
    SendMessage("Player", "System.OnMessage", "x");
    // Null names must be accepted as well. This message prints a line whose text is not compared,
    // but it counts towards the total below.
    SendMessage(nullptr, nullptr, nullptr);
    GetPluginMessageQueue().DeliverAll();
    EXPECT_TRUE(g_Received.empty());
    EXPECT_TRUE(console.Contains("SendMessage: object Nobody not found!\n"));
    EXPECT_TRUE(console.Contains("SendMessage: object Player does not have receiver for function NoSuchMethod!\n"));
    EXPECT_TRUE(console.Contains("SendMessage: object Player does not have receiver for function OnMessage()!\n"));
    EXPECT_TRUE(console.Contains("function System.OnMessage!\n"));
    // Five messages were sent and each one prints a single line: one object not found, three
    // without a receiver, and the one with null names.
    EXPECT_EQ(5, console.Total());

    // A second delivery prints nothing more, so failed messages are dropped and not tried again.
    GetPluginMessageQueue().DeliverAll();
    EXPECT_EQ(5, console.Total());
}

TEST_F(PluginMessageQueueTest, MessageSentDuringDeliveryIsDeliveredInTheSamePass)
{
    // The inner Make creates Root first, and Child is then placed under it, so the path
    // "Root/Child" can be found.
    Make("Child", &Make("Root").GetTransform());
    SendMessage("Root/Child", "Resend", "first");
    GetPluginMessageQueue().DeliverAll();
    // One DeliverAll yields both entries: the first message queues the second, and the loop must
    // pick it up before it ends.
    EXPECT_EQ((Names{"Child.Resend(first)", "Child.OnMessage(resent)"}), g_Received);
}

TEST_F(PluginMessageQueueTest, ValuesConvertByKindAndDeepArraysEndInNull)
{
    PluginMessageValue number;
    number.kind = kPluginValueInt;
    number.intValue = 7;
    PluginMessageValue real;
    real.kind = kPluginValueFloat;
    real.floatValue = 0.5f;
    PluginMessageValue unknown;
    // The value 9 matches none of the kinds, so it must convert to null and still keep its place
    // in the array.
    unknown.kind = 9;
    PluginMessageValue array;
    array.kind = kPluginValueArray;
    array.array = {number, real, unknown};

    const FakeValue* converted = static_cast<FakeValue*>(ConvertPluginMessageValue(array));
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ("Object[]", converted->kind);
    ASSERT_EQ(3u, converted->elements.size());
    EXPECT_EQ("Int32", converted->elements[0]->kind);
    EXPECT_EQ("7", converted->elements[0]->text);
    EXPECT_EQ("Single", converted->elements[1]->kind);
    EXPECT_EQ(nullptr, converted->elements[2]);

    // Twelve nested arrays: the ten outer levels convert, the deeper ones arrive as null.
    PluginMessageValue nested;
    // The innermost array is empty. Eleven rounds of wrapping put eleven arrays around it, which
    // makes twelve levels.
    nested.kind = kPluginValueArray;
    for (int level = 0; level < 11; ++level)
    {
        PluginMessageValue outer;
        outer.kind = kPluginValueArray;
        // The push copies nested before nested is overwritten, so each level owns its content and
        // no array contains itself.
        outer.array.push_back(nested);
        nested = outer;
    }
    int levels = 0;
    // Follows the first element down until it meets null. The tenth array still has one slot, but
    // that slot holds null, so the count stops at 10; without the depth limit it would reach 12.
    for (const FakeValue* walk = static_cast<FakeValue*>(ConvertPluginMessageValue(nested)); walk;
         walk = walk->elements.empty() ? nullptr : walk->elements[0])
        ++levels;
    EXPECT_EQ(10, levels);
}
} // namespace
