#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferTraits.h"

// What the remapping back-end asks for every object reference it visits: the new instance ID for
// the reference (0 for a null reference), given the meta flags in force for the field.
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// The back-end that visits every object reference of a class's Transfer and passes its instance ID
// to a functor; with write-back the reference takes the functor's answer (cloning), without it the
// references are only visited (collecting). Values that are no references are skipped. The functor
// must be set before transferring and outlive the remapper. One thread at a time.
class PPtrRemapper
{
public:
    PPtrRemapper(TransferOptions flags, int32_t writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    TransferOptions GetFlags() const { return m_Flags; }
    bool IsWritingBack() const { return m_WriteBack != 0; }

    void PushMetaFlag(TransferMetaFlags flag);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_MetaFlags.empty() ? kNoTransferMetaFlags : m_MetaFlags.back(); }

    // The functor's ID for a reference under the current meta flags; the reference itself changes
    // only with write-back.
    void RemapInstanceID(int32_t& instanceID);

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    // Nothing to visit in these.
    void Align() {}
    void SetVersion(int) {}
    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferTypelessData(uint32_t, void*, TransferMetaFlags = kNoTransferMetaFlags) {}

private:
    template <class T>
    void TransferReferences(T& data);

    TransferOptions m_Flags;
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    int32_t m_WriteBack;
};

template <class T>
void PPtrRemapper::TransferReferences(T& data)
{
    if constexpr (TransfersItself<T, PPtrRemapper>)
    {
        data.Transfer(*this);
    }
    else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, core::string>)
    {
        // The engine's arrays: each element that may hold references.
        using Element = typename T::value_type;
        if constexpr (TransfersItself<Element, PPtrRemapper>)
        {
            for (Element& element : data)
                element.Transfer(*this);
        }
    }
}

template <class T>
void PPtrRemapper::Transfer(T& data, const char*, TransferMetaFlags metaFlags)
{
    if constexpr (!BasicTransferValue<T>)
    {
        if (metaFlags != kNoTransferMetaFlags)
            PushMetaFlag(metaFlags);
        TransferReferences(data);
        if (metaFlags != kNoTransferMetaFlags)
            PopMetaFlag();
    }
}
