#ifndef TARNWICK_PLATFORM_COLOUR_SCALE_H
#define TARNWICK_PLATFORM_COLOUR_SCALE_H

#include "platform/colour.h"

namespace tarnwick {

// The colour scales of the maps. Arithmetic is 32-bit signed with
// truncating division, as the stored counts are; a maximum of 0 divides as
// 1, so that a picture is drawn whatever the maximum.

// The green ramp of a level v: black through green (v up to 250), then red
// rising over full green (v from 251), wrapping in the low 8 bits above.
TColor greenRamp(int v);

// Level colour of a quantity q against a maximum: white for q = 0, else the
// green ramp of v = q x factor div maximum. The maps use the factor 500; the
// map of common ancestors 250, so that its v never passes 250.
TColor levelColour(int q, int maximum, int factor = 500);

// Level grey: v = q x 250 div maximum; beige for v = 0, else the grey
// (250 - v) mod 256, darker for larger values.
TColor levelGrey(int q, int maximum);

// q x factor div maximum in the scales' arithmetic.
int scaleLevel(int q, int maximum, int factor);

}  // namespace tarnwick

#endif
