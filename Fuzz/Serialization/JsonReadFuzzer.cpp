// Arbitrary text through the JSON reader into a record that holds every value type the JSON
// back-ends carry, then the record written back out: the writer's text must always parse again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace
{
// Reads unnamed elements from whatever array it is given.
struct UnnamedTriple
{
    int a = 0;
    float b = 0.0f;
    core::string c;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(a, nullptr);
        transfer.Transfer(b, nullptr);
        transfer.Transfer(c, nullptr);
    }
};

struct Nested
{
    Vector3f position;
    std::vector<Nested> children;
    std::vector<UnnamedTriple> triples;

    static const char* GetTypeString() { return "FuzzNested"; }
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(triples, "triples");
        transfer.Transfer(children, "children");
    }
};

struct EveryValue
{
    bool flag = false;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    uint8_t byteBool = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    uint64_t hex = 0;
    float f = 0.0f;
    double d = 0.0;
    int32_t skippable = 0;
    core::string text;
    std::string standardText;
    Vector2f v2{0, 0};
    Vector3f v3{0, 0, 0};
    Vector4f v4{0, 0, 0, 0};
    Quaternionf q{0, 0, 0, 1};
    Rectf rect{0, 0, 0, 0};
    ColorRGBAf color{0, 0, 0, 0};
    ColorRGBA32 color32{0, 0, 0, 0};
    Matrix4x4f matrix{Matrix4x4f::identity};
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    BitField mask;
    Keyframe key{0.0f, 0.0f};
    AnimationCurve curve;
    Gradient gradient;
    RectOffset offset;
    GUIStyleState state;
    GUIStyle style;
    PPtr<Object> reference;
    Nested nested;

    dynamic_array<uint8_t> bytes;
    dynamic_array<int> ints;
    dynamic_array<float> floats;
    std::vector<int64_t> longs;
    std::vector<uint64_t> hexes;
    std::vector<double> doubles;
    std::vector<core::string> texts;
    dynamic_array<Vector3f> vectors;
    std::vector<Quaternionf> rotations;
    std::vector<Rectf> rects;
    std::vector<Matrix4x4f> matrices;
    std::vector<AABB> boxes;
    std::vector<ColorRGBAf> colors;
    std::vector<ColorRGBA32> colors32;
    std::vector<BitField> masks;
    std::vector<Keyframe> keys;
    std::vector<AnimationCurve> curves;
    std::vector<Gradient> gradients;
    std::vector<RectOffset> offsets;
    std::vector<GUIStyle> styles;
    std::vector<PPtr<Object>> references;

    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Transfer(byteBool, "byteBool", kTransferMetaFlagByteIsBoolean);
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(hex, "hex", kTransferMetaFlagHexadecimal64);
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(skippable, "skippable", kTransferMetaFlagSkippableInJson);
        transfer.Transfer(text, "text");
        transfer.Transfer(standardText, "standardText");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
        transfer.Transfer(v4, "v4");
        transfer.Transfer(q, "q");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(color, "color");
        transfer.Transfer(color32, "color32");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(key, "key");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(state, "state");
        transfer.Transfer(style, "style");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(nested, "nested");
        transfer.Transfer(bytes, "bytes", kTransferMetaFlagByteIsBoolean);
        transfer.Transfer(ints, "ints");
        transfer.Transfer(floats, "floats");
        transfer.Transfer(longs, "longs");
        transfer.Transfer(hexes, "hexes", kTransferMetaFlagHexadecimal64);
        transfer.Transfer(doubles, "doubles");
        transfer.Transfer(texts, "texts");
        transfer.Transfer(vectors, "vectors");
        transfer.Transfer(rotations, "rotations");
        transfer.Transfer(rects, "rects");
        transfer.Transfer(matrices, "matrices");
        transfer.Transfer(boxes, "boxes");
        transfer.Transfer(colors, "colors");
        transfer.Transfer(colors32, "colors32");
        transfer.Transfer(masks, "masks");
        transfer.Transfer(keys, "keys");
        transfer.Transfer(curves, "curves");
        transfer.Transfer(gradients, "gradients");
        transfer.Transfer(offsets, "offsets");
        transfer.Transfer(styles, "styles");
        transfer.Transfer(references, "references");
    }
};
// The record written back out: the writer's text must always parse again. Records always write
// every member, so a record read from text nested right up to the limit may write one level deeper;
// any other refusal is a fault of the writer.
void CheckRoundTrip(EveryValue& record, TransferOptions flags, bool pretty)
{
    core::string written;
    {
        JsonTransferWriter writer(flags);
        writer.Transfer(record, "record");
        writer.WriteToString(written, pretty);
    }
    JsonTransferReader again(written.c_str(), flags);
    if (again.HasParseError() && again.GetParseError() != JsonTransferReader::kNestingTooDeep)
        std::abort();
    EveryValue second;
    again.Transfer(second, "record");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // Text that does not parse leaves the record as it was made: its round trip, the same for every
    // such input, is checked here once instead of in each run (it cost half of every run).
    for (int options = 0; options < 8; ++options)
    {
        EveryValue record;
        CheckRoundTrip(record, (options & 1 ? kTransferFileRelativeReferences : 0) | (options & 2 ? kTransferSkipMarkedJsonMembers : 0),
                       (options & 4) != 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the transfer flags and the parse mode; the rest is the text.
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const TransferOptions flags = options & (kTransferFileRelativeReferences | kTransferSkipMarkedJsonMembers);
    const bool inSitu = (options & 0x80) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    EveryValue record;
    bool parsed = false;
    {
        JsonTransferReader reader(text.data(), flags, MemoryLabel::TempAlloc, inSitu);
        parsed = !reader.HasParseError();
        // The whole text as the record, and its member "record" as a second one.
        record.Transfer(reader);
        reader.Transfer(record, "record");
    }
    if (parsed)
        CheckRoundTrip(record, flags, (options & 0x40) != 0);
    return 0;
}
