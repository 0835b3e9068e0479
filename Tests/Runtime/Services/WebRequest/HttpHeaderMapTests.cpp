#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const HttpHeaderMap& map)
{
    Entries entries;
    for (const auto& entry : map)
        entries.emplace_back(std::string(entry.first.data(), entry.first.size()), std::string(entry.second.data(), entry.second.size()));
    return entries;
}

Entries Parse(const std::string& text)
{
    HttpHeaderMap map;
    map.ParseHeaders(text.data(), text.size());
    return EntriesOf(map);
}
} // namespace

TEST(HttpHeaderMap, HeaderBlocksGiveTheMapOfTheParseRules)
{
    const struct
    {
        const char* name;
        std::string text;
        Entries expected;
    } cases[] = {
        {"empty", "", {}},
        {"white space only", " \t\r\n\v\f", {}},
        {"status line skipped", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", {{"Content-Type", "text/plain"}}},
        {"letter case joins, first spelling kept", "X-Tag: a\r\nx-tag: b\r\n", {{"X-Tag", "a,b"}}},
        {"an empty value replaces", "Set: stale\nSet:\nOther: 1", {{"Other", "1"}, {"Set", ""}}},
        {"a later value joins the empty one", "Set:\nSet: new", {{"Set", ",new"}}},
        {"spaces before the colon stay in the name", "Name : v", {{"Name ", "v"}}},
        {"leading white space of the value skipped, trailing kept", "A:\t\v\f  v \t", {{"A", "v \t"}}},
        {"a colon inside the value", "Location: http://h:80/x", {{"Location", "http://h:80/x"}}},
        {"lines without a colon skipped", "junk\r\n\r\nK: v\r\nmore junk", {{"K", "v"}}},
        {"leading white space is part of the first name", "  K: v", {{"  K", "v"}}},
        {"no colon anywhere", "just text\nand more", {}},
        {"a name of only spaces", "   : v\r\n", {{"   ", "v"}}},
        {"an empty name", ": v", {{"", "v"}}},
        {"a NUL inside the name and the value", std::string("N\0x: a\0b", 8), {{std::string("N\0x", 3), std::string("a\0b", 3)}}},
        {"the value ends at the block's end", "K: v", {{"K", "v"}}},
        {"a colon as the last byte", "K:", {{"K", ""}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(HttpHeaderMap, NamesSortCaseInsensitivelyWithAPrefixFirst)
{
    HttpHeaderNameLess less;
    EXPECT_FALSE(less("Content", "content"));
    EXPECT_FALSE(less("content", "Content"));
    EXPECT_TRUE(less("Content", "content-length")) << "a prefix sorts first";
    EXPECT_TRUE(less("A", "b"));
    EXPECT_TRUE(less("a", "B"));
    // Only ASCII letters fold: '[' (0x5B) lies between 'Z' and 'a'.
    EXPECT_TRUE(less("[", "a"));
    EXPECT_TRUE(less("[", "A")) << "'A' folds to 'a', above '['";
    EXPECT_TRUE(less(std::string("\xC3\x80").c_str(), std::string("\xC3\xA0").c_str())) << "no folding beyond ASCII";
}

TEST(HttpHeaderMap, MergeInsertsReplacesOrJoinsWithAComma)
{
    HttpHeaderMap map;
    map.MergeHeader("Accept", "a", false);
    map.MergeHeader("ACCEPT", "b", false);
    EXPECT_EQ(EntriesOf(map), (Entries{{"Accept", "a,b"}}));
    map.MergeHeader("accept", "c", true);
    EXPECT_EQ(EntriesOf(map), (Entries{{"Accept", "c"}}));
    map.MergeHeader("New", "", false);
    EXPECT_EQ(EntriesOf(map), (Entries{{"Accept", "c"}, {"New", ""}}));
}

TEST(HttpHeaderMap, FormatsEntriesInMapOrderAndParsesBackToTheSameMap)
{
    EXPECT_EQ(HttpHeaderMap().FormatHeaders(), core::string());
    HttpHeaderMap map;
    map.MergeHeader("b", "2", false);
    map.MergeHeader("A", "1", false);
    EXPECT_EQ(map.FormatHeaders(), core::string("A: 1\r\nb: 2\r\n"));

    map.MergeHeader("Empty", "", false);
    map.MergeHeader("Trailing", "v \v", false);
    map.MergeHeader("", "nameless", false);
    HttpHeaderMap again;
    again.ParseHeaders(map.FormatHeaders());
    EXPECT_EQ(EntriesOf(again), EntriesOf(map));
}

TEST(StatusHelper, ClassifiesStatusCodes)
{
    const struct
    {
        int64_t code;
        bool error;
        bool redirect;
        bool final;
    } cases[] = {
        {0, false, false, true},     {100, false, false, false}, {101, false, false, false}, {102, false, false, true},
        {200, false, false, true},   {299, false, false, true},  {300, false, true, false},  {301, false, true, false},
        {302, false, true, false},   {303, false, true, false},  {304, false, false, true},  {305, false, true, false},
        {306, false, false, true},   {307, false, true, false},  {308, false, false, true},  {399, false, false, true},
        {400, true, false, true},    {404, true, false, true},   {500, true, false, true},   {-1, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.code), 0);
        EXPECT_EQ(status.GetStatusCode(), c.code);
        EXPECT_EQ(status.IsError(), c.error);
        EXPECT_EQ(status.IsRedirect(), c.redirect);
        EXPECT_EQ(status.IsFinal(), c.final);
    }
}
