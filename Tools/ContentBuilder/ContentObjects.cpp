/*
 * Sets an object's fields from JSON by rewriting its serialized bytes. ReadContentFields writes
 * the object to a buffer, FieldWriter walks the type tree over that buffer while building a second
 * one with the JSON values put in, and the object is read back from the second only when the whole
 * walk succeeded. The read and write positions advance separately, since a replaced array may
 * change length. The old bytes of a replaced value must still be consumed, or each later field
 * would be read from the wrong place.
 */
#include "Tools/ContentBuilder/ContentObjects.h"

#include <cstring>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// Walks one node of the layout over the object's current bytes (input) and writes the node's new
// bytes (output): the JSON value where one is given, else the current bytes. Without input (new
// array elements) absent values are zero.
class FieldWriter
{
public:
    // Holds pointers to the buffer and to heldBack and a reference to the resolver, without
    // copying them, so all three must outlive the writer.
    FieldWriter(const dynamic_array<uint8_t>& input, const ContentReferenceResolver& resolve, const char* heldBack)
        : m_Input(input.data()), m_InputSize(input.size()), m_Resolve(resolve), m_HeldBack(heldBack)
    {
    }

    bool Walk(const TypeTreeIterator& node, const JsonValue* json, bool hasInput, const std::string& path);
    std::vector<uint8_t>& Output() { return m_Output; }
    std::string& Error() { return m_Error; }

private:
    // Keeps the first message only, and returns false so that callers can return its result
    // directly. An empty path stands for the root object.
    bool Fail(const std::string& path, const std::string& what)
    {
        if (m_Error.empty())
            m_Error = (path.empty() ? std::string("object") : path) + ": " + what;
        return false;
    }
    // Consumes the old bytes of one value. Without input it gives zeros and leaves the read
    // position alone, which is how members missing from new array elements become zero.
    bool Take(void* target, size_t size, bool hasInput, const std::string& path)
    {
        if (!hasInput)
        {
            std::memset(target, 0, size);
            return true;
        }
        if (m_InputPosition + size > m_InputSize)
            return Fail(path, "the layout reads past the object's data");
        std::memcpy(target, m_Input + m_InputPosition, size);
        m_InputPosition += size;
        return true;
    }
    void Put(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Output.insert(m_Output.end(), bytes, bytes + size);
    }
    // Each side is rounded up from its own offset, since the two can differ after a replaced
    // array: a read position of 13 moves to 16 while an output of 22 bytes is padded to 24.
    void Align(bool hasInput)
    {
        if (hasInput)
            m_InputPosition = (m_InputPosition + 3) & ~static_cast<size_t>(3);
        while (m_Output.size() % 4 != 0)
            m_Output.push_back(0);
    }
    bool WriteLeaf(const TypeTreeIterator& node, const JsonValue& json, const std::string& path);
    bool WriteArray(const TypeTreeIterator& node, const JsonValue* json, bool hasInput, const std::string& path);
    bool WriteReference(const TypeTreeIterator& node, const JsonValue& json, bool hasInput, const std::string& path);

    const uint8_t* m_Input;
    size_t m_InputSize;
    // Offset of the next unread byte of m_Input.
    size_t m_InputPosition = 0;
    const ContentReferenceResolver& m_Resolve;
    const char* m_HeldBack;
    std::vector<uint8_t> m_Output;
    std::string m_Error;
};

bool IsFloatType(const char* type)
{
    return std::strcmp(type, "float") == 0 || std::strcmp(type, "double") == 0;
}

// Only appends the new value; Walk has already consumed the old bytes.
bool FieldWriter::WriteLeaf(const TypeTreeIterator& node, const JsonValue& json, const std::string& path)
{
    const int size = node.GetNode().m_ByteSize;
    const char* type = node.Type();
    if (!json.IsNumber() && !json.IsBool())
        return Fail(path, std::string("needs a number or a boolean for a field of type ") + type);
    if (IsFloatType(type))
    {
        const double value = json.IsBool() ? (json.GetBool() ? 1.0 : 0.0) : json.GetDouble();
        if (size == 4)
        {
            const float narrow = static_cast<float>(value);
            Put(&narrow, 4);
        }
        else
            Put(&value, 8);
        return true;
    }
    // RapidJSON parses 3.0 as a double, so an integer field accepts 3 but refuses 3.0.
    if (json.IsDouble())
        return Fail(path, std::string("needs a whole number for a field of type ") + type);
    // Unsigned values beyond the int64_t range keep their bit pattern: 18446744073709551615
    // becomes -1, and its eight bytes are the same.
    const int64_t value = json.IsBool() ? (json.GetBool() ? 1 : 0) : json.IsUint64() && !json.IsInt64() ? static_cast<int64_t>(json.GetUint64()) : json.GetInt64();
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return Fail(path, std::string("cannot be written: type ") + type);
    Put(&value, static_cast<size_t>(size)); // little-endian: the low bytes first
    return true;
}

bool FieldWriter::WriteReference(const TypeTreeIterator& node, const JsonValue& json, bool hasInput, const std::string& path)
{
    // Skip the current reference (file id, path id) before writing the new one.
    int32_t oldFileID = 0;
    int64_t oldPathID = 0;
    if (!Take(&oldFileID, sizeof(oldFileID), hasInput, path) || !Take(&oldPathID, sizeof(oldPathID), hasInput, path))
        return false;
    (void)node;
    // Stays 0 for a JSON null, which clears the reference.
    int32_t instanceID = 0;
    if (!json.IsNull())
    {
        if (!json.IsObject() || !(json.HasMember("ref") || json.HasMember("shader") || json.HasMember("builtin")))
            return Fail(path, "needs a reference {\"ref\": id}, {\"shader\": name}, {\"builtin\": name, \"class\": class} or null");
        std::string error;
        instanceID = m_Resolve(json, error);
        // From the resolver 0 means failure, so an empty reference can be written only as null.
        if (instanceID == 0)
            return Fail(path, error);
    }
    const int64_t pathID = 0;
    // The instance id takes the file id's place with a path id of 0: 4 + 8 bytes, the same size as
    // the reference skipped above.
    Put(&instanceID, sizeof(instanceID));
    Put(&pathID, sizeof(pathID));
    return true;
}

// Expects an array node whose first child is the element count and whose second describes one
// element. It either copies the old elements or replaces all of them from a JSON text or list;
// there is no merging by index.
bool FieldWriter::WriteArray(const TypeTreeIterator& node, const JsonValue* json, bool hasInput, const std::string& path)
{
    const TypeTreeIterator sizeNode = node.FirstChild();
    const TypeTreeIterator dataNode = sizeNode ? sizeNode.Next() : TypeTreeIterator();
    if (!sizeNode || !dataNode)
        return Fail(path, "array without size and data");
    int32_t count = 0;
    if (!Take(&count, sizeof(count), hasInput, path))
        return false;
    if (count < 0)
        return Fail(path, "negative element count");

    // Nothing given: the count and every element are copied. Without input the count is 0, so the
    // result is an empty array.
    if (json == nullptr)
    {
        Put(&count, sizeof(count));
        for (int32_t i = 0; i < count; ++i)
        {
            if (!Walk(dataNode, nullptr, hasInput, path + "[" + std::to_string(i) + "]"))
                return false;
        }
        return true;
    }

    // The current elements are skipped: the JSON replaces the whole array.
    std::vector<uint8_t> kept;
    // Walk is the only way to find where elements of varying size end, but it also writes. The
    // real output is set aside during the skip, so the old elements land in an empty buffer, and
    // the second swap brings the output back. Skipping three floats moves the read position by 12
    // and leaves the output as it was.
    kept.swap(m_Output);
    for (int32_t i = 0; i < count; ++i)
    {
        if (!Walk(dataNode, nullptr, hasInput, path))
            return false;
    }
    kept.swap(m_Output);

    if (json->IsString())
    {
        // A text is its length and its bytes without a terminator: "Aim" gives the count 3 and
        // three bytes, and any padding comes from the caller's alignment.
        const int32_t length = static_cast<int32_t>(json->GetStringLength());
        Put(&length, sizeof(length));
        Put(json->GetString(), static_cast<size_t>(length));
        return true;
    }
    if (!json->IsArray())
        return Fail(path, "needs an array");
    const int32_t newCount = static_cast<int32_t>(json->Size());
    Put(&newCount, sizeof(newCount));
    for (int32_t i = 0; i < newCount; ++i)
    {
        // New elements have no old bytes to read, so a member left out of an element's object
        // becomes zero instead of keeping the old element's value.
        if (!Walk(dataNode, &(*json)[static_cast<rapidjson::SizeType>(i)], false, path + "[" + std::to_string(i) + "]"))
            return false;
    }
    return true;
}

// Handles one node and everything below it. The order of the cases matters: a reference has
// children too and would otherwise be taken for a nested object. Without JSON a reference does go
// through the last case, which copies its children unchanged.
bool FieldWriter::Walk(const TypeTreeIterator& node, const JsonValue* json, bool hasInput, const std::string& path)
{
    const TypeTreeNode& record = node.GetNode();
    const TypeTreeIterator firstChild = node.FirstChild();
    bool ok = true;
    if (record.m_IsArray != 0)
        ok = WriteArray(node, json, hasInput, path);
    else if (json != nullptr && std::strncmp(node.Type(), "PPtr<", 5) == 0)
        ok = WriteReference(node, *json, hasInput, path);
    else if (!firstChild)
    {
        std::vector<uint8_t> current(record.m_ByteSize > 0 ? static_cast<size_t>(record.m_ByteSize) : 0);
        // Taken even when JSON replaces the value, to bring the read position to the next field.
        ok = Take(current.data(), current.size(), hasInput, path);
        if (ok)
        {
            if (json != nullptr)
                ok = WriteLeaf(node, *json, path);
            else
                Put(current.data(), current.size());
        }
    }
    else if (json != nullptr && (json->IsString() || json->IsArray()) && firstChild.GetNode().m_IsArray != 0)
    {
        // This bypasses Walk for the array node, so the alignment Walk would apply after that node
        // has to be done here.
        ok = WriteArray(firstChild, json, hasInput, path); // texts and vectors: their one child is the array
        // A script field's text carries its padding on that array, not on the text.
        if (ok && (firstChild.GetNode().m_MetaFlags & kTransferMetaFlagAlignBytes) != 0)
            Align(hasInput);
    }
    else
    {
        if (json != nullptr && !json->IsObject())
            return Fail(path, std::string("needs an object for a field of type ") + node.Type());
        // The layout sets the order, not the JSON. A child without a member gets null and copies
        // its old bytes.
        for (TypeTreeIterator child = firstChild; ok && child; child = child.Next())
        {
            const JsonValue* member = nullptr;
            // The path is empty only at the root, so a nested field of the same name is still
            // read.
            const bool heldBack = path.empty() && m_HeldBack != nullptr && std::strcmp(child.Name(), m_HeldBack) == 0;
            if (json != nullptr && !heldBack)
            {
                const auto found = json->FindMember(child.Name());
                if (found != json->MemberEnd())
                    member = &found->value;
            }
            ok = Walk(child, member, hasInput, path.empty() ? child.Name() : path + "." + child.Name());
        }
    }
    if (ok && (record.m_MetaFlags & kTransferMetaFlagAlignBytes) != 0)
        Align(hasInput);
    return ok;
}
} // namespace

bool ReadContentFields(Object& object, const JsonValue& fields, const ContentReferenceResolver& resolve, std::string& error,
                       const char* heldBack)
{
    if (!fields.IsObject())
    {
        error = "\"fields\" must be an object";
        return false;
    }
    TypeTree tree;
    // The tree must describe exactly the bytes written below, so both are made from the same
    // object.
    GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> current(MemoryLabel::Serialization);
    WriteObjectToBuffer(object, current, 0);

    FieldWriter writer(current, resolve, heldBack);
    const TypeTreeIterator root(&tree, 0);
    // Every member must name a field: a misspelt name would silently change nothing.
    for (auto member = fields.MemberBegin(); member != fields.MemberEnd(); ++member)
    {
        // A heldBack member must name a real field as well; only the walk ignores it.
        bool known = false;
        for (TypeTreeIterator child = root.FirstChild(); child && !known; child = child.Next())
            known = std::strcmp(child.Name(), member->name.GetString()) == 0;
        if (!known)
        {
            error = std::string("no field \"") + member->name.GetString() + "\" in " + root.Type();
            return false;
        }
    }
    // The object has not been modified up to here, so a failed walk leaves it as it was.
    if (!writer.Walk(root, &fields, true, ""))
    {
        error = writer.Error();
        return false;
    }
    dynamic_array<uint8_t> updated(MemoryLabel::Serialization);
    updated.assign(writer.Output().data(), writer.Output().data() + writer.Output().size());
    ReadObjectFromBuffer(object, updated, 0);
    return true;
}

// Numbers before a wrong entry are already stored when this fails: [1, 2, "x"] with a count of 3
// sets out[0] and out[1]. A wrong length writes nothing.
bool ReadJsonNumbers(const JsonValue& json, float* out, unsigned count)
{
    if (!json.IsArray() || json.Size() != count)
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        if (!json[i].IsNumber())
            return false;
        out[i] = json[i].GetFloat();
    }
    return true;
}
