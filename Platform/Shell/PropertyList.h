#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A property-list value: dictionary (string keys in their enumeration order), array, string, data,
// date (seconds since 2001-01-01 00:00:00 UTC) or number with its type code ('c' boolean, 'i' 32-bit,
// 'q' 64-bit integer, 'f' float, 'd' double; other codes are kept but have no script form). kOther
// stands for an object of any other class (a JSON null). Values are plain trees: copying one is a
// deep copy.
struct PropertyListEntry;

class PropertyListValue
{
public:
    enum class Kind
    {
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
        kOther,
    };

    PropertyListValue() = default; // kOther

    static PropertyListValue Dictionary();
    static PropertyListValue Array();
    static PropertyListValue String(std::string text);
    static PropertyListValue Data(std::vector<uint8_t> bytes);
    static PropertyListValue Date(double secondsSinceReferenceDate);
    static PropertyListValue Boolean(bool value);
    static PropertyListValue Int32(int32_t value);
    static PropertyListValue Int64(int64_t value);
    static PropertyListValue Float(float value);
    static PropertyListValue Double(double value);
    // A number of a type code the script side does not know (left out by conversions).
    static PropertyListValue NumberWithCode(char typeCode, int64_t value);

    Kind GetKind() const { return m_Kind; }
    bool IsDictionary() const { return m_Kind == Kind::kDictionary; }

    const std::string& GetString() const { return m_Text; }
    const std::vector<uint8_t>& GetData() const { return m_Bytes; }
    double GetDate() const { return m_Real; }
    char GetTypeCode() const { return m_TypeCode; }
    // The number as the platform's accessors answer it (boolValue, intValue, integerValue, ...).
    bool BoolValue() const;
    int32_t IntValue() const;
    int64_t IntegerValue() const;
    double DoubleValue() const;

    // Dictionaries: lookup (null when absent), set (replaces in place or appends), entries in order.
    const PropertyListValue* Find(const std::string& key) const;
    void Set(const std::string& key, PropertyListValue value);
    const std::vector<PropertyListEntry>& Entries() const { return m_Entries; }
    size_t Count() const;
    // Arrays.
    void Append(PropertyListValue value);
    const std::vector<PropertyListValue>& Items() const { return m_Items; }

    bool operator==(const PropertyListValue& other) const;

private:
    Kind m_Kind = Kind::kOther;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_Text;
    std::vector<uint8_t> m_Bytes;
    std::vector<PropertyListEntry> m_Entries;
    std::vector<PropertyListValue> m_Items;
};

struct PropertyListEntry
{
    std::string key;
    PropertyListValue value;
    bool operator==(const PropertyListEntry&) const = default;
};

// How deep dictionaries and arrays may nest, in parsed payloads and in conversions from scripts.
constexpr int kMaxPropertyListDepth = 32;
// Largest remote payload read.
constexpr size_t kMaxRemotePayloadSize = 256u * 1024u;

// A JSON document as a property list: objects become dictionaries (member order kept), arrays arrays,
// strings strings, true/false boolean numbers, integers 'i' when they fit 32 bits else 'q', other
// numbers 'd', null kOther. False with error set for text that is not JSON, text that is not UTF-8 or
// nesting deeper than kMaxPropertyListDepth.
bool ParsePropertyListJson(const char* bytes, size_t size, PropertyListValue& out, std::string& error);
