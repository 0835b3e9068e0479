#pragma once

#include <cstdint>

class ConvertingBinaryReader;

// One field lookup of a converting read, as the stored tree answered it: what the transfer asked
// for and which stored child holds it.
struct ConvertingReadStep
{
    const char* name;     // compared by address when the plan is followed
    const char* typeName; // compared by address when the plan is followed
    bool (*conversion)(void* destination, ConvertingBinaryReader& reader);
    uint32_t found; // the stored child; kTypeTreeNoNode when not stored
    int8_t result;  // what BeginTransfer answered
    uint8_t matchAnyType;
    // What lets a field be read without records of its own: the stored child is one value of this
    // many bytes (1, 2, 4 or 8), or a container (container, "Array", "size", "data") of such values
    // of elementSize bytes each; else 0.
    uint8_t valueSize;
    uint8_t elementSize;
    uint8_t storedAsAsked; // the stored child's type name is the one asked for
    // Runs: steps whose stored children lie at fixed distances from each other (every stored child
    // from one to the next has a fixed length) and that are read without records, one value or one
    // plain record each. A run's first step is followed as any other; the rest are read at
    // runOffset bytes after where the first one starts, without a walk or a parent update each.
    uint8_t continuesRun; // this step is at runOffset from the start of the previous step's run
    uint8_t nextContinuesRun; // the next step continues this step's run
    uint8_t runNeedsAlignedStart; // on a run's first step: its offsets assume a start at a multiple of 4
    // A container of values (see elementSize) in a run: its count lies at runOffset; the steps after
    // it lie at their offsets from its end, which its count gives. It holds runBytes and
    // runNeedsAlignedStart for them as a run's first step does.
    uint8_t runContainer;
    int32_t runOffset;
    int32_t runEnd;    // where the stored child ends (padding included), from the run's start
    uint32_t runBytes; // on a run's first step: the bytes from its start to the end of its last value
    // The stored child is a record of fixed length read as a plain stream in the own layout of the
    // type whose token this is (see ConvertingBinaryReader::ReadInOwnLayout); else null.
    const void* plainToken;
};

// The lookups one transfer made below a stored node, in their order, for one requested type under
// one set of renames, conversions and options. The next object of that type read under that node
// follows them instead of searching the stored children by name again. Made by the reader, kept
// with the tree's plan (one list per node) and freed with it; immutable once published.
struct ConvertingReadPlan
{
    const ConvertingReadPlan* next;
    const char* typeName;
    const void* renameTable;
    uint32_t generation; // of the global rename and conversion tables
    uint32_t options; // the transfer options
    uint32_t stepCount;
    uint8_t ownLayoutReads; // whether fields in their own layout were read as plain streams
    const ConvertingReadStep* steps; // right after the plan, in its allocation

    // The key's options: the transfer options, with own-layout reads above their 32 bits.
    static constexpr uint64_t kOwnLayoutReadsKey = uint64_t(1) << 32;

    bool HasKey(const char* type, const void* renames, uint32_t tablesGeneration, uint64_t readOptions) const
    {
        return typeName == type && renameTable == renames && generation == tablesGeneration && Options() == readOptions;
    }
    uint64_t Options() const { return options | (ownLayoutReads != 0 ? kOwnLayoutReadsKey : 0); }
};
