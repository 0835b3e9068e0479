#pragma once

#include <cstddef>
#include <map>

#include "Runtime/Foundation/Containers/String.h"

// Header names compare byte by byte with only 'A'-'Z' folded to lower case; a name that is a prefix
// of another sorts first.
struct HttpHeaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

// Response or request headers under case-insensitive names. A stored name keeps the letter case it
// was first inserted with. No lock: the owner serialises the transport's writes and its readers.
class HttpHeaderMap
{
public:
    using Map = std::map<core::string, core::string, HttpHeaderNameLess>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;

    HttpHeaderMap() = default;
    HttpHeaderMap(std::initializer_list<Map::value_type> entries) : m_Entries(entries) {}

    // Inserts an absent name; a present one is overwritten with replace, else the value is
    // appended after a comma (no space).
    void MergeHeader(const core::string& name, const core::string& value, bool replace);
    // Reads a raw header block: "name: value" lines split at CR or LF; lines without a ':' before
    // their break (a status line) store nothing; a repeated name joins with ",", an empty value
    // replaces. Any bytes are taken; nothing is read past size.
    void ParseHeaders(const char* text, size_t size);
    void ParseHeaders(const core::string& text) { ParseHeaders(text.data(), text.size()); }
    // "name: value\r\n" for every entry in map order; "" for an empty map.
    core::string FormatHeaders() const;

    core::string& operator[](const core::string& name) { return m_Entries[name]; }
    const_iterator find(const core::string& name) const { return m_Entries.find(name); }
    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }
    const Map& Entries() const { return m_Entries; }

private:
    Map m_Entries;
};
