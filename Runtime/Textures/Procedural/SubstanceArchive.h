#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Objects/NamedObject.h"

// What the materials of one package share with the procedural system: the packed graph bytes and the
// linked graphs stored under their prototype names. Reference counted: the package holds one
// reference, every material bound to it another.
class SubstancePackageData : public ThreadSharedObject
{
public:
    SubstancePackageData();

    dynamic_array<uint8_t> packageBytes{MemoryLabel::Substance};
    std::map<core::string, dynamic_array<uint8_t>> linkedGraphs;
};

// One linked graph of a material, shared between the material and the procedural system's worker;
// the procedural system fills it.
class SubstanceLinkedData : public ThreadSharedObject
{
public:
    SubstanceLinkedData() : ThreadSharedObject(MemoryLabel::Substance) {}
};

// The package asset of procedural materials. Stored form:
//   "m_PackageData"       vector of UInt8, align
//   "m_LinkedBinaryData"  map of string (align) to vector of UInt8 (align)
class SubstanceArchive : public NamedObject
{
    TAVIX_DECLARE_OBJECT(SubstanceArchive, NamedObject)
    TAVIX_DECLARE_TRANSFER(SubstanceArchive)

public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    // The package's shared data, without a reference (the caller retains it when it keeps it).
    SubstancePackageData* GetPackageData() const { return m_Data; }

private:
    SubstancePackageData* m_Data = nullptr;
};
