/*
 * Fills the table of bilingual texts and lists its entries for code that has to visit them all.
 * kTexts is initialised by position: each row goes to the next field of Texts, so rows and
 * declaration must keep the same order. Two neighbouring single rows that trade places still
 * compile and show each other's text. Both languages stay in the table side by side; the choice is
 * made when Pair::get() or in() is called. allPairs() goes through the same fields by name, using
 * listOf() and the two add() overloads.
 */
#include "editor/text/Texts.h"

namespace lang
{

// clang-format off
const Texts kTexts = {
    // top bar
    { "UNDO", "DESHACER" },
    { "REDO", "REHACER" },
    { "PLAY", "TOCAR" },
    { "Its own PLAY / STOP: the DAW's play never starts it; when both play it follows the DAW's bar",
      "Its own PLAY / STOP: the DAW's play never starts it; when both play it follows the DAW's bar" },
    // drag-out buttons
    { "⇢ MIDI", "⇢ MIDI" },
    { "⇢ WAV", "⇢ WAV" },
    { "Drag the pattern onto a MIDI track (one channel)", "Arrastra el patrón a una pista MIDI (un canal)" },
    { "Drag the pattern as audio onto a track (it loops)", "Arrastra el patrón como audio a una pista (hace loop)" },
    // ritual panel
    { "SUMMON", "INVOCAR" },
    { "DRUMS", "BATERÍA" },
    { "ACID", "ACID" },
    { "MELODY", "MELODÍA" },
    { "SOUND", "SONIDO" },
    { "ALL", "TODO" },
    { "MAKE MELODY", "CREAR MELODÍA" },
    { { "WAVE", "OLA" },
      { "RISE", "SUBE" },
      { "FALL", "BAJA" },
      { "QUESTION & ANSWER", "PREGUNTA Y RESPUESTA" },
      { "ARPEGGIO", "ARPEGIO" },
      { "HOOK", "GANCHO" },
      { "FEW NOTES", "POCAS NOTAS" },
      { "BUSY", "MUCHAS NOTAS" } },
    { "FUSION A/B", "FUSIÓN A/B" },
    { "CHAOS", "CAOS" },
    // live panel
    { "Click: play this scene from the next bar. Shift-click: store the current pattern here.",
      "Clic: esta escena entra en el siguiente compás. Shift + clic: guarda aquí el patrón actual." },
    { "3 NEXT", "3 IDEAS" },
    { "KEEP", "QUEDAR" },
    { "KEYS PLAY", "LAS TECLAS TOCAN" },
    { "SCALE LOCK", "EN ESCALA" },
    { "KEYS TRANSPOSE", "TECLAS TRANSPONEN" },
    { { "DRUMS", "BATERÍA" },
      { "ACID", "ACID" },
      { "BASS", "BAJO" },
      { "LEAD", "MELODÍA" } },
    { "KEYLAB ESSENTIAL: pads 1-8 = these pads · knobs = the SOUND page shown below (Part ◀ ▶ changes page) · "
      "faders = levels, filter, echo, reverb, drive · master fader = master. Shift-click a scene to store it.",
      "KEYLAB ESSENTIAL: pads 1-8 = estos pads · perillas = la página de SONIDO de abajo (Part ◀ ▶ cambia de "
      "página) · faders = niveles, filtro, eco, reverb, drive · fader master = volumen. Shift + clic en una escena "
      "la guarda." },
    // sound panel
    { "SOUND", "SONIDO" },
    { { "PERFORM", "TOCAR" },
      { "ACID", "ACID" },
      { "DRUMS", "BATERÍA" },
      { "BASS", "BAJO" },
      { "LEAD", "MELODÍA" },
      { "FX", "FX" },
      { "GROOVE", "GROOVE" },
      { "MIX & PLAY", "MEZCLA" } },
    // footer: the language button names the language it switches to
    { "ES", "EN" },
    { "Español", "English" },
    { "Help", "Ayuda" },
    { "If you like it, support it with a donation (PayPal)", "Si te gusta, apoya con una donación (PayPal)" },
    { "Ayuda / Help", "Ayuda / Help" },
    { "Si te gusta, apoya con una donación (PayPal) · If you like it, donate",
      "Si te gusta, apoya con una donación (PayPal) · If you like it, donate" },
    { "♥", "♥" },
    // help panel
    { "QUICK GUIDE", "GUÍA RÁPIDA" },
    { "OPEN MANUAL", "ABRIR MANUAL" },
    { "SOURCE CODE", "CÓDIGO FUENTE" },
    { "♥ donate (PayPal)", "♥ donar (PayPal)" },
    { "X", "X" },
    { "", "" },
    { { "SUMMON", "INVOCAR" },
      { "DICE", "DADOS" },
      { "LIVE", "LIVE" },
      { "SCENES", "ESCENAS" },
      { "NEXT", "3 IDEAS" },
      { "KEYS", "TECLAS" },
      { "MIDI · WAV", "MIDI · WAV" },
      { "KEYLAB", "KEYLAB" } },
    { { "Pick two styles, set FUSION and CHAOS, press SUMMON: drums, acid, bass and melody at once.",
        "Elige dos estilos, ajusta FUSIÓN y CAOS y pulsa INVOCAR: batería, acid, bajo y melodía." },
      { "DRUMS, ACID, MELODY, SOUND or ALL re-roll one part. UNDO / REDO go back and forth.",
        "BATERÍA, ACID, MELODÍA, SONIDO o TODO cambian una parte. DESHACER / REHACER." },
      { "Pads 1-4 mute, 5 FILL, 6 STUTTER, hold 7 and let go = DROP, 8 NEXT PHRASE.",
        "Pads 1-4 silencian, 5 FILL, 6 STUTTER, sostén 7 y suelta = DROP, 8 SIGUIENTE FRASE." },
      { "A-H come in at the end of the bar; Shift-click stores the current pattern in a scene.",
        "A-H entran al final del compás; Shift + clic guarda el patrón en una escena." },
      { "3 NEXT gives 3 ideas for your melody: try 1, 2, 3 and KEEP the one you like.",
        "3 IDEAS para tu melodía: prueba 1, 2, 3 y pulsa QUEDAR en la que te guste." },
      { "Your keyboard plays the KEYS PLAY part, always in key (SCALE LOCK).",
        "Tu teclado toca la parte de LAS TECLAS TOCAN, siempre en tono (EN ESCALA)." },
      { "Drag ⇢ MIDI (one channel) or ⇢ WAV (a loop) onto a track; drop a .mid on the plug-in to load it.",
        "Arrastra ⇢ MIDI (un canal) o ⇢ WAV (un loop) a una pista; suelta un .mid sobre el plug-in para cargarlo." },
      { "In Ableton it links by itself: knobs, faders, pads, keys and the screen.",
        "En Ableton se enlaza solo: perillas, faders, pads, teclas y pantalla." } },
    // MIDI OUT panel
    { "MIDI OUT", "SALIDA MIDI" },
    { "Play other instruments: the channel each part goes out on", "Toca otros instrumentos: el canal de cada parte" },
    { "Every note Velkor plays leaves on its part's channel, the drums as General MIDI notes. "
      "Route Velkor's MIDI output to a track or an instrument in your DAW.",
      "Cada nota que toca Velkor sale por el canal de su parte, la batería en notas General MIDI. "
      "Lleva la salida MIDI de Velkor a una pista o a un instrumento en tu DAW." },
    { "OFF", "NO" },
    { "FOLLOW HOST", "SEGUIR AL DAW" },
    { "The DAW's play starts the pattern at its position and its stop stops it, as if PLAY were pressed.",
      "El play del DAW arranca el patrón en su posición y su stop lo para, como si pulsaras TOCAR." },
    // the MIDI edition's SOUND panel
    { "VELKOR MIDI SENDS NOTES, NO SOUND: only the GROOVE page and the stutter rate change what it plays.",
      "VELKOR MIDI ENVÍA NOTAS, SIN SONIDO: solo la página GROOVE y el ritmo del stutter cambian lo que toca." },
    // the stand-alone application
    { "No audio device is available. Click here to choose one (Options > Audio/MIDI Settings).",
      "No hay ningún dispositivo de audio. Haz clic aquí para elegir uno (Options > Audio/MIDI Settings)." },
    // groove codes
    { "COPY CODE", "COPIAR CÓDIGO" },
    { "PASTE CODE", "PEGAR CÓDIGO" },
    { "Copy this whole groove as a short code to paste anywhere",
      "Copia este groove entero como un código corto para pegarlo donde quieras" },
    { "Play the groove of a code you copied (UNDO takes it back)",
      "Toca el groove de un código que copiaste (DESHACER lo quita)" },
    { "CODE COPIED", "CÓDIGO COPIADO" },
    { "GROOVE PASTED", "GROOVE PEGADO" },
    { "BUSY: PASTE AGAIN", "OCUPADO: PEGA OTRA VEZ" },
    { { "NOTHING TO PASTE", "NADA QUE PEGAR" },
      { "NOT A VELKOR CODE", "NO ES UN CÓDIGO DE VELKOR" },
      { "CODE FROM A NEWER VELKOR", "CÓDIGO DE UN VELKOR MÁS NUEVO" },
      { "CODE TOO LONG", "CÓDIGO DEMASIADO LARGO" },
      { "CODE HAS A WRONG CHARACTER", "EL CÓDIGO TIENE UN CARÁCTER ERRÓNEO" },
      { "CODE CUT SHORT: ITS END IS MISSING", "CÓDIGO CORTADO: LE FALTA EL FINAL" },
      { "CODE ALTERED OR MISTYPED", "CÓDIGO ALTERADO O MAL COPIADO" },
      { "CODE DAMAGED", "CÓDIGO DAÑADO" } },
};
// clang-format on

namespace
{
// Takes a field that is a single Pair, such as t.undo. It stores the address, not a copy, so the
// pair has to outlive the list; the fields of kTexts do, since the table lives as long as the
// process.
void add(std::vector<const Pair*>& list, const Pair& pair)
{
    list.push_back(&pair);
}

// Takes a field that is an array of pairs and appends its elements in index order. N is deduced
// from the array's type, so a field whose size constant grows needs no change here:
// t.keysPlayTargets adds 4 pointers, t.bankNames adds 8.
template <std::size_t N>
void add(std::vector<const Pair*>& list, const Pair (&pairs)[N])
{
    // The loop variable must be a reference: with a copy, &pair would be the address of a local
    // that dies at the end of each turn.
    for (const auto& pair : pairs)
        list.push_back(&pair);
}

// Flattens a mix of single pairs and arrays into one list. The parameters are references so that
// an array keeps its type and size; taken by value it would decay to a pointer, which neither
// add() accepts. Passing t.makeMelody, t.melodyShapes and t.fusionCaption gives 1 + 8 + 1 = 10
// pointers.
template <typename... Fields>
std::vector<const Pair*> listOf(const Fields&... fields)
{
    // The fold below calls add() once per field. The comma operator evaluates from left to right,
    // so the list keeps the order of the arguments.
    std::vector<const Pair*> list;
    (add(list, fields), ...);
    return list;
}
} // namespace

// A field left out of the call below still compiles; its texts are just missing from the list, and
// a check that relies on it would pass over them without notice. The list has 97 entries: 53
// single pairs, and six arrays that add 44 (8 melody shapes, 4 key targets, 8 banks, 8 help names,
// 8 help lines and 8 code problems).
const std::vector<const Pair*>& allPairs()
{
    const auto& t = kTexts;
    // Built on the first call and kept until the process ends; C++ guarantees a single
    // initialisation even if two threads arrive together. An index counts flattened pairs, not
    // fields: the top bar and drag-out texts take 0 to 7, t.summon is 8, the melody shapes are 15
    // to 22 and t.fusionCaption is 23. A field added in the middle shifts the indices after it.
    static const auto list = listOf(
        // top bar
        t.undo, t.redo, t.play, t.playTip,
        // drag-out buttons
        t.dragMidi, t.dragWav, t.dragMidiTip, t.dragWavTip,
        // ritual panel
        t.summon, t.diceDrums, t.diceAcid, t.diceMelody, t.newSound, t.diceAll, t.makeMelody, t.melodyShapes,
        t.fusionCaption, t.chaosCaption,
        // live panel
        t.sceneTip, t.nextPhrases, t.keep, t.keysPlayCaption, t.scaleLock, t.keysTranspose, t.keysPlayTargets,
        t.keyLabHint,
        // sound panel
        t.soundPanel, t.bankNames,
        // footer
        t.languageButton, t.languageTip, t.helpTip, t.donateTip, t.helpTipFirst, t.donateTipFirst, t.donateButton,
        // help panel
        t.helpTitle, t.manualButton, t.sourceButton, t.helpDonateButton, t.helpClose, t.helpNote, t.helpNames,
        t.helpLines,
        // MIDI OUT panel, the MIDI edition's SOUND panel
        t.midiOut, t.midiOutTip, t.midiOutNote, t.midiOutChannelOff, t.followHost, t.followHostNote, t.noSoundNote,
        // the stand-alone application
        t.noAudioDevice,
        // groove codes
        t.copyCode, t.pasteCode, t.copyCodeTip, t.pasteCodeTip, t.codeCopied, t.codePasted, t.codeBusy, t.codeProblems);
    // The reference stays valid after the return because the vector is static, so a caller may
    // keep it.
    return list;
}

} // namespace lang
