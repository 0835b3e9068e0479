/*
 * Checks how the axis list is stored, through three routes: the plain stream reader and writer,
 * the type tree, and the reader that converts data by a stored type tree. The helpers build the
 * expected bytes by hand, so a change to the field order, padding or button naming breaks the
 * comparison even if reading and writing still agree with each other. Buttons are stored as names
 * and held as key codes, and names without a key become code 0. A read that runs out of data must
 * leave the existing axes alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/Input/InputTestSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// One stored axis, buttons by name.
struct StoredAxis
{
    // The members follow the stored order, in which the negative button comes before the positive
    // one.
    std::string name, descriptive, descriptiveNegative, negative, positive, altNegative, altPositive;
    float gravity, dead, sensitivity;
    bool snap, invert;
    int32_t type, axis, joyNum;
};

// Writes a four-byte length, the characters, then zeros up to the next multiple of four. "Turn
// back" takes 4 + 9 bytes and gets three zeros when it starts aligned. The length does not count
// the padding, and the padding depends on the whole buffer's size, so the buffer must hold the
// stream from its start.
void AppendText(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

std::vector<uint8_t> StoredAxes(const std::vector<StoredAxis>& axes)
{
    std::vector<uint8_t> bytes;
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(axes.size()));
    for (const StoredAxis& axis : axes)
    {
        for (const std::string* text : {&axis.name, &axis.descriptive, &axis.descriptiveNegative, &axis.negative, &axis.positive,
                                        &axis.altNegative, &axis.altPositive})
            AppendText(bytes, *text);
        AppendBytes(bytes, axis.gravity);
        AppendBytes(bytes, axis.dead);
        AppendBytes(bytes, axis.sensitivity);
        AppendBytes<uint8_t>(bytes, axis.snap ? 1 : 0);
        AppendBytes<uint8_t>(bytes, axis.invert ? 1 : 0);
        // Fills up the two one-byte flags to four bytes, so that the integers after them are
        // aligned.
        AppendBytes<uint16_t>(bytes, 0);
        AppendBytes(bytes, axis.type);
        AppendBytes(bytes, axis.axis);
        AppendBytes(bytes, axis.joyNum);
    }
    return bytes;
}

// One key axis with resolvable names, one joystick axis, and one whose button names all fail. The
// explicit length keeps the zero inside "e\0x"; a lookup that stopped at the zero would find "e"
// and return 101.
const std::vector<StoredAxis> kStored = {
    {"Turn", "Turn the piece", "Turn back", "q", "e", "joystick 2 button 7", "mouse 1", 2.5f, 0.25f, 4.0f, true, false, 0, 0, 0},
    {"Tilt", "", "", "", "", "", "", 0.0f, 0.3f, 2.0f, false, true, 2, 5, 3},
    {"Odd keys", "", "", "Q", "no such key", std::string("e\0x", 3), "\xff", 1.0f, 0.001f, 1.0f, false, false, 0, 0, 0},
};

void ExpectStoredAxes(const InputManager& input)
{
    ASSERT_EQ(input.GetAxes().size(), 3u);
    const InputAxis& turn = input.GetAxes()[0];
    EXPECT_EQ(turn.GetName(), "Turn");
    EXPECT_EQ(turn.descriptiveName, "Turn the piece");
    EXPECT_EQ(turn.descriptiveNegativeName, "Turn back");
    // Letter keys have their character codes, 113 for q and 101 for e, while "mouse 1" is 324, one
    // above mouse button 0.
    EXPECT_EQ(turn.negativeButton, 113);
    EXPECT_EQ(turn.positiveButton, 101);
    EXPECT_EQ(turn.altNegativeButton, 377);
    EXPECT_EQ(turn.altPositiveButton, 324);
    EXPECT_EQ(turn.gravity, 2.5f);
    EXPECT_EQ(turn.dead, 0.25f);
    EXPECT_EQ(turn.sensitivity, 4.0f);
    EXPECT_TRUE(turn.snap);
    EXPECT_FALSE(turn.invert);

    const InputAxis& tilt = input.GetAxes()[1];
    EXPECT_EQ(tilt.GetName(), "Tilt");
    EXPECT_EQ(tilt.type, kAxisTypeJoystick);
    EXPECT_EQ(tilt.axis, 5);
    EXPECT_EQ(tilt.joyNum, 3);
    EXPECT_TRUE(tilt.invert);

    // Names the key table does not hold (wrong case, unknown, embedded zero, stray bytes) are no key.
    const InputAxis& odd = input.GetAxes()[2];
    EXPECT_EQ(odd.negativeButton, 0);
    EXPECT_EQ(odd.positiveButton, 0);
    EXPECT_EQ(odd.altNegativeButton, 0);
    EXPECT_EQ(odd.altPositiveButton, 0);
}

void Read(InputManager& input, const std::vector<uint8_t>& bytes, bool* outOfBounds = nullptr)
{
    // The reader exists only inside the callback, so its out-of-bounds state has to be copied out
    // there.
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        input.VirtualTransfer(reader);
        if (outOfBounds != nullptr)
            *outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    });
}

std::vector<uint8_t> Write(InputManager& input)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) { input.VirtualTransfer(writer); });
}
} // namespace

TEST_F(InputManagerTest, StoredAxesReplaceTheDefaultsWithButtonsByName)
{
    Read(*m_Input, StoredAxes(kStored));
    ExpectStoredAxes(*m_Input);
    // The names were hashed as they were read.
    m_Input->SetKeyState(101, true);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Turn"), 0.4f);
}

TEST_F(InputManagerTest, WrittenAxesReadBackAsWritten)
{
    Read(*m_Input, StoredAxes(kStored));
    const std::vector<uint8_t> bytes = Write(*m_Input);
    // The first two axes survive byte for byte. The third does not: only key codes are kept, so a
    // name that matched no key cannot be written back.
    EXPECT_EQ(bytes, StoredAxes({kStored[0], kStored[1],
                                 {"Odd keys", "", "", "", "", "", "", 1.0f, 0.001f, 1.0f, false, false, 0, 0, 0}}));

    InputManager* copy = NewObject<InputManager>();
    Read(*copy, bytes);
    ExpectStoredAxes(*copy);
    DestroyAndFreeObject(copy);
}

TEST_F(InputManagerTest, TruncatedOrOversizedStoredAxesAreRefusedWithoutHarm)
{
    ConsoleCapture console;
    LogCapture log;
    const std::vector<uint8_t> bytes = StoredAxes(kStored);
    // Cuts the data at every length short of the full one, including inside counts, strings and
    // padding. A new object each time shows that the 18 defaults survived this very read and not
    // an earlier one.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        InputManager* target = NewObject<InputManager>();
        bool outOfBounds = false;
        Read(*target, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)), &outOfBounds);
        EXPECT_TRUE(outOfBounds) << length;
        EXPECT_EQ(target->GetAxes().size(), 18u) << length;
        EXPECT_EQ(target->GetAxes()[0].GetName(), "Horizontal") << length;
        DestroyAndFreeObject(target);
    }

    // A count the data cannot hold, or data that ends early, leaves the axes as they were.
    for (int32_t count : {-1, 4, 0x7fffffff})
    {
        // Only the leading count is changed. 4 is one more than the data holds, so it fails after
        // three good axes, while -1 and 0x7fffffff must not be used as a size to allocate.
        std::vector<uint8_t> stored = StoredAxes(kStored);
        std::memcpy(stored.data(), &count, sizeof(count));
        bool outOfBounds = false;
        Read(*m_Input, stored, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << count;
        // The same manager serves all three counts, so a partly applied read would also upset the
        // next round.
        EXPECT_EQ(m_Input->GetAxes().size(), 18u) << count;
    }
    EXPECT_GT(log.CountContaining("corrupted"), 0u);
}

TEST_F(InputManagerTest, TypeTreeDescribesTheStoredAxes)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, 0);
    const TypeTreeIterator axes = tree.Root().FindChild("m_Axes");
    ASSERT_FALSE(axes.IsNull());
    EXPECT_STREQ(axes.Type(), "vector");
    const TypeTreeIterator element = axes.FindChild("Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "InputAxis");
    // The element and the manager carry separate versions, 3 and 2. The upgrade test below changes
    // the manager's.
    EXPECT_EQ(element.GetNode().m_Version, 3);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    std::vector<std::string> fields;
    for (TypeTreeIterator field = element.FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(std::string(field.Name()) + ":" + field.Type());
    // Same order as the bytes StoredAxes writes. Buttons appear as strings although InputAxis
    // holds them as integers.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                                                "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                                "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                                                "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));
}

TEST_F(InputManagerTest, ConvertingReaderReadsStoredAxesAndUpgradesVersionOne)
{
    TypeTree tree;
    GenerateTypeTree(*m_Input, tree, 0);
    const std::vector<uint8_t> bytes = StoredAxes(kStored);

    InputManager* current = NewObject<InputManager>();
    // The tree comes from the current class and describes these bytes exactly, so the result must
    // equal that of the plain reader.
    EXPECT_TRUE(ReadConverted(tree, bytes, *current, "InputManager"));
    ExpectStoredAxes(*current);
    DestroyAndFreeObject(current);

    // Settings stored before the user-interface axes existed gain them after the stored ones.
    tree.GetMutableNode(tree.Root()).m_Version = 1;
    InputManager* old = NewObject<InputManager>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *old, "InputManager"));
    ASSERT_EQ(old->GetAxes().size(), 6u);
    EXPECT_EQ(old->GetAxes()[0].GetName(), "Turn");
    EXPECT_EQ(old->GetAxes()[3].GetName(), "Submit");
    EXPECT_EQ(old->GetAxes()[4].GetName(), "Submit");
    EXPECT_EQ(old->GetAxes()[5].GetName(), "Cancel");
    EXPECT_EQ(old->GetAxes()[5].positiveButton, 27);
    DestroyAndFreeObject(old);

    // Data that ends early leaves the axes as they were.
    ConsoleCapture console;
    // Back to the current version, so the upgrade adds nothing and 18 is the count to expect after
    // a refused read.
    tree.GetMutableNode(tree.Root()).m_Version = 2;
    // Steps of 3 keep the loop short and still cut at all four positions within a four-byte word:
    // 0, 3, 6 and 9 leave remainders 0, 3, 2 and 1.
    for (size_t length = 0; length < bytes.size(); length += 3)
    {
        InputManager* target = NewObject<InputManager>();
        const bool inBounds =
            ReadConverted(tree, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)), *target, "InputManager");
        EXPECT_FALSE(inBounds) << length;
        EXPECT_EQ(target->GetAxes().size(), 18u) << length;
        DestroyAndFreeObject(target);
    }
}
