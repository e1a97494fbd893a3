#pragma once
// Small measuring helpers shared by the sound tests.

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <cstddef>
#include <vector>

namespace vlktest
{

// A test name from a case's description: every character that is not a
// letter or a digit becomes '_'.
inline std::string testName(std::string s)
{
    for (char& ch : s)
        if (! std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}

inline bool isSubnormal(float x)
{
    return x != 0.0f && std::fabs(x) < FLT_MIN;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

inline float peakAbs(const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::fmax(m, std::fabs(v));
    return m;
}

// Power spectrum (bins 0 .. n/2) of a Hann-windowed signal, by a plain DFT.
inline std::vector<double> powerSpectrum(const std::vector<float>& x)
{
    const std::size_t n = x.size();
    const double pi = 3.14159265358979323846;
    std::vector<double> windowed(n);
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n)));
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> acc = 0.0;
        const std::complex<double> step = std::polar(1.0, -2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
        std::complex<double> w = 1.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            acc += windowed[i] * w;
            w *= step;
        }
        power[k] = std::norm(acc);
    }
    return power;
}

// How far `other` is from `reference`: RMS of the difference over RMS of the
// reference, in dB (-inf when they are equal). Both must be the same length.
inline double differenceDb(const std::vector<float>& other, const std::vector<float>& reference)
{
    double diff = 0.0, ref = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        const double d = static_cast<double>(other[i]) - reference[i];
        diff += d * d;
        ref += static_cast<double>(reference[i]) * reference[i];
    }
    if (diff == 0.0)
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(diff / ref);
}

// How far `other` is from `reference` over the whole render (as differenceDb)
// and in its worst window: the largest difference power in any window of
// `window` samples (windows overlap by half), over the reference's power
// across the whole render, in dB. A fault that lasts a few milliseconds shows in the window figure even
// when the whole render's average hides it.
struct NullFigure
{
    double whole = -std::numeric_limits<double>::infinity();
    double window = -std::numeric_limits<double>::infinity();
};

inline NullFigure nullFigure(const std::vector<float>& other, const std::vector<float>& reference, std::size_t window)
{
    NullFigure f;
    f.whole = differenceDb(other, reference);
    double refPower = 0.0;
    for (float x : reference)
        refPower += static_cast<double>(x) * x;
    refPower /= static_cast<double>(reference.size());
    double worst = 0.0;
    const std::size_t hop = std::max<std::size_t>(1, window / 2);
    for (std::size_t start = 0; start < reference.size(); start += hop)
    {
        const std::size_t end = std::min(reference.size(), start + window);
        double diff = 0.0;
        for (std::size_t i = start; i < end; ++i)
        {
            const double d = static_cast<double>(other[i]) - reference[i];
            diff += d * d;
        }
        worst = std::max(worst, diff / static_cast<double>(end - start));
    }
    if (worst > 0.0)
        f.window = 10.0 * std::log10(worst / refPower);
    return f;
}

} // namespace vlktest
