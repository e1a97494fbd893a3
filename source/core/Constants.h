#pragma once
// Numeric constants shared by the sound code and the generator.

namespace vlk
{

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

} // namespace vlk
