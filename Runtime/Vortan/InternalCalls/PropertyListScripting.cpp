/*
 * Converts property list values to script objects and back, by recursion in both directions.
 * Towards scripts, a dictionary becomes a Hashtable, an array or data an ArrayList, and the
 * scalars strings or boxed values. The way back works on whatever collection the script passes, by
 * calling its managed methods by name. Both directions count nesting in depth, and a container too
 * deep raises the same error as a value of an unsupported kind. Managed exceptions are raised
 * again for the calling script, so a failed conversion returns no partial result.
 */
#include "Runtime/Vortan/InternalCalls/PropertyListScripting.h"

#include <cstring>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace
{
[[noreturn]] void RaiseInvalidType()
{
    RaiseEngineException("%s", kInvalidKeyValueType);
}

// The outermost dictionary is depth 0, and a depth equal to the limit still passes. A dictionary
// that holds a list that holds a dictionary is checked at 0, 1 and 2. The limit also ends the
// recursion for a collection that contains itself.
void CheckDepth(int depth)
{
    if (depth > kMaxPropertyListDepth)
        RaiseInvalidType();
}

// The fallback is an interface-qualified name, which an explicit interface implementation carries
// in place of the plain one. Null comes back when neither name is found with that parameter count.
ScriptingMethod* FindMethod(ScriptingObject* target, const char* name, int parameterCount, const char* fallback = nullptr)
{
    ScriptingClass* klass = ScriptingObjectGetClass(target);
    ScriptingMethod* method = ScriptingFindMethod(klass, name, parameterCount);
    if (method == nullptr && fallback != nullptr)
        method = ScriptingFindMethod(klass, fallback, parameterCount);
    return method;
}

// Calls a method found by name; a missing method is a value of the wrong kind, a managed exception
// passes on to the calling script.
ScriptingObject* Call(ScriptingObject* target, const char* name, const char* fallback = nullptr,
                      ScriptingObject* argument = nullptr, bool hasIntArgument = false, int32_t intArgument = 0)
{
    // The flag is separate from the number because 0 is a real index, the one used to read a first
    // item.
    const int parameterCount = argument != nullptr || hasIntArgument ? 1 : 0;
    ScriptingMethod* method = FindMethod(target, name, parameterCount, fallback);
    if (method == nullptr)
        RaiseInvalidType();
    ScriptingInvocation invocation(target, method);
    invocation.logException = false;
    if (argument != nullptr)
        invocation.AddObject(argument);
    else if (hasIntArgument)
        invocation.AddInt(intArgument);
    ScriptingException* exception = nullptr;
    ScriptingObject* result = invocation.Invoke(&exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    return result;
}

bool Is(ScriptingObject* object, VortanClass* klass)
{
    return object != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass);
}

// Copies sizeof(T) bytes with no look at the box's class, so the caller has to know that it holds
// a T.
template <class T>
T UnboxAs(ScriptingObject* box)
{
    T value;
    std::memcpy(&value, ScriptingObjectUnbox(box), sizeof(T));
    return value;
}

ScriptingObject* NewCollection(VortanClass* klass)
{
    ScriptingObject* collection = ScriptingObjectNew(klass);
    ScriptingObjectInit(collection);
    return collection;
}

void AddToList(ScriptingObject* list, ScriptingObject* item)
{
    ScriptingMethod* add = FindMethod(list, "Add", 1);
    ScriptingInvocation invocation(list, add);
    invocation.AddObject(item);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
}

ScriptingObject* DictionaryToScript(const PropertyListValue& dictionary, int depth);

ScriptingObject* ValueToScript(const PropertyListValue& value, int depth)
{
    switch (value.GetKind())
    {
        case PropertyListValue::Kind::kDictionary:
            return DictionaryToScript(value, depth + 1);
        case PropertyListValue::Kind::kArray:
        {
            CheckDepth(depth + 1);
            ScriptingObject* list = NewCollection(VortanClassOf<System::Collections::ArrayList*>());
            for (const PropertyListValue& item : value.Items())
            {
                // Null stands for a number whose type code has no case below. It is left out, so
                // three items with one such number make a list of two.
                if (ScriptingObject* converted = ValueToScript(item, depth + 1))
                    AddToList(list, converted);
            }
            return list;
        }
        case PropertyListValue::Kind::kString:
            return ScriptingStringNewLen(value.GetString().data(), static_cast<uint32_t>(value.GetString().size()));
        case PropertyListValue::Kind::kData:
        {
            // Boxed bytes in a list are what the way back recognises as data: the bytes 1 and 2
            // return as Data. Empty data gives an empty list, which has no first item to tell by
            // and returns as an array.
            ScriptingObject* list = NewCollection(VortanClassOf<System::Collections::ArrayList*>());
            for (uint8_t byte : value.GetData())
                AddToList(list, VortanBoxValue(byte));
            return list;
        }
        case PropertyListValue::Kind::kDate:
        {
            System::DateTime date = {};
            date.Construct(DateTicksFromSeconds(value.GetDate()));
            return VortanBoxValue(date);
        }
        case PropertyListValue::Kind::kNumber:
            // The type code, not the number, picks the script type: a 1 arrives as true under 'c',
            // as an int under 'i' and as a double under 'd'.
            switch (value.GetTypeCode())
            {
                case 'c': return VortanBoxValue(value.BoolValue());
                case 'd': return VortanBoxValue(value.DoubleValue());
                case 'f': return VortanBoxValue(static_cast<float>(value.DoubleValue()));
                case 'i': return VortanBoxValue(value.IntValue());
                case 'q': return VortanBoxValue(value.IntegerValue());
                default: return nullptr;
            }
        case PropertyListValue::Kind::kOther:
            break;
    }
    RaiseInvalidType();
}

ScriptingObject* DictionaryToScript(const PropertyListValue& dictionary, int depth)
{
    CheckDepth(depth);
    ScriptingObject* table = NewCollection(VortanClassOf<System::Collections::Hashtable*>());
    ScriptingMethod* add = FindMethod(table, "Add", 2);
    for (const PropertyListEntry& entry : dictionary.Entries())
    {
        ScriptingObject* value = ValueToScript(entry.value, depth);
        if (value == nullptr)
            continue;
        ScriptingInvocation invocation(table, add);
        invocation.logException = false;
        invocation.AddObject(ScriptingStringNewLen(entry.key.data(), static_cast<uint32_t>(entry.key.size())));
        invocation.AddObject(value);
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            VortanApiRaiseException(exception);
    }
    return table;
}

PropertyListValue DictionaryToPropertyList(ScriptingObject* dictionary, int depth);

PropertyListValue ScriptValueToPropertyList(ScriptingObject* value, int depth)
{
    if (value == nullptr)
        RaiseInvalidType();
    if (Is(value, VortanClassOf<System::Collections::IDictionary*>()))
        return DictionaryToPropertyList(value, depth + 1);
    if (Is(value, VortanClassOf<System::Collections::IList*>()))
    {
        CheckDepth(depth + 1);
        const int32_t count =
            UnboxAs<int32_t>(Call(value, "get_Count", "System.Collections.Generic.ICollection`1.get_Count"));
        // Item 0 is read only when there is one, as the indexer would raise on an empty list. Its
        // class decides between data and array.
        ScriptingObject* first = count > 0 ? Call(value, "get_Item", "System.Collections.Generic.IList`1.get_Item", nullptr, true, 0)
                                           : nullptr;
        ScriptingObject* enumerator = Call(value, "GetEnumerator", "System.Collections.Generic.IEnumerable`1.GetEnumerator");
        if (first != nullptr && ScriptingObjectGetClass(first) == VortanClassOf<uint8_t>())
        {
            std::vector<uint8_t> bytes;
            bytes.reserve(static_cast<size_t>(count));
            // The count read first bounds the walk, whatever the enumerator does.
            while (static_cast<int32_t>(bytes.size()) < count && UnboxAs<bool>(Call(enumerator, "MoveNext")))
            {
                ScriptingObject* item = Call(enumerator, "get_Current");
                // Once the first item is a byte, the rest must be too. A byte further down a list
                // that starts otherwise raises as well, as single bytes have no case in this
                // function.
                if (item == nullptr || ScriptingObjectGetClass(item) != VortanClassOf<uint8_t>())
                    RaiseInvalidType();
                bytes.push_back(UnboxAs<uint8_t>(item));
            }
            // Pads with zeros when the enumerator stops early: a count of 4 and three items give a
            // fourth byte of 0.
            bytes.resize(static_cast<size_t>(count));
            return PropertyListValue::Data(std::move(bytes));
        }
        PropertyListValue array = PropertyListValue::Array();
        while (UnboxAs<bool>(Call(enumerator, "MoveNext")))
            array.Append(ScriptValueToPropertyList(Call(enumerator, "get_Current"), depth + 1));
        return array;
    }
    // From here on the class has to match exactly, so an enum or a short is not taken for an int
    // and raises at the end.
    VortanClass* klass = ScriptingObjectGetClass(value);
    if (klass == VortanClassOf<System::String*>())
        return PropertyListValue::String(core::ToStd(ScriptingStringToUtf8(static_cast<ScriptingString*>(value))));
    if (klass == VortanClassOf<System::DateTime>())
    {
        // Ticks carry no time zone: a local 14:00 at two hours ahead of UTC has to be stored as
        // 12:00.
        ScriptingObject* universal = Call(value, "ToUniversalTime");
        const int64_t ticks = UnboxAs<int64_t>(Call(universal, "get_Ticks"));
        return PropertyListValue::Date(SecondsFromDateTicks(ticks));
    }
    if (klass == VortanClassOf<int32_t>())
        return PropertyListValue::Int32(UnboxAs<int32_t>(value));
    if (klass == VortanClassOf<int64_t>())
        return PropertyListValue::Int64(UnboxAs<int64_t>(value));
    if (klass == VortanClassOf<float>())
        return PropertyListValue::Float(UnboxAs<float>(value));
    if (klass == VortanClassOf<double>())
        return PropertyListValue::Double(UnboxAs<double>(value));
    if (klass == VortanClassOf<bool>())
        return PropertyListValue::Boolean(UnboxAs<bool>(value));
    RaiseInvalidType();
}

PropertyListValue DictionaryToPropertyList(ScriptingObject* dictionary, int depth)
{
    CheckDepth(depth);
    PropertyListValue result = PropertyListValue::Dictionary();
    ScriptingObject* enumerator = Call(dictionary, "GetEnumerator");
    while (UnboxAs<bool>(Call(enumerator, "MoveNext")))
    {
        // The enumerator of the generic Dictionary offers get_Key and get_Value through
        // IDictionaryEnumerator alone, so the plain names fail there and the fallbacks find them.
        ScriptingObject* key = Call(enumerator, "get_Key", "System.Collections.IDictionaryEnumerator.get_Key");
        if (key == nullptr || ScriptingObjectGetClass(key) != VortanClassOf<System::String*>())
            RaiseInvalidType();
        ScriptingObject* value = Call(enumerator, "get_Value", "System.Collections.IDictionaryEnumerator.get_Value");
        result.Set(core::ToStd(ScriptingStringToUtf8(static_cast<ScriptingString*>(key))),
                   ScriptValueToPropertyList(value, depth));
    }
    return result;
}
} // namespace

// The value has to be a dictionary already, since its kind is not looked at on this path.
ScriptingObject* PropertyListDictionaryToScript(const PropertyListValue& dictionary)
{
    return DictionaryToScript(dictionary, 0);
}

// Starts at 0 as well, but a container passed here counts as depth 1, so it may nest one level
// less than through PropertyListDictionaryToScript.
ScriptingObject* PropertyListValueToScript(const PropertyListValue& value)
{
    return ValueToScript(value, 0);
}

// Null raises like any object that is not a dictionary; it does not turn into an empty one.
PropertyListValue ScriptDictionaryToPropertyList(ScriptingObject* dictionary)
{
    if (dictionary == nullptr || !Is(dictionary, VortanClassOf<System::Collections::IDictionary*>()))
        RaiseInvalidType();
    return DictionaryToPropertyList(dictionary, 0);
}
