#pragma once

#include <cstdint>

#include <rapidjson/rapidjson.h>

// A JSON reader's events passed on to a document unchanged. Handlers that check or change some events
// derive from it and declare those again: the reader calls them on the derived type.
template <class Document>
class JsonForwardingHandler
{
public:
    explicit JsonForwardingHandler(Document& document) : m_Document(document) {}

    bool Null() { return m_Document.Null(); }
    bool Bool(bool value) { return m_Document.Bool(value); }
    bool Int(int value) { return m_Document.Int(value); }
    bool Uint(unsigned value) { return m_Document.Uint(value); }
    bool Int64(int64_t value) { return m_Document.Int64(value); }
    bool Uint64(uint64_t value) { return m_Document.Uint64(value); }
    bool Double(double value) { return m_Document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.RawNumber(text, length, copy); }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    bool StartObject() { return m_Document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return m_Document.EndObject(count); }
    bool StartArray() { return m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return m_Document.EndArray(count); }

protected:
    Document& m_Document;
};
