#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

// The stream form of an object, as the writer makes it.
inline std::vector<uint8_t> StreamBytesOf(Object& object)
{
    return WriteStream([&](StreamWriter& writer) { object.VirtualTransfer(writer); });
}

// Reads bytes into object with the stream reader; answers whether the reader stayed in bounds.
inline bool ReadStreamInto(Object& object, const std::vector<uint8_t>& bytes)
{
    bool inBounds = true;
    ReadStream<StreamReader>(bytes, 64, [&](StreamReader& reader) {
        object.VirtualTransfer(reader);
        inBounds = !reader.GetCachedReader().IsOutOfBounds();
    });
    return inBounds;
}

// The object's type tree, as the type-tree builder declares it.
inline TypeTree TypeTreeOf(Object& object)
{
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(object, tree, 0);
    return tree;
}

// Reads bytes described by tree into object with the converting reader.
inline bool ReadConvertedInto(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    return ReadConverted(tree, bytes, object, object.GetType()->className);
}

template <class T>
std::string JsonOf(T& object)
{
    JsonTransferWriter writer;
    object.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

template <class T>
void ReadJsonInto(T& object, const std::string& text)
{
    JsonTransferReader reader(text.c_str());
    object.Transfer(reader);
}

// Checks that source's stored state survives every back-end: the stream reader, the converting
// reader over the builder's type tree, and JSON. A fresh object of T reads each form; its stream bytes
// must equal the source's.
template <class T>
void ExpectRoundTripsThroughEveryBackend(T& source)
{
    const std::vector<uint8_t> bytes = StreamBytesOf(source);

    T* streamCopy = NewObject<T>();
    EXPECT_TRUE(ReadStreamInto(*streamCopy, bytes));
    EXPECT_EQ(StreamBytesOf(*streamCopy), bytes) << "stream reader";

    T* convertedCopy = NewObject<T>();
    const TypeTree tree = TypeTreeOf(source);
    EXPECT_TRUE(ReadConvertedInto(*convertedCopy, tree, bytes));
    EXPECT_EQ(StreamBytesOf(*convertedCopy), bytes) << "converting reader";

    T* jsonCopy = NewObject<T>();
    ReadJsonInto(*jsonCopy, JsonOf(source));
    EXPECT_EQ(StreamBytesOf(*jsonCopy), bytes) << "JSON";

    DestroyAndFreeObject(streamCopy);
    DestroyAndFreeObject(convertedCopy);
    DestroyAndFreeObject(jsonCopy);
}

inline void AssignInts(dynamic_array<int>& array, const std::vector<int>& values)
{
    array.assign(values.data(), values.data() + values.size());
}
