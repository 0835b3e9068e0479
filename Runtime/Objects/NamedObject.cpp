/*
 * Stores an asset's name only when its text differs, and runs reading and writing through one
 * transfer template.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/InternedNameTransfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(NamedObject, 130, .isAbstract = true)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
    {
        ErrorStringObject("SetName: the name is null.", GetInstanceID());
        return;
    }
    // Case counts: "Rock" to "rock" is a change. SetName(GetName()) ends here, so assign never
    // gets the whole current text as its source.
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // Base fields come before the name; swapping these calls would change the order of stored
    // data.
    Super::Transfer(transfer);
    TransferInternedName(m_Name, transfer, "m_Name");
}

TAVIX_IMPLEMENT_TRANSFER(NamedObject)
TAVIX_IMPLEMENT_JSON_TRANSFER(NamedObject)
