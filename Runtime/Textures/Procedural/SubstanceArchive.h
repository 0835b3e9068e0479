#pragma once

#include <atomic>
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

namespace ProcKit
{
class Engine;
}

// One linked graph of a material and the kit engine handle on it, shared between the materials of one
// link batch and the procedural system's worker; the procedural system fills it. The last release
// releases the handle.
class SubstanceLinkedData : public ThreadSharedObject
{
public:
    SubstanceLinkedData();
    ~SubstanceLinkedData() override;

    dynamic_array<uint8_t> graph{MemoryLabel::Substance}; // the linked graph, unless package-owned
    const uint8_t* graphData = nullptr;                    // the bytes in use: graph's or the package's
    size_t graphSize = 0;
    ProcKit::Engine* engine = nullptr;
    std::atomic<int32_t> awaitingFirstResults{0};
    bool packageOwned = false;
    int32_t budgetStep = 0;
    int32_t idleBudgetIndex = 4;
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

    // Materials after-loaded before this package (see ProceduralMaterial::BindLatePackage) bind it.
    void OnAfterLoad(unsigned modeFlags) override;

    // The package's shared data, without a reference (the caller retains it when it keeps it).
    SubstancePackageData* GetPackageData() const { return m_Data; }

private:
    SubstancePackageData* m_Data = nullptr;
};
