/*
 * Stores arrays of plain elements and strings as a 32-bit count followed by the elements' bytes,
 * and reads them back. The writing overloads all go through WriteElements, the reading ones
 * through ReadPackedContainer, which serves both the plain and the swapping reader. Supporting
 * another element type takes three overloads here: one for the writer and one for each reader.
 */
#include "Runtime/Serialization/ContainerTransfers.h"

#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"

// WriteElements copies whole elements by sizeof, so padding inside the struct would end up in the
// stream and change the stored layout.
static_assert(sizeof(Vector3f) == 3 * sizeof(float), "Vector3f is stored as three packed floats");

namespace
{
// A count that does not fit the stored 32-bit field would corrupt everything after it: such a
// container is written empty.
void WriteElements(StreamWriter& transfer, const void* elements, size_t count, size_t elementSize)
{
    // The limit is the signed maximum although the field is written unsigned: 2147483647 elements
    // pass, one more does not.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        // Reported before the count is reset, so that the message names the real size.
        ErrorString(Format("Cannot serialize a container of %zu elements; it is written empty.", count));
        count = 0;
    }
    // Written for an empty container too, so the fields after it keep their place. Three Vector3f
    // give the count 3 and then 36 bytes; an empty array gives the count alone.
    transfer.WriteUInt32(static_cast<uint32_t>(count));
    if (count != 0)
        transfer.WriteDirect(elements, count * elementSize);
}
}

void TransferContainer(StreamWriter& transfer, const dynamic_array<uint8_t>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(uint8_t)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<int>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(int)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<uint32_t>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(uint32_t)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<float>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(float)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<Vector3f>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(Vector3f)); }
// The count is the string's size and no terminator is added: "abc" is stored as the count 3 and
// three bytes. Nothing here pads the stream to a multiple of 4 afterwards.
void TransferContainer(StreamWriter& transfer, const core::string& data) { WriteElements(transfer, data.data(), data.size(), sizeof(char)); }

void TransferContainer(StreamReader& transfer, dynamic_array<uint8_t>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<int>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<uint32_t>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<float>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<Vector3f>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(StreamReader& transfer, core::string& data) { ReadPackedContainer(transfer, data); }

// The same element types as for StreamReader; the two lists have to match the writer's, or a type
// could be written but not read through one of the readers.
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint8_t>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<int>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint32_t>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<float>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<Vector3f>& data) { ReadPackedContainer(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, core::string& data) { ReadPackedContainer(transfer, data); }
