// Camera-to-RGB kernels: white balance, colour matrix and highlight
// reconstruction for three- and four-colour cameras (slots 82, 83, 87, 88),
// and the float kernels of the local three-colour stage with black
// pedestal and local temperature/tint white balance (slots 84 to 86).
//
// Inputs are the camera planes sorted by descending white-balance
// multiplier; the last plane is the unit channel and gets no multiplier.
// 16-bit planes hold the pipe encoding (value - 32768). Multipliers of the
// 16-bit kernels are Q12 (4096 = 1.0), the gain Q15, the matrix scaled by
// 2^shift. Outputs may be the input planes in any order: each pixel's
// inputs are read before its outputs are written. rows or cols of 0 write
// nothing. Never throw; any thread on disjoint tiles.

#pragma once

#include "dng/dng_types.h"

void RefABCToRGBS16(const int16* a, const int16* b, const int16* c, int16* r, int16* g, int16* bl,
                    uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep, uint32 wA,
                    uint32 wB, uint32 clip, uint32 gain, int32 m0A, int32 m0B, int32 m0C, int32 m1A,
                    int32 m1B, int32 m1C, int32 m2A, int32 m2B, int32 m2C, uint32 shift);

void RefABCToRGB32(const real32* a, const real32* b, const real32* c, real32* r, real32* g,
                   real32* bl, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                   real32 wA, real32 wB, real32 clip, real32 gain, real32 m0A, real32 m0B,
                   real32 m0C, real32 m1A, real32 m1B, real32 m1C, real32 m2A, real32 m2B,
                   real32 m2C);

void RefABCDToRGBS16(const int16* a, const int16* b, const int16* c, const int16* d, int16* r,
                     int16* g, int16* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                     int32 dstRowStep, uint32 wA, uint32 wB, uint32 wC, uint32 clip, uint32 gain,
                     int32 m0A, int32 m0B, int32 m0C, int32 m0D, int32 m1A, int32 m1B, int32 m1C,
                     int32 m1D, int32 m2A, int32 m2B, int32 m2C, int32 m2D, uint32 shift);

void RefABCDToRGB32(const real32* a, const real32* b, const real32* c, const real32* d, real32* r,
                    real32* g, real32* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                    int32 dstRowStep, real32 wA, real32 wB, real32 wC, real32 clip, real32 gain,
                    real32 m0A, real32 m0B, real32 m0C, real32 m0D, real32 m1A, real32 m1B,
                    real32 m1C, real32 m1D, real32 m2A, real32 m2B, real32 m2C, real32 m2D);

/// Local three-colour stage, tile without temperature/tint corrections.
/// pedestal is the black level as a fraction of full scale; unclamped (low
/// byte) keeps outputs outside 0 to 1.
void RefABCToRGBLocal32(const real32* a, const real32* b, const real32* c, real32* r, real32* g,
                        real32* bl, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                        int32 unclamped, real32 wA, real32 wB, real32 clip, real32 pedestal,
                        real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B, real32 m1C,
                        real32 m2A, real32 m2B, real32 m2C);

/// Local three-colour stage with per-pixel temperature and tint (either
/// plane may be null). The tables hold gridWidth entries per temperature
/// row on a grid of gridScale steps.
void RefABCToRGBLocalTempTint32(const real32* a, const real32* b, const real32* c,
                                const real32* temperature, const real32* tint, real32* r, real32* g,
                                real32* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                                int32 dstRowStep, int32 temperatureRowStep, int32 tintRowStep,
                                int32 unclamped, real32 wA, real32 wB, real32 clip, real32 pedestal,
                                real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B,
                                real32 m1C, real32 m2A, real32 m2B, real32 m2C, const real32* tabA,
                                const real32* tabB, const real32* tabC, real32 gridScale,
                                int32 gridWidth);

/// White-balance-only mode: camera channels in, camera channels out, each
/// scaled by its local multiplier over the reference one. apply == 0
/// copies the inputs.
void RefABCLocalWBOnly32(const real32* a, const real32* b, const real32* c,
                         const real32* temperature, const real32* tint, real32* aOut, real32* bOut,
                         real32* cOut, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                         int32 temperatureRowStep, int32 tintRowStep, int32 unclamped,
                         real32 pedestal, real32 wA, real32 wB, const real32* tabA,
                         const real32* tabB, const real32* tabC, real32 gridScale, int32 gridWidth,
                         int32 apply);
