// velkor-render, run as a separate process the way a user runs it.

#include "ExportSupport.h"
#include "ProcessorDriver.h"
#include "ProcessorState.h"
#include "ToolRunner.h"
#include "WavSupport.h"
#include "plugin/ParamTable.h"
#include "plugin/VlkProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace vlktest;

namespace
{
// Factory program 0 as loaded, as COPY CODE gives it.
const juce::String kProgramZeroCode = "VLK1-GGAOAEiAmAIC4QEAaQUA2QSAmIEg27keWg";

juce::var jsonOf(const juce::String& line)
{
    const auto parsed = juce::JSON::parse(line);
    EXPECT_TRUE(parsed.isObject()) << line;
    return parsed;
}
} // namespace

TEST(VelkorRender, BadArgumentsExitWithStatusTwoAndWriteNothing)
{
    ScratchFolder scratch;
    const auto wav = scratch.file("a.wav").getFullPathName();
    const auto pack = scratch.file("pack").getFullPathName();
    const auto midiOnly = scratch.file("a.mid").getFullPathName();

    // A plain file outside the scratch folder, for folders that would lie under it.
    ScratchFolder fixtures;
    const auto plainFile = fixtures.file("plain");
    ASSERT_TRUE(plainFile.replaceWithText("not a folder"));

    const struct
    {
        juce::StringArray args;
        const char* named; // what the error line must mention
    } cases[] = {
        { {}, "nothing to render" },
        { { "--bogus" }, "--bogus" },
        { { "--program", "0" }, "nothing to write" },
        { { "--program", "99999", "--wav", wav }, "'99999'" },
        { { "--program", "two", "--wav", wav }, "'two'" },
        { { "--program", "0", "--style-a", "ACID", "--wav", wav }, "not both" },
        { { "--style-a", "POLKA", "--wav", wav }, "'POLKA'" },
        { { "--style-a", "ACID", "--style-b", "15", "--wav", wav }, "--style-b" },
        { { "--style-a", "ACID", "--fusion", "1.5", "--wav", wav }, "--fusion '1.5'" },
        { { "--style-a", "ACID", "--chaos", "nan", "--wav", wav }, "--chaos 'nan'" },
        { { "--style-a", "ACID", "--seed", "0", "--wav", wav }, "--seed '0'" },
        { { "--program", "0", "--key", "H", "--wav", wav }, "'H'" },
        { { "--program", "0", "--set", "nosuch=1", "--wav", wav }, "'nosuch'" },
        { { "--program", "0", "--set", "acidCut=1.2", "--wav", wav }, "acidCut accepts a number from 0 to 1" },
        { { "--program", "0", "--set", "kit=9", "--wav", wav }, "kit accepts" },
        { { "--program", "0", "--set", "acidCut", "--wav", wav }, "id=value" },
        { { "--program", "0", "--loops", "0", "--wav", wav }, "--loops '0'" },
        { { "--program", "0", "--loops", "65", "--wav", wav }, "--loops '65'" },
        { { "--program", "0", "--wav" }, "--wav needs a value" },
        { { "--program", "0", "--wav", scratch.file("no/such/folder/a.wav").getFullPathName() }, "does not exist" },
        { { "--program", "0", "--wav", scratch.path().getFullPathName() }, "folder" },
        { { "--program", "0", "--wav", wav, "--midi", wav }, "same file" },
        { { "--program", "0", "--seeds", "5..2", "--out-dir", pack }, "'5..2'" },
        { { "--program", "0", "--seeds", "a..b", "--out-dir", pack }, "'a..b'" },
        { { "--program", "0", "--seeds", "0..3", "--out-dir", pack }, "'0..3'" },
        { { "--program", "0", "--seeds", "1..3" }, "--out-dir" },
        { { "--program", "0", "--out-dir", pack }, "--seeds" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", pack, "--wav", wav }, "--wav" },
        { { "--program", "0", "--seeds", "1..3", "--seed", "4", "--out-dir", pack }, "not both" },
        // tempo
        { { "--program", "0", "--bpm", "39.9", "--wav", wav }, "--bpm '39.9'" },
        { { "--program", "0", "--bpm", "1000", "--wav", wav }, "--bpm '1000'" },
        { { "--program", "0", "--bpm", "fast", "--wav", wav }, "--bpm 'fast'" },
        { { "--program", "0", "--bpm=", "--wav", wav }, "--bpm ''" },
        // WAV format, and WAV options without a WAV
        { { "--program", "0", "--rate", "22050", "--wav", wav }, "--rate '22050'" },
        { { "--program", "0", "--rate", "48k", "--wav", wav }, "44100, 48000, 88200, 96000" },
        { { "--program", "0", "--bits", "8", "--wav", wav }, "--bits '8'" },
        { { "--program", "0", "--bits", "32", "--wav", wav }, "32f" },
        { { "--program", "0", "--midi", midiOnly, "--loops", "2" }, "--loops" },
        { { "--program", "0", "--midi", midiOnly, "--rate", "44100" }, "--rate" },
        { { "--program", "0", "--midi", midiOnly, "--bits", "16" }, "--bits" },
        { { "--program", "0", "--midi", midiOnly, "--stems" }, "--stems" },
        { { "--program", "0", "--wav", wav, "--stems=yes" }, "--stems takes no value" },
        { { "--program", "0", "--wav", wav, "--json=1" }, "--json takes no value" },
        { { "--version=2" }, "--version takes no value" },
        { { "--program", "0", "--wav", wav, "--stems", "--midi", scratch.file("a-lead.wav").getFullPathName() },
          "same file" },
        // parallel packs
        { { "--program", "0", "--seeds", "1..3", "--out-dir", pack, "--jobs", "0" }, "--jobs '0'" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", pack, "--jobs", "257" }, "--jobs '257'" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", pack, "--jobs", "all" }, "--jobs 'all'" },
        { { "--program", "0", "--wav", wav, "--jobs", "2" }, "--jobs N is for a loop pack" },
        // folders that cannot take the files
        { { "--program", "0", "--seeds", "1..3", "--out-dir", plainFile.getFullPathName() }, "it is a file" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", plainFile.getChildFile("pack").getFullPathName() },
          "under the file" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", plainFile.getChildFile("a/b").getFullPathName() },
          "under the file" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", "/proc/velkor-render-pack" }, "cannot be created" },
        { { "--program", "0", "--seeds", "1..3", "--out-dir", "/proc" }, "cannot be written" },
        { { "--program", "0", "--wav", "/proc/velkor-render.wav" }, "cannot be written" },
        { { "--program", "0", "--midi", "/proc/velkor-render.mid" }, "cannot be written" },
        // groove codes
        { { "--code", kProgramZeroCode.substring(0, 20), "--wav", wav }, "bad --code: the code is cut short" },
        { { "--code", "my groove", "--wav", wav }, "bad --code: this is not a Velkor groove code" },
        { { "--code", "VLK2-" + kProgramZeroCode.substring(5), "--wav", wav }, "made by a newer version" },
        { { "--code", kProgramZeroCode.replaceSection(9, 1, "Q"), "--wav", wav }, "altered or mistyped" },
        { { "--code", kProgramZeroCode, "--program", "0", "--wav", wav }, "not more than one" },
        { { "--code", kProgramZeroCode, "--style-a", "ACID", "--wav", wav }, "not more than one" },
        { { "--code", kProgramZeroCode, "--seed", "3", "--wav", wav }, "takes no --seed" },
        { { "--code", kProgramZeroCode, "--seeds", "1..2", "--out-dir", pack }, "takes no --seed" },
        { { "--code", kProgramZeroCode, "--key", "C", "--wav", wav }, "takes no --seed, --seeds or --key" },
        { { "--code", kProgramZeroCode }, "nothing to write" },
        { { "--program", "0", "--wav", wav, "--print-code=yes" }, "--print-code takes no value" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool(c.args);
        const auto line = run.output.trimEnd();
        SCOPED_TRACE(c.args.joinIntoString(" ").toStdString());
        EXPECT_EQ(run.exitCode, 2) << line;
        EXPECT_TRUE(line.startsWith("velkor-render: ")) << line;
        EXPECT_FALSE(line.containsChar('\n')) << line;
        EXPECT_TRUE(line.contains(c.named)) << line;
        EXPECT_TRUE(scratch.contents().isEmpty()) << "a file was left behind";
        EXPECT_EQ(fixtures.contents().size(), 1) << "a file was left behind";
    }
    EXPECT_FALSE(juce::File("/proc/velkor-render-pack").exists());
}

TEST(VelkorRender, ProgramRenderMatchesTheProcessorsOwnExport)
{
    // Program 26's own list sets the swing the summon's mirror set first: the
    // render must have waited for both, in that order.
    for (int program : { 0, 26 })
    {
        SCOPED_TRACE("program " + juce::String(program));
        ScratchFolder scratch;
        const auto run = runTool({ "--program", juce::String(program), "--wav", scratch.file("a.wav").getFullPathName(),
                                   "--midi", scratch.file("a.mid").getFullPathName() });
        ASSERT_EQ(run.exitCode, 0) << run.output;

        // The same program loaded into a processor here, as a host would load it.
        VlkProcessor processor;
        vlktest::prepare(processor);
        processor.setCurrentProgram(program);
        vlktest::render(processor, 1024, 512);
        vlktest::runMessageLoop(300);
        vlktest::render(processor, 1024, 512);
        ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("b.wav")));
        ASSERT_TRUE(processor.writeMidiFileTo(scratch.file("b.mid")));

        EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
        EXPECT_TRUE(sameFileBytes(scratch.file("a.mid"), scratch.file("b.mid")));
        EXPECT_EQ(scratch.contents().size(), 4);
    }
}

TEST(VelkorRender, BpmRendersTheLoopAsAHostPlayingAtThatTempoWould)
{
    ScratchFolder scratch;
    const auto run = runTool({ "--program", "3", "--bpm", "150", "--wav", scratch.file("a.wav").getFullPathName() });
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The program loaded by a host whose transport reports 150 bpm (stopped).
    VlkProcessor processor;
    vlktest::prepare(processor);
    FakePlayHead host;
    host.playing = false;
    host.bpm = 150.0;
    processor.setCurrentProgram(3);
    vlktest::render(processor, 1024, 512, {}, &host);
    vlktest::runMessageLoop(300);
    vlktest::render(processor, 1024, 512, {}, &host);
    ASSERT_NE(processor.engine.pattern.bpm, 150.0f) << "the pattern's own tempo must differ for this to prove anything";
    ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("b.wav")));

    EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
}

TEST(VelkorRender, LoopPackHoldsOneWavAndMidiPerSeedLikeSingleRenders)
{
    ScratchFolder scratch;
    const juce::StringArray style = { "--style-a", "acid",        "--style-b", "JUNGLE",      "--fusion",
                                      "0.5",       "--chaos",     "0.6",       "--key",       "f#",
                                      "--set",     "density=0.7", "--set",     "kit=DEEP 808" };

    auto packArgs = style;
    packArgs.addArray({ "--seeds", "6..7", "--out-dir", scratch.file("pack").getFullPathName() });
    const auto pack = runTool(packArgs);
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    EXPECT_TRUE(pack.output.contains("[2/2]")) << pack.output;

    auto singleArgs = style;
    singleArgs.addArray({ "--seed", "7", "--wav", scratch.file("seven.wav").getFullPathName() });
    ASSERT_EQ(runTool(singleArgs).exitCode, 0);

    const auto files = scratch.file("pack").findChildFiles(juce::File::findFiles, false, "*");
    ASSERT_EQ(files.size(), 4);
    juce::File seventh;
    for (const auto& f : files)
    {
        const auto name = f.getFileName();
        EXPECT_TRUE(name.startsWith("VLK_ACID_") && (name.contains("bpm_s6.") || name.contains("bpm_s7."))) << name;
        if (f.getFileName().endsWith("_s7.wav"))
            seventh = f;
    }
    EXPECT_TRUE(sameFileBytes(seventh, scratch.file("seven.wav")));

    // Different seeds make different loops.
    juce::MemoryBlock six, seven;
    for (const auto& f : files)
        if (f.getFileName().endsWith("_s6.wav"))
            f.loadFileAsData(six);
    seventh.loadFileAsData(seven);
    EXPECT_NE(six, seven);
}

TEST(VelkorRender, LoopsOptionRepeatsTheLoop)
{
    ScratchFolder scratch;
    ASSERT_EQ(runTool({ "--program", "0", "--wav", scratch.file("one.wav").getFullPathName() }).exitCode, 0);
    ASSERT_EQ(
        runTool({ "--program", "0", "--loops", "2", "--wav", scratch.file("two.wav").getFullPathName() }).exitCode, 0);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> one(
        wav.createReaderFor(new juce::FileInputStream(scratch.file("one.wav")), true));
    std::unique_ptr<juce::AudioFormatReader> two(
        wav.createReaderFor(new juce::FileInputStream(scratch.file("two.wav")), true));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    EXPECT_EQ(two->lengthInSamples, 2 * one->lengthInSamples);
}

TEST(VelkorRender, ListAndHelp)
{
    const auto list = runTool({ "--list" });
    EXPECT_EQ(list.exitCode, 0);
    VlkProcessor processor;
    for (const auto& text :
         { processor.getProgramName(0), juce::String("DRILL N BASS"), juce::String("MELANCHOLY"), juce::String("C#") })
        EXPECT_TRUE(list.output.contains(text)) << text;

    const auto help = runTool({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains("--seeds A..B")) << help.output;

    // Every parameter --set takes, with its range or its choices and default.
    for (const auto& row : vlk::kParams)
    {
        EXPECT_TRUE(list.out.contains(juce::String("    ") + row.id + " ")) << row.id;
        for (int c = 0; c < row.numChoices; ++c)
            EXPECT_TRUE(list.out.contains(juce::String(c) + " " + row.choices[c])) << row.id << " " << row.choices[c];
    }
    EXPECT_TRUE(list.out.contains("echoFb      Echo Repeats  0 to 0.95, default 0.45")) << list.out;
    EXPECT_TRUE(list.out.contains("kit         Drum Kit      choice, default 0 (GRIT 909)")) << list.out;
    EXPECT_TRUE(list.out.contains("scaleLock   Scale Lock    on or off (1 or 0), default on")) << list.out;

    const auto version = runTool({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velkor-render " VELKOR_VERSION "\n");
}

TEST(VelkorRender, ACodeRendersTheLoopItWasCopiedFrom)
{
    ScratchFolder scratch;
    const auto program =
        runTool({ "--program", "27", "--print-code", "--wav", scratch.file("a.wav").getFullPathName() });
    ASSERT_EQ(program.exitCode, 0) << program.output;
    const auto printed = linesOf(program.out);
    ASSERT_EQ(printed.size(), 1) << program.out;
    const auto code = printed[0];
    EXPECT_TRUE(code.startsWith("VLK1-") && code.length() < 80) << code;

    const auto fromCode = runTool({ "--code", code, "--json", "--wav", scratch.file("b.wav").getFullPathName() });
    ASSERT_EQ(fromCode.exitCode, 0) << fromCode.output;
    EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
    const auto lines = linesOf(fromCode.out);
    ASSERT_EQ(lines.size(), 1);
    const auto summary = jsonOf(lines[0]);
    EXPECT_EQ(summary["code"].toString(), code);
    EXPECT_TRUE(summary["program"].isVoid());

    // A pattern edited by hand travels whole and renders as the processor plays it.
    VlkProcessor processor;
    vlktest::prepare(processor);
    processor.setCurrentProgram(14);
    vlktest::render(processor, 1024, 512);
    vlktest::runMessageLoop(300);
    processor.postCommand(vlk::Command::make(vlk::CommandKind::EditStep, 3, 9, 5));
    vlktest::setParameter(processor, "echoWow", 0.77f);
    vlktest::render(processor, 1024, 512);
    ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("c.wav")));
    const auto edited = processor.grooveCode();
    ASSERT_GT(edited.length(), 100) << edited;

    const auto fromEdited = runTool(
        { "--code", "Here it is: " + edited + ".", "--print-code", "--wav", scratch.file("d.wav").getFullPathName() });
    ASSERT_EQ(fromEdited.exitCode, 0) << fromEdited.output;
    EXPECT_TRUE(sameFileBytes(scratch.file("c.wav"), scratch.file("d.wav")));
    EXPECT_EQ(fromEdited.out.trim(), edited);
}

TEST(VelkorRender, EveryLoopOfAPackCarriesTheCodeThatRendersIt)
{
    ScratchFolder scratch;
    const auto dir = scratch.file("pack").getFullPathName();
    const auto pack = runTool({ "--program", "3", "--seeds", "4..5", "--out-dir", dir, "--jobs", "2", "--json" });
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const auto lines = linesOf(pack.out);
    ASSERT_EQ(lines.size(), 2) << pack.out;

    juce::StringArray codes;
    for (const auto& line : lines)
    {
        const auto summary = jsonOf(line);
        const auto code = summary["code"].toString();
        EXPECT_TRUE(code.startsWith("VLK1-") && code.length() < 80) << code;
        codes.add(code);
    }
    EXPECT_NE(codes[0], codes[1]);

    const auto again = runTool({ "--code", codes[1], "--wav", scratch.file("five.wav").getFullPathName() });
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto files = scratch.file("pack").findChildFiles(juce::File::findFiles, false, "*_s5.wav");
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(sameFileBytes(files[0], scratch.file("five.wav")));

    // --print-code gives the same codes, one line each, in seed order.
    const auto printed =
        runTool({ "--program", "3", "--seeds", "4..5", "--out-dir", dir, "--skip-existing", "--print-code" });
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    EXPECT_EQ(linesOf(printed.out), codes);
}
