/*
 * Translates a mixer's JSON into a MixerDescription, checking the kind of the values it reads but
 * not whether indices point at existing groups, effects or parameters. ReadContentMixer goes
 * through the lists in a fixed order and appends each finished entry to the description. Small
 * helpers read single members, lists and index lists, and treat an absent member as valid. After a
 * failure the description still holds the entries read before it.
 */
#include "Tools/ContentBuilder/ContentMixer.h"

namespace
{
// Reads an optional member into value; false (with error) when it is there with the wrong kind.
template <class T>
bool Optional(const JsonValue& object, const char* name, T& value, const std::string& where, std::string& error)
{
    const auto member = object.FindMember(name);
    // An absent member leaves value untouched, so the default of the description's own struct
    // stands.
    if (member == object.MemberEnd())
        return true;
    const JsonValue& json = member->value;
    // The destination's type picks the test at compile time. A float takes any number, 2 as well
    // as 2.5; an int32_t takes -1 but not 2.5; types not named here go to the last branch, which
    // refuses negative numbers. Changing a field's type in the description therefore changes which
    // JSON is accepted.
    if constexpr (std::is_same_v<T, bool>)
    {
        if (json.IsBool())
        {
            value = json.GetBool();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        if (json.IsNumber())
        {
            value = json.GetFloat();
            return true;
        }
    }
    else if constexpr (std::is_same_v<T, int32_t>)
    {
        if (json.IsInt())
        {
            value = json.GetInt();
            return true;
        }
    }
    else
    {
        if (json.IsUint())
        {
            value = json.GetUint();
            return true;
        }
    }
    error = where + ": \"" + name + "\" has the wrong kind of value";
    return false;
}

// Null means either absent or not a list, and only failed tells them apart. The flag is set on
// failure but never cleared here, so one flag can collect the result of several calls and must
// start out false.
const JsonValue* Array(const JsonValue& object, const char* name, const std::string& where, std::string& error, bool* failed)
{
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd())
        return nullptr;
    if (!member->value.IsArray())
    {
        error = where + ": \"" + name + "\" must be a list";
        *failed = true;
        return nullptr;
    }
    return &member->value;
}

// Appends to out without clearing it. Indices read before a wrong entry stay in the list.
template <class List>
bool Indices(const JsonValue& object, const char* name, List& out, const std::string& where, std::string& error)
{
    bool failed = false;
    const JsonValue* list = Array(object, name, where, error, &failed);
    if (list == nullptr)
        return !failed;
    for (const JsonValue& item : list->GetArray())
    {
        if (!item.IsUint())
        {
            error = where + ": \"" + name + "\" holds parameter indices (numbers from 0)";
            return false;
        }
        out.push_back(item.GetUint());
    }
    return true;
}
} // namespace

bool ReadContentMixer(const JsonValue& json, MixerDescription& description, std::string& error)
{
    if (!json.IsObject())
    {
        error = "\"mixer\" must be an object";
        return false;
    }
    // Shared by the four lists below and tested only after the last of them. A member that is not
    // a list is skipped at first and makes the function fail at the end.
    bool failed = false;
    if (const JsonValue* groups = Array(json, "groups", "mixer", error, &failed))
    {
        for (const JsonValue& item : groups->GetArray())
        {
            // The number is the count of groups already stored, which equals the position in the
            // JSON list when the description came in empty.
            const std::string where = "mixer group " + std::to_string(description.groups.size());
            if (!item.IsObject())
            {
                error = where + ": must be an object";
                return false;
            }
            MixerDescription::Group group;
            if (item.HasMember("name") && item["name"].IsString())
                group.name = item["name"].GetString();
            // Evaluation stops at the first member of the wrong kind, so error names the earliest
            // one in this order.
            if (!Optional(item, "parent", group.parent, where, error) || !Optional(item, "volume", group.volumeParameter, where, error) ||
                !Optional(item, "pitch", group.pitchParameter, where, error) || !Optional(item, "mute", group.mute, where, error) ||
                !Optional(item, "solo", group.solo, where, error) ||
                !Optional(item, "bypassEffects", group.bypassEffects, where, error))
                return false;
            dynamic_array<uint32_t> guid;
            if (!Indices(item, "guid", guid, where, error))
                return false;
            // A shorter list fills only the leading words: two numbers set guid[0] and guid[1],
            // and the other two stay as the group was constructed.
            for (size_t i = 0; i < guid.size() && i < 4; ++i)
                group.guid[i] = guid[i];
            description.groups.push_back(group);
        }
    }
    if (const JsonValue* effects = Array(json, "effects", "mixer", error, &failed))
    {
        for (const JsonValue& item : effects->GetArray())
        {
            const std::string where = "mixer effect " + std::to_string(description.effects.size());
            if (!item.IsObject())
            {
                error = where + ": must be an object";
                return false;
            }
            MixerDescription::Effect effect;
            if (!Optional(item, "type", effect.type, where, error) || !Optional(item, "group", effect.group, where, error) ||
                !Optional(item, "sendTarget", effect.sendTarget, where, error) ||
                !Optional(item, "wetParameter", effect.wetParameter, where, error) ||
                !Optional(item, "partner", effect.partner, where, error) || !Optional(item, "bypass", effect.bypass, where, error) ||
                !Indices(item, "parameters", effect.parameters, where, error))
                return false;
            description.effects.push_back(effect);
        }
    }
    if (const JsonValue* snapshots = Array(json, "snapshots", "mixer", error, &failed))
    {
        for (const JsonValue& item : snapshots->GetArray())
        {
            const std::string where = "mixer snapshot " + std::to_string(description.snapshots.size());
            if (!item.IsObject())
            {
                error = where + ": must be an object";
                return false;
            }
            MixerDescription::Snapshot snapshot;
            if (!Optional(item, "transition", snapshot.transitionType, where, error))
                return false;
            // Separate from the outer flag so that it can be tested before the snapshot is stored;
            // a snapshot with a malformed list is never appended.
            bool listFailed = false;
            if (const JsonValue* values = Array(item, "values", where, error, &listFailed))
            {
                for (const JsonValue& value : values->GetArray())
                {
                    if (!value.IsNumber())
                    {
                        error = where + ": \"values\" holds numbers";
                        return false;
                    }
                    snapshot.values.push_back(value.GetFloat());
                }
            }
            if (const JsonValue* overrides = Array(item, "overrides", where, error, &listFailed))
            {
                for (const JsonValue& entry : overrides->GetArray())
                {
                    // HasMember must come before the subscript, because RapidJSON asserts when a
                    // subscripted member does not exist.
                    if (!entry.IsObject() || !entry.HasMember("type") || !entry["type"].IsInt() || !entry.HasMember("parameter") ||
                        !entry["parameter"].IsUint())
                    {
                        error = where + ": an override needs \"type\" and \"parameter\" (numbers)";
                        return false;
                    }
                    // The two lists run in parallel: entry i of one belongs to entry i of the
                    // other. Both members are checked before either is pushed, which keeps the
                    // lengths equal.
                    snapshot.overrideTypes.push_back(entry["type"].GetInt());
                    snapshot.overrideParameters.push_back(entry["parameter"].GetUint());
                }
            }
            if (listFailed)
                return false;
            description.snapshots.push_back(snapshot);
        }
    }
    if (const JsonValue* names = Array(json, "effectNames", "mixer", error, &failed))
    {
        for (const JsonValue& name : names->GetArray())
        {
            if (!name.IsString())
            {
                error = "mixer: \"effectNames\" holds texts";
                return false;
            }
            description.effectNames.push_back(name.GetString());
        }
    }
    // The flag is tested first, so the message of an earlier malformed list is not replaced by one
    // about the exposed parameters.
    if (failed || !Indices(json, "exposedParameters", description.exposedParameters, "mixer", error))
        return false;
    return true;
}
