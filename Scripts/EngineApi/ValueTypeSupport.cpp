/*
 * Builds the text form of the value types by packing their parts into a managed object array and
 * handing it, with the format literal, to StringFormatter::Format. It also registers that
 * formatter class and raises the index exception the indexers share.
 */
#include "Scripts/EngineApi/ValueTypeSupport.h"

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/StringFormatter.h"

VORTAN_CLASS_BEGIN(TavixEngine::StringFormatter, TavixEngine::kImage, "TavixEngine", "StringFormatter",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(Format, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TavixEngine::RaiseValueIndexOutOfRange(const char* message)
{
    VortanThrow<System::IndexOutOfRangeException>(message);
}

System::String* TavixEngine::FormatValueText(const char* format, std::initializer_list<System::Object*> boxes)
{
    // Sized to the list, and filled in list order, so part i lands in the slot that {i} names.
    System::ArrayOf<System::Object*>* args = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(boxes.size()));
    int64_t i = 0;
    for (System::Object* box : boxes)
        args->Data()[i++] = box;
    return StringFormatter::Format(System::String::New(format), args);
}

System::String* TavixEngine::FormatFloatsText(const char* format, std::initializer_list<float> values)
{
    System::ArrayOf<System::Object*>* args = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(values.size()));
    int64_t i = 0;
    // StringFormatter::Format takes objects, so each float gets a box of its own here;
    // FormatValueText expects its parts boxed already.
    for (float value : values)
        args->Data()[i++] = VortanBoxValue(value);
    return StringFormatter::Format(System::String::New(format), args);
}
