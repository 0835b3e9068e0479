#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

namespace
{
// constinit: built before any dynamic initialiser runs, whatever the unit order.
constinit EngineCallbackTable g_EngineCallbackTable;
} // namespace

EngineCallbackTable& EngineCallbackTable::Instance()
{
    return g_EngineCallbackTable;
}
