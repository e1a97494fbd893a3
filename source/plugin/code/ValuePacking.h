#pragma once
// Numbers and parameter values in a groove code. A number that is a short
// decimal (0.35, 132, -6.5) takes a byte or two; any other float is carried
// bit for bit, so every value comes back exactly as it was.

#include "plugin/ParamTable.h"
#include "plugin/code/BitStream.h"

namespace vlk::code
{

// Any float, NaN and infinities included.
void writeNumber(BitWriter& out, float value);
float readNumber(BitReader& in) noexcept;

// A value of one parameter row: a choice by its index, a switch as one bit, a
// float as a number. Reading fails (and returns false) for a value the row
// cannot hold.
void writeValue(BitWriter& out, const ParamDef& row, float value);
bool readValue(BitReader& in, const ParamDef& row, float& value) noexcept;

// The rows whose value differs (bit for bit) from `baseline`: how many, then
// each row's distance from the previous one and its value. Reading starts
// from the baseline already in `values` and fails on a row out of order or
// out of the table, or on a value the row cannot hold.
void writeChanges(BitWriter& out, const float* values, const float* baseline);
bool readChanges(BitReader& in, float* values) noexcept;

bool sameBits(float a, float b) noexcept;

} // namespace vlk::code
