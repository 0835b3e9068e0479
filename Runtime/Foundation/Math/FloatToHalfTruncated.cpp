#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"

#include "Runtime/Foundation/Startup/InitCleanup.h"

uint16_t g_FloatToHalfBaseTable[256];
uint8_t g_FloatToHalfShiftTable[256];

// For each unbiased exponent e:
//   e < −24: too small even for a half denormal: 0.
//   −24 ≤ e < −14: half denormals: the implicit bit shifted into the mantissa.
//   −14 ≤ e ≤ 15: normal halves: rebias the exponent, keep the top 10 mantissa bits.
//   e > 15: infinity; e = 128 (infinity, NaN) keeps the top mantissa bits so NaN stays NaN.
void BuildFloatToHalfTables()
{
    for (int entry = 0; entry < 256; ++entry)
    {
        const int e = entry - 127;
        uint16_t base;
        uint8_t shift;
        if (e < -24)
        {
            base = 0;
            shift = 24;
        }
        else if (e < -14)
        {
            base = uint16_t(0x400 >> (-e - 14));
            shift = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            base = uint16_t((e + 15) << 10);
            shift = 13;
        }
        else
        {
            base = 0x7C00;
            shift = e <= 127 ? 24 : 13;
        }
        g_FloatToHalfBaseTable[entry] = base;
        g_FloatToHalfShiftTable[entry] = shift;
    }
}

static void InitializeFloatToHalfTables(void*)
{
    BuildFloatToHalfTables();
}

static InitCleanupRegistrar s_FloatToHalfTablesRegistrar(InitializeFloatToHalfTables, nullptr, 0, nullptr);
