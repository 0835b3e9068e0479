// The stored form of ProceduralMaterial: Material's fields (with its class version), then the size,
// textures, flag word, loading behaviour, package, inputs, prototype name, animation rate and hash.
#include <type_traits>

#include "Runtime/Serialization/Hash128Transfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The converting reader's last class version with one square size field.
constexpr int kLastVersionWithMaximumSize = 2;
} // namespace

// One body serves reading, writing and reference remapping, so the order of the calls is the
// stored order and moving one changes the layout for all of them.
template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping touches object references only; the early return also keeps it away from the flag
    // and name changes below, which belong to loading and storing.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (PPtr<ProceduralTexture>& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Data.inputs)
            transfer.Transfer(input.value.texture, "texture");
        return;
    }
    else
    {
        constexpr bool kReads = kIsReadTransfer<TransferFunction>;
        bool readMaximumSize = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            readMaximumSize = transfer.StoredVersionAtMost(kLastVersionWithMaximumSize);
        // One stored value sets both sides: 10 gives a width and height of 10, that is 1024 x
        // 1024. Without the field both keep what they had.
        if (readMaximumSize)
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (LastFieldWasStored(transfer))
                m_Width = m_Height = maximumSize;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        // Data without this field gets mipmaps, whatever the object held before the read.
        if constexpr (kReads)
        {
            if (!LastFieldWasStored(transfer))
                m_GenerateMipmaps = true;
        }
        TransferAlign(transfer);
        TransferRecordArray(transfer, m_Textures, "m_Textures");

        transfer.Transfer(m_Data.flags, "m_Flags");
        if constexpr (kReads)
        {
            // Old data kept the loading behaviour in bit 0; the cache-invalid bit never survives a load.
            m_Data.loadingBehavior = (m_Data.flags & kProceduralOldLoadingBehavior) != 0 ? 1 : 0;
            m_Data.flags &= ~(kProceduralOldLoadingBehavior | kProceduralCacheInvalid);
        }
        else
            m_Data.flags &= ~kProceduralCacheInvalid;
        // Must follow the flag word, whose bit 0 seeds this value; a stored field then replaces
        // the seed. A word of 0x20005 seeds 1 and leaves flags 0x4.
        transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        TransferRecordArray(transfer, m_Data.inputs, "m_Inputs");
        // Filled in before the name is stored, so storing a material with no prototype name also
        // changes the material itself.
        if constexpr (!kReads)
        {
            if (m_Data.prototypeName.empty())
                m_Data.prototypeName = GetName();
        }
        transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
        TransferAlign(transfer);
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        TransferHash128(transfer, m_Data.hash, "m_Hash");
        // Covers reads: data that brought an empty prototype name falls back on the object's own
        // name.
        if (m_Data.prototypeName.empty())
            m_Data.prototypeName = GetName();
    }
}

TAVIX_IMPLEMENT_TRANSFER(ProceduralMaterial)
