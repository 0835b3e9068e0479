/*
 * Turns the bytes of a configuration or store file into records, and a store back into JSON text.
 * Both parsers pass the bytes to ParseObject, then pull members out through MemberReader, which
 * leaves a field at its default when the member is absent or unusable and adds a line to one
 * shared problems list when it is unusable. A configuration record survives such a line as long as
 * it has an identifier, while a store record is dropped by it. WriteGameServiceStore emits the
 * same keys that ParseGameServiceStore looks up, so a renamed key has to change on both sides.
 */
#include "Platform/Shell/GameServiceConfiguration.h"

#include "Platform/Shell/ShellJson.h"

namespace
{
using JsonValue = ShellJsonDocument::ValueType;

// Texts keep their bytes (zero bytes included); the parser does not check the encoding.
std::string Text(const JsonValue& value)
{
    return std::string(value.GetString(), value.GetStringLength());
}

// Reads typed members of one JSON object. It keeps references to the object and to the problems
// list, so both must outlive it; the prefix for its messages is copied.
class MemberReader
{
public:
    MemberReader(const JsonValue& object, std::string where, std::vector<std::string>& problems)
        : m_Object(object), m_Where(std::move(where)), m_Problems(problems)
    {
    }

    void Bool(const char* name, bool& out) const
    {
        // An absent member is silent and keeps the default. A JSON null counts as present, so it
        // is reported as a wrong type.
        if (const JsonValue* value = Find(name))
        {
            if (value->IsBool())
                out = value->GetBool();
            else
                WrongType(name, "true or false");
        }
    }

    void String(const char* name, std::string& out) const
    {
        if (const JsonValue* value = Find(name))
        {
            if (value->IsString())
                out = Text(*value);
            else
                WrongType(name, "a text");
        }
    }

    // A whole number in [low, high]; false when absent, of the wrong type or out of range (the last two
    // named in the problems).
    bool Integer(const char* name, int64_t low, int64_t high, int64_t& out) const
    {
        const JsonValue* value = Find(name);
        if (value == nullptr)
            return false;
        // IsInt64 has to come first, since GetInt64 requires a value that fits. It looks at how
        // the number was parsed: 10 passes, while 10.0 is a double and is refused even within the
        // range.
        if (!value->IsInt64() || value->GetInt64() < low || value->GetInt64() > high)
        {
            WrongType(name, ("a whole number from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
            return false;
        }
        out = value->GetInt64();
        return true;
    }

    // A finite number; false when absent or of the wrong type.
    bool Number(const char* name, double& out) const
    {
        const JsonValue* value = Find(name);
        if (value == nullptr)
            return false;
        // Whole numbers pass too, so 50 arrives as 50.0. Finiteness needs no test here:
        // ParseObject's flags do not admit NaN or Inf, and a number too large for a double is a
        // parse error.
        if (!value->IsNumber())
        {
            WrongType(name, "a number");
            return false;
        }
        out = value->GetDouble();
        return true;
    }

    // Counts the whole shared list, not just this reader's lines, so it is useful only as a
    // difference between two moments.
    size_t ProblemCount() const { return m_Problems.size(); }

    // Null: absent or of the wrong type (named in the problems).
    const JsonValue* Array(const char* name) const
    {
        // The result points into the parsed document and is valid only while that lives. An empty
        // array is not null; the caller's loop then simply runs zero times.
        const JsonValue* value = Find(name);
        if (value != nullptr && !value->IsArray())
        {
            WrongType(name, "an array");
            return nullptr;
        }
        return value;
    }

    const JsonValue* Object(const char* name) const
    {
        const JsonValue* value = Find(name);
        if (value != nullptr && !value->IsObject())
        {
            WrongType(name, "an object");
            return nullptr;
        }
        return value;
    }

    // The prefix locates the record, giving lines such as: players[2]: "alias" is not a text.
    void Problem(const std::string& text) const { m_Problems.push_back(m_Where + text); }

private:
    const JsonValue* Find(const char* name) const
    {
        auto member = m_Object.FindMember(name);
        return member != m_Object.MemberEnd() ? &member->value : nullptr;
    }

    void WrongType(const char* name, const char* expected) const { Problem(std::string("\"") + name + "\" is not " + expected); }

    const JsonValue& m_Object;
    std::string m_Where;
    std::vector<std::string>& m_Problems;
};

// A record of an array must be an object; one that is not is named in the problems.
bool IsRecordObject(const JsonValue& value, const std::string& where, std::vector<std::string>& problems)
{
    if (!value.IsObject())
        problems.push_back(where + "is not an object");
    return value.IsObject();
}

// An empty path stays empty because that means no photo or image; joining it would yield the
// folder itself. With folder "/data", "a.png" becomes "/data/a.png" and "/b.png" stays as it is.
// An empty folder leaves relative paths relative.
std::string ResolvePath(const std::string& folder, const std::string& path)
{
    if (path.empty() || path[0] == '/' || folder.empty())
        return path;
    return folder + "/" + path;
}

bool ReadPlayer(const JsonValue& value, const std::string& where, const std::string& folder, GameServicePlayerRecord& out,
                std::vector<std::string>& problems)
{
    // Comes before the reader is made, because FindMember requires an object.
    if (!IsRecordObject(value, where, problems))
        return false;
    MemberReader reader(value, where, problems);
    reader.String("id", out.playerID);
    reader.String("alias", out.alias);
    reader.Bool("underage", out.underage);
    std::string photo;
    reader.String("photo", photo);
    out.photoFile = ResolvePath(folder, photo);
    reader.String("photoError", out.photoError);
    // Only a missing identifier refuses the player; other bad members are reported and keep their
    // defaults. An "id" of the wrong type gives two lines, one from the reader and one from here.
    // On false, out may be partly filled, so callers discard it.
    if (out.playerID.empty())
    {
        problems.push_back(where + "has no \"id\"");
        return false;
    }
    return true;
}

bool ReadAchievementDescription(const JsonValue& value, const std::string& where, const std::string& folder,
                                GameServiceAchievementDescription& out, std::vector<std::string>& problems)
{
    if (!IsRecordObject(value, where, problems))
        return false;
    MemberReader reader(value, where, problems);
    reader.String("id", out.identifier);
    reader.String("title", out.title);
    reader.String("achievedDescription", out.achievedDescription);
    reader.String("unachievedDescription", out.unachievedDescription);
    reader.Bool("hidden", out.hidden);
    // Integer delivers 64 bits; the bounds passed to it make the narrowing cast lossless. When it
    // returns false, points keeps its default of 0.
    int64_t points = 0;
    if (reader.Integer("points", INT32_MIN, INT32_MAX, points))
        out.points = static_cast<int32_t>(points);
    std::string image;
    reader.String("image", image);
    out.imageFile = ResolvePath(folder, image);
    reader.String("imageError", out.imageError);
    if (out.identifier.empty())
    {
        problems.push_back(where + "has no \"id\"");
        return false;
    }
    return true;
}

bool ReadLeaderboard(const JsonValue& value, const std::string& where, GameServiceLeaderboardRecord& out, std::vector<std::string>& problems)
{
    if (!IsRecordObject(value, where, problems))
        return false;
    MemberReader reader(value, where, problems);
    reader.String("id", out.identifier);
    reader.String("title", out.title);
    // An absent format keeps the record's default, but an explicit empty text replaces it.
    reader.String("format", out.scoreFormat);
    if (out.identifier.empty())
    {
        problems.push_back(where + "has no \"id\"");
        return false;
    }
    return true;
}

// Reads each element of array with read; an element whose identifier an earlier one has is left out.
template <class Record, class Read>
void ReadUniqueRecords(const JsonValue& array, const char* name, std::vector<Record>& out, std::string Record::*identifier,
                       std::vector<std::string>& problems, const Read& read)
{
    // The pointer to member lets one loop serve records whose identifier fields belong to
    // different types. The index in each message is the position in the file's array, so it stays
    // right after earlier elements were left out.
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i)
    {
        const std::string where = std::string(name) + "[" + std::to_string(i) + "]: ";
        Record record;
        if (!read(array[i], where, record))
            continue;
        bool duplicate = false;
        // Compares with accepted records only, so a refused element does not block a later one
        // with the same identifier. For identifiers a, b, a the third element is reported as [2]
        // and the first a stays.
        for (const Record& earlier : out)
            duplicate = duplicate || earlier.*identifier == record.*identifier;
        if (duplicate)
            problems.push_back(where + "repeats an earlier \"id\"");
        else
            out.push_back(std::move(record));
    }
}

bool ParseObject(const char* bytes, size_t size, ShellJsonDocument& document, std::string& error)
{
    // Parsing stops after the first complete JSON value, so anything following the closing brace
    // is not examined. The size bounds the read; the bytes need no terminating zero.
    document.Parse<rapidjson::kParseStopWhenDoneFlag>(bytes, size);
    if (document.HasParseError())
    {
        error = "not JSON (at byte " + std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    if (!document.IsObject())
    {
        error = "not a JSON object";
        return false;
    }
    return true;
}
} // namespace

bool ParseGameServiceConfiguration(const char* bytes, size_t size, const std::string& folder, GameServiceConfiguration& out,
                                   std::vector<std::string>& problems)
{
    // The readers and the pointers they return refer into this document, so it has to stay in
    // scope until the last member is read.
    ShellJsonDocument document;
    std::string error;
    if (bytes == nullptr || size == 0 || !ParseObject(bytes, size, document, error))
    {
        // ParseObject is not reached for null or zero-sized input, which leaves error unset; hence
        // the separate text.
        problems.push_back(bytes == nullptr || size == 0 ? "empty" : error);
        return false;
    }
    MemberReader reader(document, "", problems);
    reader.Bool("available", out.available);
    reader.Bool("signedIn", out.signedIn);
    reader.Bool("olderInterface", out.olderInterface);
    if (const JsonValue* signIn = reader.Object("signIn"))
    {
        MemberReader signInReader(*signIn, "signIn: ", problems);
        signInReader.Bool("view", out.signInView);
        signInReader.Bool("accept", out.signInAccepted);
        signInReader.String("error", out.refusal);
    }
    if (const JsonValue* local = reader.Object("localPlayer"))
    {
        // Filled aside and moved in only on success, so a refused local player leaves the defaults
        // whole instead of half overwritten.
        GameServicePlayerRecord player;
        if (ReadPlayer(*local, "localPlayer: ", folder, player, problems))
            out.localPlayer = std::move(player);
    }
    if (const JsonValue* players = reader.Array("players"))
    {
        // Players are appended as listed; unlike achievements and leaderboards, repeated
        // identifiers are not filtered here.
        for (rapidjson::SizeType i = 0; i < players->Size(); ++i)
        {
            GameServicePlayerRecord player;
            if (ReadPlayer((*players)[i], "players[" + std::to_string(i) + "]: ", folder, player, problems))
                out.players.push_back(std::move(player));
        }
    }
    if (const JsonValue* friends = reader.Array("friends"))
    {
        for (rapidjson::SizeType i = 0; i < friends->Size(); ++i)
        {
            // Friends are bare texts, not objects. They are not matched against the players here,
            // so an identifier without a player record is kept.
            if ((*friends)[i].IsString())
                out.friends.push_back(Text((*friends)[i]));
            else
                reader.Problem("friends[" + std::to_string(i) + "] is not a text");
        }
    }
    reader.String("friendsError", out.friendsError);
    if (const JsonValue* achievements = reader.Array("achievements"))
    {
        ReadUniqueRecords(*achievements, "achievements", out.achievements, &GameServiceAchievementDescription::identifier, problems,
                          [&](const JsonValue& value, const std::string& where, GameServiceAchievementDescription& record) {
                              return ReadAchievementDescription(value, where, folder, record, problems);
                          });
    }
    if (const JsonValue* leaderboards = reader.Array("leaderboards"))
    {
        ReadUniqueRecords(*leaderboards, "leaderboards", out.leaderboards, &GameServiceLeaderboardRecord::identifier, problems,
                          [&](const JsonValue& value, const std::string& where, GameServiceLeaderboardRecord& record) {
                              return ReadLeaderboard(value, where, record, problems);
                          });
    }
    // True even when problems were added; a caller that wants to know about partial reads has to
    // look at the list.
    return true;
}

namespace
{
bool ReadProgress(const JsonValue& value, const std::string& where, GameServiceAchievementProgress& out, std::vector<std::string>& problems)
{
    if (!IsRecordObject(value, where, problems))
        return false;
    MemberReader reader(value, where, problems);
    // The list may already hold lines from earlier records, so the test at the end compares with
    // this count instead of with zero.
    const size_t before = reader.ProblemCount();
    reader.String("id", out.identifier);
    reader.Number("percent", out.percentComplete);
    reader.Bool("completed", out.completed);
    // The result is not needed: an absent date is acceptable and stays 0, and a bad one shows in
    // the problem count.
    reader.Integer("lastReported", 0, kMaxGameServiceDate, out.lastReportedDate);
    if (out.identifier.empty())
        reader.Problem("has no \"id\"");
    else if (!(out.percentComplete >= 0.0 && out.percentComplete <= kAchievementCompletePercent))
        reader.Problem("\"percent\" is not from 0 to 100");
    return reader.ProblemCount() == before;
}

bool ReadScore(const JsonValue& value, const std::string& where, GameServiceScoreRecord& out, std::vector<std::string>& problems)
{
    if (!IsRecordObject(value, where, problems))
        return false;
    MemberReader reader(value, where, problems);
    const size_t before = reader.ProblemCount();
    reader.String("leaderboard", out.leaderboardID);
    reader.String("player", out.playerID);
    // A value is required, because a default of 0 would look like a real score of 0. Integer
    // returns false for both absent and unusable values; the count keeps an unusable one from
    // being named twice. If an earlier member already brought a problem, this line is skipped, but
    // the record is refused anyway.
    if (!reader.Integer("value", INT64_MIN, INT64_MAX, out.value) && reader.ProblemCount() == before)
        reader.Problem("has no \"value\"");
    reader.Integer("date", 0, kMaxGameServiceDate, out.date);
    if (out.leaderboardID.empty() || out.playerID.empty())
        reader.Problem("has no \"leaderboard\" or \"player\"");
    return reader.ProblemCount() == before;
}
} // namespace

bool ParseGameServiceStore(const char* bytes, size_t size, GameServiceStore& out, std::string& error, std::vector<std::string>& problems)
{
    ShellJsonDocument document;
    // Failures of the whole text go to error; problems receives only lines about members and
    // records inside a readable object.
    if (bytes == nullptr || size == 0)
    {
        error = "empty";
        return false;
    }
    if (!ParseObject(bytes, size, document, error))
        return false;
    MemberReader reader(document, "", problems);
    reader.String("signedInPlayer", out.signedInPlayer);
    if (const JsonValue* achievements = reader.Array("achievements"))
    {
        ReadUniqueRecords(*achievements, "achievements", out.achievements, &GameServiceAchievementProgress::identifier, problems,
                          [&](const JsonValue& value, const std::string& where, GameServiceAchievementProgress& record) {
                              return ReadProgress(value, where, record, problems);
                          });
    }
    if (const JsonValue* scores = reader.Array("scores"))
    {
        // No duplicate check, since one player may have many scores on a leaderboard. The file's
        // order is kept.
        for (rapidjson::SizeType i = 0; i < scores->Size(); ++i)
        {
            GameServiceScoreRecord score;
            if (ReadScore((*scores)[i], "scores[" + std::to_string(i) + "]: ", score, problems))
                out.scores.push_back(std::move(score));
        }
    }
    return true;
}

namespace
{
void WriteText(ShellJsonWriter& writer, const std::string& text)
{
    // The explicit size keeps zero bytes, the counterpart of Text on reading.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// key: an array of one object per record, its members written by write.
template <class Record, class Write>
void WriteRecords(ShellJsonWriter& writer, const char* key, const std::vector<Record>& records, const Write& write)
{
    // write must emit complete key and value pairs, as it runs inside an open object. No records
    // give an empty array, which reads back as an empty list.
    writer.Key(key);
    writer.StartArray();
    for (const Record& record : records)
    {
        writer.StartObject();
        write(record);
        writer.EndObject();
    }
    writer.EndArray();
}
} // namespace

std::string WriteGameServiceStore(const GameServiceStore& store)
{
    // The writer puts its output into the buffer, so the buffer is declared first and outlives it.
    ShellJsonBuffer buffer;
    ShellJsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("signedInPlayer");
    WriteText(writer, store.signedInPlayer);
    // These keys are the ones ReadProgress looks up. A mismatch in "id" would drop every record on
    // the next read; in the others it would silently bring back defaults.
    WriteRecords(writer, "achievements", store.achievements, [&writer](const GameServiceAchievementProgress& progress) {
        writer.Key("id");
        WriteText(writer, progress.identifier);
        writer.Key("percent");
        writer.Double(progress.percentComplete);
        writer.Key("completed");
        writer.Bool(progress.completed);
        writer.Key("lastReported");
        writer.Int64(progress.lastReportedDate);
    });
    WriteRecords(writer, "scores", store.scores, [&writer](const GameServiceScoreRecord& score) {
        writer.Key("leaderboard");
        WriteText(writer, score.leaderboardID);
        writer.Key("player");
        WriteText(writer, score.playerID);
        writer.Key("value");
        // Int64 and not Double: Integer refuses doubles on reading, and a score such as
        // 9007199254740993 has no exact double.
        writer.Int64(score.value);
        writer.Key("date");
        writer.Int64(score.date);
    });
    writer.EndObject();
    // The final newline is plain whitespace after the object and does not affect reading the text
    // back.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
