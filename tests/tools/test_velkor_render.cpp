// velkor-render, run as a separate process the way a user runs it.

#include "ExportSupport.h"
#include "RenderOptions.h"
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

// The tool's WAVs are the processor's loop with loop points, tempo and key.
VlkProcessor::WavLoopOptions loopReady()
{
    // Only the loop markers are switched on and the other options keep their defaults. Reference
    // WAVs exported in this process must use these options to match the tool's files byte for
    // byte.
    VlkProcessor::WavLoopOptions options;
    options.loopMarkers = true;
    return options;
}

// Factory program 0 as loaded, as COPY CODE gives it.
const juce::String kProgramZeroCode = "VLK1-GGAOAEiAmAIC4QEAaQUA2QSAmIEg27keWg";

// Text that is not an object records a failure but is still returned, so the caller goes on and
// its own field checks fail as well.
juce::var jsonOf(const juce::String& line)
{
    const auto parsed = juce::JSON::parse(line);
    EXPECT_TRUE(parsed.isObject()) << line;
    return parsed;
}

} // namespace

// Every row must be turned down before any output is created, so all rows can share the same
// folders and paths. A row that wrote something would also fail the rows after it.
TEST(VelkorRender, BadArgumentsExitWithStatusTwoAndWriteNothing)
{
    ScratchFolder scratch;
    // These names are handed to the tool but are expected not to exist afterwards. The plain file
    // further down is the one fixture that really exists.
    const auto wav = scratch.file("a.wav").getFullPathName();
    const auto pack = scratch.file("pack").getFullPathName();
    const auto midiOnly = scratch.file("a.mid").getFullPathName();

    // A plain file outside the scratch folder, for folders that would lie under it.
    ScratchFolder fixtures;
    // It sits in a second folder so that the first can be required to be completely empty after
    // each row.
    const auto plainFile = fixtures.file("plain");
    ASSERT_TRUE(plainFile.replaceWithText("not a folder"));

    const struct
    {
        // Some rows depend on names or numbers worked out by the tool. With --stems, a.wav brings
        // a-lead.wav with it, so a MIDI file of that name collides. Seeds 1..10001 are 10001
        // loops, while the hundred-loop row needs --yes because of its 64 repeats, stems, high
        // rate and 32f samples.
        juce::StringArray args;
        // A fragment of the message, not all of it. For groove codes the fragment tells the kinds
        // of damage apart: 20 characters kept is "cut short", VLK2- in place of VLK1- is "a newer
        // version", and the A at index 9 turned into Q is "altered or mistyped".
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
        // names that match nothing offer the nearest one
        { { "--stem" }, "unknown option '--stem' (did you mean '--stems'?)" },
        { { "--style-a", "JUNGEL", "--wav", wav }, "(did you mean 'JUNGLE'?)" },
        { { "--program", "Dark Amen Rolers", "--wav", wav }, "(did you mean 'Dark Amen Rollers'?)" },
        { { "--program", "0", "--set", "acidRez=0.5", "--wav", wav }, "(did you mean 'acidRes'?)" },
        { { "--program", "0", "--set", "kit=DEEP 807", "--wav", wav }, "(did you mean 'DEEP 808'?)" },
        { { "--program", "0", "--feel", "SOULFUL", "--wav", wav }, "--feel 'SOULFUL'" },
        { { "--program", "0", "--set", "feel=DAKR", "--wav", wav }, "feel accepts 0 to 8 or one of DARK" },
        { { "--program", "0", "--key", "Hb", "--wav", wav }, "--key 'Hb'" },
        { { "positional" }, "unexpected argument 'positional'" },
        { { "--list", "--bogus" }, "--bogus" },
        // what a program fixes, and what to write instead
        { { "--program", "27", "--fusion", "0.5", "--wav", wav },
          "--style-a JUNGLE --style-b DNB --fusion 0.5 --chaos 0.5 --seed 601 --set bassMode=SUB" },
        // options of a pack only
        { { "--program", "0", "--skip-existing", "--wav", wav }, "--skip-existing is for a loop pack" },
        { { "--program", "0", "--name", "x{seed}", "--wav", wav }, "--name TEMPLATE is for a loop pack" },
        { { "--program", "0", "--shard", "1/2", "--wav", wav }, "--shard K/N is for a loop pack" },
        // pack names that could not tell the loops apart, or leave the folder
        { { "--program", "0", "--seeds", "1..2", "--out-dir", pack, "--name", "loop" }, "put {seed} in it" },
        { { "--program", "0", "--seeds", "1..2", "--out-dir", pack, "--name", "../x{seed}" }, "cannot hold '/'" },
        { { "--program", "0", "--seeds", "1..2", "--out-dir", pack, "--name", "{sed}" }, "(did you mean {seed}?)" },
        { { "--program", "0", "--seeds", "1..2", "--out-dir", pack, "--name", "{seed" }, "brace" },
        { { "--style-a", "ACID", "--seeds", "1..2", "--out-dir", pack, "--name", "{programName}{seed}" },
          "needs --program" },
        // packs too large to start without --yes
        { { "--program", "0", "--seeds", "1..10001", "--out-dir", pack }, "10001 loops, about" },
        { { "--program", "0", "--seeds", "1..100", "--out-dir", pack, "--stems", "--loops", "64", "--rate", "96000",
            "--bits", "32f" },
          "add --yes" },
        // standard output
        { { "--program", "0", "--wav", "-", "--midi", "-" }, "only one of --wav and --midi" },
        { { "--program", "0", "--wav", "-", "--stems" }, "--stems names its files" },
        { { "--program", "0", "--midi", "-", "--json" }, "--json prints on standard output" },
        { { "--program", "0", "--midi", "-", "--print-code" }, "--print-code prints on standard output" },
        // groove codes
        { { "--code", kProgramZeroCode.substring(0, 20), "--wav", wav }, "bad --code: the code is cut short" },
        { { "--code", "my groove", "--wav", wav }, "bad --code: this is not a Velkor groove code" },
        { { "--code", "VLK2-" + kProgramZeroCode.substring(5), "--wav", wav }, "made by a newer version" },
        { { "--code", kProgramZeroCode.replaceSection(9, 1, "Q"), "--wav", wav }, "altered or mistyped" },
        { { "--code", kProgramZeroCode, "--program", "0", "--wav", wav }, "not more than one" },
        { { "--code", kProgramZeroCode, "--style-a", "ACID", "--wav", wav }, "not more than one" },
        { { "--code", kProgramZeroCode, "--seed", "3", "--wav", wav }, "takes no --seed" },
        { { "--code", kProgramZeroCode, "--seeds", "1..2", "--out-dir", pack }, "takes no --seed" },
        { { "--code", kProgramZeroCode, "--key", "C", "--wav", wav }, "takes no --seed, --seeds, --key or --feel" },
        { { "--code", kProgramZeroCode }, "nothing to write" },
        { { "--program", "0", "--wav", wav, "--print-code=yes" }, "--print-code takes no value" },
        // the file of one track per part
        { { "--program", "0", "--midi-tracks", "-" }, "--midi-tracks writes a file" },
        { { "--program", "0", "--seeds", "1..2", "--out-dir", pack, "--midi-tracks", midiOnly }, "--midi-tracks" },
        { { "--program", "0", "--midi", midiOnly, "--midi-tracks", midiOnly }, "two outputs name the same file" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool(c.args);
        const auto line = run.output.trimEnd();
        SCOPED_TRACE(c.args.joinIntoString(" ").toStdString());
        // Soft checks, so that one bad row still reports its message and the remaining rows run.
        // The trace above names the row by its arguments.
        EXPECT_EQ(run.exitCode, 2) << line;
        EXPECT_TRUE(line.startsWith("velkor-render: ")) << line;
        EXPECT_FALSE(line.containsChar('\n')) << line;
        EXPECT_TRUE(line.contains(c.named)) << line;
        EXPECT_TRUE(scratch.contents().isEmpty()) << "a file was left behind";
        // One entry means that the plain file is still alone: nothing was put beside it.
        EXPECT_EQ(fixtures.contents().size(), 1) << "a file was left behind";
    }
    // This path lies outside both scratch folders, so the checks in the loop would not see it.
    EXPECT_FALSE(juce::File("/proc/velkor-render-pack").exists());
}

TEST(VelkorRender, NamesAreReadInTheFormsMusiciansTypeThem)
{
    // No file is written here, because parseArguments is called directly. The path is needed since
    // a request without any output is refused as "nothing to write".
    const auto midi = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("unused.mid");
    const auto parse = [&midi](juce::StringArray args) {
        args.addArray({ "--midi", midi.getFullPathName() });
        return vlkrender::parseArguments(args);
    };
    // A setting stores the row of its parameter in kParams, so the id is looked up through that
    // row. The first match wins, and -1 stands for "not set", which differs from every value
    // expected in the table.
    const auto setting = [](const vlkrender::RenderOptions& o, const char* id) {
        for (const auto& s : o.settings)
            if (juce::String(vlk::kParams[s.row].id) == id)
                return s.value;
        return -1.0f;
    };

    const struct
    {
        juce::StringArray args;
        // -1 means that the option must be left unset, so each row also checks that its arguments
        // do not spill into other options. For example, --set key=Eb gives the setting "key" the
        // value 3 and leaves the key option empty.
        int program = -1, styleA = -1, key = -1, feel = -1;
        // The id under which the value is stored, which can differ from the name typed: feel=soul
        // ends up as "mood" with the value 8.
        const char* setId = nullptr;
        float setValue = 0.0f;
    } cases[] = {
        { { "--program", "dark amen rollers" }, 27 },
        { { "--program", "JUNGLE / DNB / Dark Amen Rollers" }, 27 },
        { { "--program", "DarkAmenRollers" }, 27 },
        { { "--program", "42" }, 42 },
        { { "--style-a", "drill-n-bass" }, -1, 1 },
        { { "--style-a", "spectr" }, -1, 14 },
        { { "--program", "0", "--key", "Bb" }, 0, -1, 10 },
        { { "--program", "0", "--key", "gb" }, 0, -1, 6 },
        { { "--program", "0", "--key", juce::String::fromUTF8("D\xe2\x99\xad") }, 0, -1, 1 },
        { { "--program", "0", "--key", juce::String::fromUTF8("F\xe2\x99\xaf") }, 0, -1, 6 },
        { { "--program", "0", "--key", "Cb" }, 0, -1, 11 },
        { { "--program", "0", "--feel", "hypno" }, 0, -1, -1, 7 },
        { { "--program", "0", "--set", "ACIDRES=0.9" }, 0, -1, -1, -1, "acidRes", 0.9f },
        { { "--program", "0", "--set", "feel=soul" }, 0, -1, -1, -1, "mood", 8.0f },
        { { "--program", "0", "--set", "key=Eb" }, 0, -1, -1, -1, "key", 3.0f },
        { { "--program", "0", "--set", "bassMode=rubber-wah" }, 0, -1, -1, -1, "bassMode", 2.0f },
        { { "--program", "0", "--set", "Kit=deep 808" }, 0, -1, -1, -1, "kit", 1.0f },
        { { "--program=0", "--set=echoHeads=H1+3" }, 0, -1, -1, -1, "echoHeads", 5.0f },
    };
    for (const auto& c : cases)
    {
        // Keys count semitones from C = 0, so Bb is 10, gb is 6, and Cb wraps round to 11. In the
        // row with --set=echoHeads=H1+3, only the first equals sign ends the option name and the
        // second belongs to the setting.
        SCOPED_TRACE(c.args.joinIntoString(" ").toStdString());
        const auto parsed = parse(c.args);
        // The options are read only after this stop, since after an error they would say nothing
        // about the names under test.
        ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error;
        const auto& o = parsed.options;
        EXPECT_EQ(o.program.value_or(-1), c.program);
        EXPECT_EQ(o.styleA.value_or(-1), c.styleA);
        EXPECT_EQ(o.key.value_or(-1), c.key);
        EXPECT_EQ(o.feel.value_or(-1), c.feel);
        // Rows without a setId leave the settings unchecked.
        if (c.setId != nullptr)
        {
            EXPECT_FLOAT_EQ(setting(o, c.setId), c.setValue);
        }
    }
}

TEST(VelkorRender, HelpWinsWhereverItStands)
{
    // Help is paired with arguments that are refused on their own, such as --bogus or --stems=yes,
    // and with --version, which would print something else. It stands before them in one row and
    // after them in others.
    for (const juce::StringArray& args :
         { juce::StringArray { "--bogus", "--help" },
           juce::StringArray { "--program", "99", "--wav", "/dev/null", "-h" },
           juce::StringArray { "--help", "--version" }, juce::StringArray { "--stems=yes", "--help" } })
    {
        const auto run = runTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.out.startsWith("velkor-render: renders")) << run.output;
        // Help that was asked for goes to standard output, and the mistakes beside it are not
        // reported at all.
        EXPECT_TRUE(run.err.isEmpty()) << run.err;
    }
}

TEST(VelkorRender, WhatAProgramFixesIsRenderedTheSameByTheOptionsItSuggests)
{
    ScratchFolder scratch;
    // This run is meant to fail: the program already fixes its chaos, and the error line offers
    // the equivalent options.
    const auto refused =
        runTool({ "--program", "31", "--chaos", "0.6", "--wav", scratch.file("x.wav").getFullPathName() });
    ASSERT_EQ(refused.exitCode, 2) << refused.output;
    juce::StringArray suggested;
    // The message ends with the suggested options, so everything after its last "with your
    // changes: " is taken and split at spaces. No quote characters are given, so a value with a
    // space in it would come apart into two arguments.
    suggested.addTokens(refused.err.fromLastOccurrenceOf("with your changes: ", false, false).trim(), " ", "");
    // If the wording of the message changed, the list would be empty or wrong. Stopping here shows
    // the message rather than a puzzling failure of the next run.
    ASSERT_TRUE(suggested.contains("--style-a")) << refused.err;

    // The suggestion is completed with an output and run exactly as printed, which proves that it
    // is accepted as well as worded correctly.
    auto instead = suggested;
    instead.addArray({ "--wav", scratch.file("a.wav").getFullPathName() });
    ASSERT_EQ(runTool(instead).exitCode, 0);
    ASSERT_EQ(runTool({ "--program", "31", "--wav", scratch.file("b.wav").getFullPathName() }).exitCode, 0);
    // Program 31's own chaos is 0.6, so the suggestion is the program itself.
    EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
}

TEST(VelkorRender, ProgramRenderMatchesTheProcessorsOwnExport)
{
    // Program 26's own list sets the swing the summon's mirror set first: the
    // render must have waited for both, in that order.
    for (int program : { 0, 26 })
    {
        SCOPED_TRACE("program " + juce::String(program));
        ScratchFolder scratch;
        // Both formats come from a single run, so the pair is compared with one loaded state of
        // the processor below.
        const auto run = runTool({ "--program", juce::String(program), "--wav", scratch.file("a.wav").getFullPathName(),
                                   "--midi", scratch.file("a.mid").getFullPathName() });
        ASSERT_EQ(run.exitCode, 0) << run.output;

        // The same program loaded into a processor here, as a host would load it.
        VlkProcessor processor;
        // The order matters. The processor is prepared, the program chosen, and audio rendered
        // before and after the message loop gets its turn, so that changes handled on either side
        // have been taken in before the export. Exporting sooner could catch a half-loaded
        // program.
        vlktest::prepare(processor);
        processor.setCurrentProgram(program);
        vlktest::render(processor, 1024, 512);
        vlktest::runMessageLoop(300);
        vlktest::render(processor, 1024, 512);
        ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("b.wav"), loopReady()));
        ASSERT_TRUE(processor.writeMidiFileTo(scratch.file("b.mid")));

        EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
        EXPECT_TRUE(sameFileBytes(scratch.file("a.mid"), scratch.file("b.mid")));
        // Two files from the tool and two from the processor. A fifth would be something the tool
        // left behind.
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
    // Even stopped, a host reports its tempo, and the loop has to follow it.
    host.playing = false;
    host.bpm = 150.0;
    processor.setCurrentProgram(3);
    vlktest::render(processor, 1024, 512, {}, &host);
    vlktest::runMessageLoop(300);
    vlktest::render(processor, 1024, 512, {}, &host);
    ASSERT_NE(processor.engine.pattern.bpm, 150.0f) << "the pattern's own tempo must differ for this to prove anything";
    // The reference is exported with no tempo option of its own, so 150 bpm can reach it only
    // through the host.
    ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("b.wav"), loopReady()));

    EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
}

TEST(VelkorRender, LoopPackHoldsOneWavAndMidiPerSeedLikeSingleRenders)
{
    ScratchFolder scratch;
    // The style and the key are typed in lower case on purpose. The file names checked below must
    // show ACID and F# all the same.
    const juce::StringArray style = { "--style-a", "acid",        "--style-b", "JUNGLE",      "--fusion",
                                      "0.5",       "--chaos",     "0.6",       "--key",       "f#",
                                      "--set",     "density=0.7", "--set",     "kit=DEEP 808" };

    auto packArgs = style;
    // Pack and single render share every option except the seed and the output, so a difference in
    // the files could come only from the way packs are rendered.
    packArgs.addArray({ "--seeds", "6..7", "--out-dir", scratch.file("pack").getFullPathName() });
    const auto pack = runTool(packArgs);
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    // The progress counter counts loops, not files: seeds 6 and 7 make two, although four files
    // are written.
    EXPECT_TRUE(pack.output.contains("[2/2]")) << pack.output;

    auto singleArgs = style;
    singleArgs.addArray({ "--seed", "7", "--wav", scratch.file("seven.wav").getFullPathName() });
    ASSERT_EQ(runTool(singleArgs).exitCode, 0);

    const auto files = scratch.file("pack").findChildFiles(juce::File::findFiles, false, "VLK_*");
    // Two seeds with a WAV and a MIDI file each.
    ASSERT_EQ(files.size(), 4);
    juce::File seventh;
    for (const auto& f : files)
    {
        const auto name = f.getFileName();
        // The tempo before "bpm" is left open, and the dot after the seed keeps _s6 from matching
        // a longer number such as _s60.
        EXPECT_TRUE(name.startsWith("VLK_ACID+JUNGLE_F#_") && (name.contains("bpm_s6.") || name.contains("bpm_s7.")))
            << name;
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
    // Two blocks that both stayed empty would be equal, so this also fails when neither file could
    // be read.
    EXPECT_NE(six, seven);
}

TEST(VelkorRender, LoopsOptionRepeatsTheLoop)
{
    ScratchFolder scratch;
    ASSERT_EQ(runTool({ "--program", "0", "--wav", scratch.file("one.wav").getFullPathName() }).exitCode, 0);
    ASSERT_EQ(
        runTool({ "--program", "0", "--loops", "2", "--wav", scratch.file("two.wav").getFullPathName() }).exitCode, 0);

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and `true` has the stream deleted if no reader can be
    // made, so nothing here frees it by hand.
    std::unique_ptr<juce::AudioFormatReader> one(
        wav.createReaderFor(new juce::FileInputStream(scratch.file("one.wav")), true));
    std::unique_ptr<juce::AudioFormatReader> two(
        wav.createReaderFor(new juce::FileInputStream(scratch.file("two.wav")), true));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    // Exactly twice the samples: no gap between the repeats and no tail after the last one. The
    // lengths count sample frames, so the size of the headers plays no part.
    EXPECT_EQ(two->lengthInSamples, 2 * one->lengthInSamples);
}

TEST(VelkorRender, ListAndHelp)
{
    const auto list = runTool({ "--list" });
    EXPECT_EQ(list.exitCode, 0);
    // Supplies the program name to look for, so the list is compared with what a host would be
    // shown.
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
        // The leading spaces and the space after the id keep a short id from being found inside a
        // longer one.
        EXPECT_TRUE(list.out.contains(juce::String("    ") + row.id + " ")) << row.id;
        // Choices are listed with the number that --set accepts for them, as in "1 DEEP 808". A
        // parameter without choices skips this loop.
        for (int c = 0; c < row.numChoices; ++c)
            EXPECT_TRUE(list.out.contains(juce::String(c) + " " + row.choices[c])) << row.id << " " << row.choices[c];
    }
    // These three lines pin the layout for one parameter of each kind: a range, a choice and a
    // switch. The column widths are part of the expected text.
    EXPECT_TRUE(list.out.contains("echoFb      Echo Repeats  0 to 0.95, default 0.45")) << list.out;
    EXPECT_TRUE(list.out.contains("kit         Drum Kit      choice, default 0 (GRIT 909)")) << list.out;
    EXPECT_TRUE(list.out.contains("scaleLock   Scale Lock    on or off (1 or 0), default on")) << list.out;

    const auto version = runTool({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    // The macro is a string literal joined to its neighbours, and the whole output is compared, so
    // any extra line fails.
    EXPECT_EQ(version.out, "velkor-render " VELKOR_VERSION "\n");
}

TEST(VelkorRender, ListAsJsonForScripts)
{
    const auto run = runTool({ "--list", "--json" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(linesOf(run.out).size(), 1) << "one object on one line";
    juce::var list;
    // This form of parse returns a result, which tells invalid JSON from a valid null.
    ASSERT_TRUE(juce::JSON::parse(run.out, list).wasOk()) << run.out;

    VlkProcessor processor;
    const auto* programs = list["programs"].getArray();
    // getArray gives null when the field is missing or is not an array, so the check must come
    // before the pointer is used.
    ASSERT_NE(programs, nullptr);
    ASSERT_EQ(programs->size(), processor.getNumPrograms());
    // "name" is the short name a user may type, while "hostName" is whatever the processor reports
    // to a host.
    EXPECT_EQ((*programs)[27]["name"].toString(), "Dark Amen Rollers");
    EXPECT_EQ((*programs)[27]["hostName"].toString(), processor.getProgramName(27));
    // The same seed appears in the options suggested for program 27 in the bad-argument table, so
    // the two have to change together.
    EXPECT_EQ(static_cast<int>((*programs)[27]["seed"]), 601);
    EXPECT_EQ(list["styles"].size(), 15);
    EXPECT_EQ(list["styles"][9]["bpmMin"].toString(), "86");
    EXPECT_EQ(list["feels"].size(), 9);
    EXPECT_EQ(list["keys"].size(), 12);

    // Every parameter, every field one type: numbers are numbers, choices an array or null.
    const auto* parameters = list["parameters"].getArray();
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->size(), vlk::kNumParams);
    for (int i = 0; i < vlk::kNumParams; ++i)
    {
        const auto& p = (*parameters)[i];
        const auto& row = vlk::kParams[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(p["id"].toString(), row.id);
        for (const char* field : { "min", "max", "default" })
            EXPECT_TRUE(p[field].isDouble() || p[field].isInt()) << field;
        // The table's value has been through decimal text, so it is compared with a small
        // tolerance.
        EXPECT_NEAR(static_cast<double>(p["default"]), row.def, 1.0e-6);
        EXPECT_EQ(p["choices"].isArray(), row.numChoices > 0);
        // A JSON null is read as a void var. Together with the line above, this makes "choices" an
        // array exactly when there are some.
        EXPECT_EQ(p["choices"].isVoid(), row.numChoices == 0);
        if (row.numChoices > 0)
        {
            // Checking the last entry shows that the array was not cut short and starts at choice
            // 0.
            EXPECT_EQ(p["choices"][row.numChoices - 1].toString(), row.choices[row.numChoices - 1]);
        }
    }
    // Compared as text on purpose: a float widened to double would print as something like
    // 0.949999988, which a comparison with a tolerance would let through.
    EXPECT_EQ((*parameters)[vlk::paramIndex("echoFb")]["max"].toString(), "0.95");
}

TEST(VelkorRender, TheReadmesExamplesWorkAsWritten)
{
    const auto readme = juce::File(VELKOR_SOURCE_DIR).getChildFile("README.md").loadFileAsString();
    juce::StringArray lines;
    lines.addLines(readme);

    // Every velkor-render command of the shell blocks, continued lines joined,
    // except the render farm's (they need a cluster and a shared folder).
    juce::StringArray commands;
    // True only inside a block opened with exactly ```sh.
    bool inShell = false;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith("```"))
        {
            // A fence inside a shell block closes it. Outside one, the fence opens a shell block
            // only if it says sh, so the closing fence of a block in another language leaves the
            // state false.
            inShell = ! inShell && lines[i] == "```sh";
            continue;
        }
        if (! inShell || ! lines[i].startsWith("velkor-render "))
            continue;
        auto command = lines[i];
        // The backslash is dropped and the next line joined with a space. Advancing i here also
        // moves the outer loop on, so joined lines are not looked at again. The bound stops a
        // backslash on the last line from reading past the end.
        while (command.trimEnd().endsWithChar('\\') && i + 1 < lines.size())
            command = command.trimEnd().dropLastCharacters(1) + " " + lines[++i].trim();
        // Everything from the first # is cut off as a shell comment. An example in the README
        // therefore cannot have a # inside a value, such as a key written F#, and still be run
        // whole.
        if (! command.contains("/shared/"))
            commands.add(command.upToFirstOccurrenceOf("#", false, false).trim());
    }
    // Without a minimum, a README whose blocks were marked differently would give no commands and
    // the test would pass without running anything.
    ASSERT_GE(commands.size(), 8) << readme;

    // All commands share this folder and run in README order, so a later example may use a file
    // made by an earlier one.
    ScratchFolder scratch;
    const auto tools = juce::File(VELKOR_RENDER_PATH).getParentDirectory().getFullPathName();
    for (const auto& command : commands)
    {
        SCOPED_TRACE(command.toStdString());
        // The shell itself is started in place of the tool, so quotes and redirections work as a
        // reader would type them. It first enters the scratch folder, where relative names then
        // land, and puts the tool's folder in front of PATH so that the bare name velkor-render
        // finds this build.
        const auto run = runTool(
            { "-c", "cd '" + scratch.path().getFullPathName() + "' && PATH='" + tools + "':\"$PATH\" && " + command },
            "/bin/sh");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (command.contains(" > "))
        {
            // The exit code alone would not show that the redirected output had anything in it.
            // The file name is what follows the last " > ".
            EXPECT_GT(scratch.file(command.fromLastOccurrenceOf(" > ", false, false).trim()).getSize(), 0);
        }
    }
}

TEST(VelkorRender, ACodeRendersTheLoopItWasCopiedFrom)
{
    ScratchFolder scratch;
    // The code is printed by the same run that writes the WAV, so both describe one loop.
    const auto program =
        runTool({ "--program", "27", "--print-code", "--wav", scratch.file("a.wav").getFullPathName() });
    ASSERT_EQ(program.exitCode, 0) << program.output;
    const auto printed = linesOf(program.out);
    // The code must be the only line on standard output, so that a script can capture it without
    // filtering.
    ASSERT_EQ(printed.size(), 1) << program.out;
    const auto code = printed[0];
    // An unedited program fits in fewer than 80 characters. The edited pattern further down needs
    // more than 100, and this is how the test tells the two forms apart.
    EXPECT_TRUE(code.startsWith("VLK1-") && code.length() < 80) << code;

    const auto fromCode = runTool({ "--code", code, "--json", "--wav", scratch.file("b.wav").getFullPathName() });
    ASSERT_EQ(fromCode.exitCode, 0) << fromCode.output;
    EXPECT_TRUE(sameFileBytes(scratch.file("a.wav"), scratch.file("b.wav")));
    const auto lines = linesOf(fromCode.out);
    ASSERT_EQ(lines.size(), 1);
    const auto summary = jsonOf(lines[0]);
    // Reading a code and giving it out again must not change it.
    EXPECT_EQ(summary["code"].toString(), code);
    // A code does not say which program it came from, so the summary has null here even though
    // this one was copied from program 27.
    EXPECT_TRUE(summary["program"].isVoid());

    // A pattern edited by hand travels whole and renders as the processor plays it.
    VlkProcessor processor;
    vlktest::prepare(processor);
    processor.setCurrentProgram(14);
    vlktest::render(processor, 1024, 512);
    vlktest::runMessageLoop(300);
    // The edit and the parameter change are made after the program has settled and before one more
    // render call, so they are not overwritten by the loading and are taken in before the export.
    processor.postCommand(vlk::Command::make(vlk::CommandKind::EditStep, 3, 9, 5));
    vlktest::setParameter(processor, "echoWow", 0.77f);
    vlktest::render(processor, 1024, 512);
    ASSERT_TRUE(processor.writeWavLoopTo(scratch.file("c.wav"), loopReady()));
    // Read from the same state as the WAV just written. A change or a render between the two could
    // make the code describe another loop.
    const auto edited = processor.grooveCode();
    // Proves that the edit really travels in the code. A short one would mean that the hand-made
    // step had been lost.
    ASSERT_GT(edited.length(), 100) << edited;

    // The code is wrapped in a sentence, as if pasted from a message. The tool has to find it
    // there and leave out the full stop that follows it.
    const auto fromEdited = runTool(
        { "--code", "Here it is: " + edited + ".", "--print-code", "--wav", scratch.file("d.wav").getFullPathName() });
    ASSERT_EQ(fromEdited.exitCode, 0) << fromEdited.output;
    EXPECT_TRUE(sameFileBytes(scratch.file("c.wav"), scratch.file("d.wav")));
    // Only the bare code comes back, without the words around it.
    EXPECT_EQ(fromEdited.out.trim(), edited);
}

TEST(VelkorRender, EveryLoopOfAPackCarriesTheCodeThatRendersIt)
{
    ScratchFolder scratch;
    const auto dir = scratch.file("pack").getFullPathName();
    // Two jobs render at once, yet the lines are expected in seed order: the first code belongs to
    // seed 4 and the second to seed 5.
    const auto pack = runTool({ "--program", "3", "--seeds", "4..5", "--out-dir", dir, "--jobs", "2", "--json" });
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    const auto lines = linesOf(pack.out);
    ASSERT_EQ(lines.size(), 2) << pack.out;

    juce::StringArray codes;
    for (const auto& line : lines)
    {
        const auto code = jsonOf(line)["code"].toString();
        EXPECT_TRUE(code.startsWith("VLK1-") && code.length() < 80) << code;
        codes.add(code);
    }
    // Seeds 4 and 5 differ, so equal codes would mean that the seed is missing from them.
    EXPECT_NE(codes[0], codes[1]);

    const auto again = runTool({ "--code", codes[1], "--wav", scratch.file("five.wav").getFullPathName() });
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // The pattern picks the WAV of seed 5, which belongs to codes[1]. Its MIDI file has another
    // ending and is not matched.
    const auto files = scratch.file("pack").findChildFiles(juce::File::findFiles, false, "*_s5.wav");
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(sameFileBytes(files[0], scratch.file("five.wav")));

    // --print-code gives the same codes, one line each, in seed order, for
    // loops rendered now and loops the manifest vouches for alike.
    const auto printed =
        runTool({ "--program", "3", "--seeds", "4..6", "--out-dir", dir, "--skip-existing", "--print-code" });
    // Seeds 4 and 5 are already in the pack and are skipped, while 6 is new. One run thus covers
    // both sources of a code.
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    const auto printedCodes = linesOf(printed.out);
    ASSERT_EQ(printedCodes.size(), 3) << printed.out;
    EXPECT_EQ(printedCodes[0], codes[0]);
    EXPECT_EQ(printedCodes[1], codes[1]);
    // No earlier run rendered seed 6, so there is no code to compare this one with and only its
    // form is checked.
    EXPECT_TRUE(printedCodes[2].startsWith("VLK1-"));
}
