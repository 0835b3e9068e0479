/*
 * Reads mixer descriptions from JSON and checks both outcomes: a full description is turned into
 * the binary constant, validated and queried, while malformed ones must fail with a message naming
 * the member at fault. Both tests go through one helper that parses the text and hands the
 * document to the reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentMixer.h"

namespace
{
bool Read(const char* text, MixerDescription& description, std::string& error)
{
    // A syntax error in a test's own text is reported here, so that it isn't mistaken for a
    // refusal by the reader.
    JsonDocument document;
    document.Parse(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return ReadContentMixer(document, description, error);
}
} // namespace

TEST(ContentMixer, AMixerDescriptionBecomesAValidConstant)
{
    const char* text = R"({
        "groups": [{"name": "Master", "parent": -1, "guid": [1, 2, 3, 4], "volume": 0, "pitch": 1},
                   {"name": "Music", "parent": 0, "guid": [5, 6, 7, 8], "volume": 2, "pitch": 3, "mute": true}],
        "effects": [{"type": -5, "group": 1, "parameters": [4, 5, 6, 7, 8, 9, 10]},
                    {"type": -3, "group": 0, "sendTarget": 0, "wetParameter": 11},
                    {"type": 1000, "group": 1}],
        "snapshots": [{"values": [0, 1, -6, 1, -10, 2, 0.1, 0.3, 0, 10, 1, 0], "transition": 1,
                       "overrides": [{"type": 3, "parameter": 2}]}],
        "effectNames": ["Some Plug-in Effect"],
        "exposedParameters": [2]
    })";
    MixerDescription description;
    std::string error;
    ASSERT_TRUE(Read(text, description, error)) << error;
    ASSERT_EQ(description.groups.size(), 2u);
    EXPECT_TRUE(description.groups[1].mute);
    EXPECT_EQ(description.groups[1].guid[3], 8u);
    EXPECT_EQ(description.effects[0].parameters.size(), 7u);
    EXPECT_EQ(description.snapshots[0].overrideParameters[0], 2u);
    const dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
    // The constant is copied into 64-bit words so that it can be viewed as a MixerConstant at an
    // eight-byte boundary. The extra word covers a size that is no multiple of eight: 20 bytes
    // give 20 / 8 + 1 = 3 words, or 24 bytes.
    std::vector<uint64_t> aligned(bytes.size() / 8 + 1);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    // Validation returns null on success and must come before the cast below is relied upon.
    ASSERT_EQ(ValidateMixerConstant(aligned.data(), bytes.size()), nullptr);
    const MixerConstant& constant = *reinterpret_cast<const MixerConstant*>(aligned.data());
    EXPECT_STREQ(MixerGroupName(constant, 1), "Music");
    // Effect type 1000 stands for the first entry of "effectNames".
    EXPECT_STREQ(MixerEffectName(constant, 1000), "Some Plug-in Effect");
    const uint32_t music[4] = {5, 6, 7, 8};
    // The lookup goes by all four GUID words and returns the group's index, here 1 for "Music".
    EXPECT_EQ(MixerConstant::FindGroup(constant, music), 1);
    EXPECT_EQ(constant.sideChainBufferCount, 1u);
}

TEST(ContentMixer, WrongKindsOfValuesNameTheMember)
{
    struct Case
    {
        const char* text;
        const char* named;
    };
    // Groups, effects and snapshots are numbered from 0 in the messages, so the first bad one is
    // reported as 0.
    const Case cases[] = {
        {R"([])", "\"mixer\" must be an object"},
        {R"({"groups": {}})", "\"groups\" must be a list"},
        {R"({"groups": [{"parent": "root"}]})", "mixer group 0: \"parent\""},
        {R"({"effects": [{"type": -5, "parameters": [-1]}]})", "mixer effect 0: \"parameters\""},
        {R"({"snapshots": [{"values": ["loud"]}]})", "mixer snapshot 0: \"values\""},
        {R"({"snapshots": [{"overrides": [{"type": 1}]}]})", "an override needs"},
        {R"({"effectNames": [7]})", "\"effectNames\" holds texts"},
        {R"({"exposedParameters": [1.5]})", "\"exposedParameters\""},
    };
    for (const Case& c : cases)
    {
        MixerDescription description;
        std::string error;
        EXPECT_FALSE(Read(c.text, description, error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.text << " -> " << error;
    }
}
