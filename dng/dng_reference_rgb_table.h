// Merging of several masked RGB table results into an image; not a suite
// slot because only the masked-tables stage calls it.

#pragma once

#include "dng/dng_types.h"

/// Blends layerCount layers into the three planes r, g, b in place. Layer
/// l has four planes (r, g, b, weight) starting 4 * l * layerPlaneStep
/// floats after layerR, layerG, layerB and layerWeight. Where the layers'
/// total weight is below 1 the remainder keeps the input colour; above 1
/// the layers are normalised by their total. Steps count floats. Pure
/// function over caller memory; never throws.
void BlendMaskedRGBTables(real32* r, real32* g, real32* b, const real32* layerR,
                          const real32* layerG, const real32* layerB, const real32* layerWeight,
                          uint32 layerCount, int32 rowStep, int32 layerRowStep,
                          int32 layerPlaneStep, uint32 rows, uint32 cols);
