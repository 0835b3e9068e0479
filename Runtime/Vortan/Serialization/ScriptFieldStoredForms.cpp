/*
 * Describes how each numeric script value is stored as a static tree of nodes, and walks those
 * trees to declare a type tree, to read through a ConvertingBinaryReader, and to reverse bytes in
 * place. ScriptValueStoredNode is the way in: it maps a kind to the root of its tree, which the
 * caller passes on with the address of a value. The walks tell a leaf from a composite by
 * byteSize, and find a child's memory by adding its memoryOffset to its parent's address. The
 * trees are constant data, so the pointers handed out stay valid. Strings and references have no
 * tree and are declared by their own functions.
 */
#include "Runtime/Vortan/Serialization/ScriptFieldStoredForms.h"

#include <cstring>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
constexpr TransferMetaFlags kValueTypeFlag = 0x200000;
constexpr TransferMetaFlags kHiddenFlag = 0x1;

// A non-zero size is what marks a node as a leaf for the walks below, so size must be 1, 2, 4 or
// 8. The version is 1 and there are no children.
constexpr ScriptStoredNode Leaf(const char* name, const char* type, int32_t size, int32_t offset,
                                TransferMetaFlags flags = 0, bool keep = false)
{
    return {name, type, size, flags, 1, offset, keep, nullptr, 0};
}
// N is deduced from the array, so childCount cannot drift from the table. Only a pointer to the
// children is kept, so the array must have static storage. The size of 0 marks the node as a
// composite.
template <int N>
constexpr ScriptStoredNode Composite(const char* name, const char* type, TransferMetaFlags flags, int32_t version,
                                     int32_t offset, const ScriptStoredNode (&children)[N])
{
    return {name, type, 0, flags, version, offset, false, children, N};
}

// A bool is declared with the type name of an unsigned byte, so both kinds have the same stored
// form.
constexpr ScriptStoredNode kBool = Leaf(nullptr, "UInt8", 1, 0);
constexpr ScriptStoredNode kSInt8 = Leaf(nullptr, "SInt8", 1, 0);
constexpr ScriptStoredNode kUInt8 = Leaf(nullptr, "UInt8", 1, 0);
constexpr ScriptStoredNode kSInt16 = Leaf(nullptr, "SInt16", 2, 0);
constexpr ScriptStoredNode kUInt16 = Leaf(nullptr, "UInt16", 2, 0);
constexpr ScriptStoredNode kSInt32 = Leaf(nullptr, "int", 4, 0);
constexpr ScriptStoredNode kUInt32 = Leaf(nullptr, "unsigned int", 4, 0);
constexpr ScriptStoredNode kSInt64 = Leaf(nullptr, "SInt64", 8, 0);
constexpr ScriptStoredNode kUInt64 = Leaf(nullptr, "UInt64", 8, 0);
constexpr ScriptStoredNode kFloat = Leaf(nullptr, "float", 4, 0);
constexpr ScriptStoredNode kDouble = Leaf(nullptr, "double", 8, 0);

// Offsets count bytes from the start of the enclosing value, not from the previous leaf.
constexpr ScriptStoredNode kXY[] = {Leaf("x", "float", 4, 0), Leaf("y", "float", 4, 4)};
constexpr ScriptStoredNode kXYZ[] = {Leaf("x", "float", 4, 0), Leaf("y", "float", 4, 4), Leaf("z", "float", 4, 8)};
constexpr ScriptStoredNode kXYZW[] = {Leaf("x", "float", 4, 0), Leaf("y", "float", 4, 4), Leaf("z", "float", 4, 8),
                                      Leaf("w", "float", 4, 12)};
constexpr ScriptStoredNode kRectChildren[] = {Leaf("x", "float", 4, 0), Leaf("y", "float", 4, 4),
                                              Leaf("width", "float", 4, 8), Leaf("height", "float", 4, 12)};
constexpr ScriptStoredNode kRGBA[] = {Leaf("r", "float", 4, 0, kHiddenFlag), Leaf("g", "float", 4, 4, kHiddenFlag),
                                      Leaf("b", "float", 4, 8, kHiddenFlag), Leaf("a", "float", 4, 12, kHiddenFlag)};
// Declared as one 32-bit number, though memory holds four separate colour bytes. The last argument
// sets keepByteOrder, which ReadLeaf and ReverseScriptStoredValues both honour.
constexpr ScriptStoredNode kPacked[] = {Leaf("rgba", "unsigned int", 4, 0, kHiddenFlag, true)};
constexpr ScriptStoredNode kBits[] = {Leaf("m_Bits", "unsigned int", 4, 0, 0x400001)};
// Both entries share kXYZ, whose offsets are relative to the vector and add up during the walk: z
// of the second vector lies at 12 + 8 = 20.
constexpr ScriptStoredNode kBoundsChildren[] = {Composite(nullptr, "Vector3f", kValueTypeFlag, 1, 0, kXYZ),
                                                Composite(nullptr, "Vector3f", kValueTypeFlag, 1, 12, kXYZ)};

// Row i, column j is stored as "eij" in row order; memory holds the matrix column by column.
#define TAVIX_MATRIX_ELEMENT(i, j) Leaf("e" #i #j, "float", 4, ((j) * 4 + (i)) * 4)
// The order of the entries is the stored order, while each offset points into column-major memory.
// For e01 it is (1 * 4 + 0) * 4 = 16, for e10 it is (0 * 4 + 1) * 4 = 4. Reordering the entries
// would change the declared layout but not where a value lands.
constexpr ScriptStoredNode kMatrixChildren[] = {
    TAVIX_MATRIX_ELEMENT(0, 0), TAVIX_MATRIX_ELEMENT(0, 1), TAVIX_MATRIX_ELEMENT(0, 2), TAVIX_MATRIX_ELEMENT(0, 3),
    TAVIX_MATRIX_ELEMENT(1, 0), TAVIX_MATRIX_ELEMENT(1, 1), TAVIX_MATRIX_ELEMENT(1, 2), TAVIX_MATRIX_ELEMENT(1, 3),
    TAVIX_MATRIX_ELEMENT(2, 0), TAVIX_MATRIX_ELEMENT(2, 1), TAVIX_MATRIX_ELEMENT(2, 2), TAVIX_MATRIX_ELEMENT(2, 3),
    TAVIX_MATRIX_ELEMENT(3, 0), TAVIX_MATRIX_ELEMENT(3, 1), TAVIX_MATRIX_ELEMENT(3, 2), TAVIX_MATRIX_ELEMENT(3, 3)};
#undef TAVIX_MATRIX_ELEMENT

constexpr ScriptStoredNode kVector2 = Composite(nullptr, "Vector2f", kValueTypeFlag, 1, 0, kXY);
constexpr ScriptStoredNode kVector3 = Composite(nullptr, "Vector3f", kValueTypeFlag, 1, 0, kXYZ);
constexpr ScriptStoredNode kVector4 = Composite(nullptr, "Vector4f", kValueTypeFlag, 1, 0, kXYZW);
constexpr ScriptStoredNode kQuaternion = Composite(nullptr, "Quaternionf", kValueTypeFlag, 1, 0, kXYZW);
constexpr ScriptStoredNode kRect = Composite(nullptr, "Rectf", 0, 2, 0, kRectChildren);
constexpr ScriptStoredNode kMatrix = Composite(nullptr, "Matrix4x4f", 0, 1, 0, kMatrixChildren);
constexpr ScriptStoredNode kBounds = Composite(nullptr, "AABB", 0, 1, 0, kBoundsChildren);
constexpr ScriptStoredNode kColor = Composite(nullptr, "ColorRGBA", kValueTypeFlag, 1, 0, kRGBA);
// Shares its type name with kColor; the version, 2 against 1, and the children tell the two forms
// apart.
constexpr ScriptStoredNode kColor32 = Composite(nullptr, "ColorRGBA", 0, 2, 0, kPacked);
constexpr ScriptStoredNode kLayerMask = Composite(nullptr, "BitField", 0, 2, 0, kBits);

// The two vectors of a bounds are named; the table above leaves their names to this.
const char* ChildName(const ScriptStoredNode& parent, int32_t index)
{
    // The table is recognised by its address, so this works only while a bounds node points at
    // this very array and not at a copy.
    if (parent.children == kBoundsChildren)
        return index == 0 ? "m_Center" : "m_Extent";
    return parent.children[index].name;
}

// Floats travel through the unsigned type of the same width, so their bits are copied without
// numeric conversion. The memcpy puts no alignment demand on destination.
void ReadLeaf(ConvertingBinaryReader& reader, const ScriptStoredNode& leaf, unsigned char* destination)
{
    switch (leaf.byteSize)
    {
        case 1:
        {
            const uint8_t value = reader.ReadStoredValue<uint8_t>();
            std::memcpy(destination, &value, 1);
            break;
        }
        case 2:
        {
            const uint16_t value = reader.ReadStoredValue<uint16_t>();
            std::memcpy(destination, &value, 2);
            break;
        }
        case 4:
        {
            uint32_t value = reader.ReadStoredValue<uint32_t>();
            // A swapping reader has already reversed the number; reversing it again restores the
            // order in the file. Stored bytes 1, 2, 3, 4 thus reach memory as 1, 2, 3, 4.
            if (leaf.keepByteOrder && reader.IsSwapping())
                value = __builtin_bswap32(value);
            std::memcpy(destination, &value, 4);
            break;
        }
        // Takes the 8-byte leaves, the one remaining size a leaf may have.
        default:
        {
            const uint64_t value = reader.ReadStoredValue<uint64_t>();
            std::memcpy(destination, &value, 8);
            break;
        }
    }
}
} // namespace

const ScriptStoredNode* ScriptValueStoredNode(ScriptFieldKind kind)
{
    switch (kind)
    {
        case ScriptFieldKind::Bool: return &kBool;
        // A managed char is a 16-bit code unit, so it shares the node of an unsigned short.
        case ScriptFieldKind::Char: return &kUInt16;
        case ScriptFieldKind::SInt8: return &kSInt8;
        case ScriptFieldKind::UInt8: return &kUInt8;
        case ScriptFieldKind::SInt16: return &kSInt16;
        case ScriptFieldKind::UInt16: return &kUInt16;
        case ScriptFieldKind::SInt32: return &kSInt32;
        case ScriptFieldKind::UInt32: return &kUInt32;
        case ScriptFieldKind::SInt64: return &kSInt64;
        case ScriptFieldKind::UInt64: return &kUInt64;
        case ScriptFieldKind::Float: return &kFloat;
        case ScriptFieldKind::Double: return &kDouble;
        case ScriptFieldKind::Vector2: return &kVector2;
        case ScriptFieldKind::Vector3: return &kVector3;
        case ScriptFieldKind::Vector4: return &kVector4;
        case ScriptFieldKind::Quaternion: return &kQuaternion;
        case ScriptFieldKind::Rect: return &kRect;
        case ScriptFieldKind::Matrix4x4: return &kMatrix;
        case ScriptFieldKind::Bounds: return &kBounds;
        case ScriptFieldKind::Color: return &kColor;
        case ScriptFieldKind::Color32: return &kColor32;
        case ScriptFieldKind::LayerMask: return &kLayerMask;
        // Callers that dereference the result must rule these kinds out first.
        default: return nullptr;
    }
}

// The stream handlers make the same test in AlignsAfter. The two must stay equal, or the declared
// padding would no longer describe the bytes written.
bool ScriptKindAlignsAfter(ScriptFieldKind kind)
{
    const int size = ScriptFieldKindByteSize(kind);
    return size == 1 || size == 2;
}

core::string ScriptReferenceTypeName(const char* className)
{
    core::string name("PPtr<$");
    // A null class name leaves the brackets with only the dollar sign: "PPtr<$>".
    name += className != nullptr ? className : "";
    name += '>';
    return name;
}

void DeclareScriptStoredNode(TypeTreeBuilder& builder, const ScriptStoredNode& node, const char* name,
                             const void* address, TransferMetaFlags metaFlags)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(address);
    // The caller's flags go to this node alone; the recursion below passes 0, so children carry
    // just the flags from their table.
    builder.BeginTransfer(name, node.typeName, bytes, node.metaFlags | metaFlags);
    if (node.version != 1)
        builder.SetVersion(node.version);
    if (node.byteSize != 0)
    {
        builder.SetByteSize(node.byteSize);
    }
    else
    {
        for (int32_t i = 0; i < node.childCount; ++i)
        {
            const ScriptStoredNode& child = node.children[i];
            // A null address is handed down as null rather than as a small offset that would look
            // like a real pointer.
            DeclareScriptStoredNode(builder, child, ChildName(node, i),
                                    bytes != nullptr ? bytes + child.memoryOffset : nullptr, 0);
        }
    }
    builder.EndTransfer();
}

void DeclareScriptStringNode(TypeTreeBuilder& builder, const char* name, const void* address, TransferMetaFlags metaFlags)
{
    builder.BeginTransfer(name, "string", address, metaFlags);
    builder.BeginArrayTransfer("Array", "Array", nullptr, kHiddenFlag);
    builder.BeginTransfer("data", "char", nullptr, 0);
    builder.SetByteSize(1);
    builder.EndTransfer();
    builder.EndArrayTransfer();
    // Called once the array is closed but while the string is still open, so the padding follows
    // the characters. WriteString in the stream code produces the same order: count, bytes,
    // padding.
    builder.Align();
    builder.EndTransfer();
}

// The two numbers take 4 + 8 = 12 bytes, the size the stream reader assumes for a stored
// reference.
void DeclareScriptReferenceNode(TypeTreeBuilder& builder, const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    builder.BeginTransfer(name, typeName, nullptr, metaFlags);
    builder.BeginTransfer("m_FileID", "int", nullptr, kHiddenFlag);
    builder.SetByteSize(4);
    builder.EndTransfer();
    builder.BeginTransfer("m_PathID", "SInt64", nullptr, kHiddenFlag);
    builder.SetByteSize(8);
    builder.EndTransfer();
    builder.EndTransfer();
}

// Works in mutual recursion with ReadScriptStoredNode: this one reads what is already entered, the
// other enters each child by name and comes back here. A matrix element named e01 therefore lands
// at value + 16 wherever it stands in the file.
void ReadEnteredScriptStoredNode(ConvertingBinaryReader& reader, const ScriptStoredNode& node, unsigned char* value)
{
    if (node.byteSize != 0)
    {
        ReadLeaf(reader, node, value);
        return;
    }
    for (int32_t i = 0; i < node.childCount; ++i)
    {
        const ScriptStoredNode& child = node.children[i];
        ReadScriptStoredNode(reader, child, ChildName(node, i), value + child.memoryOffset);
    }
}

int ReadScriptStoredNode(ConvertingBinaryReader& reader, const ScriptStoredNode& node, const char* name,
                         unsigned char* value)
{
    ConvertingBinaryReader::ConversionFunction conversion = nullptr;
    // A composite stored under another type name is still entered: its children are matched by name.
    const int result = reader.BeginTransfer(name, node.typeName, &conversion, node.byteSize == 0);
    if (result == ConvertingBinaryReader::kNotStored)
        return result;
    // A positive result means the stored field can be read by the node's own shape. With another
    // non-zero result the conversion does the work, and if there is none the value keeps its
    // bytes.
    if (result > 0)
        ReadEnteredScriptStoredNode(reader, node, value);
    else if (conversion != nullptr)
        conversion(value, reader);
    // Closes the entry on both paths above. The early return skips it because nothing was entered.
    reader.EndTransfer();
    return result;
}

// Goes leaf by leaf and, for each leaf, across all values. valueBytes is the stride of the whole
// value and is passed down unchanged: for two 12-byte vectors, x is reversed at 0 and 12, then y
// at 4 and 16, then z at 8 and 20.
void ReverseScriptStoredValues(const ScriptStoredNode& node, unsigned char* values, int32_t valueBytes, int32_t count)
{
    if (node.byteSize == 0)
    {
        for (int32_t c = 0; c < node.childCount; ++c)
            ReverseScriptStoredValues(node.children[c], values + node.children[c].memoryOffset, valueBytes, count);
        return;
    }
    if (node.keepByteOrder || node.byteSize == 1)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        unsigned char* leaf = values + static_cast<size_t>(i) * static_cast<size_t>(valueBytes);
        // Swaps from both ends inwards; for 4 bytes these are the pairs 0 and 3, then 1 and 2.
        for (int32_t a = 0, b = node.byteSize - 1; a < b; ++a, --b)
        {
            const unsigned char swap = leaf[a];
            leaf[a] = leaf[b];
            leaf[b] = swap;
        }
    }
}
