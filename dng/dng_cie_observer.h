// The CIE 1931 2-degree standard colorimetric observer at 1 nm steps, the
// weights that turn a spectrum into XYZ.

#pragma once

#include "dng/dng_types.h"

/// Rows of the table: 360 nm to 830 nm inclusive.
constexpr uint32 kCIEObserverRows = 471;
constexpr uint32 kCIEObserverFirstNM = 360;

/// x-bar, y-bar and z-bar at 360 + row nm. Rows at whole multiples of 5 nm
/// are the CIE's tabulated values; the rows between are interpolated from
/// them (Sprague's fifth-degree rule). Built once on first use, then
/// read-only; safe from any thread.
const real64 (&CIE1931Observer())[kCIEObserverRows][3];

/// The tabulated 5 nm value of `component` at 360 + 5 * row nm (row < 95).
real64 CIE1931ObserverCoarse(uint32 row, uint32 component);
