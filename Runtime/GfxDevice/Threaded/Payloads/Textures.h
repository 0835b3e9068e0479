/*
 * Fixes the stream layout of each texture command with plain fields and one Transfer template that
 * names its items in order. A stream type that writes and one that reads go through the same
 * Transfer, so the two ends cannot disagree about that order. Records with a 64-bit or pointer
 * member pass through Record8, the others through Record or as single U32 words. Where
 * kDataFollows is set, the record carries the sizes and any bytes come behind it. The size
 * assertions pin the layouts, because a record is handed over as one block.
 */
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The payloads of texture parameters, native textures, uploads, copies, sparse textures, texture
// names and asynchronous uploads (Client/Textures.cpp writes them, Worker/Textures.cpp plays them).

struct CmdSetTextureParams
{
    // The texture and five words fill offsets 0 to 23, the flag sits at 24, colorSpace at 28 and
    // compareMode at 32, which gives the 36 bytes asserted below.
    struct Record
    {
        TextureID texture;
        int32_t dimension;
        int32_t filterMode;
        int32_t wrapMode;
        int32_t anisoLevel;
        float mipBias;
        uint8_t hasMipMaps;
        // Stands where padding would otherwise lie, offsets 25 to 27. As a named member it is
        // zeroed by record{}, so a fresh payload carries no stray memory into the stream.
        uint8_t unwritten[3];
        int32_t colorSpace;
        int32_t compareMode;
    } record{};
    static_assert(sizeof(Record) == 36);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// UnregisterNativeTexture, DeleteTexture.
struct CmdTexture
{
    TextureID texture = 0;
    template <class S>
    void Transfer(S& s) { s.U32(texture); }
};

struct CmdRegisterNativeTexture
{
    struct Record
    {
        TextureID texture;
        // Fills offsets 4 to 7 so that the 64-bit handle starts at 8.
        uint32_t unwritten0;
        uint64_t nativeHandle;
        int32_t dimension;
        // Rounds 20 bytes up to 24, since a record with a 64-bit member has a size that is a
        // multiple of 8.
        uint32_t unwritten1;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The pixels follow as bulk data under the upload flags.
struct CmdUploadTexture2D
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        int32_t dimension;
        uint32_t size;
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t usageMode;
        int32_t colorSpace;
    } record{};
    // Ten 4-byte fields without gaps. Adding one changes what both ends of the stream must agree
    // on, so the number has to change with it.
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// The pixels follow as bulk data, never by address.
struct CmdUploadTextureSubData2D
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t mip;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 36);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Unlike the array uploads below, this has no DataSize: size is one 32-bit number, with no count
// to multiply it by.
struct CmdUploadTextureCube
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t faceSize;
        int32_t width;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Carries a depth but no colorSpace, unlike the 2D and cube uploads, so it still comes to eight
// 4-byte fields.
struct CmdUploadTexture3D
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// The elements follow as bulk data under the upload flags.
struct CmdUploadTexture2DArray
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        // Keeps the 64-bit elementSize at offset 8.
        uint32_t unwritten0;
        uint64_t elementSize;
        int32_t width;
        int32_t height;
        int32_t count;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
        // The seven words after elementSize end at 44; this one brings the record to 48, a
        // multiple of 8.
        uint32_t unwritten1;
    } record{};
    static_assert(sizeof(Record) == 48);
    // The product is formed in 64 bits: 3 elements of 1024 bytes give 3072. A negative count is
    // taken as 0, because cast to unsigned it would become an enormous size.
    uint64_t DataSize() const { return record.elementSize * static_cast<uint64_t>(record.count > 0 ? record.count : 0); }
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// Six faces per cube follow as bulk data.
struct CmdUploadTextureCubeArray
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        uint32_t unwritten0;
        uint64_t faceSize;
        int32_t width;
        int32_t count;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
    } record{};
    // Six words follow faceSize and end at 40, already a multiple of 8, so no filler is needed at
    // the end.
    static_assert(sizeof(Record) == 40);
    // faceSize covers one face, hence the factor 6: 2 cubes with faces of 256 bytes give 256 * 6 *
    // 2 = 3072. A count of 0 or less gives 0.
    uint64_t DataSize() const { return record.faceSize * 6u * static_cast<uint64_t>(record.count > 0 ? record.count : 0); }
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// Source and destination in one 8-byte item at 4-byte alignment.
struct CmdCopyTexture
{
    struct Record
    {
        TextureID source;
        TextureID destination;
    } record{};
    static_assert(sizeof(Record) == 8);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Two halves of the same shape, 16 bytes each: the source fields start at offset 0 and the
// destination fields at 16.
struct CmdCopyTextureElement
{
    struct Record
    {
        TextureID source;
        int32_t sourceElement;
        int32_t sourceMip;
        int32_t sourceExtra;
        TextureID destination;
        int32_t destinationElement;
        int32_t destinationMip;
        int32_t destinationExtra;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Width and height occur once, between the source and destination fields, so both sides share one
// extent and only their positions differ. The destination starts at offset 32.
struct CmdCopyTextureRegion
{
    struct Record
    {
        TextureID source;
        int32_t sourceElement;
        int32_t sourceMip;
        int32_t sourceExtra;
        int32_t sourceX;
        int32_t sourceY;
        int32_t width;
        int32_t height;
        TextureID destination;
        int32_t destinationElement;
        int32_t destinationMip;
        int32_t destinationExtra;
        int32_t destinationX;
        int32_t destinationY;
    } record{};
    static_assert(sizeof(Record) == 56);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// The arguments, then the cell the worker answers in.
struct CmdCreateSparseTexture
{
    struct Record
    {
        TextureID texture;
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t mipCount;
        int32_t colorSpace;
        // Only the address travels, so the cell must stay alive until the worker has written to
        // it. Six 4-byte fields come before it, which puts it at offset 24 without filler.
        SparseTextureInfo* result;
    } record{};
    // Holds only with 8-byte pointers; with 4-byte ones the record would be 28 bytes.
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The tile's bytes follow as bulk data when the size is not 0.
struct CmdUploadSparseTile
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        TextureID texture;
        int32_t tileX;
        int32_t tileY;
        int32_t mip;
        uint32_t size;
        int32_t rowPitch;
    } record{};
    static_assert(sizeof(Record) == 24);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// Texture and name length (the zero included) in one 8-byte item at 4-byte alignment, then the name.
struct CmdTextureName
{
    struct Header
    {
        TextureID texture;
        uint32_t length;
    } header{};
    const void* name = nullptr;
    static_assert(sizeof(Header) == 8);
    // The name is the one item here whose size varies, so its length is reported; the header is a
    // fixed 8 bytes.
    uint64_t LargestInlineItem() const { return header.length; }
    template <class S>
    void Transfer(S& s)
    {
        // The header must go first: Bytes takes its size from header.length, which a reading
        // stream has to fill before it comes to the name.
        s.Record(header);
        s.Bytes(name, header.length);
    }
};

// Three separate words rather than a record, so the order in the stream is set by Transfer alone
// and not by the member layout.
struct CmdUploadAsyncResources
{
    uint32_t timeSlice = 0;
    uint32_t bufferSize = 0;
    uint32_t stopTexture = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(timeSlice);
        s.U32(bufferSize);
        s.U32(stopTexture);
    }
};

// Travels as three items: a word, the record with the pointer and the 64-bit id, and another word.
// The two words stay outside the record, which therefore needs no filler.
struct CmdWaitForAsyncUpload
{
    struct Record
    {
        void* request;
        uint64_t requestId;
    };
    uint32_t texture = 0;
    Record record{};
    uint32_t bufferSize = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(texture);
        s.Record8(record);
        s.U32(bufferSize);
    }
};
