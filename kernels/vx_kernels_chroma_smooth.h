// Portable edge-preserving smoothing of two float chroma planes guided by a
// third plane, along rows or along columns.

#pragma once

#include "dng/dng_types.h"

/// Smooths planeA and planeB along rows into outA and outB. A neighbour at
/// distance X counts with the product of a spatial bump of X and bumps of its
/// guide and own-plane differences; the spatial loop ends at the first
/// distance whose bump is not positive. Radius <= 0 copies the planes.
/// The caller provides radius samples beyond the area; outputs do not overlap
/// the inputs. guide and planes share inStep, outputs share outStep.
void RefChromaSmoothH32(const real32* guide, const real32* planeA, const real32* planeB,
                        real32* outA, real32* outB, uint32 rows, real32 guideScale,
                        real32 scaleA, real32 scaleB, real32 spatialScale, uint32 cols,
                        int32 inStep, int32 outStep, int32 radius);

/// As RefChromaSmoothH32 along columns (neighbours inStep samples apart).
void RefChromaSmoothV32(const real32* guide, const real32* planeA, const real32* planeB,
                        real32* outA, real32* outB, uint32 rows, real32 guideScale,
                        real32 scaleA, real32 scaleB, real32 spatialScale, uint32 cols,
                        int32 inStep, int32 outStep, int32 radius);

/// Smooths along rows with one weight per neighbour from all three squared
/// differences, shaped by a distance table and clamped to [0, 1]; both planes
/// share the weight sum. radius must not be negative.
void RefChromaSmoothClampedH32(const real32* guide, const real32* planeA, const real32* planeB,
                               real32* outA, real32* outB, uint32 rows, real32 guideScale,
                               real32 scaleA, real32 scaleB, real32 curvature, real32 mix,
                               uint32 cols, int32 inStep, int32 outStep, int32 radius);

/// As RefChromaSmoothClampedH32 along columns.
void RefChromaSmoothClampedV32(const real32* guide, const real32* planeA, const real32* planeB,
                               real32* outA, real32* outB, uint32 rows, real32 guideScale,
                               real32 scaleA, real32 scaleB, real32 curvature, real32 mix,
                               uint32 cols, int32 inStep, int32 outStep, int32 radius);
