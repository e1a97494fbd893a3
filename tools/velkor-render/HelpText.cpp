#include "RenderOptions.h"

namespace vlkrender
{

juce::String helpText()
{
    return R"(velkor-render: renders Velkor patterns to seamless WAV loops and MIDI files,
with the plug-in's own engine, programs and exporters.

Usage:
  velkor-render WHAT [options] --wav FILE [--midi FILE]     a loop (and its MIDI file)
  velkor-render WHAT [options] --midi FILE                  the MIDI file alone
  velkor-render WHAT [options] --seeds A..B --out-dir DIR   a loop pack, one loop per seed
  velkor-render --list | --help | --version
WHAT is --program N, --style-a NAME [--style-b NAME] [--fusion F] [--chaos F],
or --code CODE.
Either --wav or --midi is enough; give both for both files.

What to render:
  --program N         load factory program N (0-based, see --list), as a host would
  --code CODE         play the groove of a groove code (VLK1-..., from COPY CODE in
                      the window, --print-code or --json), pattern and parameters;
                      --set still applies on top, --seed, --seeds and --key do not
  --style-a NAME      style A by name, short tag or index (see --list)
  --style-b NAME      style B (default: the same as style A)
  --fusion F          blend from A to B, 0..1 (default 0.3)
  --chaos F           randomness, 0..1 (default 0.4)
  --seed S            generate with seed S (1..2147483647)
  --key NAME          key: C, C#, D, D#, E, F, F#, G, G#, A, A#, B (default A)
  --set id=value      set any parameter, in its own units (choices by index or name;
                      see --list); may be repeated; applied before the pattern is
                      generated and again after the program's own settings, so it wins
  --bpm N             render at N beats per minute (40..999), as a host playing at N
                      would; the MIDI file carries N as its tempo too

  Seeds: without --seed a program generates from its own seed, as in a host, and
  a style render as a freshly loaded Velkor does on its first SUMMON with these
  settings; either way the same loop every time. --seed S picks another pattern
  from the same settings; --seeds A..B renders one per seed.

  Tempo and length: a summon picks the pattern's tempo within its styles' tempo
  ranges (see --list); without --bpm the loop plays at that tempo. The loop is as
  long as the pattern's longest track (16 to 64 sixteenth notes), played once.

Where to write:
  --wav FILE          the seamless loop: stereo WAV, 48 kHz 24-bit unless told otherwise
  --midi FILE         the pattern as a one-channel MIDI file (96 ticks per quarter)
  --loops N           repeat the loop N times in the WAV (1..64, default 1)
  --rate HZ           WAV sample rate: 44100, 48000, 88200 or 96000 (default 48000)
  --bits B            WAV samples: 16 (with TPDF dither), 24 or 32f (floating point);
                      default 24
  --stems             also one WAV per track, the others muted, through the same mix
                      bus: <base>-drums.wav, -acid, -bass and -lead.wav next to the mix
                      (<base> is the WAV's name without .wav); as long as the mix
  --seeds A..B        a loop pack: one WAV and one MIDI file per seed from A to B
  --out-dir DIR       where the pack goes (created when missing); files are named
                      VLK_<STYLE>_<bpm>bpm_s<seed>.wav and .mid, with <bpm> the tempo
                      they are written at

How:
  --jobs N            render a pack's seeds N at a time, each in a process of its own
                      (1..256, default: the number of cores); the files are the same
                      whatever N is
  --skip-existing     leave out every loop whose files all exist (resumes a pack)
  --quiet             no progress lines for a pack
  --json              print one JSON object per loop on standard output: seed,
                      program, styles, fusion, chaos, feel, key, bpm, steps, loops,
                      seconds, sample rate, bits, peak dBFS, skipped, the files and
                      the loop's groove code, which PASTE CODE opens in the plug-in
  --print-code        print each loop's groove code on standard output, one line per
                      loop (with --json the code is in each JSON line instead)

Other:
  --list              print the programs, styles, feels, keys and every parameter
  --help              print this text
  --version           print the version

A pack reports its progress on standard error: loops done, time elapsed and
time left, on one line rewritten in a terminal, one line per loop otherwise.

Exit status: 0 when every file was written; 2 for a bad argument, a bad groove
code included (a one-line error names it and says what is wrong; nothing is
written); 1 when a file could not be written or the
settings did not settle. Files are written through a temporary file, so an
existing file is replaced only by a complete new one.
)";
}

} // namespace vlkrender
