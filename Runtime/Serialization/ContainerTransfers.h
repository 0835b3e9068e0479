#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class StreamWriter;
class StreamReader;
class SwappingStreamReader;

// Binary form of the engine's containers: a 32-bit element count, then the elements back to back
// (bytes, 4-byte ints, Vector3f as the floats x, y, z, a string's characters without terminator).
// None aligns after the data: the caller does.
//
// Readers resize the container exactly to the stored count (new elements zero); an array without
// storage first takes the reader's memory label. A count the remaining data cannot hold (or a
// negative one) is refused before anything is allocated: the reader reports the corrupt data and is
// flagged out of bounds, and the container is left empty. The swapping reader reverses the count and
// every element wider than a byte (each Vector3f component by itself).

void TransferContainer(StreamWriter& transfer, const dynamic_array<uint8_t>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<int>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<Vector3f>& data);
void TransferContainer(StreamWriter& transfer, const core::string& data);

void TransferContainer(StreamReader& transfer, dynamic_array<uint8_t>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<int>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<Vector3f>& data);
void TransferContainer(StreamReader& transfer, core::string& data);

void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint8_t>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<int>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<Vector3f>& data);
void TransferContainer(SwappingStreamReader& transfer, core::string& data);
