// Degree arithmetic over the mood scales, and the nearest-scale-note search.

#include "engine/Gen.h"

#include <climits>

namespace vlk
{

namespace
{
// Limits a 64-bit result to the int range, so extreme degrees or octaves stop at INT_MIN or
// INT_MAX instead of overflowing.
int saturateToInt(long long v) noexcept
{
    return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v));
}

// Floor division for a positive divisor.
long long floorDiv(long long n, long long d) noexcept
{
    // Integer division truncates toward zero, so a negative n with a remainder needs one less: -1
    // / 7 gives 0, corrected to -1.
    const long long q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

bool inScale(int moodRow, int pitchClass) noexcept
{
    const int* row = kScales[moodRow];
    for (int i = 0; i < 8 && row[i] >= 0; ++i)
        if (row[i] == pitchClass)
            return true;
    return false;
}
} // namespace

int scaleLength(int mood) noexcept
{
    const int* row = kScales[moodIndex(mood)];
    int n = 0;
    while (n < 8 && row[n] >= 0)
        ++n;
    return n;
}

int degreePitch(int mood, int degree) noexcept
{
    const int row = moodIndex(mood);
    const long long length = scaleLength(row);
    const long long octave = floorDiv(degree, length);
    // Always 0 to length - 1, even below the root. Degree -1 in the seven-note DARK scale gives
    // octave -1 and index 6, so the pitch is 10 - 12 = -2.
    const long long index = degree - length * octave;
    return saturateToInt(kScales[row][index] + 12 * octave);
}

int degNote(int mood, int key, int degree, int octave) noexcept
{
    return saturateToInt(static_cast<long long>(keyIndex(key)) + degreePitch(mood, degree)
                         + 12LL * static_cast<long long>(octave));
}

int snapToScale(int note, int mood, int key) noexcept
{
    const int row = moodIndex(mood);
    const int k = keyIndex(key);
    long long best = note;
    // One more than the widest distance tried. The strict comparison below keeps the first of two
    // equally near notes, and j rises, so the lower one wins: note 2 in DARK on C becomes 1, not
    // 3.
    int bestDistance = 7;
    for (int j = -6; j <= 6; ++j)
    {
        const long long candidate = static_cast<long long>(note) + j;
        const int distance = j < 0 ? -j : j;
        if (distance < bestDistance && inScale(row, wrapIndex(candidate - k, 12)))
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return saturateToInt(best);
}

} // namespace vlk
