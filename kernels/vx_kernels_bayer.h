// Portable kernels of the six-pass float Bayer demosaic (table slots 4 to 9).
//
// The demosaic stage owns a nine-plane float buffer laid over its source
// area and runs the passes in slot order, each over the source area shrunk by
// 2, 4, 7, 8, 10 and 12 samples. Green lies where (phase + index) is odd;
// `phase` is the parity of row + column of the first sample handled and flips
// from row to row. Row steps count floats and may be negative. A count (or
// rows/cols) of 0 writes nothing. None of these kernels works in place: every
// output plane differs from the planes it reads.
//
// All arithmetic is single precision in the order of the expressions in the
// source; clamps to [0, 1] take the minimum first and turn a NaN into 1.
// Never throws; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// Pass 1 (slot 4), one row. At green sites: dR = |C - S(0,2)|,
/// dH = |C - S(0,-2)| + |C - S(0,2)|, dD = |C - S(2,0)|,
/// dV = |C - S(-2,0)| + |C - S(2,0)|; other sites of those four rows are left
/// as they are. At every site the absolute second differences lapH (along the
/// row) and lapV (down the column). Reads the mosaic two samples around the
/// row in both directions.
void RefBayerGradients32(const real32* sPtr, int32 sRowStep, real32* dRPtr, real32* dHPtr,
                         real32* dDPtr, real32* dVPtr, real32* lapHPtr, real32* lapVPtr,
                         int32 count, int32 phase);

/// Pass 2 (slot 5), one row: spreadH = root of the summed squared deviations
/// of the five lapH values at columns -2..+2 from their mean (0.2 times their
/// sum; the squares are not divided by five); spreadV likewise over the five
/// lapV values at rows -2..+2 of the column.
void RefBayerActivity32(const real32* lapHPtr, const real32* lapVPtr, int32 bRowStep,
                        real32* spreadHPtr, real32* spreadVPtr, uint32 count);

/// Pass 3 (slot 6), the whole rectangle in one call: copies the mosaic into
/// the green plane and, at non-green sites, writes green chosen or blended
/// from a horizontal and a vertical estimate by two direction angles, and the
/// ambiguity weight (0 where the direction was decided, up to c where it was
/// blended). a is the decision angle in degrees, b the blend slope, c the
/// refinement strength, d the blend softness. Reads the mosaic and the
/// gradient planes three samples around, the spread planes two.
void RefBayerInterpolateGreen32(const real32* sPtr, const real32* dRPtr, const real32* dHPtr,
                                const real32* dDPtr, const real32* dVPtr,
                                const real32* spreadHPtr, const real32* spreadVPtr, real32 a,
                                real32 b, real32 c, real32 d, int32 sRowStep, int32 bRowStep,
                                real32* greenPtr, real32* ambiguityPtr, int32 rows, uint32 cols,
                                int32 phase);

/// Pass 4 (slot 7), one row: the row's own non-green colour and the other one
/// at every site, from colour differences to the full green plane. At
/// non-green sites the own colour is the mosaic sample, passed through
/// unclamped; every estimate is clamped.
void RefBayerInterpolateColors32(const real32* sPtr, const real32* gPtr, int32 sRowStep,
                                 int32 bRowStep, real32* ownPtr, real32* otherPtr, int32 count,
                                 int32 phase);

/// Pass 5 (slot 8), one row: copies X, G and Y to the outputs, then at
/// non-green sites with a non-zero ambiguity W (NaN counts as zero) pulls G
/// and Y toward gradient-weighted colour differences of the four neighbours,
/// at most U up and L down, by the fraction W.
void RefBayerRefineNonGreen32(const real32* xPtr, const real32* gPtr, const real32* yPtr,
                              const real32* wPtr, int32 bRowStep, real32* xOutPtr,
                              real32* gOutPtr, real32* yOutPtr, uint32 count, int32 phase,
                              real32 lower, real32 upper);

/// Pass 6 (slot 9), one row: copies A, G and B to the destination rows, then
/// at green sites whose four neighbours' mean ambiguity is not zero refines A
/// and B the same way. Only bRowStep is used to reach neighbours.
void RefBayerRefineGreenSites32(const real32* aPtr, const real32* gPtr, const real32* bPtr,
                                const real32* wPtr, real32* dAPtr, real32* dGPtr, real32* dBPtr,
                                int32 bRowStep, int32 count, int32 phase, real32 lower,
                                real32 upper);
