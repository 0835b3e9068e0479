/*
 * Moves a text asset's contents and stored path through every transfer back-end and answers path
 * queries with an empty string.
 */
#include "Runtime/Vortan/TextAsset.h"

#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(TextAsset, 49)

namespace
{
// The stored flags of the two strings.
constexpr TransferMetaFlags kScriptMetaFlags = 0x4000001;
constexpr TransferMetaFlags kPathNameMetaFlags = 0x1;
} // namespace

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // The order of the fields and paddings is the stored layout, so reading and writing share it
    // here.
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", kPathNameMetaFlags);
    transfer.Align();
}

TAVIX_IMPLEMENT_TRANSFER(TextAsset)

bool TextAsset::SetScriptText(const core::string& text, int /*flag*/)
{
    m_Script = text;
    return true;
}

const core::string& TextAsset::GetPathName() const
{
    // Allocated once and not deleted, so the returned reference stays valid during process exit.
    static const core::string* const s_Empty = new core::string();
    return *s_Empty;
}
