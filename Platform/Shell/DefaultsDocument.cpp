/*
 * Turns JSON bytes into typed defaults dictionaries and back, and holds the file helpers that
 * store them. Reading runs in two stages: ParseDocument builds a JSON tree, then ConvertDictionary
 * checks each value against the types a dictionary may hold. Results are built in locals and moved
 * to the caller's output only on success, so a failed read leaves it as it was. Writing streams
 * the values through ShellJsonWriter into a buffer, and WriteFileAtomically puts bytes on disk by
 * way of a temporary file.
 */
#include "Platform/Shell/DefaultsDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "Platform/Shell/ShellJson.h"
#include "Runtime/Foundation/Text/JsonForwardingHandler.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
// Iterative: a deeply nested document must not exhaust the stack; NaN / Infinity as written below;
// full precision, so a stored real reads back as the value written (the fast path can be one unit off,
// and each load and save would move the value).
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag |
                                 rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag |
                                 rapidjson::kParseFullPrecisionFlag;
using Writer = ShellJsonWriter;

bool IsText(const rapidjson::Value& value)
{
    return value.IsString() && IsWellFormedUtf8(value.GetString(), value.GetStringLength());
}

// Accepts text, numbers and lists of texts; booleans, nulls, objects and mixed lists return false
// and so fail the whole dictionary.
bool ConvertValue(const rapidjson::Value& json, DefaultsValue& out)
{
    if (json.IsString())
    {
        if (!IsText(json))
            return false;
        out = std::string(json.GetString(), json.GetStringLength());
        return true;
    }
    // Integers are tested before numbers in general, or 5 would turn into a real. 5.0 is stored as
    // a double, and so is an integer too large for int64_t, such as 9223372036854775808.
    if (json.IsInt64())
    {
        out = json.GetInt64();
        return true;
    }
    if (json.IsNumber())
    {
        out = json.GetDouble();
        return true;
    }
    if (json.IsArray())
    {
        std::vector<std::string> items;
        items.reserve(json.Size());
        for (const rapidjson::Value& item : json.GetArray())
        {
            if (!IsText(item))
                return false;
            items.emplace_back(item.GetString(), item.GetStringLength());
        }
        out = std::move(items);
        return true;
    }
    return false;
}

// droppable: how many nulls stand for numbers out of range (see ParseDocument); each is left out and
// its key listed in dropped.
bool ConvertDictionary(const rapidjson::Value& json, DefaultsDictionary& out, std::string& error, size_t droppable = 0,
                       std::vector<std::string>* dropped = nullptr)
{
    if (!json.IsObject())
    {
        error = "not a JSON object";
        return false;
    }
    DefaultsDictionary result;
    std::vector<std::string> left;
    for (const auto& member : json.GetObject())
    {
        std::string key(member.name.GetString(), member.name.GetStringLength());
        // With droppable at 0 a null falls through to ConvertValue and is an error. In
        // {"a":1e400,"b":null} one number was replaced, so "a" uses up the allowance and the null
        // of "b" is still refused.
        if (member.value.IsNull() && droppable > 0 && IsText(member.name))
        {
            --droppable;
            left.push_back(std::move(key));
            continue;
        }
        DefaultsValue value;
        if (!IsText(member.name) || !ConvertValue(member.value, value))
        {
            error = "the value of \"" + key + "\" is not text, a number or a list of texts";
            return false;
        }
        // When a key occurs twice, the later value replaces the earlier one.
        result.insert_or_assign(std::move(key), std::move(value));
    }
    out = std::move(result);
    if (dropped != nullptr)
        *dropped = std::move(left);
    return true;
}

// The memory stream is bounded by size, so the bytes need no terminator, and the encoded stream
// skips a UTF-8 byte order mark. Since the flags stop at the end of the root value, text after it
// is not an error.
template <unsigned Flags, class Handler>
rapidjson::ParseResult ParseText(const char* bytes, size_t size, Handler& handler)
{
    rapidjson::MemoryStream memory(bytes, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ShellJsonStackAllocator> reader;
    return reader.Parse<Flags>(stream, handler);
}

// The library's full-precision path takes a zero significand into undefined behaviour once the
// exponent leaves the fast range ("0e90"): numbers arrive as their text, zeros are taken as zero here,
// and every other number is parsed on its own the library's way.
class ZeroCheckingHandler : public JsonForwardingHandler<ShellJsonDocument>
{
public:
    explicit ZeroCheckingHandler(ShellJsonDocument& document) : JsonForwardingHandler(document) {}

    // Looks only at the digits before an exponent: one that is not zero sends the number to
    // ParseNumber. "0e90" becomes 0.0 and "-0.0" keeps its sign, while "-0" has neither point nor
    // exponent and becomes the integer 0.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/)
    {
        bool zero = false;
        bool real = false;
        for (rapidjson::SizeType i = 0; i < length; ++i)
        {
            const char c = text[i];
            if (c == 'e' || c == 'E')
            {
                real = true;
                break;
            }
            if (c == '.')
                real = true;
            else if (c == '0')
                zero = true;
            else if (c != '-')
                return ParseNumber(text, length);
        }
        if (!zero)
            return ParseNumber(text, length);
        if (!real)
            return m_Document.Int(0);
        return m_Document.Double(text[0] == '-' ? -0.0 : 0.0);
    }

private:
    bool ParseNumber(const char* text, rapidjson::SizeType length)
    {
        // Parsed without the numbers-as-strings flag, so the document receives a typed number
        // rather than another RawNumber call. Returning false makes the outer reader stop with an
        // error.
        return !ParseText<kParseFlags>(text, length, m_Document).IsError();
    }
};

// Numbers whose exponent leaves double range ("1e400") that one document may lose before it counts as
// unreadable: each costs one more parse.
constexpr size_t kMaxDroppedNumbers = 64;

bool IsNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// With dropped set, a number out of double range becomes a null (counted in *dropped) instead of
// making the whole text unreadable: the reader stops at such a number, so it is replaced in a copy
// of the text and the copy read again.
bool ParseDocument(const char* bytes, size_t size, ShellJsonDocument& document, std::string& error, size_t* dropped = nullptr)
{
    // Stays empty until a number has to be replaced, so an ordinary document is read straight from
    // the caller's bytes.
    std::string patched;
    const char* text = bytes;
    size_t length = size;
    size_t replaced = 0;
    for (;;)
    {
        rapidjson::ParseResult result;
        auto generator = [&](ShellJsonDocument& target) {
            ZeroCheckingHandler handler(target);
            result = ParseText<kParseFlags | rapidjson::kParseNumbersAsStringsFlag>(text, length, handler);
            return !result.IsError();
        };
        // Populate takes over the parsed tree only if the generator returns true; the outcome
        // itself is read from result.
        document.Populate(generator);
        if (!result.IsError())
            break;
        // For a number that is too big the offset is its first byte. In {"a":1e400} start is 5 and
        // end is 10, and the text becomes {"a":null}.
        const size_t start = result.Offset();
        size_t end = start;
        while (end < length && IsNumberByte(text[end]))
            ++end;
        // Gives up when the caller accepts no losses, the error is of another kind, the limit is
        // used up, or no number bytes stand at the offset. That last test guarantees that every
        // further round replaces something.
        if (dropped == nullptr || result.Code() != rapidjson::kParseErrorNumberTooBig || replaced == kMaxDroppedNumbers ||
            end == start)
        {
            error = "not valid JSON (offset " + std::to_string(result.Offset()) + ")";
            return false;
        }
        if (patched.empty())
            patched.assign(bytes, size);
        patched.replace(start, end - start, "null");
        // Set again after each replacement, which can move the string's storage and change its
        // length.
        text = patched.data();
        length = patched.size();
        ++replaced;
    }
    if (dropped != nullptr)
        *dropped = replaced;
    return true;
}

void WriteValue(Writer& writer, const DefaultsValue& value)
{
    if (const std::string* text = std::get_if<std::string>(&value))
        writer.String(text->data(), static_cast<rapidjson::SizeType>(text->size()));
    else if (const int64_t* integer = std::get_if<int64_t>(&value))
        writer.Int64(*integer);
    else if (const double* real = std::get_if<double>(&value))
        writer.Double(*real);
    else
    {
        // The remaining case must be the list: std::get throws for anything else, so a new
        // alternative in DefaultsValue needs its own branch above.
        writer.StartArray();
        for (const std::string& item : std::get<std::vector<std::string>>(value))
            writer.String(item.data(), static_cast<rapidjson::SizeType>(item.size()));
        writer.EndArray();
    }
}

void WriteDictionary(Writer& writer, const DefaultsDictionary& dictionary)
{
    writer.StartObject();
    for (const auto& [key, value] : dictionary)
    {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        WriteValue(writer, value);
    }
    writer.EndObject();
}
} // namespace

bool ParseDefaultsDictionary(const char* bytes, size_t size, DefaultsDictionary& out, std::string& error,
                             std::vector<std::string>* dropped)
{
    ShellJsonDocument document;
    size_t outOfRange = 0;
    // The left side of && runs first, so outOfRange is set before it is passed on. For
    // {"a":1e400,"b":2} a caller with a dropped list gets "b" in out and "a" in dropped; without a
    // list the text is refused.
    return ParseDocument(bytes, size, document, error, dropped != nullptr ? &outOfRange : nullptr) &&
           ConvertDictionary(document, out, error, outOfRange, dropped);
}

bool ParseDefaultsEntries(const char* bytes, size_t size, std::map<std::string, DefaultsDictionary>& out,
                          std::string& error)
{
    ShellJsonDocument document;
    // No dropped count is passed, so one number out of range makes the whole text unreadable.
    if (!ParseDocument(bytes, size, document, error))
        return false;
    if (!document.IsObject())
    {
        error = "not a JSON object";
        return false;
    }
    std::map<std::string, DefaultsDictionary> entries;
    const rapidjson::Value& root = document;
    for (const auto& member : root.GetObject())
    {
        std::string key(member.name.GetString(), member.name.GetStringLength());
        DefaultsDictionary dictionary;
        if (!IsText(member.name) || !ConvertDictionary(member.value, dictionary, error))
        {
            error = "entry \"" + key + "\": " + error;
            return false;
        }
        // emplace keeps the first of two entries with the same key.
        entries.emplace(std::move(key), std::move(dictionary));
    }
    out = std::move(entries);
    return true;
}

std::string WriteDefaultsDictionary(const DefaultsDictionary& dictionary)
{
    ShellJsonBuffer buffer;
    Writer writer(buffer);
    WriteDictionary(writer, dictionary);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string WriteDefaultsEntries(const std::map<std::string, DefaultsDictionary>& entries)
{
    ShellJsonBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    // The map is walked in key order, so the order of the entries does not depend on when they
    // were set.
    for (const auto& [key, dictionary] : entries)
    {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        WriteDictionary(writer, dictionary);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Creates missing parents first by recursion: for "/a/b" it makes "/a", then "/a/b". A path that
// already exists succeeds only if it is a folder, and an empty path fails.
bool MakeFolders(const std::string& path)
{
    struct stat status = {};
    if (path.empty() || stat(path.c_str(), &status) == 0)
        return !path.empty() && S_ISDIR(status.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may make the folder between the stat and
    // this call.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::optional<int64_t> FileModifiedNs(const std::string& path)
{
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    constexpr int64_t kNsPerSecond = 1000000000;
    // The cast comes before the multiplication so that it is done in 64 bits; 1 s and 5 ns give
    // 1000000005.
    return static_cast<int64_t>(status.st_mtim.tv_sec) * kNsPerSecond + status.st_mtim.tv_nsec;
}

// Writes everything to a temporary file beside the target, then renames it over the target, so a
// reader finds either the old content or the complete new one. Being in the same folder keeps both
// names on one file system, which rename requires.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    // The process id keeps two processes sharing the folder from writing the same temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0 && errno == ENOENT)
    {
        // The first write: the folder may not exist yet.
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        {
            error = path + ": its folder cannot be made";
            return false;
        }
        file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (file < 0)
    {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size())
    {
        // write may take only part of the bytes, so the loop goes on from written. An interrupted
        // call is repeated, and a count of zero is treated as failure so the loop cannot spin.
        const ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        if (ok)
            written += static_cast<size_t>(count);
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    ok = ok && fsync(file) == 0;
    // Saved because close may overwrite errno.
    const int savedErrno = errno;
    // close stands first in the expression so that the descriptor is released even after a failed
    // write.
    ok = close(file) == 0 && ok;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // If ok is still true here, the rename failed and errno is its own. The message is built
    // before unlink, which could change errno.
    error = path + ": cannot be written (" + std::strerror(ok ? errno : savedErrno) + ")";
    unlink(temporary.c_str());
    return false;
}
