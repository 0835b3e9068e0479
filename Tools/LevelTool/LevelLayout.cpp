/*
 * Parses a JSON text, writes it out again in one fixed layout and reports where the two texts
 * part. LaidOut handles the top-level keys and their lists line by line, and leaves everything
 * deeper to Inline, which calls itself for nested values. Difference runs LaidOut on the text it
 * is given and looks for a differing line only when the result is not byte for byte the same.
 */
#include "Tools/LevelTool/LevelLayout.h"

#include <rapidjson/error/en.h>

#include <sstream>

#include "Platform/Shell/ShellJson.h"

namespace LevelLayout
{
namespace
{
constexpr const char* kIndent = "  ";

// A value on one line: ", " between entries, ": " after a key.
void Inline(const ShellJsonDocument::ValueType& value, std::string& out)
{
    // Nested objects and lists stay on the one line, however deep: {"a":[1,2]} comes out as {"a":
    // [1, 2]}.
    if (value.IsObject())
    {
        out += '{';
        // Empty before the first entry and a comma after it, so no comma trails the last one and
        // an empty object gives {}.
        const char* separator = "";
        for (const auto& member : value.GetObject())
        {
            out += separator;
            Inline(member.name, out);
            out += ": ";
            Inline(member.value, out);
            separator = ", ";
        }
        out += '}';
    }
    else if (value.IsArray())
    {
        out += '[';
        const char* separator = "";
        for (const auto& element : value.GetArray())
        {
            out += separator;
            Inline(element, out);
            separator = ", ";
        }
        out += ']';
    }
    else
    {
        // Texts and numbers as the library writes them, escapes included.
        ShellJsonBuffer buffer;
        ShellJsonWriter writer(buffer);
        value.Accept(writer);
        out.append(buffer.GetString(), buffer.GetSize());
    }
}

// One line of the first line that differs, 1-based, and that line of each text.
struct FirstDifference
{
    int line = 0;
    std::string written;
    std::string expected;
};

FirstDifference Compare(const std::string& written, const std::string& expected)
{
    std::istringstream a(written), b(expected);
    FirstDifference difference;
    std::string left, right;
    while (true)
    {
        ++difference.line;
        const bool hasLeft = static_cast<bool>(std::getline(a, left));
        const bool hasRight = static_cast<bool>(std::getline(b, right));
        if (!hasLeft && !hasRight)
            return {};
        if (hasLeft != hasRight || left != right)
        {
            difference.written = hasLeft ? left : "(the end)";
            difference.expected = hasRight ? right : "(the end)";
            return difference;
        }
    }
}
} // namespace

bool LaidOut(const std::string& text, std::string& laidOut, std::string& error)
{
    ShellJsonDocument document; // its parse stacks are safe to test for room while empty
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
    {
        error = std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                std::to_string(document.GetErrorOffset());
        return false;
    }
    if (!document.IsObject())
    {
        error = "not a JSON object";
        return false;
    }
    // Assigned only after both checks, so a failed call leaves the caller's laidOut as it was.
    laidOut = "{\n";
    const char* separator = "";
    for (const auto& member : document.GetObject())
    {
        laidOut += separator;
        laidOut += kIndent;
        Inline(member.name, laidOut);
        laidOut += ": ";
        // Only a top-level list that has entries is spread over lines; an empty one stays as []
        // beside its key, and a list inside an entry goes through Inline.
        if (member.value.IsArray() && !member.value.Empty())
        {
            laidOut += "[\n";
            const char* entrySeparator = "";
            for (const auto& entry : member.value.GetArray())
            {
                laidOut += entrySeparator;
                laidOut += kIndent;
                laidOut += kIndent;
                Inline(entry, laidOut);
                entrySeparator = ",\n";
            }
            laidOut += "\n";
            laidOut += kIndent;
            laidOut += "]";
        }
        else
        {
            Inline(member.value, laidOut);
        }
        separator = ",\n";
    }
    laidOut += "\n}\n";
    return true;
}

std::string Difference(const std::string& file, const std::string& text)
{
    std::string laidOut, error;
    if (!LaidOut(text, laidOut, error))
        return file + ": " + error;
    if (text == laidOut)
        return {};
    const FirstDifference difference = Compare(text, laidOut);
    if (difference.line == 0)
        return file + ": the last line must end with one newline";
    return file + ": line " + std::to_string(difference.line) + " reads \"" + difference.written + "\" where the layout has \"" +
           difference.expected + "\" (one key a line, a list one entry a line: tavix-levels layout rewrites it)";
}
} // namespace LevelLayout
