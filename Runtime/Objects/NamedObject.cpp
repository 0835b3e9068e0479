#include "Runtime/Objects/NamedObject.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(NamedObject, 130, .isAbstract = true)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
    {
        ErrorStringObject("SetName: the name is null.", GetInstanceID());
        return;
    }
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

namespace
{
void TransferName(InternedName& name, StreamWriter& transfer)
{
    core::string text(name.c_str());
    transfer.Transfer(text, "m_Name");
    transfer.Align();
}

template <class Reader>
void TransferName(InternedName& name, Reader& transfer)
{
    core::string text;
    transfer.Transfer(text, "m_Name");
    transfer.Align();
    name.assign(text.c_str(), MemoryLabel::String);
}
} // namespace

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferName(m_Name, transfer);
}

TAVIX_IMPLEMENT_TRANSFER(NamedObject)
