#include "Platform/ScriptRuntime/VortanInternalCalls.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

// The internal-call table: an ordered map from name to function, filled by the engine before the
// runtime starts and read by the stubs on their first call.
namespace
{
struct InternalCallTable
{
    std::mutex mutex;
    std::map<std::string, VortanInternalCallFunction, std::less<>> functions;
};

InternalCallTable& GetTable()
{
    // Never destroyed: the layer is used until the process ends, past the engine's memory shutdown.
    static InternalCallTable* const s_Table = new InternalCallTable;
    return *s_Table;
}
} // namespace

void VortanApiAddInternalCall(const char* name, VortanInternalCallFunction function)
{
    if (name == nullptr)
        return;
    InternalCallTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.functions[name] = function;
}

VortanInternalCallFunction VortanApiResolveInternalCall(const char* text)
{
    if (text == nullptr)
        return nullptr;
    InternalCallTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.functions.find(std::string_view(text));
    if (found != table.functions.end())
        return found->second;
    // Names are registered without their parameter list; the stubs ask with it.
    const char* parenthesis = std::strchr(text, '(');
    if (parenthesis == nullptr)
        return nullptr;
    found = table.functions.find(std::string_view(text, static_cast<size_t>(parenthesis - text)));
    return found != table.functions.end() ? found->second : nullptr;
}
