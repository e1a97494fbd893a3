#pragma once
// A whole pattern, packed for a groove code. Each track is stored as columns
// (one per step field, over the steps up to its last non-empty one), and each
// column in whichever of three forms is shortest: every value in as few bits
// as its range needs; a flag per step with only the values that differ from
// an empty step's; or a flag per step with only the values that differ from
// the step before. Generated patterns come to 100 to 200 bytes of the 4128
// the image holds; any pattern image at all, however odd its fields, comes
// back byte for byte.

#include "core/Pattern.h"
#include "plugin/code/BitStream.h"

namespace vlk::code
{

void writePattern(BitWriter& out, const Pattern& pattern);
// Fails (returns false) on anything a written pattern cannot hold; `pattern`
// may then be partly written.
bool readPattern(BitReader& in, Pattern& pattern) noexcept;

} // namespace vlk::code
