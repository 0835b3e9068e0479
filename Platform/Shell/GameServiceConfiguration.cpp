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

class MemberReader
{
public:
    MemberReader(const JsonValue& object, std::string where, std::vector<std::string>& problems)
        : m_Object(object), m_Where(std::move(where)), m_Problems(problems)
    {
    }

    void Bool(const char* name, bool& out) const
    {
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

    // Null: absent or of the wrong type (named in the problems).
    const JsonValue* Array(const char* name) const
    {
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

std::string ResolvePath(const std::string& folder, const std::string& path)
{
    if (path.empty() || path[0] == '/' || folder.empty())
        return path;
    return folder + "/" + path;
}

bool ReadPlayer(const JsonValue& value, const std::string& where, const std::string& folder, GameServicePlayerRecord& out,
                std::vector<std::string>& problems)
{
    if (!value.IsObject())
    {
        problems.push_back(where + "is not an object");
        return false;
    }
    MemberReader reader(value, where, problems);
    reader.String("id", out.playerID);
    reader.String("alias", out.alias);
    reader.Bool("underage", out.underage);
    std::string photo;
    reader.String("photo", photo);
    out.photoFile = ResolvePath(folder, photo);
    reader.String("photoError", out.photoError);
    if (out.playerID.empty())
    {
        problems.push_back(where + "has no \"id\"");
        return false;
    }
    return true;
}

bool ParseObject(const char* bytes, size_t size, ShellJsonDocument& document, std::string& error)
{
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
    ShellJsonDocument document;
    std::string error;
    if (bytes == nullptr || size == 0 || !ParseObject(bytes, size, document, error))
    {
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
        GameServicePlayerRecord player;
        if (ReadPlayer(*local, "localPlayer: ", folder, player, problems))
            out.localPlayer = std::move(player);
    }
    if (const JsonValue* players = reader.Array("players"))
    {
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
            if ((*friends)[i].IsString())
                out.friends.push_back(Text((*friends)[i]));
            else
                reader.Problem("friends[" + std::to_string(i) + "] is not a text");
        }
    }
    reader.String("friendsError", out.friendsError);
    return true;
}

bool ParseGameServiceStore(const char* bytes, size_t size, GameServiceStore& out, std::string& error)
{
    ShellJsonDocument document;
    if (bytes == nullptr || size == 0)
    {
        error = "empty";
        return false;
    }
    if (!ParseObject(bytes, size, document, error))
        return false;
    const JsonValue& root = document;
    auto member = root.FindMember("signedInPlayer");
    if (member == root.MemberEnd())
        return true;
    if (!member->value.IsString())
    {
        error = "\"signedInPlayer\" is not a text";
        return false;
    }
    out.signedInPlayer = Text(member->value);
    return true;
}

std::string WriteGameServiceStore(const GameServiceStore& store)
{
    ShellJsonBuffer buffer;
    ShellJsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("signedInPlayer");
    writer.String(store.signedInPlayer.data(), static_cast<rapidjson::SizeType>(store.signedInPlayer.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}
