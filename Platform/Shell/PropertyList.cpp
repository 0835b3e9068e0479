/*
 * Builds, reads and compares tagged property-list values and converts JSON text into them. Each
 * factory sets the kind and the fields it uses and leaves the rest at their defaults, which
 * equality relies on because it compares every field. Numbers are read by type code: 'f' and 'd'
 * from m_Real, other codes from m_Integer. ParsePropertyListJson parses the text into a document,
 * which Convert then walks recursively.
 */
#include "Platform/Shell/PropertyList.h"

#include "Platform/Shell/ShellJson.h"

#include <cmath>
#include <limits>
#include <utility>


PropertyListValue PropertyListValue::Dictionary()
{
    PropertyListValue value;
    value.m_Kind = Kind::kDictionary;
    return value;
}

PropertyListValue PropertyListValue::Array()
{
    PropertyListValue value;
    value.m_Kind = Kind::kArray;
    return value;
}

PropertyListValue PropertyListValue::String(std::string text)
{
    PropertyListValue value;
    value.m_Kind = Kind::kString;
    value.m_Text = std::move(text);
    return value;
}

PropertyListValue PropertyListValue::Data(std::vector<uint8_t> bytes)
{
    PropertyListValue value;
    value.m_Kind = Kind::kData;
    value.m_Bytes = std::move(bytes);
    return value;
}

// Shares m_Real with numbers but leaves the type code 0, so GetDate answers the date while
// DoubleValue reads m_Integer and gives 0.
PropertyListValue PropertyListValue::Date(double secondsSinceReferenceDate)
{
    PropertyListValue value;
    value.m_Kind = Kind::kDate;
    value.m_Real = secondsSinceReferenceDate;
    return value;
}

PropertyListValue PropertyListValue::Boolean(bool flag)
{
    PropertyListValue value = NumberWithCode('c', flag ? 1 : 0);
    value.m_Real = flag ? 1.0 : 0.0;
    return value;
}

PropertyListValue PropertyListValue::Int32(int32_t number)
{
    PropertyListValue value = NumberWithCode('i', number);
    return value;
}

PropertyListValue PropertyListValue::Int64(int64_t number)
{
    return NumberWithCode('q', number);
}

PropertyListValue PropertyListValue::Float(float number)
{
    PropertyListValue value;
    value.m_Kind = Kind::kNumber;
    value.m_TypeCode = 'f';
    value.m_Real = number;
    return value;
}

PropertyListValue PropertyListValue::Double(double number)
{
    PropertyListValue value;
    value.m_Kind = Kind::kNumber;
    value.m_TypeCode = 'd';
    value.m_Real = number;
    return value;
}

// Both fields are filled, so the accessors work for any code. m_Integer is exact; m_Real may round
// beyond 2^53 in magnitude.
PropertyListValue PropertyListValue::NumberWithCode(char typeCode, int64_t number)
{
    PropertyListValue value;
    value.m_Kind = Kind::kNumber;
    value.m_TypeCode = typeCode;
    value.m_Integer = number;
    value.m_Real = static_cast<double>(number);
    return value;
}

namespace
{
// A floating-point value as an integer the way a saturating conversion does: NaN is 0.
template <class T>
T SaturatingCast(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The int64_t maximum rounds up to 2^63 as a double, so >= also catches 2^63, whose cast would
    // be undefined. For int32_t, 3e9 gives 2147483647, while -1.9 reaches the cast and truncates
    // to -1.
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

bool IsRealCode(char code)
{
    return code == 'f' || code == 'd';
}
}

bool PropertyListValue::BoolValue() const
{
    return IsRealCode(m_TypeCode) ? m_Real != 0.0 : m_Integer != 0;
}

// A real saturates, but a stored integer keeps its low 32 bits: 4294967297 under 'q' gives 1.
int32_t PropertyListValue::IntValue() const
{
    return IsRealCode(m_TypeCode) ? SaturatingCast<int32_t>(m_Real) : static_cast<int32_t>(m_Integer);
}

int64_t PropertyListValue::IntegerValue() const
{
    return IsRealCode(m_TypeCode) ? SaturatingCast<int64_t>(m_Real) : m_Integer;
}

double PropertyListValue::DoubleValue() const
{
    return IsRealCode(m_TypeCode) ? m_Real : static_cast<double>(m_Integer);
}

// The pointer leads into m_Entries, so a later Set that appends can invalidate it.
const PropertyListValue* PropertyListValue::Find(const std::string& key) const
{
    for (const PropertyListEntry& entry : m_Entries)
    {
        if (entry.key == key)
            return &entry.value;
    }
    return nullptr;
}

// Replacing keeps the key's position, so keys stay unique and in order of first insertion.
void PropertyListValue::Set(const std::string& key, PropertyListValue value)
{
    for (PropertyListEntry& entry : m_Entries)
    {
        if (entry.key == key)
        {
            entry.value = std::move(value);
            return;
        }
    }
    m_Entries.push_back(PropertyListEntry{key, std::move(value)});
}

size_t PropertyListValue::Count() const
{
    return m_Kind == Kind::kDictionary ? m_Entries.size() : m_Items.size();
}

void PropertyListValue::Append(PropertyListValue value)
{
    m_Items.push_back(std::move(value));
}

// Type codes must match, so Int32(1) differs from Int64(1) and from Boolean(true). Entry order
// counts too, and two NaN reals are taken as equal.
bool PropertyListValue::operator==(const PropertyListValue& other) const
{
    return m_Kind == other.m_Kind && m_TypeCode == other.m_TypeCode && m_Integer == other.m_Integer &&
           (m_Real == other.m_Real || (std::isnan(m_Real) && std::isnan(other.m_Real))) && m_Text == other.m_Text &&
           m_Bytes == other.m_Bytes && m_Entries == other.m_Entries && m_Items == other.m_Items;
}

namespace
{
// The iterative parser keeps deep nesting off the call stack, since the depth limit applies only
// later, in Convert. Parsing ends at the first complete root value; text after it is not examined.
constexpr unsigned kPayloadParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag;

bool Convert(const rapidjson::Value& json, int depth, PropertyListValue& out, std::string& error)
{
    if (json.IsObject() || json.IsArray())
    {
        // The root has depth 0, so 32 nested containers pass and a 33rd fails, while a scalar
        // inside the 32nd is accepted. This also bounds the recursion.
        if (depth >= kMaxPropertyListDepth)
        {
            error = "nested deeper than " + std::to_string(kMaxPropertyListDepth) + " levels";
            return false;
        }
    }
    if (json.IsObject())
    {
        out = PropertyListValue::Dictionary();
        for (const auto& member : json.GetObject())
        {
            PropertyListValue value;
            if (!Convert(member.value, depth + 1, value, error))
                return false;
            // A repeated name overwrites in place: {"a":1,"b":2,"a":3} yields a=3, then b=2.
            // Passing the length keeps embedded zero characters.
            out.Set(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(value));
        }
        return true;
    }
    if (json.IsArray())
    {
        out = PropertyListValue::Array();
        for (const rapidjson::Value& item : json.GetArray())
        {
            PropertyListValue value;
            if (!Convert(item, depth + 1, value, error))
                return false;
            out.Append(std::move(value));
        }
        return true;
    }
    if (json.IsString())
        out = PropertyListValue::String(std::string(json.GetString(), json.GetStringLength()));
    else if (json.IsBool())
        out = PropertyListValue::Boolean(json.GetBool());
    else if (json.IsInt())
        out = PropertyListValue::Int32(json.GetInt());
    else if (json.IsInt64())
        out = PropertyListValue::Int64(json.GetInt64());
    else if (json.IsNumber())
        out = PropertyListValue::Double(json.GetDouble());
    else
        out = PropertyListValue();
    return true;
}
}

bool ParsePropertyListJson(const char* bytes, size_t size, PropertyListValue& out, std::string& error)
{
    ShellJsonDocument document;
    document.Parse<kPayloadParseFlags>(bytes, size);
    if (document.HasParseError())
    {
        error = "not valid JSON (offset " + std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    // Convert can fail halfway, so it fills a local value and out stays untouched on error.
    PropertyListValue value;
    if (!Convert(document, 0, value, error))
        return false;
    out = std::move(value);
    return true;
}
