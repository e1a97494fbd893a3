/*
 * Counts finished loops and prints each with the time used and an estimate of the time left. A
 * terminal gets one line that is drawn over, and lineOpen records that this line still lacks its
 * newline. endLine and clearForOutput look at lineOpen to finish or wipe the line before other
 * text is printed.
 */
#include "PackProgress.h"

#include <cmath>

#include <unistd.h>

namespace vlkrender
{

PackProgress::PackProgress(long long totalLoops, bool isEnabled, std::FILE* out)
    : stream(out), enabled(isEnabled), terminal(::isatty(::fileno(out)) != 0), total(totalLoops),
      startMs(juce::Time::getMillisecondCounterHiRes())
{
}

juce::String PackProgress::clock(double seconds)
{
    // Rounds before splitting, so 59.6 seconds shows as 1:00 and not as 0:60. Negative times count
    // as zero.
    const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    const auto h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    const auto two = [](long long v) { return juce::String(v).paddedLeft('0', 2); };
    return h > 0 ? juce::String(h) + ":" + two(m) + ":" + two(s) : juce::String(m) + ":" + two(s);
}

void PackProgress::loopDone(long long seed, bool skipped, const juce::StringArray& fileNames)
{
    // Counted even when printing is off, and before the division below, so done is at least 1
    // there.
    ++done;
    if (! enabled)
        return;

    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    // Average time per loop times the loops left: 3 of 10 done in 60 seconds gives 20 * 7 = 140
    // seconds, shown as 2:20. Skipped loops count in the average too.
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    const auto count = "[" + juce::String(done) + "/" + juce::String(total) + "]";
    const auto times = clock(elapsed) + " elapsed, about " + clock(left) + " left";

    if (terminal)
    {
        // Short enough not to wrap, so the carriage return rewrites all of it.
        const auto line =
            "velkor-render: " + count + " seed " + juce::String(seed) + (skipped ? " skipped; " : " done; ") + times;
        // The escape sequence clears to the end of the line, so a shorter text leaves no remains
        // of a longer one.
        std::fprintf(stream, "\r%s\x1b[K", line.toRawUTF8());
        // The last loop ends the line itself, and endLine then has nothing to do.
        lineOpen = done < total;
        if (! lineOpen)
            std::fputc('\n', stream);
    }
    else
    {
        const auto what =
            skipped ? "skipped, already written: " + fileNames.joinIntoString(", ") : fileNames.joinIntoString(", ");
        const auto line = "velkor-render: " + count + " seed " + juce::String(seed) + ": " + what + "; " + times;
        std::fprintf(stream, "%s\n", line.toRawUTF8());
    }
    std::fflush(stream);
}

void PackProgress::endLine()
{
    if (lineOpen)
    {
        std::fputc('\n', stream);
        std::fflush(stream);
        lineOpen = false;
    }
}

} // namespace vlkrender

namespace vlkrender
{

void PackProgress::clearForOutput()
{
    if (lineOpen && ::isatty(STDOUT_FILENO) != 0)
    {
        std::fputs("\r\x1b[K", stream);
        std::fflush(stream);
        lineOpen = false;
    }
}

} // namespace vlkrender
