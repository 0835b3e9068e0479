#include "Runtime/Materials/ShaderSourceBuilder.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalArguments.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/opengles/VertexAttributesGLES.h"
#include "Runtime/Materials/MetalTextCheck.h"
#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Serialization/Json/JsonDocument.h"

namespace
{
// The input slots of a GLSL program's vertex channels start here in a channel binding's target.
constexpr int32_t kFirstVertexInputTarget = 12;
// Parameter type numbers of the stored layout.
constexpr int32_t kParameterTypeFloat = 0;

struct BuildContext
{
    const ShaderSourceFileReader& readFile;
    core::string& error;
    ShaderSourceBuildResult& result;
    std::vector<dynamic_array<uint8_t>> entries;
    // The Metal chunk's entries, one beside each GLES entry (same blob index).
    std::vector<dynamic_array<uint8_t>> metalEntries;
    // The Metal texts to prove once the whole shader is read, and what a failure names.
    std::vector<core::string> metalTexts;
    std::vector<core::string> metalTextNames;
    const SerializedShader* shader = nullptr;
    // The pass being read and the vertex stage's outputs in declaration order: the fragment stage's
    // inputs take the location of the output of the same name.
    core::string passName;
    std::vector<core::string> vertexOutputs;
    // Uniforms the description lists under "globals": values the engine sets for every draw (camera
    // textures, per-draw matrices) rather than properties of the shader.
    std::vector<core::string> globals;

    bool Fail(const core::string& message)
    {
        error = message;
        return false;
    }
    void NameShader(const core::string& name)
    {
        if (!name.empty() && std::find(result.namedShaders.begin(), result.namedShaders.end(), name) == result.namedShaders.end())
            result.namedShaders.push_back(name);
    }
};

core::string StringMember(const JsonValue& object, const char* name)
{
    auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsString())
        return core::string();
    return core::string(found->value.GetString(), found->value.GetStringLength());
}

bool ReadTags(const JsonValue& object, SerializedTagMap& tags, BuildContext& context)
{
    auto found = object.FindMember("tags");
    if (found == object.MemberEnd())
        return true;
    if (!found->value.IsObject())
        return context.Fail("\"tags\" must be an object of strings");
    for (auto& tag : found->value.GetObject())
    {
        if (!tag.value.IsString())
            return context.Fail(Format("tag \"%s\" must be a string", tag.name.GetString()));
        const int32_t value = ShaderTagRegistry::GetOrAddTag(core::string(tag.value.GetString()));
        tags.tags[ShaderTagRegistry::GetOrAddTag(core::string(tag.name.GetString()))] = value;
    }
    return true;
}

bool ReadProperties(const JsonValue& root, SerializedShader& shader, BuildContext& context)
{
    static const char* const kTypeNames[] = {"Color", "Vector", "Float", "Range", "Texture"};
    auto found = root.FindMember("properties");
    if (found == root.MemberEnd())
        return true;
    if (!found->value.IsArray())
        return context.Fail("\"properties\" must be an array");
    for (const JsonValue& entry : found->value.GetArray())
    {
        if (!entry.IsObject())
            return context.Fail("a property must be an object");
        SerializedProperty property;
        property.m_Name = StringMember(entry, "name");
        property.m_Description = StringMember(entry, "description");
        if (property.m_Name.empty())
            return context.Fail("a property has no \"name\"");
        const core::string type = StringMember(entry, "type");
        auto typeName = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                     [&type](const char* name) { return type == name; });
        if (typeName == std::end(kTypeNames))
            return context.Fail(Format("property '%s' has an unknown type '%s'", property.m_Name.c_str(), type.c_str()));
        property.m_Type = static_cast<int32_t>(typeName - std::begin(kTypeNames));
        auto defaults = entry.FindMember("default");
        if (defaults != entry.MemberEnd())
        {
            if (defaults->value.IsNumber())
                property.m_DefValue[0] = defaults->value.GetFloat();
            else if (defaults->value.IsArray() && defaults->value.Size() <= 4)
            {
                for (rapidjson::SizeType i = 0; i < defaults->value.Size(); ++i)
                {
                    if (!defaults->value[i].IsNumber())
                        return context.Fail(Format("property '%s' has a default that is not a number", property.m_Name.c_str()));
                    property.m_DefValue[i] = defaults->value[i].GetFloat();
                }
            }
            else if (defaults->value.IsString() && property.m_Type == kSerializedPropertyTexture)
                property.m_DefTexture.m_DefaultName = defaults->value.GetString();
            else
                return context.Fail(Format("property '%s' has a malformed default", property.m_Name.c_str()));
        }
        if (property.m_Type == kSerializedPropertyTexture)
        {
            property.m_DefTexture.m_TexDim = 2;
            auto dimension = entry.FindMember("dimension");
            if (dimension != entry.MemberEnd() && dimension->value.IsInt())
                property.m_DefTexture.m_TexDim = dimension->value.GetInt();
        }
        shader.m_PropInfo.m_Props.push_back(std::move(property));
    }
    return true;
}

// A pass state may be written by the name of its value ("zTest": "LEqual") as well as by the number.
struct StateValueName
{
    const char* name;
    int value;
};

constexpr StateValueName kCompareNames[] = {
    {"Disabled", kFuncDisabled}, {"Never", kFuncNever},       {"Less", kFuncLess},     {"Equal", kFuncEqual},
    {"LEqual", kFuncLEqual},     {"Greater", kFuncGreater},   {"NotEqual", kFuncNotEqual}, {"GEqual", kFuncGEqual},
    {"Always", kFuncAlways},     {nullptr, 0},
};
constexpr StateValueName kCullNames[] = {{"Off", kCullOff}, {"Front", kCullFront}, {"Back", kCullBack}, {nullptr, 0}};
constexpr StateValueName kSwitchNames[] = {{"Off", 0}, {"On", 1}, {nullptr, 0}};
constexpr StateValueName kBlendNames[] = {
    {"Zero", kBlendZero},
    {"One", kBlendOne},
    {"DstColor", kBlendDstColor},
    {"SrcColor", kBlendSrcColor},
    {"OneMinusDstColor", kBlendOneMinusDstColor},
    {"SrcAlpha", kBlendSrcAlpha},
    {"OneMinusSrcColor", kBlendOneMinusSrcColor},
    {"DstAlpha", kBlendDstAlpha},
    {"OneMinusDstAlpha", kBlendOneMinusDstAlpha},
    {"SrcAlphaSaturate", kBlendSrcAlphaSaturate},
    {"OneMinusSrcAlpha", kBlendOneMinusSrcAlpha},
    {nullptr, 0},
};
constexpr StateValueName kBlendOpNames[] = {{"Add", kBlendOpAdd}, {"Sub", kBlendOpSub}, {"RevSub", kBlendOpRevSub},
                                            {"Min", kBlendOpMin}, {"Max", kBlendOpMax}, {nullptr, 0}};
constexpr StateValueName kStencilOpNames[] = {
    {"Keep", kStencilOpKeep},       {"Zero", kStencilOpZero},         {"Replace", kStencilOpReplace},
    {"IncrSat", kStencilOpIncrSat}, {"DecrSat", kStencilOpDecrSat},   {"Invert", kStencilOpInvert},
    {"IncrWrap", kStencilOpIncrWrap}, {"DecrWrap", kStencilOpDecrWrap}, {nullptr, 0},
};

// Where a state key is stored and the names its values may take (null: numbers only).
struct StateSlot
{
    SerializedShaderFloatValue* value = nullptr;
    const StateValueName* names = nullptr;
};

StateSlot FindStateSlot(SerializedShaderState& state, const char* key)
{
    struct Field
    {
        const char* key;
        SerializedShaderFloatValue SerializedShaderState::*member;
        const StateValueName* names;
    };
    static const Field kStateFields[] = {
        {"zTest", &SerializedShaderState::zTest, kCompareNames},
        {"zWrite", &SerializedShaderState::zWrite, kSwitchNames},
        {"culling", &SerializedShaderState::culling, kCullNames},
        {"offsetFactor", &SerializedShaderState::offsetFactor, nullptr},
        {"offsetUnits", &SerializedShaderState::offsetUnits, nullptr},
        {"alphaToMask", &SerializedShaderState::alphaToMask, kSwitchNames},
        {"stencilReadMask", &SerializedShaderState::stencilReadMask, nullptr},
        {"stencilWriteMask", &SerializedShaderState::stencilWriteMask, nullptr},
        {"stencilRef", &SerializedShaderState::stencilRef, nullptr},
    };
    struct BlendField
    {
        const char* key;
        SerializedShaderFloatValue SerializedShaderRTBlendState::*member;
        const StateValueName* names;
    };
    static const BlendField kBlendFields[] = {
        {"srcBlend", &SerializedShaderRTBlendState::srcBlend, kBlendNames},
        {"destBlend", &SerializedShaderRTBlendState::destBlend, kBlendNames},
        {"srcBlendAlpha", &SerializedShaderRTBlendState::srcBlendAlpha, kBlendNames},
        {"destBlendAlpha", &SerializedShaderRTBlendState::destBlendAlpha, kBlendNames},
        {"blendOp", &SerializedShaderRTBlendState::blendOp, kBlendOpNames},
        {"blendOpAlpha", &SerializedShaderRTBlendState::blendOpAlpha, kBlendOpNames},
        {"colMask", &SerializedShaderRTBlendState::colMask, nullptr},
    };
    struct StencilField
    {
        const char* key;
        SerializedShaderFloatValue SerializedStencilOp::*member;
        const StateValueName* names;
    };
    static const StencilField kStencilFields[] = {
        {"stencilComp", &SerializedStencilOp::comp, kCompareNames},
        {"stencilPass", &SerializedStencilOp::pass, kStencilOpNames},
        {"stencilFail", &SerializedStencilOp::fail, kStencilOpNames},
        {"stencilZFail", &SerializedStencilOp::zFail, kStencilOpNames},
    };
    for (const StencilField& field : kStencilFields)
    {
        if (std::strcmp(field.key, key) == 0)
            return {&(state.stencilOp.*field.member), field.names};
    }
    for (const Field& field : kStateFields)
    {
        if (std::strcmp(field.key, key) == 0)
            return {&(state.*field.member), field.names};
    }
    for (const BlendField& field : kBlendFields)
    {
        if (std::strcmp(field.key, key) == 0)
            return {&(state.rtBlend[0].*field.member), field.names};
    }
    return {};
}

// The value a state name stands for, or false when the text names none (it is then a property name).
bool LookUpStateName(const StateValueName* names, const char* text, int& value)
{
    for (; names != nullptr && names->name != nullptr; ++names)
    {
        if (std::strcmp(names->name, text) == 0)
        {
            value = names->value;
            return true;
        }
    }
    return false;
}

bool ReadState(const JsonValue& pass, SerializedShaderState& state, BuildContext& context)
{
    auto found = pass.FindMember("state");
    if (found == pass.MemberEnd())
        return true;
    if (!found->value.IsObject())
        return context.Fail("\"state\" must be an object");
    for (auto& member : found->value.GetObject())
    {
        const StateSlot slot = FindStateSlot(state, member.name.GetString());
        if (slot.value == nullptr)
            return context.Fail(Format("unknown pass state \"%s\"", member.name.GetString()));
        int named = 0;
        if (member.value.IsNumber())
            slot.value->val = member.value.GetFloat();
        else if (member.value.IsString() && LookUpStateName(slot.names, member.value.GetString(), named))
            slot.value->val = static_cast<float>(named);
        else if (member.value.IsString())
            slot.value->name.Init(member.value.GetString()); // taken from this material property
        else
            return context.Fail(
                Format("pass state \"%s\" must be a number, a value name or a property name", member.name.GetString()));
    }
    return true;
}

// Where the `#ifdef NAME` block lies: from its "#ifdef" line (opening) through the line of its matching
// #endif (close); its body runs from bodyStart to bodyEnd. False when there is none.
struct BlockRange
{
    size_t opening = 0;
    size_t bodyStart = 0;
    size_t bodyEnd = 0;
    size_t close = 0;
};
bool FindBlock(const core::string& source, const char* name, BlockRange& range)
{
    const core::string opening = core::string("#ifdef ") + name;
    size_t at = source.find(opening);
    while (at != core::string::npos)
    {
        const size_t end = at + opening.size();
        if ((at == 0 || source[at - 1] == '\n') && (end == source.size() || source[end] == '\n' || source[end] == '\r' ||
                                                    source[end] == ' '))
            break;
        at = source.find(opening, end);
    }
    if (at == core::string::npos)
        return false;
    size_t line = source.find('\n', at);
    int depth = 1;
    const size_t start = line == core::string::npos ? source.size() : line + 1;
    size_t cursor = start;
    while (cursor < source.size())
    {
        size_t next = source.find('\n', cursor);
        if (next == core::string::npos)
            next = source.size();
        size_t first = source.find_first_not_of(" \t", cursor);
        if (first < next)
        {
            if (source.compare(first, 3, "#if") == 0)
                ++depth;
            else if (source.compare(first, 6, "#endif") == 0 && --depth == 0)
            {
                range = BlockRange{at, start, cursor, std::min(next + 1, source.size())};
                return true;
            }
        }
        cursor = next + 1;
    }
    return false;
}

// The text of the `#ifdef NAME` block up to its matching #endif (nested conditionals kept); false
// when there is none.
bool ExtractBlock(const core::string& source, const char* name, core::string& block)
{
    BlockRange range;
    if (!FindBlock(source, name, range))
        return false;
    block = source.substr(range.bodyStart, range.bodyEnd - range.bodyStart);
    return true;
}

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whitespace-separated words of a declaration up to its ';'.
std::vector<core::string> DeclarationWords(const core::string& text, size_t from, size_t& end)
{
    std::vector<core::string> words;
    end = text.find(';', from);
    if (end == core::string::npos)
        end = text.size();
    size_t cursor = from;
    while (cursor < end)
    {
        while (cursor < end && !IsIdentifierChar(text[cursor]) && text[cursor] != '[')
            ++cursor;
        size_t wordEnd = cursor;
        while (wordEnd < end && (IsIdentifierChar(text[wordEnd]) || text[wordEnd] == '[' || text[wordEnd] == ']'))
            ++wordEnd;
        if (wordEnd > cursor)
            words.push_back(text.substr(cursor, wordEnd - cursor));
        cursor = wordEnd;
    }
    return words;
}

// Positions of `keyword` used as a whole word at the start of a declaration.
std::vector<size_t> FindDeclarations(const core::string& text, const char* keyword)
{
    std::vector<size_t> found;
    const size_t length = std::strlen(keyword);
    for (size_t at = text.find(keyword); at != core::string::npos; at = text.find(keyword, at + length))
    {
        const bool startsWord = at == 0 || !IsIdentifierChar(text[at - 1]);
        const bool endsWord = at + length < text.size() && (text[at + length] == ' ' || text[at + length] == '\t');
        if (startsWord && endsWord)
            found.push_back(at + length);
    }
    return found;
}

bool IsPrecision(const core::string& word)
{
    return word == "lowp" || word == "mediump" || word == "highp";
}

// Whether a uniform name is one the engine fills: a property of the shader, a texture property's
// companion vector, a built-in value or a per-draw matrix.
bool IsEngineValueName(const core::string& name, const SerializedShader& shader)
{
    for (const SerializedProperty& property : shader.m_PropInfo.m_Props)
    {
        if (property.m_Name == name)
            return true;
        if (property.m_Type == kSerializedPropertyTexture)
        {
            for (const char* suffix : {"_ST", "_TexelSize", "_HDR"})
            {
                if (name == property.m_Name + suffix)
                    return true;
            }
        }
    }
    int instanceMatrix = 0;
    return ShaderPropertyID(name.c_str()).IsBuiltin() || FindBuiltinMatrixInstance(name.c_str(), &instanceMatrix);
}

bool AddUniforms(const core::string& block, SerializedSubProgram& program, BuildContext& context)
{
    int32_t nextIndex = 0;
    int32_t nextTexture = 0;
    for (size_t at : FindDeclarations(block, "uniform"))
    {
        size_t end = 0;
        std::vector<core::string> words = DeclarationWords(block, at, end);
        words.erase(std::remove_if(words.begin(), words.end(), IsPrecision), words.end());
        if (words.size() != 2)
            return context.Fail(Format("cannot read the uniform declaration '%s'", block.substr(at, end - at).c_str()));
        const core::string& type = words[0];
        core::string name = words[1];
        if (type == "atomic_uint")
            continue; // a storage block's counter: bound with its buffer, never set by a material
        int32_t arraySize = 0;
        const size_t bracket = name.find('[');
        if (bracket != core::string::npos)
        {
            arraySize = std::atoi(name.c_str() + bracket + 1);
            name.resize(bracket);
        }
        const bool global = std::find(context.globals.begin(), context.globals.end(), name) != context.globals.end();
        if (!global && !IsEngineValueName(name, *context.shader))
            return context.Fail(Format("uniform '%s' names no property of the shader and no built-in value", name.c_str()));
        if (type == "float" || type == "vec2" || type == "vec3" || type == "vec4")
        {
            const int32_t dim = type == "float" ? 1 : type[3] - '0';
            program.AddVectorParam(name, nextIndex++, arraySize, kParameterTypeFloat, dim);
        }
        else if (type == "mat3" || type == "mat4")
        {
            program.AddMatrixParam(name, nextIndex++, arraySize, kParameterTypeFloat, type[3] - '0');
        }
        else if (type == "sampler2D" || type == "sampler3D" || type == "samplerCube" || type == "sampler2DShadow" ||
                 type == "samplerCubeShadow")
        {
            // Depth comparison samplers bind like their plain kinds; the texture's compare mode does the rest.
            const int32_t dim = type == "sampler2D" || type == "sampler2DShadow" ? 2 : type == "sampler3D" ? 3 : 4;
            program.AddTextureParam(name, nextTexture, nextTexture, dim);
            ++nextTexture;
        }
        else
        {
            return context.Fail(Format("uniform '%s' has a type the engine does not fill: %s", name.c_str(), type.c_str()));
        }
    }
    return true;
}

bool BindVertexInputs(const core::string& vertexBlock, SerializedSubProgram& program, BuildContext& context)
{
    int32_t slot = 0;
    uint32_t fedChannels = 0;
    for (size_t at : FindDeclarations(vertexBlock, "in"))
    {
        size_t end = 0;
        std::vector<core::string> words = DeclarationWords(vertexBlock, at, end);
        words.erase(std::remove_if(words.begin(), words.end(), IsPrecision), words.end());
        if (words.size() != 2)
            continue; // not a declaration (a parameter qualifier of a function)
        const int32_t source = FindGLESVertexAttributeChannel(words[1].c_str());
        if (source < 0)
            return context.Fail(Format("vertex input '%s' is not a vertex channel name", words[1].c_str()));
        if ((fedChannels & (1u << source)) != 0)
            return context.Fail(Format("vertex input '%s' names a vertex channel another input already reads", words[1].c_str()));
        fedChannels |= 1u << source;
        program.m_Channels.Bind(source, kFirstVertexInputTarget + slot++);
    }
    if (program.m_Channels.m_Channels.empty())
        return context.Fail("the vertex block declares no vertex input");
    return true;
}

// The source with a "#define" per keyword after its "#version" line (GLSL allows nothing before it).
core::string SourceWithKeywords(const core::string& source, const std::vector<core::string>& keywords)
{
    if (keywords.empty())
        return source;
    const size_t lineEnd = source.find('\n');
    core::string defines;
    for (const core::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    if (lineEnd == core::string::npos)
        return source + "\n" + defines;
    return source.substr(0, lineEnd + 1) + defines + source.substr(lineEnd + 1);
}

// ---- the Metal chunk: the same program rewritten for the Metal layer's GLSL 450 ----

// Every loose uniform of a stage lands in this constant buffer, at the stage's first buffer slot.
const char* const kMetalGlobalsBuffer = "$Globals";
constexpr int32_t kStd140VectorAlignment = 16;
// The device writes four full columns per matrix element, so a mat3 gets a mat4's room.
constexpr int32_t kMetalMatrixBytes = 64;

// A word that may stand before "in" or "out" in a declaration of a stage interface.
bool IsInterpolationQualifier(const core::string& word)
{
    return word == "flat" || word == "smooth" || word == "centroid" || word == "noperspective";
}

// The start of the line holding position at, and whether the text from there up to at is only
// interpolation qualifiers (so the keyword begins a declaration) and holds no layout qualifier.
bool StartsPlainDeclaration(const core::string& text, size_t at)
{
    const size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1; // npos + 1 == 0
    size_t cursor = lineStart;
    while (cursor < at)
    {
        while (cursor < at && (text[cursor] == ' ' || text[cursor] == '\t'))
            ++cursor;
        size_t wordEnd = cursor;
        while (wordEnd < at && IsIdentifierChar(text[wordEnd]))
            ++wordEnd;
        if (wordEnd == cursor)
            return cursor == at;
        if (!IsInterpolationQualifier(text.substr(cursor, wordEnd - cursor)))
            return false;
        cursor = wordEnd;
    }
    return true;
}

// Byte offset and size of a uniform in a std140 block whose members so far end at end; false for a
// type the device cannot write the way the block reads it.
bool PlaceStd140(const core::string& type, int32_t arraySize, int32_t end, int32_t& offset, int32_t& size)
{
    const bool matrix = type == "mat3" || type == "mat4";
    const int32_t components = type == "float" ? 1 : type[3] - '0';
    if (matrix && type == "mat3" && arraySize > 0)
        return false; // std140 packs mat3 array elements 48 bytes apart; the device writes 64
    int32_t alignment = matrix || arraySize > 0 || components >= 3 ? kStd140VectorAlignment : components * 4;
    const int32_t elements = std::max(arraySize, 1);
    size = matrix ? kMetalMatrixBytes * elements : arraySize > 0 ? kStd140VectorAlignment * elements : components * 4;
    offset = (end + alignment - 1) / alignment * alignment;
    return true;
}

struct TextEdit
{
    size_t at;
    size_t length;
    core::string replacement;
};

void ApplyEdits(core::string& text, std::vector<TextEdit>& edits)
{
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.at > b.at; });
    for (const TextEdit& edit : edits)
        text.replace(edit.at, edit.length, edit.replacement);
}

// Whole-word replacement of a built-in name the Vulkan dialect spells differently.
void RenameWord(core::string& text, const char* from, const char* to)
{
    const size_t length = std::strlen(from);
    for (size_t at = text.find(from); at != core::string::npos; at = text.find(from, at + 1))
    {
        const bool starts = at == 0 || !IsIdentifierChar(text[at - 1]);
        const bool ends = at + length >= text.size() || !IsIdentifierChar(text[at + length]);
        if (starts && ends)
            text.replace(at, length, to);
    }
}

// A stage's text rewritten for the layer: loose uniforms gathered into one std140 block at the stage's
// first buffer slot (their byte offsets recorded in the program's constant buffer), samplers at the
// stage's texture slots, vertex inputs at their channel's location, stage outputs and inputs at explicit
// locations. program receives the constant buffer and its binding.
bool RewriteStageForMetal(core::string& block, int stage, SerializedSubProgram& program, BuildContext& context)
{
    const bool vertex = stage == kShaderStageVertex;
    std::vector<TextEdit> edits;
    ConstantBuffer globals;
    globals.m_Name = kMetalGlobalsBuffer;
    core::string members;
    int32_t end = 0;
    int32_t texture = 0;
    std::vector<std::pair<core::string, core::string>> placed; // name, type and array suffix
    for (size_t at : FindDeclarations(block, "uniform"))
    {
        size_t declarationEnd = 0;
        std::vector<core::string> words = DeclarationWords(block, at, declarationEnd);
        words.erase(std::remove_if(words.begin(), words.end(), IsPrecision), words.end());
        if (words.size() != 2)
            continue; // refused by the GLES reading already
        const core::string& type = words[0];
        core::string name = words[1];
        const size_t keyword = at - std::strlen("uniform");
        if (type.compare(0, 7, "sampler") == 0)
        {
            const uint32_t binding = (vertex ? kMTLVertexTextureBinding : kMTLFragmentTextureBinding) + texture++;
            edits.push_back({keyword, 0, Format("layout(set = 0, binding = %u) ", binding)});
            continue;
        }
        int32_t arraySize = 0;
        const size_t bracket = name.find('[');
        if (bracket != core::string::npos)
        {
            arraySize = std::atoi(name.c_str() + bracket + 1);
            name.resize(bracket);
        }
        edits.push_back({keyword, declarationEnd + 1 - keyword, ""});
        // A uniform declared in two conditional branches is one member.
        auto same = std::find_if(placed.begin(), placed.end(), [&name](const auto& entry) { return entry.first == name; });
        if (same != placed.end())
        {
            if (same->second != words[0] + words[1])
                return context.Fail(Format("uniform '%s' is declared twice with different types", name.c_str()));
            continue;
        }
        placed.emplace_back(name, words[0] + words[1]);
        int32_t offset = 0, size = 0;
        if (!PlaceStd140(type, arraySize, end, offset, size))
            return context.Fail(Format("uniform '%s': arrays of mat3 cannot be written into a Metal constant buffer", name.c_str()));
        end = offset + size;
        if (type == "mat3" || type == "mat4")
            globals.m_MatrixParams.push_back(MatrixParameter{name, -1, offset, arraySize, kParameterTypeFloat, static_cast<int8_t>(type[3] - '0')});
        else
            globals.m_VectorParams.push_back(VectorParameter{name, -1, offset, arraySize, kParameterTypeFloat,
                                                             static_cast<int8_t>(type == "float" ? 1 : type[3] - '0')});
        members += Format("    layout(offset = %d) %s %s;\n", offset, type.c_str(), words[1].c_str());
    }

    // The stage interface: each plain two-word "in" or "out" declaration gets the location chosen for it.
    const auto locate = [&block, &edits](const char* direction, const auto& locationOf) {
        for (size_t at : FindDeclarations(block, direction))
        {
            size_t declarationEnd = 0;
            std::vector<core::string> words = DeclarationWords(block, at, declarationEnd);
            words.erase(std::remove_if(words.begin(), words.end(), IsPrecision), words.end());
            const size_t keyword = at - std::strlen(direction);
            if (words.size() != 2 || !StartsPlainDeclaration(block, keyword))
                continue;
            const int32_t location = locationOf(words[1]);
            if (location >= 0)
                edits.push_back({keyword, 0, Format("layout(location = %d) ", location)});
        }
    };
    int32_t nextOutput = 0;
    locate("out", [&](const core::string& name) {
        if (vertex)
            context.vertexOutputs.push_back(name);
        return nextOutput++;
    });
    int32_t unfed = 0;
    locate("in", [&](const core::string& name) {
        if (vertex)
            return static_cast<int32_t>(FindGLESVertexAttributeChannel(name.c_str()));
        auto found = std::find(context.vertexOutputs.begin(), context.vertexOutputs.end(), name);
        // An input no vertex output feeds reads an undefined value, as on GLES; its own location keeps
        // it off the others.
        return found != context.vertexOutputs.end() ? static_cast<int32_t>(found - context.vertexOutputs.begin())
                                                    : static_cast<int32_t>(context.vertexOutputs.size()) + unfed++;
    });
    ApplyEdits(block, edits);
    RenameWord(block, "gl_VertexID", "gl_VertexIndex");
    RenameWord(block, "gl_InstanceID", "gl_InstanceIndex");
    if (!vertex && block.find("gl_FragCoord") != core::string::npos)
    {
        // Rows counted from the bottom, as on GLES: the device gives the flip of the current target.
        RenameWord(block, "gl_FragCoord", "tavix_FragCoord()");
        block = Format("layout(set = 0, binding = %u, std140) uniform %s\n{\n    vec2 tavix_FragCoordFlip;\n};\n"
                       "vec4 tavix_FragCoord()\n{\n    return vec4(gl_FragCoord.x, tavix_FragCoordFlip.x + tavix_FragCoordFlip.y * "
                       "gl_FragCoord.y, gl_FragCoord.zw);\n}\n",
                       kMTLFragmentBufferBinding + kMetalFragCoordBufferIndex, kMetalFragCoordBlockName) +
                block;
        program.AddConstantBuffer(kMetalFragCoordBlockName, kMetalFragCoordBlockSize);
        program.AddConstantBufferBinding(kMetalFragCoordBlockName, kMetalFragCoordBufferIndex);
    }

    if (!members.empty())
    {
        const uint32_t binding = vertex ? kMTLVertexBufferBinding : kMTLFragmentBufferBinding;
        block = Format("layout(set = 0, binding = %u, std140) uniform %s\n{\n", binding, vertex ? "VertexGlobals" : "FragmentGlobals") +
                members + "};\n" + block;
        globals.m_Size = (end + kStd140VectorAlignment - 1) / kStd140VectorAlignment * kStd140VectorAlignment;
        program.m_ConstantBuffers.push_back(std::move(globals));
        program.AddConstantBufferBinding(kMetalGlobalsBuffer, 0);
    }
    return true;
}

core::string KeywordSetText(const std::vector<core::string>& keywords)
{
    core::string text;
    for (const core::string& keyword : keywords)
        text += (text.empty() ? "" : " ") + keyword;
    return text;
}

// The Metal program data of one stage: the source offset, the entry point and the layer's text, which
// holds only this stage's block so the layer makes just its function.
bool AddMetalStageProgram(const core::string& source, int stage, const std::vector<core::string>& keywords,
                          const SerializedSubProgram& gles, const dynamic_array<uint8_t>& glesEntry, BuildContext& context)
{
    // Storage buffers and atomic counters have no slot on the layer yet: such a program keeps its GLES
    // entry, which a Metal renderer skips as a type it does not run, and the chunk's indices stay aligned.
    if (source.find("atomic_uint") != core::string::npos || source.find("std430") != core::string::npos)
    {
        context.metalEntries.push_back(glesEntry);
        return true;
    }
    const bool vertex = stage == kShaderStageVertex;
    SerializedSubProgram program;
    program.m_GpuProgramType = vertex ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment;
    program.m_KeywordSet = gles.m_KeywordSet;
    program.m_Channels = gles.m_Channels;
    program.m_TextureParams = gles.m_TextureParams;

    // Text outside the other stage's blocks is this stage's (shared uniforms too).
    core::string body = source.substr(std::min(source.find('\n'), source.size() - 1) + 1);
    for (BlockRange other; FindBlock(body, vertex ? "FRAGMENT" : "VERTEX", other);)
        body.erase(other.opening, other.close - other.opening);
    if (!RewriteStageForMetal(body, stage, program, context))
        return false;
    core::string text = "#version 450\n" + body;
    text = SourceWithKeywords(text, keywords);

    context.metalTexts.push_back(text);
    context.metalTextNames.push_back(Format("shader '%s', pass '%s', keywords '%s': the Metal %s program",
                                            context.shader->m_Name.c_str(), context.passName.c_str(),
                                            KeywordSetText(keywords).c_str(), vertex ? "vertex" : "fragment"));

    // Program data: the little-endian source offset, the zero-terminated entry point, the text.
    const core::string entryPoint = vertex ? "vertex" : "fragment";
    const uint32_t sourceOffset = static_cast<uint32_t>(sizeof(uint32_t) + entryPoint.size() + 1);
    core::string data;
    for (uint32_t i = 0; i < sizeof(uint32_t); ++i)
        data.push_back(static_cast<char>((sourceOffset >> (8 * i)) & 0xFF));
    data += entryPoint;
    data.push_back('\0');
    data += text;
    program.m_Code.assign(reinterpret_cast<const uint8_t*>(data.data()), reinterpret_cast<const uint8_t*>(data.data()) + data.size());
    dynamic_array<uint8_t> entry(MemoryLabel::Shader);
    WriteBinaryProgramEntry(program, entry);
    context.metalEntries.push_back(std::move(entry));
    return true;
}

// One stage's sub-program of one keyword set: the whole source (with the keywords defined) as its
// code (the GLES program compiles every stage from it), the stage block's uniforms, and for the
// vertex stage its channel bindings.
bool AddStageProgram(const core::string& source, const core::string& block, int stage, const std::vector<core::string>& keywords,
                     SerializedPass& pass, BuildContext& context)
{
    SerializedSubProgram program;
    program.m_GpuProgramType = kShaderGpuProgramGLES3;
    const core::string code = SourceWithKeywords(source, keywords);
    program.m_Code.assign(reinterpret_cast<const uint8_t*>(code.data()), reinterpret_cast<const uint8_t*>(code.data()) + code.size());
    for (const core::string& keyword : keywords)
    {
        const int index = ShaderKeywordRegistry::GetOrAddKeyword(keyword.c_str());
        if (index == kInvalidShaderKeyword)
            return context.Fail(Format("keyword '%s' cannot be registered", keyword.c_str()));
        program.m_KeywordSet.Enable(index);
    }
    if (stage == kShaderStageVertex && !BindVertexInputs(block, program, context))
        return false;
    if (!AddUniforms(block, program, context))
        return false;

    dynamic_array<uint8_t> entry(MemoryLabel::Shader);
    WriteBinaryProgramEntry(program, entry);
    if (!AddMetalStageProgram(source, stage, keywords, program, entry, context))
        return false;
    program.m_BlobIndex = static_cast<uint32_t>(context.entries.size());
    context.entries.push_back(std::move(entry));
    program.m_Code.clear(); // the stored record refers to the blob; only a parsed entry carries code
    // Each platform's entry names its own program type: a stored GLES type would make a Metal renderer
    // skip the record before it reads its Metal entry.
    program.m_GpuProgramType = 0;
    pass.m_Programs[stage].m_SubPrograms.push_back(std::move(program));
    pass.m_ProgramMask |= 1u << stage;
    return true;
}

// A list of keyword sets: a non-empty array of space-separated strings ("" is the set without keywords).
bool ReadKeywordSetList(const JsonValue& list, const char* what, std::vector<std::vector<core::string>>& variants, BuildContext& context)
{
    if (!list.IsArray() || list.Empty())
        return context.Fail(Format("\"%s\" must be a non-empty array of keyword sets", what));
    for (const JsonValue& set : list.GetArray())
    {
        if (!set.IsString())
            return context.Fail("a keyword set must be a string of space-separated keywords");
        std::vector<core::string> keywords;
        const core::string text(set.GetString(), set.GetStringLength());
        size_t at = 0;
        while (at < text.size())
        {
            const size_t end = std::min(text.find(' ', at), text.size());
            if (end > at)
            {
                const core::string keyword = text.substr(at, end - at);
                if (!std::all_of(keyword.begin(), keyword.end(), IsIdentifierChar))
                    return context.Fail(Format("keyword '%s' is not an identifier", keyword.c_str()));
                keywords.push_back(keyword);
            }
            at = end + 1;
        }
        variants.push_back(std::move(keywords));
    }
    return true;
}

// A pass's "keywords": one variant per set. Without it the pass has one variant without keywords.
bool ReadKeywordSets(const JsonValue& passValue, std::vector<std::vector<core::string>>& variants, BuildContext& context)
{
    auto found = passValue.FindMember("keywords");
    if (found == passValue.MemberEnd())
    {
        variants.emplace_back();
        return true;
    }
    return ReadKeywordSetList(found->value, "keywords", variants, context);
}

// A pass's "keywordCombinations": arrays of keyword sets, each multiplied with the variants so far, so a
// pass can add fog's three keywords to each of its own sets without listing every product.
bool CombineKeywordSets(const JsonValue& passValue, std::vector<std::vector<core::string>>& variants, BuildContext& context)
{
    auto found = passValue.FindMember("keywordCombinations");
    if (found == passValue.MemberEnd())
        return true;
    if (!found->value.IsArray())
        return context.Fail("\"keywordCombinations\" must be an array of arrays of keyword sets");
    for (const JsonValue& group : found->value.GetArray())
    {
        std::vector<std::vector<core::string>> factors;
        if (!ReadKeywordSetList(group, "keywordCombinations", factors, context))
            return false;
        std::vector<std::vector<core::string>> combined;
        for (const std::vector<core::string>& variant : variants)
        {
            for (const std::vector<core::string>& factor : factors)
            {
                std::vector<core::string> both = variant;
                both.insert(both.end(), factor.begin(), factor.end());
                combined.push_back(std::move(both));
            }
        }
        variants = std::move(combined);
    }
    return true;
}

// Lines `#include "file"` of a program take that file's text in their place, so the content's programs share
// their common pieces; an included file includes no further.
bool ExpandIncludes(core::string& source, BuildContext& context)
{
    static const char kInclude[] = "#include \"";
    constexpr size_t kIncludeLength = sizeof(kInclude) - 1;
    size_t at = 0;
    while ((at = source.find(kInclude, at)) != core::string::npos)
    {
        if (at != 0 && source[at - 1] != '\n')
        {
            at += kIncludeLength;
            continue;
        }
        const size_t close = source.find('"', at + kIncludeLength);
        const size_t lineEnd = source.find('\n', at);
        if (close == core::string::npos || (lineEnd != core::string::npos && close > lineEnd))
            return context.Fail("an #include names its file in double quotes");
        const core::string name = source.substr(at + kIncludeLength, close - at - kIncludeLength);
        core::string included;
        if (!context.readFile(name, included))
            return context.Fail(Format("cannot read the included file '%s'", name.c_str()));
        if (included.find(kInclude) != core::string::npos)
            return context.Fail(Format("the included file '%s' includes another", name.c_str()));
        const size_t end = lineEnd == core::string::npos ? source.size() : lineEnd;
        source.replace(at, end - at, included);
        at += included.size();
    }
    return true;
}

bool ReadProgram(const JsonValue& passValue, SerializedPass& pass, BuildContext& context)
{
    const core::string file = StringMember(passValue, "program");
    if (file.empty())
        return context.Fail(Format("pass '%s' names no \"program\"", pass.m_Name.c_str()));
    core::string source;
    if (!context.readFile(file, source))
        return context.Fail(Format("cannot read the program '%s'", file.c_str()));
    // ES 3.1 programs (storage buffers and atomic counters) build the same way and run where the device has them.
    if (source.compare(0, 15, "#version 300 es") != 0 && source.compare(0, 15, "#version 310 es") != 0)
        return context.Fail(Format("program '%s' does not start with \"#version 300 es\" or \"#version 310 es\"", file.c_str()));
    if (!ExpandIncludes(source, context))
        return context.Fail(Format("program '%s': %s", file.c_str(), context.error.c_str()));
    core::string vertex, fragment;
    if (!ExtractBlock(source, "VERTEX", vertex) || !ExtractBlock(source, "FRAGMENT", fragment))
        return context.Fail(Format("program '%s' needs an #ifdef VERTEX and an #ifdef FRAGMENT block", file.c_str()));
    std::vector<std::vector<core::string>> variants;
    if (!ReadKeywordSets(passValue, variants, context) || !CombineKeywordSets(passValue, variants, context))
        return false;
    context.passName = pass.m_Name;
    for (const std::vector<core::string>& keywords : variants)
    {
        context.vertexOutputs.clear();
        if (!AddStageProgram(source, vertex, kShaderStageVertex, keywords, pass, context) ||
            !AddStageProgram(source, fragment, kShaderStageFragment, keywords, pass, context))
            return context.Fail(Format("program '%s': %s", file.c_str(), context.error.c_str()));
    }
    return true;
}

bool ReadPass(const JsonValue& value, SerializedPass& pass, BuildContext& context)
{
    if (!value.IsObject())
        return context.Fail("a pass must be an object");
    const core::string use = StringMember(value, "use");
    if (!use.empty())
    {
        const size_t slash = use.rfind('/');
        if (slash == core::string::npos || slash == 0)
            return context.Fail(Format("\"use\" needs a shader name and a pass name: '%s'", use.c_str()));
        pass.m_Type = kSerializedPassUse;
        pass.m_UseName = use;
        context.NameShader(use.substr(0, slash));
        return true;
    }
    // A grab pass: "grab" names its texture ("" for the default one) and it has no program.
    auto grab = value.FindMember("grab");
    if (grab != value.MemberEnd())
    {
        if (!grab->value.IsString())
            return context.Fail("\"grab\" must be a texture name string");
        pass.m_Type = kSerializedPassGrab;
        pass.m_Name = StringMember(value, "name");
        pass.m_TextureName = grab->value.GetString();
        return ReadTags(value, pass.m_Tags, context);
    }
    pass.m_Name = StringMember(value, "name");
    pass.m_State.m_Name = pass.m_Name;
    return ReadTags(value, pass.m_State.m_Tags, context) && ReadState(value, pass.m_State, context) &&
           ReadProgram(value, pass, context);
}

bool ReadSubShaders(const JsonValue& root, SerializedShader& shader, BuildContext& context)
{
    auto found = root.FindMember("subShaders");
    if (found == root.MemberEnd() || !found->value.IsArray() || found->value.Empty())
        return context.Fail("\"subShaders\" must be a non-empty array");
    for (const JsonValue& value : found->value.GetArray())
    {
        if (!value.IsObject())
            return context.Fail("a sub-shader must be an object");
        SerializedSubShader subShader;
        auto lod = value.FindMember("lod");
        if (lod != value.MemberEnd() && lod->value.IsInt())
            subShader.m_LOD = lod->value.GetInt();
        if (!ReadTags(value, subShader.m_Tags, context))
            return false;
        auto passes = value.FindMember("passes");
        if (passes == value.MemberEnd() || !passes->value.IsArray() || passes->value.Empty())
            return context.Fail("a sub-shader needs a non-empty \"passes\" array");
        for (const JsonValue& passValue : passes->value.GetArray())
        {
            subShader.m_Passes.emplace_back();
            if (!ReadPass(passValue, subShader.m_Passes.back(), context))
                return false;
        }
        shader.m_SubShaders.push_back(std::move(subShader));
    }
    return true;
}
} // namespace

bool BuildShaderFromSource(const core::string& description, const ShaderSourceFileReader& readFile,
                           ShaderSourceBuildResult& result, core::string& error)
{
    result = ShaderSourceBuildResult();
    JsonDocument parsed;
    parsed.Parse(description.data(), description.size());
    const JsonValue& document = parsed;
    if (parsed.HasParseError() || !document.IsObject())
    {
        error = "the shader description is not a JSON object";
        return false;
    }
    auto shader = std::make_unique<SerializedShader>();
    BuildContext context{readFile, error, result, {}, {}, {}, {}, shader.get()};
    shader->m_Name = StringMember(document, "name");
    if (shader->m_Name.empty())
        return context.Fail("the shader description has no \"name\"");
    shader->m_FallbackName = StringMember(document, "fallback");
    context.NameShader(shader->m_FallbackName);
    auto dependencies = document.FindMember("dependencies");
    if (dependencies != document.MemberEnd())
    {
        if (!dependencies->value.IsObject())
            return context.Fail("\"dependencies\" must map role names to shader names");
        for (auto& dependency : dependencies->value.GetObject())
        {
            if (!dependency.value.IsString())
                return context.Fail(Format("dependency '%s' must name a shader", dependency.name.GetString()));
            shader->m_Dependencies.push_back({dependency.name.GetString(), dependency.value.GetString()});
            context.NameShader(shader->m_Dependencies.back().to);
        }
    }
    auto globals = document.FindMember("globals");
    if (globals != document.MemberEnd())
    {
        if (!globals->value.IsArray())
            return context.Fail("\"globals\" must list uniform names");
        for (auto& global : globals->value.GetArray())
        {
            if (!global.IsString())
                return context.Fail("\"globals\" must list uniform names");
            context.globals.push_back(global.GetString());
        }
    }
    if (!ReadProperties(document, *shader, context) || !ReadSubShaders(document, *shader, context))
        return false;
    std::string reason;
    const int failed = CheckMetalTexts(context.metalTexts, reason);
    if (failed >= 0)
        return context.Fail(Format("%s does not compile: %s", context.metalTextNames[failed].c_str(), reason.c_str()));

    PlatformProgramChunk chunk;
    chunk.platform = kShaderCompilerPlatformGLES3x;
    WriteProgramBlob(context.entries.data(), context.entries.size(), chunk.programBlob);
    result.chunks.push_back(std::move(chunk));
    PlatformProgramChunk metal;
    metal.platform = kShaderCompilerPlatformMetal;
    WriteProgramBlob(context.metalEntries.data(), context.metalEntries.size(), metal.programBlob);
    result.chunks.push_back(std::move(metal));
    result.parsedForm = std::move(shader);
    return true;
}
