// One input field driven by arbitrary bytes read as a sequence of operations. An input is:
//   u8 content kind (taken modulo the ten kinds), u8 line mode (modulo three), i8 character limit,
//   then operations, each a u8 code (modulo the count below) and its operands:
//   0 set the text: u8 length, that many UTF-16 units (u16 each, lone surrogates and controls too);
//   1 type one character: u16;
//   2 one key down through the engine's queue: u8 key (an index into the key table), u8 modifiers, u16 character;
//   3 the on-screen keyboard's whole text: u8 length, that many u16 units;
//   4 paste: u8 length, that many u16 units put on the copy buffer, then the paste shortcut;
//   5 a press at a point: two i16 (the view's local space);
//   6 a drag step to a point: two i16;
//   7 the selection ends through the accessors: two i16;
//   8 begin editing again (a key that ends editing ends it);
//   9 the rule's settings: u8 content kind, u8 flags (bit 0 read-only), i8 limit.
// Missing bytes read as zero. After every step both selection ends lie within 0..the text's length,
// and a step that made the text longer kept it within the limit; a breach ends the run.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/ScriptImage.h"

namespace Api = TavixEngine;
using namespace TavixEngine::UI;

namespace
{
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFuzzImage = "InputFieldFuzz.dll";
constexpr int kOperationCount = 10;
constexpr int kContentKinds = 10;
constexpr int kLineModes = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kControlFlag = 2;
constexpr int32_t kPasteKey = 118;
// Every key of the field's table and a few it leaves to character entry.
constexpr int32_t kKeys[] = {0, 8, 127, 278, 279, 276, 275, 273, 274, 97, 99, 118, 120, 13, 271, 27, 272, 277, 9, 32};

// Keys edited in place, so that every operation reaches the field.
class FuzzedField : public InputField
{
    VORTAN_CLASS(FuzzedField, InputField)

public:
    bool EditsInPlace() { return true; }
};

VORTAN_CLASS_BEGIN(FuzzedField, kFuzzImage, "InputFieldFuzz", "FuzzedField", kVortanTypeAttrPublic)
    VORTAN_METHOD(EditsInPlace, kVortanMethodHook);
VORTAN_CLASS_END()

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint16_t Unit() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    int16_t Signed16() { return static_cast<int16_t>(Unit()); }
    System::String* Units()
    {
        std::vector<char16_t> units(Byte());
        for (char16_t& unit : units)
            unit = static_cast<char16_t>(Unit());
        return System::String::New(units.data(), static_cast<int32_t>(units.size()));
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

FuzzedField* g_Field = nullptr;
Api::TouchScreenKeyboard* g_Keyboard = nullptr;
Api::EventSystems::EventSystem* g_System = nullptr;

Api::GameObject* NewRectObject(const char* name, Api::GameObject* parent)
{
    auto* object = VortanNew<Api::GameObject>(System::String::New(name));
    VortanApiGCHandleNew(object, false);
    object->AddComponentOfType<Api::RectTransform>();
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    VortanAs<Api::RectTransform>(object->get_transform())->set_sizeDelta(Api::Vector2(160.0f, 60.0f));
    return object;
}

Api::Font* MakeFont()
{
    std::FILE* file = std::fopen(kFontFile, "rb");
    std::vector<uint8_t> bytes;
    if (file != nullptr)
    {
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    TextRendering::Font* font = NewObject<TextRendering::Font>();
    font->Reset();
    font->SetFontSize(16);
    TextRendering::FontImpl& impl = font->Impl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->SetTexture(NewObject<::Texture2D>());
    font->OnAfterLoad(0);
    return static_cast<Api::Font*>(GetScriptingObjectForNative(font));
}

void Breach()
{
    std::abort();
}

void Press(Reader& in, bool drag)
{
    const Api::Vector2 local(static_cast<float>(in.Signed16()), static_cast<float>(in.Signed16()));
    const Api::Vector3 world = g_Field->textView->get_transform()->TransformPoint(Api::Vector3(local.x, local.y, 0.0f));
    auto* record = VortanNew<Api::EventSystems::PointerEventRecord>(g_System);
    record->screenPoint = Api::Vector2(world.x, world.y);
    record->set_pressTarget(g_Field->get_gameObject());
    if (drag)
    {
        g_Field->DragStarted(record);
        g_Field->Dragged(record);
        g_Field->DragEnded(record);
    }
    else
        g_Field->Pressed(record);
}

void QueueKey(int32_t code, int32_t modifiers, uint16_t character)
{
    InputEvent event(0);
    event.type = kKeyDown;
    event.keyCode = static_cast<uint16_t>(code);
    event.modifiers = modifiers;
    event.character = character;
    GetInputEventQueue()->Push(event);
    g_Field->SelectedTick(VortanNew<Api::EventSystems::UiEventRecord>(g_System));
    GetInputEventQueue()->Clear(); // what a field that stopped editing left
}

void Step(Reader& in)
{
    switch (in.Byte() % kOperationCount)
    {
        case 0: g_Field->set_currentText(in.Units()); break;
        case 1: g_Field->AppendChar(static_cast<char16_t>(in.Unit())); break;
        case 2:
        {
            const int32_t key = kKeys[in.Byte() % (sizeof(kKeys) / sizeof(kKeys[0]))];
            const int32_t modifiers = in.Byte() & 0x0F;
            QueueKey(key, modifiers, in.Unit());
            break;
        }
        case 3:
            if (g_Field->get_editing())
            {
                g_Field->keyboard = g_Keyboard;
                g_Keyboard->set_text(g_Field->currentText);
                g_Field->MirrorKeyboardText(in.Units());
                g_Field->keyboard = nullptr;
            }
            else
                in.Units();
            break;
        case 4:
            Api::GUIUtility::set_systemCopyBuffer(in.Units());
            QueueKey(kPasteKey, kControlFlag, 0);
            break;
        case 5: Press(in, false); break;
        case 6: Press(in, true); break;
        case 7:
            g_Field->set_anchorIndex(in.Signed16());
            g_Field->set_focusIndex(in.Signed16());
            break;
        case 8:
            g_Field->ActivateEditing();
            g_Field->KeyboardSync();
            break;
        default:
            g_Field->set_contentKind(static_cast<InputContentKind>(in.Byte() % kContentKinds));
            g_Field->set_isReadOnly((in.Byte() & 1) != 0);
            g_Field->set_characterLimit(static_cast<int8_t>(in.Byte()));
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    InitManagerSlotTypes();
    const char* const arguments[] = {"", nullptr};
    StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments);
    VortanManager* manager = NewObject<VortanManager>();
    manager->GetAssemblyNames() = {"TavixEngine.dll", TavixEngine::UI::kImage, kFuzzImage};
    manager->OnAfterLoad(0);
    SetManagerBySlot(kTimeManagerSlot, NewObject<TimeManager>());
    InputManager* input = NewObject<InputManager>();
    input->Reset();
    SetManagerBySlot(kInputManagerSlot, input);

    auto* events = VortanNew<Api::GameObject>(System::String::New("Events"));
    VortanApiGCHandleNew(events, false);
    g_System = events->AddComponentOfType<Api::EventSystems::EventSystem>();
    Api::GameObject* fieldObject = NewRectObject("Field", nullptr);
    Api::GameObject* viewObject = NewRectObject("View", fieldObject);
    viewObject->AddComponentOfType<Api::CanvasRenderer>();
    Text* view = viewObject->AddComponentOfType<Text>();
    view->SetFont(MakeFont());
    g_Field = fieldObject->AddComponentOfType<FuzzedField>();
    g_Field->set_textView(view);
    g_Field->set_blinkRate(0.0f);
    g_Keyboard = Api::TouchScreenKeyboard::Open(System::String::Empty(), Api::TouchScreenKeyboardType::Default, false, false,
                                                false, false, System::String::Empty());
    VortanApiGCHandleNew(g_Keyboard, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    g_Field->EndEditing();
    g_Field->set_isReadOnly(false);
    g_Field->set_onValidateInput(nullptr);
    g_Field->set_contentKind(static_cast<InputContentKind>(in.Byte() % kContentKinds));
    g_Field->set_lineMode(static_cast<InputLineMode>(in.Byte() % kLineModes));
    g_Field->characterLimit = static_cast<int8_t>(in.Byte()); // as stored data may hold it, below 0 too
    g_Field->set_currentText(System::String::Empty());
    g_Field->ActivateEditing();
    g_Field->KeyboardSync();
    while (!in.AtEnd())
    {
        const int32_t before = g_Field->TextLength();
        try
        {
            Step(in);
        }
        catch (const VortanManagedException&)
        {
            Breach(); // every step is within the field's contract: a managed failure is a fault
        }
        const int32_t length = g_Field->TextLength();
        if (g_Field->anchorPos < 0 || g_Field->anchorPos > length || g_Field->focusPos < 0 || g_Field->focusPos > length)
            Breach();
        if (length > before && g_Field->characterLimit > 0 && length > g_Field->characterLimit)
            Breach();
    }
    return 0;
}
