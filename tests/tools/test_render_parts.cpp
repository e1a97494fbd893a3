// velkor-render's own parts, called in this process: waiting for the
// processor to settle, the progress line, JSON strings, and the options the
// help and the README must describe.

#include "ProcessorDriver.h"

#include "LoopSummary.h"
#include "PackNames.h"
#include "PackManifest.h"
#include "PackProgress.h"
#include "RenderOptions.h"
#include "RenderSession.h"
#include "Vocabulary.h"
#include "plugin/Presets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

float parameter(VlkProcessor& processor, const char* id)
{
    return processor.parameterValue(vlk::paramIndex(id));
}

// Three loops reported to `stream`, the second skipped.
void reportThreeLoops(std::FILE* stream, bool enabled)
{
    // Nothing here says whether the stream is a terminal. The plain-line and single-line tests
    // pass the same arguments apart from the stream, so the output form must follow from the
    // stream itself.
    vlkrender::PackProgress progress(3, enabled, stream);
    progress.loopDone(7, false, { "a.wav", "a.mid" });
    progress.loopDone(8, true, { "b.wav", "b.mid" });
    progress.loopDone(9, false, { "c.wav", "c.mid" });
    // The readers use the descriptor directly, so text still held in the stdio buffer would be
    // invisible to them.
    std::fflush(stream);
}

// Reads from the descriptor's current offset, so a caller that has just written must rewind first.
// End of file (0) and a read error (-1) both end the loop, and what was read so far is returned.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

} // namespace

TEST(RenderSettle, AProgramSettlesWithItsOwnSettingsApplied)
{
    for (int program : { 0, 26, 42 })
    {
        SCOPED_TRACE("program " + std::to_string(program));
        // A fresh processor for each program, so that neither the settled state nor the seed
        // counter carries over from the one before.
        VlkProcessor processor;
        vlktest::prepare(processor);
        processor.setCurrentProgram(program);
        // The program change must leave work pending here, or the settle below would pass without
        // having waited for anything.
        ASSERT_FALSE(processor.isSettled());

        ASSERT_TRUE(vlkrender::settle(processor, vlkrender::kSettleTimeoutMs));
        EXPECT_TRUE(processor.isSettled());
        // A summon leaves the counter one past the seed it used: a preset with seed 7 would leave
        // 8.
        EXPECT_EQ(processor.engine.seedCounter, static_cast<int>(vlk::kPresets[program].seed) + 1) << "its summon ran";
        // The program's own list lands last, over the summon's mirrored values.
        for (int i = 0; i < vlk::kPresets[program].numParams; ++i)
            EXPECT_NEAR(parameter(processor, vlk::kPresets[program].params[i].id),
                        vlk::kPresets[program].params[i].value, 1.0e-6)
                << vlk::kPresets[program].params[i].id;
    }
}

TEST(RenderSettle, SettingsGivenWinOverTheProgramsOwn)
{
    const auto parsed = vlkrender::parseArguments(
        { "--program", "0", "--set", "acidRes=0.5", "--set", "kit=WARPED", "--midi",
          juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("unused.mid").getFullPathName() });
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error;
    const auto processor = vlkrender::makeRenderedProcessor(parsed.options, std::nullopt);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(parameter(*processor, "acidRes"), 0.5f); // program 0 sets 0.85
    // The engine keeps its own copy of the settings, so both the parameter and that copy are
    // checked. The kit was given by name and must reach the engine as index 2.
    EXPECT_EQ(processor->engine.params.acid.acidRes, 0.5f);
    EXPECT_EQ(processor->engine.params.drum.kit, 2);
    EXPECT_NEAR(parameter(*processor, "acidCut"), 0.28f, 1.0e-6); // the program's own, untouched
}

TEST(RenderSettle, GivesUpWhenTheProcessorNeverSettles)
{
    // Processing suspended: the posted summon can never run.
    VlkProcessor processor;
    vlktest::prepare(processor);
    processor.suspendProcessing(true);
    // The command must be accepted although processing is suspended; that pending command is what
    // keeps the processor from settling.
    ASSERT_TRUE(processor.postCommand(vlk::Command::make(vlk::CommandKind::Summon, 3)));

    const double start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(vlkrender::settle(processor, 100));
    // Only the lower bound is checked, since a loaded machine may overshoot the 100 ms by any
    // amount.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, 100.0);
    processor.suspendProcessing(false);
}

TEST(PackProgressLines, PlainLinesWhenNotATerminal)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    reportThreeLoops(file, true);
    // Writing left the file offset at the end, where a read would return nothing.
    std::rewind(file);
    const auto text = readAll(::fileno(file));
    std::fclose(file);

    juce::StringArray lines;
    lines.addLines(juce::String(text));
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 3) << text;
    // The comparison stops at "about " because the estimate that follows depends on how long the
    // first loop really took.
    EXPECT_TRUE(lines[0].startsWith("velkor-render: [1/3] seed 7: a.wav, a.mid; 0:00 elapsed, about ")) << lines[0];
    EXPECT_TRUE(lines[1].startsWith("velkor-render: [2/3] seed 8: skipped, already written: b.wav, b.mid;"))
        << lines[1];
    // After loop 3 of 3 nothing remains, so this estimate is fixed whatever the timing was.
    EXPECT_TRUE(lines[2].endsWith("about 0:00 left")) << lines[2];
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(PackProgressLines, OneLineRewrittenInATerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt have succeeded on the master,
    // in that order.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::FILE* terminal = ::fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);

    reportThreeLoops(terminal, true);
    // This also closes the slave descriptor, which fdopen took over. With the slave still open,
    // the read loop below would block once it had drained the text; with it closed, the read
    // returns the buffered text and then 0 or an error, which ends the loop.
    std::fclose(terminal);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(master);

    // Three rewrites of one line ("\r" and erase to its end), one line end after the last.
    size_t rewrites = 0;
    // Three rewrites and the final "\r\n" hold four carriage returns, of which three are counted.
    for (size_t at = text.find("\r"); at != std::string::npos; at = text.find("\r", at + 1))
        if (text.compare(at, 2, "\r\n") != 0) // the terminal turns "\n" into "\r\n"
            ++rewrites;
    EXPECT_EQ(rewrites, 3u) << text;
    EXPECT_NE(text.find("[3/3] seed 9 done;"), std::string::npos) << text;
    EXPECT_NE(text.find("[2/3] seed 8 skipped;"), std::string::npos) << text;
    EXPECT_NE(text.find("\x1b[K"), std::string::npos) << text;
    // The first line feed being the last character proves two things at once: there is just one,
    // and nothing follows it.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

TEST(PackProgressLines, QuietPrintsNothing)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    reportThreeLoops(file, false);
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

TEST(PackProgressLines, ClockText)
{
    const struct
    {
        double seconds;
        // Negative times are held at zero and seconds are rounded before the split, so 59.6
        // becomes 60 and carries into "1:00". 3725 is 3600 + 2 * 60 + 5; once hours appear, the
        // minutes are padded to two digits.
        const char* text;
    } cases[] = { { 0.0, "0:00" }, { -3.0, "0:00" }, { 59.6, "1:00" }, { 754.0, "12:34" }, { 3725.0, "1:02:05" } };
    for (const auto& c : cases)
        EXPECT_EQ(vlkrender::PackProgress::clock(c.seconds), c.text) << c.seconds;
}

TEST(PackNameParts, AProgramsShortNameKeepsEveryWord)
{
    // Names longer than a string's small buffer show whether the name outlives
    // the walk over its characters.
    const struct
    {
        int program;
        const char* shortName;
    } cases[] = { { 0, "LadderSquelch303" }, { 4, "Hypnotic1993" }, { 26, "HyperFunkKit" } };
    for (const auto& c : cases)
        EXPECT_EQ(vlkrender::programShortName(c.program), c.shortName) << c.program;
}

TEST(JsonLines, EveryStringComesBackAsWrittenOnOneLine)
{
    const juce::String cases[] = {
        "plain/path.wav",
        "say \"hi\"",
        "back\\slash \\a not a bell",
        "new\nline\ttab\rreturn",
        juce::String::fromUTF8("bell\x07 and \x01\x1f"),
        juce::String::fromUTF8("ca\xc3\xb1\xc3\xb3n \xf0\x9f\xa5\x81"),
    };
    for (const auto& text : cases)
    {
        juce::Array<juce::var> one;
        one.add(text);
        const auto line = vlkrender::jsonLine(one);
        EXPECT_FALSE(line.containsAnyOf("\n\r")) << line;
        juce::var parsed;
        ASSERT_TRUE(juce::JSON::parse(line, parsed).wasOk()) << line;
        EXPECT_EQ(parsed[0].toString(), text) << line;
        // A strict reader: no escape JSON does not define.
        for (int i = 0; i < line.length(); ++i)
            if (line[i] == '\\')
            {
                // The escaped character is skipped together with its backslash. In an escaped
                // "\\a" the second backslash would otherwise be taken for the start of a new
                // escape, "\a".
                EXPECT_TRUE(juce::String("\"\\/bfnrtu").containsChar(line[i + 1])) << line;
                ++i;
            }
    }
}

TEST(RenderDocs, HelpAndManualDescribeEveryOption)
{
    const auto help = vlkrender::helpText();
    // A missing file loads as an empty string, which the next check catches.
    const auto manual = juce::File(VELKOR_SOURCE_DIR).getChildFile("resources/man/velkor-render.1").loadFileAsString();
    ASSERT_TRUE(manual.isNotEmpty());
    for (const auto& option : vlkrender::optionNames())
    {
        // The space or line end after the name keeps a longer option with the same beginning from
        // standing in for this one.
        EXPECT_TRUE(help.contains(option + " ") || help.contains(option + "\n")) << option;
        // roff writes each hyphen of an option as "\-".
        EXPECT_TRUE(manual.contains(option.replace("-", "\\-"))) << option << " is missing from the man page";
    }
    EXPECT_TRUE(help.contains(vlkrender::kDefaultPackName));
    EXPECT_TRUE(manual.contains(juce::String(vlkrender::kDefaultPackName).replace("-", "\\-")));

    // The help fits a terminal of 80 columns.
    juce::StringArray lines;
    lines.addLines(help);
    for (const auto& line : lines)
        EXPECT_LE(line.length(), 80) << line;
}

TEST(RenderDocs, ManualPagesHaveNoFormattingErrors)
{
    if (! juce::File("/usr/bin/groff").existsAsFile())
        GTEST_SKIP() << "groff is not installed";
    const auto pages =
        juce::File(VELKOR_SOURCE_DIR).getChildFile("resources/man").findChildFiles(juce::File::findFiles, false, "*.1");
    // The stand-alone application's page and velkor-render's.
    EXPECT_GE(pages.size(), 2);
    for (const auto& page : pages)
    {
        juce::ChildProcess groff;
        // -t runs the table preprocessor, -ww turns on all warnings and -z suppresses the
        // formatted page, so whatever is printed is a diagnostic.
        ASSERT_TRUE(
            groff.start(juce::StringArray { "/usr/bin/groff", "-t", "-man", "-ww", "-z", page.getFullPathName() }));
        // Reading to the end first drains the pipe and waits for groff to finish its output,
        // before the exit code is asked for. groff can warn and still exit with 0, hence both
        // checks.
        const auto warnings = groff.readAllProcessOutput();
        EXPECT_EQ(groff.getExitCode(), 0u) << page.getFileName();
        EXPECT_TRUE(warnings.isEmpty()) << page.getFileName() << ": " << warnings;
    }
}
