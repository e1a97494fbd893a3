// velkor-render: renders Velkor patterns to WAV loops and MIDI files from the
// command line, through the real processor and the drag-out exporters.

#include "RenderOptions.h"
#include "RenderSession.h"

#include "engine/Styles.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

constexpr int kExitWriteFailed = 1;
constexpr int kExitBadArguments = 2;

void printList(VlkProcessor& processor)
{
    std::cout << "Programs (--program N):\n";
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        std::cout << "  " << i << "  " << processor.getProgramName(i) << "\n";

    std::cout << "Styles (--style-a, --style-b: index, short tag or name):\n";
    for (int i = 0; i < vlk::kNumStyles; ++i)
        std::cout << "  " << i << "  " << vlk::kStyles[i].shortName << "  " << vlk::kStyles[i].name << "\n";

    std::cout << "Feels (--set mood=N):\n";
    for (int i = 0; i < vlk::kNumMoods; ++i)
        std::cout << "  " << i << "  " << vlk::kMoodNames[i] << "\n";

    std::cout << "Keys (--key NAME):\n ";
    for (int i = 0; i < vlk::kNumKeys; ++i)
        std::cout << " " << vlk::kKeyNames[i];
    std::cout << "\n";
}

bool writeOutputs(VlkProcessor& processor, const vlkrender::RenderOptions& options, const std::optional<juce::File>& wav,
                  const std::optional<juce::File>& midi)
{
    if (wav && ! processor.writeWavLoopTo(*wav, options.loops))
    {
        std::cerr << "velkor-render: could not write " << wav->getFullPathName() << "\n";
        return false;
    }
    if (midi && ! processor.writeMidiFileTo(*midi))
    {
        std::cerr << "velkor-render: could not write " << midi->getFullPathName() << "\n";
        return false;
    }
    return true;
}

int renderPack(const vlkrender::RenderOptions& options)
{
    const auto& dir = *options.outDir;
    if (! dir.isDirectory() && ! dir.createDirectory().wasOk())
    {
        std::cerr << "velkor-render: could not create the folder " << dir.getFullPathName() << "\n";
        return kExitWriteFailed;
    }

    const long long count = static_cast<long long>(options.seeds->last) - options.seeds->first + 1;
    long long done = 0;
    for (long long seed = options.seeds->first; seed <= options.seeds->last; ++seed)
    {
        const auto processor = vlkrender::makeRenderedProcessor(options, static_cast<int>(seed));
        const auto name = vlkrender::loopPackName(*processor, static_cast<int>(seed));
        if (! writeOutputs(*processor, options, dir.getChildFile(name + ".wav"), dir.getChildFile(name + ".mid")))
            return kExitWriteFailed;
        ++done;
        std::cerr << "velkor-render: [" << done << "/" << count << "] seed " << seed << ": " << name << ".wav, "
                  << name << ".mid\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    int numPrograms = 0;
    {
        VlkProcessor probe;
        numPrograms = probe.getNumPrograms();
    }

    const auto parsed = vlkrender::parseArguments(args, numPrograms);
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "velkor-render: " << parsed.error << "\n";
        return kExitBadArguments;
    }

    const auto& options = parsed.options;
    switch (options.action)
    {
        case vlkrender::RenderOptions::Action::Help:
            std::cout << vlkrender::helpText();
            return 0;
        case vlkrender::RenderOptions::Action::List:
        {
            VlkProcessor processor;
            printList(processor);
            return 0;
        }
        case vlkrender::RenderOptions::Action::Render:
            break;
    }

    if (options.seeds)
        return renderPack(options);

    const auto processor = vlkrender::makeRenderedProcessor(options, options.seed);
    return writeOutputs(*processor, options, options.wav, options.midi) ? 0 : kExitWriteFailed;
}
