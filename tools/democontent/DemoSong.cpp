/*
 * Builds the demo's module by writing cells into eight 64-row patterns, using small helpers that
 * each fill one voice column across whole bars. Note replaces a whole cell, while Effect changes
 * only its effect and parameter. A later write wins, so the order of calls inside each pattern
 * decides what is heard; Fill, for one, overwrites the beat's last drum rows. Instrument numbers
 * follow the order of module.samples, and the order list plays the patterns by index, repeating
 * the lead pair after the break.
 */
#include "tools/democontent/DemoSong.h"

#include "tools/democontent/Synth.h"

#include <string>
#include <utility>
#include <vector>

namespace democontent {
namespace {

// Values match positions in DemoSong's sample list counted from 1; 0 in a zeroed cell means no
// instrument.
enum Instrument : uint8_t { kKick = 1, kSnare, kHat, kBass, kChord, kLead };
// Column indices within a pattern row.
enum Voice { kDrumVoice = 0, kBassVoice = 1, kChordVoice = 2, kLeadVoice = 3 };

// ProTracker effect numbers: arpeggio, vibrato, volume slide and set volume.
constexpr uint8_t kArpeggio = 0x0, kVibrato = 0x4, kVolumeSlide = 0xA, kSetVolume = 0xC;

// Am, F, C, G: one chord a bar. Bass roots in the lowest octave, chord
// roots an octave up with the arpeggio of a minor or major triad.
struct Chord {
    const char *bass;
    const char *bassHigh;
    const char *root;
    uint8_t arpeggio;
};
// Arpeggio 0x37 adds 3 and 7 semitones to the root, a minor triad; 0x47 adds 4 and 7, a major one.
// Each bar uses the entry of its index, so bars run only 0 to 3.
constexpr Chord kProgression[4] = {
    {"A-1", "A-2", "A-2", 0x37},
    {"F-1", "F-2", "F-2", 0x47},
    {"C-2", "C-3", "C-3", 0x47},
    {"G-1", "G-2", "G-2", 0x47},
};

void Note(ModPattern &pattern, int row, int voice, uint8_t instrument, const char *note, uint8_t effect = 0,
          uint8_t parameter = 0)
{
    // Replaces instrument, period and effect of the cell; with the defaults the effect is cleared.
    pattern[row][voice] = {instrument, NotePeriod(note), effect, parameter};
}

void Effect(ModPattern &pattern, int row, int voice, uint8_t effect, uint8_t parameter)
{
    // Keeps the cell's instrument and period, so a note struck earlier goes on sounding with the
    // new effect.
    pattern[row][voice].effect = effect;
    pattern[row][voice].parameter = parameter;
}

// Arpeggiated chords, struck every `every` rows, over the bars from..to.
void Chords(ModPattern &pattern, int every, int fromBar = 0, int toBar = 4)
{
    for (int bar = fromBar; bar < toBar; ++bar)
        for (int step = 0; step < 16; ++step) {
            int row = bar * 16 + step;
            const Chord &chord = kProgression[bar];
            // A MOD arpeggio lasts only the row it is on, so rows between strikes repeat it
            // without a new note. With every set to 4 the chord is struck on steps 0, 4, 8 and 12.
            if (step % every == 0)
                Note(pattern, row, kChordVoice, kChord, chord.root, kArpeggio, chord.arpeggio);
            else
                Effect(pattern, row, kChordVoice, kArpeggio, chord.arpeggio);
        }
}

// Eighth notes on the root, jumping an octave on the off-beats.
void Bass(ModPattern &pattern, int fromBar = 0, int toBar = 4)
{
    for (int bar = fromBar; bar < toBar; ++bar)
        for (int step = 0; step < 16; step += 2) {
            const Chord &chord = kProgression[bar];
            // Of the eight eighth notes, steps 6 and 14 take the octave-up bass.
            bool high = step == 6 || step == 14;
            Note(pattern, bar * 16 + step, kBassVoice, kBass, high ? chord.bassHigh : chord.bass);
        }
}

void Hat(ModPattern &pattern, int row, uint8_t volume)
{
    Note(pattern, row, kDrumVoice, kHat, "C-3", kSetVolume, volume);
}

// Kick, snare and hats on the rows IsKickRow and IsSnareRow name.
void FullBeat(ModPattern &pattern, int fromBar = 0, int toBar = 4)
{
    for (int row = fromBar * 16; row < toBar * 16; ++row) {
        // Kicks and snares come first. The remaining even rows (steps 2, 6 and 14) get a hat at
        // 0x1C and step 15 a quieter one at 0x10, while the other odd rows stay empty.
        if (IsKickRow(row))
            Note(pattern, row, kDrumVoice, kKick, "C-3");
        else if (IsSnareRow(row))
            Note(pattern, row, kDrumVoice, kSnare, "C-3");
        else if (row % 2 == 0)
            Hat(pattern, row, 0x1C);
        else if (row % 16 == 15)
            Hat(pattern, row, 0x10);
    }
}

void HatsOnly(ModPattern &pattern, int every, uint8_t volume)
{
    for (int row = 0; row < kModRows; row += every)
        Hat(pattern, row, row % 8 == 0 ? volume : uint8_t(volume / 2));
}

// A snare roll over the last eight rows, growing louder.
void Fill(ModPattern &pattern)
{
    for (int row = 56; row < kModRows; ++row)
        if (row < 60 ? row % 2 == 0 : true)
            Note(pattern, row, kDrumVoice, kSnare, "C-3", kSetVolume, uint8_t(0x18 + (row - 56) * 5));
}

// Lead notes at the given rows; held notes get a vibrato from their third
// row on.
void Melody(ModPattern &pattern, const std::vector<std::pair<int, const char *>> &notes)
{
    for (size_t i = 0; i < notes.size(); ++i) {
        int row = notes[i].first;
        // Notes must come in rising row order; the last one lasts to the end of the pattern.
        int end = i + 1 < notes.size() ? notes[i + 1].first : kModRows;
        Note(pattern, row, kLeadVoice, kLead, notes[i].second);
        // Vibrato 0x34 starts two rows after the note and stops before the next one. A note at 0
        // followed by one at 6 gets it on rows 2 to 5, and a note followed two rows later by the
        // next gets none.
        for (int held = row + 2; held < end; ++held)
            Effect(pattern, held, kLeadVoice, kVibrato, 0x34);
    }
}

ModPattern Intro()
{
    ModPattern pattern{};
    Chords(pattern, 8);
    Melody(pattern, {{0, "E-2"}, {16, "C-2"}, {32, "E-2"}, {48, "D-2"}});
    // Hats from the third bar on, every 4 rows, louder on multiples of 8.
    for (int row = 32; row < kModRows; row += 4)
        Hat(pattern, row, row % 8 == 0 ? 0x14 : 0x0C);
    return pattern;
}

ModPattern IntroWithBass()
{
    ModPattern pattern{};
    Chords(pattern, 4);
    Bass(pattern);
    Melody(pattern, {{0, "A-2"}, {8, "G-2"}, {16, "A-2"}, {24, "C-3"}, {32, "G-2"}, {48, "B-2"}});
    HatsOnly(pattern, 2, 0x1C);
    // These kicks come after HatsOnly and replace its hats on rows 0, 16, 32 and 48.
    for (int row = 0; row < kModRows; row += 16)
        Note(pattern, row, kDrumVoice, kKick, "C-3");
    Fill(pattern);
    return pattern;
}

ModPattern Groove(bool counterMelody)
{
    ModPattern pattern{};
    Chords(pattern, 4);
    Bass(pattern);
    FullBeat(pattern);
    if (counterMelody)
        Melody(pattern, {{0, "E-3"}, {6, "C-3"}, {16, "F-3"}, {22, "C-3"}, {32, "E-3"}, {38, "G-3"}, {48, "D-3"},
                         {54, "B-2"}});
    else
        Fill(pattern);
    return pattern;
}

ModPattern LeadA()
{
    ModPattern pattern{};
    Chords(pattern, 2);
    Bass(pattern);
    FullBeat(pattern);
    Melody(pattern, {{0, "A-2"}, {6, "C-3"}, {8, "E-3"}, {12, "D-3"}, {16, "C-3"}, {22, "A-2"}, {24, "F-2"},
                     {28, "A-2"}, {32, "G-2"}, {38, "C-3"}, {40, "E-3"}, {44, "G-3"}, {48, "D-3"}, {52, "B-2"},
                     {56, "G-2"}, {60, "D-3"}});
    return pattern;
}

ModPattern LeadB()
{
    ModPattern pattern{};
    Chords(pattern, 2);
    Bass(pattern);
    // The full beat stops after bar 3; rows 48 to 54 get kick and hats alone, then Fill takes
    // over.
    FullBeat(pattern, 0, 3);
    Melody(pattern, {{0, "E-3"}, {4, "D-3"}, {6, "C-3"}, {8, "A-2"}, {12, "C-3"}, {16, "F-3"}, {20, "E-3"},
                     {22, "D-3"}, {24, "C-3"}, {28, "A-2"}, {32, "E-3"}, {36, "G-3"}, {40, "E-3"}, {44, "C-3"},
                     {48, "D-3"}, {52, "B-2"}, {56, "D-3"}});
    for (int row = 48; row < 56; row += 2)
        Note(pattern, row, kDrumVoice, row % 8 == 0 ? kKick : kHat, "C-3");
    Fill(pattern);
    return pattern;
}

// Half time: the bass and a sparse beat, then a roll back into the lead.
ModPattern Break()
{
    ModPattern pattern{};
    Bass(pattern);
    Chords(pattern, 16);
    // Kick on step 0, snare on 8 and hats on 4 and 12, up to row 52; Fill takes the rows from 56
    // on.
    for (int row = 0; row < 56; row += 4)
        Note(pattern, row, kDrumVoice, row % 16 == 0 ? kKick : row % 16 == 8 ? kSnare : kHat, "C-3");
    Fill(pattern);
    return pattern;
}

// The lead's last phrase, then everything dies away on A minor.
ModPattern Outro()
{
    ModPattern pattern{};
    // Chords run three bars, bass and beat two, so the final A minor chord at row 48 enters over
    // thinning parts.
    Chords(pattern, 4, 0, 3);
    Bass(pattern, 0, 2);
    FullBeat(pattern, 0, 2);
    // The last note, at row 32, carries vibrato to the pattern's end until later writes replace
    // part of it.
    Melody(pattern, {{0, "E-3"}, {8, "D-3"}, {16, "C-3"}, {24, "E-3"}, {32, "A-2"}});
    for (int row = 32; row < 48; row += 4)
        Hat(pattern, row, 0x10);
    // Row 48 restrikes all four voices with Note, which also clears the vibrato the melody left in
    // the lead's cell.
    Note(pattern, 48, kBassVoice, kBass, "A-1");
    Note(pattern, 48, kChordVoice, kChord, "A-2", kArpeggio, 0x37);
    Note(pattern, 48, kLeadVoice, kLead, "A-2");
    Note(pattern, 48, kDrumVoice, kKick, "C-3");
    for (int row = 49; row < kModRows; ++row) {
        bool slide = row % 2 == 0;
        // A cell holds one effect, so the chord alternates: even rows slide its volume down by 1
        // per tick, and odd rows keep the A minor arpeggio. Lead and bass fade on even rows only,
        // and on odd rows the lead keeps the vibrato Melody wrote.
        Effect(pattern, row, kChordVoice, slide ? kVolumeSlide : kArpeggio, slide ? 0x01 : 0x37);
        if (slide) {
            Effect(pattern, row, kBassVoice, kVolumeSlide, 0x02);
            Effect(pattern, row, kLeadVoice, kVolumeSlide, 0x01);
        }
    }
    for (int row = 36; row < 48; ++row)
        Effect(pattern, row, kLeadVoice, kVolumeSlide, 0x01);
    return pattern;
}

} // namespace

Module DemoSong()
{
    Module module;
    module.title = "veltra dx7 demo";
    // Positions 1 to 6 of this list are the instrument numbers used above.
    module.samples = {KickDrum(), SnareDrum(), HiHat(), BassWave(), ChordWave(), LeadWave()};
    module.patterns = {Intro(), IntroWithBass(), Groove(false), Groove(true), LeadA(), LeadB(), Break(), Outro()};
    // Indices into patterns: LeadA and LeadB play again after the break, making the ten orders of
    // kSongOrders.
    module.orders = {0, 1, 2, 3, 4, 5, 6, 4, 5, 7};
    return module;
}

} // namespace democontent
