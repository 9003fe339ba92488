// The demo tune's instruments, synthesized as 8-bit module samples. Drums
// are one-shot sounds made for playing at C-3 (16,574 samples per second);
// the tonal instruments are single looped wave cycles, whose pitch the
// note's period sets.
#pragma once

#include "tools/democontent/ProTracker.h"

namespace democontent {

ModSample KickDrum();
ModSample SnareDrum();
ModSample HiHat();
ModSample BassWave();  // 64 samples: a mellow sawtooth an octave below the others
ModSample ChordWave(); // 32 samples: a hollow square, for arpeggios
ModSample LeadWave();  // 32 samples: a bright narrow pulse

} // namespace democontent
