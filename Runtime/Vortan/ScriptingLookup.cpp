/*
 * Finds script classes and methods by comparing names while stepping through the runtime's
 * iterators, keeping no result between calls. Class lookups funnel through
 * GetScriptingClassByName, method lookups through ScriptingFindMethodFiltered, which tries one
 * class at a time with FindOwnMethod and climbs to the parent on a miss. The Require forms wrap
 * the Lookup forms and add only the log entry, so they too return null on a miss. The recognisers
 * at the end judge a class or field by name, image, field order or attribute bits.
 */
#include "Runtime/Vortan/ScriptingLookup.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
constexpr const char* kEngineAssembly = "TavixEngine.dll";
// Moving an entry changes which class a name shared by two of these namespaces resolves to.
constexpr const char* kEngineNamespaces[] = {"TavixEngine",         "TavixEngine.Audio",
                                             "TavixEngine.Experimental.Director", "TavixEngine.AI",
                                             "TavixEngine.Profiling", "TavixEngine.VR"};

// Each set flag can only reject, so flags combine as AND: 1 | 4 accepts instance methods without
// parameters, and 1 | 2 accepts nothing. Flag 8 is not tested here; it steers the walk in
// ScriptingFindMethodFiltered.
bool PassesFilter(ScriptingMethod* method, int flags)
{
    if ((flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly | kScriptingMethodNoParameters)) == 0)
        return true;
    const bool isInstance = ScriptingMethodIsInstance(method);
    if ((flags & kScriptingMethodStaticOnly) != 0 && isInstance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) != 0 && !isInstance)
        return false;
    return (flags & kScriptingMethodNoParameters) == 0 || ScriptingMethodGetParamCount(method) == 0;
}

// The class's own methods only.
ScriptingMethod* FindOwnMethod(ScriptingClass* klass, const char* name, int parameterCount, int flags)
{
    void* iterator = nullptr;
    while (ScriptingMethod* method = VortanApiClassGetMethods(klass, &iterator))
    {
        if (std::strcmp(ScriptingMethodGetName(method), name) != 0)
            continue;
        // With -1 the overloads are not told apart and iterator order decides, so a caller that
        // needs a particular overload has to pass its count.
        if (parameterCount != kScriptingAnyParameterCount && ScriptingMethodGetParamCount(method) != parameterCount)
            continue;
        // Generic definitions are passed over even when name and count match, so a later
        // non-generic overload can still be found.
        if (VortanApiMethodIsGenericDefinition(method))
            continue;
        if (PassesFilter(method, flags))
            return method;
    }
    return nullptr;
}

ScriptingClass* FindNestedClass(ScriptingClass* outer, const char* name)
{
    void* iterator = nullptr;
    while (ScriptingClass* nested = VortanApiClassGetNestedTypes(outer, &iterator))
    {
        if (std::strcmp(ScriptingClassGetName(nested), name) == 0)
            return nested;
    }
    return nullptr;
}
} // namespace

// --- Classes --------------------------------------------------------------------------------------
ScriptingClass* GetScriptingClassByName(const char* assembly, const char* namespaze, const char* name)
{
    VortanManager* manager = GetVortanManager();
    return manager != nullptr ? manager->FindClass(assembly, namespaze, name) : nullptr;
}

ScriptingClass* LookupScriptingClass(const char* assembly, const char* namespaze, const char* name)
{
    // Plain names avoid the string copy and the walk below. The name must not be null, since
    // strchr reads it at once.
    if (std::strchr(name, '/') == nullptr)
        return GetScriptingClassByName(assembly, namespaze, name);

    // 1. Split at '/', skipping empty components. 2. The first is an ordinary lookup. 3. Each further
    // one picks the first nested class of that simple name. Any miss ends the walk.
    const core::string path(name);
    ScriptingClass* current = nullptr;
    bool first = true;
    size_t start = 0;
    // For "Outer/Inner" (size 11) the first pass takes 0 to 5, "Outer", the second 6 to 11,
    // "Inner", and start 12 ends the loop. A trailing slash leaves start equal to the size, which
    // yields an empty component that is skipped.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == core::string::npos)
            end = path.size();
        if (end > start)
        {
            const core::string component = path.substr(start, end - start);
            // Once first is false, current is non-null, because a miss returns right away;
            // FindNestedClass gets a valid outer class for that reason.
            current = first ? GetScriptingClassByName(assembly, namespaze, component.c_str())
                            : FindNestedClass(current, component.c_str());
            first = false;
            if (current == nullptr)
                return nullptr;
        }
        start = end + 1;
    }
    // Still null when the name held nothing but slashes, as no component was ever looked up.
    return current;
}

ScriptingClass* RequireScriptingClass(const char* assembly, const char* namespaze, const char* name)
{
    ScriptingClass* klass = LookupScriptingClass(assembly, namespaze, name);
    if (klass == nullptr)
    {
        // Prints the whole name as passed in, so a miss on "Outer/Inner" does not tell which
        // component failed.
        const core::string message = Format("Unable to find type [%s]%s.%s", assembly, namespaze, name);
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
    }
    return klass;
}

ScriptingClass* GetEngineClassByName(const char* name)
{
    for (const char* namespaze : kEngineNamespaces)
    {
        if (ScriptingClass* klass = GetScriptingClassByName(kEngineAssembly, namespaze, name))
            return klass;
    }
    return nullptr;
}

// --- Methods --------------------------------------------------------------------------------------
ScriptingMethod* ScriptingFindMethodFiltered(ScriptingClass* klass, const char* name, int parameterCount, int flags)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
    {
        // The nearest class wins: a match here returns before the bases are looked at, so an
        // override is found ahead of the method it overrides.
        if (ScriptingMethod* method = FindOwnMethod(klass, name, parameterCount, flags))
            return method;
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            return nullptr;
    }
    return nullptr;
}

ScriptingMethod* ScriptingFindMethod(ScriptingClass* klass, const char* name, int parameterCount)
{
    return ScriptingFindMethodFiltered(klass, name, parameterCount, 0);
}

ScriptingMethod* FindMethodInClassOrNull(ScriptingClass* klass, const char* name)
{
    return klass != nullptr ? ScriptingFindMethod(klass, name, kScriptingAnyParameterCount) : nullptr;
}

ScriptingMethod* LookupScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                       const char* methodName)
{
    ScriptingClass* klass = LookupScriptingClass(assembly, namespaze, className);
    return klass != nullptr ? ScriptingFindMethod(klass, methodName, kScriptingAnyParameterCount) : nullptr;
}

ScriptingMethod* RequireScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                        const char* methodName)
{
    ScriptingMethod* method = LookupScriptingMethod(assembly, namespaze, className, methodName);
    if (method == nullptr)
    {
        const core::string message =
            Format("Unable to find method %s in [%s]%s.%s", methodName, assembly, namespaze, className);
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
    }
    return method;
}

ScriptingMethod* LookupMethodByClassName(const char* assembly, const char* namespaze, const char* className,
                                         const char* methodName)
{
    return FindMethodInClassOrNull(GetScriptingClassByName(assembly, namespaze, className), methodName);
}

ScriptingMethod* FindMethodInHierarchy(ScriptingClass* klass, const char* name, int flags)
{
    // The filtered search already walks the bases unless flag 8 forbids it.
    if (klass == nullptr)
        return nullptr;
    return ScriptingFindMethodFiltered(klass, name, kScriptingAnyParameterCount, flags);
}

ScriptingMethod* FindMethodBelowClass(const char* name, ScriptingClass* klass, ScriptingClass* stopClass)
{
    for (; klass != nullptr && klass != stopClass; klass = ScriptingClassGetParent(klass))
    {
        // The this-class-only flag keeps each step to a single class. Without it the search would
        // climb past stopClass by itself and return the base implementation.
        if (ScriptingMethod* method =
                ScriptingFindMethodFiltered(klass, name, kScriptingAnyParameterCount, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClass* SkipGenericDefinitions(ScriptingClass* klass, ScriptingClass* stopClass)
{
    // A generic stopClass is returned as it is, because the comparison comes before the generic
    // test. The result is null when the chain runs out first.
    while (klass != nullptr && klass != stopClass && ScriptingClassIsGeneric(klass))
        klass = ScriptingClassGetParent(klass);
    return klass;
}

// --- Reflection recognisers -----------------------------------------------------------------------
bool IsGenericDictionaryClass(ScriptingClass* klass)
{
    // Metadata names carry the number of type parameters after a backtick, hence "Dictionary`2".
    // The image test keeps out a class of the same name from another assembly; the namespace is
    // not compared.
    return std::strcmp(ScriptingClassGetName(klass), "Dictionary`2") == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

bool IsGenericListClass(ScriptingClass* klass)
{
    return std::strcmp(ScriptingClassGetName(klass), "List`1") == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

ScriptingField* GetListItemsField(ScriptingClass* klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    void* iterator = nullptr;
    // The first field is fetched only to move the iterator on to the second, so this relies on the
    // declaration order of the list's fields.
    if (VortanApiClassGetFields(klass, &iterator) == nullptr)
        return nullptr;
    return VortanApiClassGetFields(klass, &iterator); // the second field; null when there is none
}

bool IsPublicFieldFlags(uint32_t fieldFlags)
{
    // The access bits and the unused bit above them: a field with that bit set is not public,
    // whatever its access bits say.
    constexpr uint32_t kPublicTestMask = kVortanFieldAttrAccessMask | (kVortanFieldAttrAccessMask + 1);
    // Access is an enumerated value rather than separate bits, so the masked value is compared as
    // a whole. With the CLI values, mask 7 and public 6, the test mask is 0xF: 0x16 (public
    // static) gives 6 and passes, 0xE does not.
    return (fieldFlags & kPublicTestMask) == kVortanFieldAttrPublic;
}

core::string UnsupportedEnumFieldMessage(ScriptingField* field)
{
    char* typeName = ScriptingTypeGetName(ScriptingClassGetType(ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(field))));
    core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName,
                                  ScriptingFieldGetName(field), ScriptingClassGetName(ScriptingFieldGetParent(field)));
    // The type name is a buffer this function has to release, and only after Format has put its
    // text into the message.
    ScriptingFree(typeName);
    return message;
}
