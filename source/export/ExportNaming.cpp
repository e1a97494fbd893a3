/*
 * Works out the tempo and the name of an exported file. exportBaseName joins the style tag, the
 * whole-number tempo and the clock time, and both tempo functions turn NaN and infinity into 120
 * before limiting.
 */
#include "export/ExportNaming.h"

#include "engine/Styles.h"

#include <cmath>

namespace vlkexport
{

double exportTempo(double bpm) noexcept
{
    if (! std::isfinite(bpm))
        return 120.0;
    return juce::jlimit(kMinExportBpm, kMaxExportBpm, bpm);
}

juce::String styleTag(int styleIndex)
{
    return vlk::styleAt(styleIndex).shortName;
}

int tempoForName(double bpm) noexcept
{
    // Compared as a number before the conversion: a saved pattern may hold anything.
    if (! std::isfinite(bpm))
        return 120;
    // The lower limit is 0 rather than kMinExportBpm, so a 30 bpm pattern is named "30bpm"
    // although exportTempo gives 40.
    return static_cast<int>(juce::jlimit(0.0, kMaxExportBpm, bpm));
}

juce::String exportBaseName(int styleIndex, double bpm, const juce::Time& when)
{
    return "VLK_" + styleTag(styleIndex) + "_" + juce::String(tempoForName(bpm)) + "bpm_" + when.formatted("%H%M%S");
}

bool isMidiFileName(const juce::String& path)
{
    return path.endsWithIgnoreCase(".mid") || path.endsWithIgnoreCase(".midi");
}

} // namespace vlkexport
