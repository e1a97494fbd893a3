// velkor-render: renders Velkor patterns to WAV loops and MIDI files from the
// command line, through the real processor and the drag-out exporters.

#include "ExitCodes.h"
#include "Listing.h"
#include "RenderOptions.h"
#include "Renders.h"

#include "plugin/VlkProcessor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    const auto parsed = vlkrender::parseArguments(args);
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "velkor-render: " << parsed.error << "\n";
        return vlkrender::kExitBadArguments;
    }

    const auto& options = parsed.options;
    switch (options.action)
    {
        case vlkrender::RenderOptions::Action::Help:
            std::cout << vlkrender::helpText();
            return vlkrender::kExitOk;
        case vlkrender::RenderOptions::Action::Version:
            std::cout << "velkor-render " << VELKOR_VERSION << "\n";
            return vlkrender::kExitOk;
        case vlkrender::RenderOptions::Action::List:
        case vlkrender::RenderOptions::Action::Render:
            break;
    }
    for (const auto& warning : parsed.warnings)
        std::cerr << "velkor-render: warning: " << warning << "\n";

    // The processor's timers and delayed calls need a message manager on this thread.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    if (options.action == vlkrender::RenderOptions::Action::List)
    {
        VlkProcessor processor;
        if (options.json)
            vlkrender::printListJson(std::cout, processor);
        else
            vlkrender::printList(std::cout, processor);
        return vlkrender::kExitOk;
    }
    return options.seeds ? vlkrender::renderPack(options, args) : vlkrender::renderSingle(options);
}
