"""The game's sounds as note data: looping pieces of music in one bright toy-box style
(marimba, xylophone, music box, glockenspiel, pizzicato, tuba, light drums) and effects that
each have their own instrument and shape.

Melodies are written bar by bar as "NOTE/BEATS" tokens ("E5/0.5", "r/1" is a rest,
"C4+E4+G4/2" a chord). General MIDI programs are numbered from 0; channel 9 is the drum kit.
render.py turns each entry of SOUNDS into sounds/<name>.ogg.
"""

from midi import Song, note_number

DRUMS = 9
KICK, SIDE_STICK, SNARE, CLAP, CLOSED_HAT, OPEN_HAT = 36, 37, 38, 39, 42, 46
TAMBOURINE, COWBELL, MARACAS, HIGH_WOOD, LOW_WOOD, OPEN_TRIANGLE, CRASH = 54, 56, 70, 76, 77, 81, 49

# General MIDI programs.
CELESTA, GLOCKENSPIEL, MUSIC_BOX, VIBRAPHONE, MARIMBA, XYLOPHONE = 8, 9, 10, 11, 12, 13
ACOUSTIC_BASS, PIZZICATO, HARP, TIMPANI, ORCHESTRA_HIT = 32, 45, 46, 47, 55
TRUMPET, TUBA, BRASS, SYNTH_BRASS = 56, 58, 61, 62
FLUTE, WHISTLE, OCARINA, KALIMBA, STEEL_DRUMS = 73, 78, 79, 108, 114
WOODBLOCK, SYNTH_DRUM, REVERSE_CYMBAL = 115, 118, 119


def seq(song, channel, beat, text, velocity=90, octave=0, legato=0.92):
    """Plays a line of tokens from a beat on; returns the beat after it."""
    for token in text.split():
        pitches, length = token.split("/")
        length = float(length)
        if pitches != "r":
            for p in pitches.split("+"):
                song.note(channel, beat, length * legato, note_number(p) + 12 * octave, velocity)
        beat += length
    return beat


def bars(song, channel, beat, lines, velocity=90, octave=0, beats_per_bar=4, legato=0.92):
    """A list of bars, each checked to fill its bar exactly."""
    for i, line in enumerate(lines):
        end = seq(song, channel, beat, line, velocity, octave, legato)
        if abs(end - beat - beats_per_bar) > 1e-9:
            raise ValueError(f"bar {i + 1} holds {end - beat} beats: {line}")
        beat = end
    return beat


def turnaround(song, channel, beat, notes, velocity=64, step=0.25):
    """A little run up into the loop's first beat, so that the end leads back to the start."""
    for i, p in enumerate(notes):
        song.note(channel, beat + i * step, step * 0.9, p, velocity + 3 * i)
        song.note(DRUMS, beat + i * step, 0.05, MARACAS, 52 + 3 * i)


CHORD_TONES = {
    # root (bass register), chord tones (middle register)
    "C": ("C3", "C4 E4 G4"), "G": ("G2", "B3 D4 G4"), "G7": ("G2", "B3 D4 F4"),
    "Am": ("A2", "A3 C4 E4"), "F": ("F2", "A3 C4 F4"), "Em": ("E2", "B3 E4 G4"),
    "Dm": ("D3", "A3 D4 F4"), "D": ("D3", "A3 D4 F#4"), "Bm": ("B2", "B3 D4 F#4"),
    "Bb": ("Bb2", "Bb3 D4 F4"), "Gm": ("G2", "Bb3 D4 G4"), "E": ("E2", "G#3 B3 E4"),
}


def fifth_of(root):
    return note_number(root) + 7


def band(bpm, players, reverb, drums):
    """A song with its players set up: (channel, program, volume, pan) each, all with the same
    reverb; drums is the kit's (volume, reverb)."""
    s = Song(bpm=bpm)
    for ch, prog, vol, pan in players:
        s.program(ch, prog)
        s.volume(ch, vol)
        s.pan(ch, pan)
        s.reverb(ch, reverb)
    s.volume(DRUMS, drums[0])
    s.reverb(DRUMS, drums[1])
    return s


def chord(song, channel, beat, length, pitches, velocity):
    """The pitches ("C5 E5 G5", or a list) struck together."""
    for p in pitches.split() if isinstance(pitches, str) else pitches:
        song.note(channel, beat, length, p, velocity)


def eighths(song, beat, drum, on, off):
    """A bar of eighth notes on one drum, the beats at velocity on and the offbeats at off."""
    for i in range(8):
        song.note(DRUMS, beat + i * 0.5, 0.1, drum, off if i % 2 else on)


def hits(song, beat, pattern):
    """Short drum hits in a bar: (offset in beats, drum, velocity) each."""
    for offset, drum, velocity in pattern:
        song.note(DRUMS, beat + offset, 0.1, drum, velocity)


def slide(song, channel, pitches, length, velocity, bend_from, bend_to, start, slide_length, reset, steps=24):
    """Notes whose pitch slides (over a bend range of an octave) from bend_from to bend_to,
    the bend set back to the middle at beat reset."""
    song.bend_range(channel, 12)
    song.bend(channel, 0, bend_from)
    chord(song, channel, 0, length, pitches, velocity)
    song.bend_slide(channel, start, slide_length, bend_from, bend_to, steps=steps)
    song.bend(channel, reset, 0)


# ---- music -------------------------------------------------------------------------------

def title():
    """Title: a cheerful marimba tune over an oom-pah of tuba and pizzicato, 16 bars."""
    s = band(112, ((0, MARIMBA, 110, 58), (1, GLOCKENSPIEL, 70, 76), (2, PIZZICATO, 84, 40),
                   (3, TUBA, 92, 64), (4, CELESTA, 60, 88)), reverb=40, drums=(80, 30))
    melody = [
        "E5/0.5 G5/0.5 C6/1 G5/0.5 E5/0.5 G5/1", "A5/0.5 G5/0.5 E5/1 C5/1 r/1",
        "F5/0.5 A5/0.5 C6/1 A5/0.5 F5/0.5 A5/1", "G5/1.5 F5/0.5 E5/1 D5/1",
        "E5/0.5 G5/0.5 C6/1 D6/0.5 C6/0.5 B5/1", "B5/0.5 A5/0.5 G5/1 E5/1 r/1",
        "F5/0.5 G5/0.5 A5/1 C6/1 A5/1", "G5/3 r/1",
        "A5/0.5 A5/0.5 C6/1 A5/0.5 C6/0.5 F6/1", "D6/0.5 C6/0.5 B5/1 G5/1 B5/1",
        "E6/1 D6/0.5 B5/0.5 G5/1 B5/1", "C6/1.5 B5/0.5 A5/1 E5/1",
        "F5/0.5 A5/0.5 D6/1 C6/0.5 A5/0.5 F5/1", "G5/0.5 B5/0.5 D6/1 F6/1 D6/1",
        "E6/1 C6/0.5 G5/0.5 E5/1 G5/1", "F5/0.5 E5/0.5 D5/1 G5/0.5 A5/0.5 B5/1",
    ]
    chords = "C Am F G C Em F G F G Em Am Dm G C G7".split()
    bars(s, 0, 0, melody, velocity=100)
    bars(s, 1, 32, melody[8:], velocity=72, octave=1, legato=0.5)
    turnaround(s, 4, 62, ["G5", "A5", "B5", "C6", "D6", "E6", "F6", "G6"], velocity=64)
    for bar, name in enumerate(chords):
        b = bar * 4
        root, tones = CHORD_TONES[name]
        s.note(3, b, 0.9, root, 92)
        s.note(3, b + 2, 0.9, fifth_of(root) - 12 if name != "C" else note_number("G2"), 84)
        for off in (1, 3):
            chord(s, 2, b + off, 0.4, tones, 76)
        if bar >= 8:  # second half: a celesta broken chord twinkles above
            for i, t in enumerate((tones.split() * 3)[:8]):
                s.note(4, b + i * 0.5, 0.45, note_number(t) + 24, 52)
        eighths(s, b, MARACAS, 74, 58)
        hits(s, b, ((0, KICK, 70), (2, KICK, 62), (1, SIDE_STICK, 66), (3, SIDE_STICK, 66)))
    return s, 64


def run():
    """A run: a quicker xylophone tune with walking bass, kalimba and a busier kit, 32 bars."""
    s = band(144, ((0, XYLOPHONE, 108, 60), (1, GLOCKENSPIEL, 64, 80), (2, MARIMBA, 78, 42),
                   (3, ACOUSTIC_BASS, 104, 64), (4, OCARINA, 88, 70), (5, KALIMBA, 74, 30)), reverb=32, drums=(84, 24))
    a = [
        "D5/0.5 G5/0.5 B5/0.5 G5/0.5 D6/1 B5/1", "A5/0.5 F#5/0.5 D5/0.5 F#5/0.5 A5/1 r/1",
        "G5/0.5 B5/0.5 E6/1 D6/0.5 B5/0.5 G5/1", "E5/0.5 G5/0.5 C6/1 B5/0.5 A5/0.5 G5/1",
        "D5/0.5 G5/0.5 B5/0.5 D6/0.5 G6/1 D6/1", "F#6/0.5 E6/0.5 D6/0.5 A5/0.5 F#5/1 A5/1",
        "G5/0.5 A5/0.5 B5/0.5 C6/0.5 E6/1 C6/1", "D6/1.5 C6/0.5 B5/0.5 A5/0.5 F#5/1",
    ]
    a_end = "D6/1 E6/0.5 F#6/0.5 G6/1 r/1"
    turnaround(s, 1, 126, ["D6", "E6", "F#6", "G6", "A6", "B6", "C7", "D7"], velocity=60)  # the last bar before the B part
    b = [
        "E6/1 D6/0.5 C6/0.5 G5/2", "F#5/0.5 G5/0.5 A5/1 D6/2",
        "D6/1 C#6/0.5 B5/0.5 F#5/2", "G5/0.5 A5/0.5 B5/1 E6/2",
        "C6/1 B5/0.5 A5/0.5 E5/1 A5/1", "F#5/1 A5/0.5 D6/0.5 C6/1 A5/1",
        "B5/1 D6/0.5 G6/0.5 D6/1 B5/1", "A5/1 F#5/0.5 A5/0.5 D6/1 r/1",
    ]
    a_chords = "G D Em C G D C D".split()
    b_chords = "C D Bm Em Am D G D".split()
    plan = [("A", a, a_chords), ("A2", a[:7] + [a_end], a_chords), ("B", b, b_chords), ("A3", a, a_chords)]
    beat = 0
    for part, melody, chords in plan:
        if part == "B":
            bars(s, 4, beat, melody, velocity=96)
            bars(s, 0, beat, melody, velocity=60, octave=-1, legato=0.4)
        else:
            bars(s, 0, beat, melody, velocity=100)
        if part in ("A2", "A3"):
            bars(s, 1, beat, melody, velocity=64, octave=1, legato=0.4)
        for bar, name in enumerate(chords):
            at = beat + bar * 4
            root, tones = CHORD_TONES[name]
            r = note_number(root)
            for i, p in enumerate((r, r, r + 7, r, r + 12, r, r + 7, r + 5)):
                s.note(3, at + i * 0.5, 0.42, p, 96 if i % 2 == 0 else 82)
            for off in (0.5, 1.5, 2.5, 3.5):
                chord(s, 2, at + off, 0.3, tones, 70)
            for i, t in enumerate((tones.split() + tones.split()[::-1][1:2]) * 2):
                s.note(5, at + i * 0.5, 0.45, note_number(t) + 12, 60)
            hits(s, at, ((0, KICK, 90), (2, KICK, 84), (2.5, KICK, 64), (1, SNARE, 70), (3, SNARE, 74)))
            eighths(s, at, CLOSED_HAT, 80, 66)
            if part == "B":
                hits(s, at, ((1, TAMBOURINE, 70), (3, TAMBOURINE, 70)))
        beat += 32
    return s, 128


def result():
    """The result: an unhurried music-box tune over vibraphone chords, flute answering, 16 bars."""
    s = band(96, ((0, MUSIC_BOX, 118, 60), (1, VIBRAPHONE, 72, 44), (2, PIZZICATO, 92, 64),
                  (3, FLUTE, 70, 84), (4, GLOCKENSPIEL, 56, 30)), reverb=56, drums=(70, 40))
    melody = [
        "C5/1 F5/1 A5/1 G5/0.5 F5/0.5", "A5/1.5 G5/0.5 F5/1 D5/1",
        "D5/1 F5/1 Bb5/1 A5/0.5 G5/0.5", "G5/2 E5/1 C5/1",
        "C5/1 F5/1 A5/1 C6/1", "C6/1.5 A5/0.5 E5/1 A5/1",
        "Bb5/1 A5/0.5 G5/0.5 F5/1 D5/1", "E5/1 G5/1 C6/2",
        "D6/1.5 C6/0.5 A5/1 F5/1", "E5/1 A5/1 C6/1 A5/1",
        "Bb5/1.5 A5/0.5 G5/1 F5/1", "A5/2 F5/1 C5/1",
        "D5/1 G5/1 Bb5/1 A5/0.5 G5/0.5", "E5/1 G5/1 C6/1 Bb5/1",
        "A5/1.5 G5/0.5 F5/1 C5/1", "E5/1 G5/1 Bb5/1 E5/1",
    ]
    answer = [
        "r/2 F5/1 A5/1", "D6/2 r/2", "r/2 D5/1 F5/1", "E5/2 G5/2",
        "r/2 C6/1 A5/1", "E5/2 r/2", "r/2 Bb4/1 D5/1", "G5/2 E5/2",
    ]
    chords = "F Dm Bb C F Am Bb C Dm Am Bb F Gm C F C".split()
    bars(s, 0, 0, melody, velocity=104)
    bars(s, 3, 32, answer, velocity=74, octave=1)
    turnaround(s, 4, 62, ["E6", "G6", "Bb6", "C7"], velocity=58, step=0.5)
    for bar, name in enumerate(chords):
        at = bar * 4
        root, tones = CHORD_TONES[name]
        chord(s, 1, at, 3.8, tones, 62)
        s.note(2, at, 0.9, root, 88)
        s.note(2, at + 2, 0.9, fifth_of(root) - 12, 78)
        s.note(2, at + 3, 0.9, root, 70)
        s.note(4, at + 3.5, 0.4, note_number(tones.split()[-1]) + 24, 50)
        eighths(s, at, MARACAS, 58, 46)
        hits(s, at, ((0, KICK, 56), (2, SIDE_STICK, 54)))
    return s, 64


# ---- the run's piece for each background: one band, each background its own mood ----------

NYLON_GUITAR, CELLO_PIZZ = 24, 45


def run_band(s, chords, bass, comp, kit, bars_from=0):
    """The band under a tune, bar by bar: the bass line (a list of (offset, semitones from the
    root, length, velocity)), the chord comping (channel, offsets, length, velocity, octave up)
    and a kit pattern (hits) over every bar of `chords`."""
    for bar, name in enumerate(chords):
        at = (bars_from + bar) * 4
        root, tones = CHORD_TONES[name]
        r = note_number(root)
        for offset, step, length, velocity in bass:
            s.note(3, at + offset, length, r + step, velocity)
        channel, offsets, length, velocity, up = comp
        for off in offsets:
            chord(s, channel, at + off, length, [note_number(t) + 12 * up for t in tones.split()], velocity)
        hits(s, at, kit)


def run_sunset():
    """The sunset's run: an easy-going marimba tune in F over vibraphone chords, a flute
    answering, pizzicato bass and a shaker, 16 bars."""
    s = band(120, ((0, MARIMBA, 110, 58), (1, FLUTE, 72, 84), (2, VIBRAPHONE, 70, 40),
                   (3, PIZZICATO, 100, 64), (4, GLOCKENSPIEL, 54, 30)), reverb=48, drums=(78, 34))
    melody = [
        "A5/1 C6/0.5 A5/0.5 G5/1 F5/1", "E5/0.5 G5/0.5 C6/1 Bb5/0.5 A5/0.5 G5/1",
        "F5/0.5 A5/0.5 D6/1 C6/0.5 A5/0.5 F5/1", "D5/1 F5/0.5 Bb5/0.5 A5/2",
        "A5/1 C6/0.5 F6/0.5 E6/1 C6/1", "G5/1 C6/0.5 E6/0.5 D6/1 C6/1",
        "Bb5/1 D6/0.5 Bb5/0.5 A5/1 G5/1", "G5/1.5 A5/0.5 G5/1 r/1",
        "D6/1 C6/0.5 A5/0.5 F5/1 A5/1", "E6/1 C6/0.5 A5/0.5 E5/1 A5/1",
        "D6/0.5 C6/0.5 Bb5/1 F5/1 D5/1", "C6/1.5 A5/0.5 F5/2",
        "G5/0.5 Bb5/0.5 D6/1 C6/0.5 Bb5/0.5 G5/1", "C6/1 E6/0.5 G6/0.5 F6/1 E6/1",
        "F6/1 C6/0.5 A5/0.5 F5/1 A5/1", "G5/1 A5/0.5 Bb5/0.5 C6/1 E5/1",
    ]
    answer = ["r/2 C6/1 A5/1", "r/2 E5/1 G5/1", "r/2 F5/1 D5/1", "r/2 F5/1 C6/1",
              "r/2 A5/1 C6/1", "r/2 G5/1 E5/1", "r/2 D5/1 F5/1", "r/2 E5/1 C5/1"]
    chords = "F C Dm Bb F C Bb C Dm Am Bb F Gm C F C".split()
    bars(s, 0, 0, melody, velocity=104)
    bars(s, 1, 32, answer, velocity=70)
    turnaround(s, 4, 62, ["C6", "D6", "E6", "F6", "G6", "A6", "Bb6", "C7"], velocity=56)
    run_band(s, chords, [(0, 0, 0.9, 96), (1.5, 7, 0.4, 80), (2, 12, 0.9, 88), (3.5, 7, 0.4, 78)],
             (2, (1, 3), 0.8, 64, 0), ((0, KICK, 80), (2, KICK, 72), (1, SIDE_STICK, 66), (3, SIDE_STICK, 70)))
    for bar in range(16):
        eighths(s, bar * 4, MARACAS, 70, 54)
    return s, 64


def run_night():
    """The night's run: a music-box tune in A minor, a celesta echo, plucked bass and a soft
    wood-block kit, glockenspiel stars now and then, 20 bars."""
    s = band(144, ((0, MUSIC_BOX, 116, 58), (1, CELESTA, 70, 80), (2, VIBRAPHONE, 64, 40),
                   (3, CELLO_PIZZ, 104, 64), (4, GLOCKENSPIEL, 58, 92)), reverb=64, drums=(74, 44))
    a = ["E5/0.5 A5/0.5 C6/0.5 A5/0.5 E6/1 C6/1", "F5/0.5 A5/0.5 C6/1 A5/0.5 F5/0.5 C6/1",
         "E5/0.5 G5/0.5 C6/0.5 E6/0.5 D6/1 C6/1", "B5/1 G5/0.5 D6/0.5 B5/2"]
    melody = a + [
        "A5/0.5 C6/0.5 E6/1 D6/0.5 C6/0.5 A5/1", "C6/0.5 A5/0.5 F5/1 A5/0.5 C6/0.5 F6/1",
        "D6/1 B5/0.5 G5/0.5 B5/1 D6/1", "E6/1.5 D6/0.5 B5/1 G#5/1",
        "A5/0.5 D6/0.5 F6/1 E6/0.5 D6/0.5 A5/1", "C6/0.5 E6/0.5 A6/1 G6/0.5 E6/0.5 C6/1",
        "A5/0.5 C6/0.5 F6/1 E6/0.5 C6/0.5 A5/1", "G#5/1 B5/1 E6/2",
    ] + a + [
        "A5/0.5 C6/0.5 F6/0.5 C6/0.5 A5/1 C6/1", "B5/0.5 D6/0.5 G6/0.5 D6/0.5 B5/1 D6/1",
        "C6/1 E6/1 A6/1 E6/1", "A5/2 r/1 E5/1",
    ]
    chords = "Am F C G Am F G E Dm Am F E Am F C G F G Am Am".split()
    bars(s, 0, 0, melody, velocity=108)
    bars(s, 1, 48, a, velocity=66, octave=1, legato=0.5)
    turnaround(s, 4, 78, ["E6", "G#6", "B6", "E7"], velocity=54, step=0.5)
    run_band(s, chords, [(0, 0, 0.45, 98), (1, 12, 0.45, 80), (2, 7, 0.45, 90), (3, 12, 0.45, 78),
                         (3.5, 7, 0.4, 70)],
             (2, (0, 2), 1.8, 56, 0), ((0, KICK, 74), (2, KICK, 66), (1, LOW_WOOD, 70), (3, HIGH_WOOD, 72),
                                       (3.5, HIGH_WOOD, 50)))
    for bar in range(20):
        eighths(s, bar * 4, CLOSED_HAT, 58, 44)
        if bar % 4 == 3:  # a star twinkles at the end of a phrase
            for i, p in enumerate(("E7", "B6", "A6")):
                s.note(4, bar * 4 + 2 + i * 0.5, 0.4, p, 50)
    return s, 80


def run_beach():
    """The seaside's run: a steel-drum tune in G on a calypso beat, marimba and guitar on the
    off-beats, a bouncing bass, claves and shaker, 20 bars."""
    s = band(150, ((0, STEEL_DRUMS, 112, 60), (1, XYLOPHONE, 62, 80), (2, MARIMBA, 76, 40),
                   (3, ACOUSTIC_BASS, 104, 64), (5, NYLON_GUITAR, 70, 30)), reverb=36, drums=(84, 26))
    melody = [
        "B5/0.5 D6/0.5 G6/0.5 D6/0.5 B5/0.5 G5/0.5 B5/1", "C6/0.5 E6/0.5 G6/1 E6/0.5 C6/0.5 E6/1",
        "D6/0.5 F#6/0.5 A6/1 F#6/0.5 D6/0.5 A5/1", "B5/1 G5/0.5 B5/0.5 D6/2",
        "D6/0.5 B5/0.5 G5/0.5 B5/0.5 D6/1 G6/1", "E6/0.5 C6/0.5 G5/0.5 C6/0.5 E6/1 G6/1",
        "F#6/0.5 E6/0.5 D6/0.5 C6/0.5 A5/1 F#5/1", "A5/1.5 B5/0.5 C6/1 D6/1",
        "E6/1 G6/0.5 E6/0.5 B5/1 G5/1", "C6/0.5 E6/0.5 G6/0.5 E6/0.5 C6/1 E6/1",
        "D6/0.5 E6/0.5 F#6/0.5 A6/0.5 F#6/1 D6/1", "G6/1.5 D6/0.5 B5/2",
        "E6/0.5 G6/0.5 E6/0.5 C6/0.5 G5/1 C6/1", "F#6/0.5 A6/0.5 F#6/0.5 D6/0.5 A5/1 D6/1",
        "G6/0.5 D6/0.5 B5/0.5 D6/0.5 G6/1 B6/1", "G6/1 E6/0.5 B5/0.5 G5/2",
        "C6/1 E6/0.5 G6/0.5 C7/1 G6/1", "A6/1 F#6/0.5 D6/0.5 A5/1 D6/1",
        "B5/0.5 D6/0.5 G6/0.5 B6/0.5 G6/1 D6/1", "G6/1 r/1 D6/0.5 E6/0.5 F#6/1",
    ]
    chords = "G C D G G C D D Em C D G C D G Em C D G G".split()
    bars(s, 0, 0, melody, velocity=106)
    bars(s, 1, 48, melody[12:16], velocity=64, octave=1, legato=0.4)
    # Calypso: the bass on one, the and of two and three; the chords on the off-beats.
    run_band(s, chords, [(0, 0, 0.9, 100), (1.5, 7, 0.4, 84), (2, 12, 0.45, 90), (3, 7, 0.9, 86)],
             (2, (0.5, 1.5, 2.5, 3.5), 0.3, 66, 0),
             ((0, KICK, 90), (1.5, KICK, 70), (2, KICK, 84), (1, HIGH_WOOD, 74), (2.5, HIGH_WOOD, 70),
              (3.5, HIGH_WOOD, 66)))
    for bar, name in enumerate(chords):
        tones = CHORD_TONES[name][1]
        for off in (0, 1.5, 2, 3):
            chord(s, 5, bar * 4 + off, 0.35, tones, 62)
        eighths(s, bar * 4, MARACAS, 76, 58)
    return s, 80


# ---- effects (bpm 60: one beat is one second) --------------------------------------------

def effect_song(channels):
    s = Song(bpm=60)
    for ch, prog, reverb in channels:
        if ch != DRUMS:
            s.program(ch, prog)
        s.volume(ch, 120)
        s.reverb(ch, reverb)
    return s


def se_get_normal():
    """A star: two quick high glockenspiel pings, a fifth apart."""
    s = effect_song([(0, GLOCKENSPIEL, 30)])
    s.note(0, 0, 0.08, "E6", 112)
    s.note(0, 0.07, 0.3, "B6", 118)
    return s, 0.7


def se_get_rare():
    """A block or a recipe: a music-box sparkle running up five notes, a triangle on top."""
    s = effect_song([(0, MUSIC_BOX, 50), (1, CELESTA, 50), (DRUMS, 0, 40)])
    for i, p in enumerate(("C6", "E6", "G6", "C7", "E7")):
        s.note(0, i * 0.055, 0.4, p, 104 + 4 * i)
        s.note(1, i * 0.055, 0.3, p, 70)
    s.note(DRUMS, 0.22, 0.3, OPEN_TRIANGLE, 84)
    return s, 1.1


def se_craft_ready():
    """The craft button is ready: a little trumpet fanfare, ta-ta-taa."""
    s = effect_song([(0, TRUMPET, 40), (1, BRASS, 40)])
    for at, length, p in ((0, 0.09, "G5"), (0.11, 0.09, "G5"), (0.22, 0.42, "C6")):
        s.note(0, at, length, p, 112)
    chord(s, 1, 0.22, 0.42, "C5 E5 G5", 84)
    return s, 0.95


def se_craft_start():
    """A craft starts: a whoosh under a harp glissando two octaves up, landing on a bright chord."""
    s = effect_song([(0, HARP, 50), (1, REVERSE_CYMBAL, 30), (2, GLOCKENSPIEL, 50), (3, BRASS, 50)])
    s.note(1, 0, 0.55, "C5", 92)
    scale = ["C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6", "G6", "A6", "C7"]
    for i, p in enumerate(scale):
        s.note(0, i * 0.045, 0.3, p, 86 + 3 * i)
    hit = 0.5
    chord(s, 2, hit, 0.5, "C6 E6 G6 C7", 110)
    chord(s, 3, hit, 0.35, "C5 E5 G5", 100)
    return s, 1.4


def se_craft_end():
    """A craft ends: a slide whistle falls an octave, a marimba steps down under it."""
    s = effect_song([(0, WHISTLE, 30), (1, MARIMBA, 40), (DRUMS, 0, 30)])
    slide(s, 0, "C6", 0.55, 100, 0, -1, start=0.02, slide_length=0.5, reset=0.75)
    for i, p in enumerate(("G5", "E5", "C5", "G4")):
        s.note(1, 0.05 + i * 0.12, 0.2, p, 96 - 6 * i)
    s.note(DRUMS, 0.55, 0.1, LOW_WOOD, 90)
    return s, 1.0


def se_defeat_enemy():
    """An enemy defeated: a quick falling 'pyoo' and a clap-pop with a xylophone tick."""
    s = effect_song([(0, SYNTH_DRUM, 20), (1, XYLOPHONE, 30), (DRUMS, 0, 20)])
    slide(s, 0, "C5", 0.2, 118, 0.5, -1, start=0, slide_length=0.16, reset=0.4, steps=16)
    s.note(DRUMS, 0.0, 0.1, CLAP, 100)
    s.note(1, 0.0, 0.12, "G6", 104)
    s.note(1, 0.06, 0.2, "C7", 110)
    return s, 0.6


def se_transition():
    """A screen button: a short wood-block click with a soft marimba note."""
    s = effect_song([(0, MARIMBA, 20), (DRUMS, 0, 10)])
    s.note(DRUMS, 0, 0.05, HIGH_WOOD, 100)
    s.note(0, 0.0, 0.12, "G5", 100)
    s.note(0, 0.05, 0.12, "C6", 96)
    return s, 0.4


def se_damage():
    """The character is hit: a low orchestra-hit cluster and a brass slide down a tritone and more."""
    s = effect_song([(0, ORCHESTRA_HIT, 30), (1, SYNTH_BRASS, 30), (2, TIMPANI, 40), (DRUMS, 0, 30)])
    chord(s, 0, 0, 0.3, "C3 F#3 C4", 112)
    slide(s, 1, "F#4 C5", 0.6, 104, 0, -0.75, start=0.05, slide_length=0.55, reset=0.9)
    s.note(2, 0, 0.5, "C2", 120)
    s.note(DRUMS, 0, 0.3, CRASH, 70)
    return s, 1.1


def se_fall():
    """The character falls out of the view: a slide whistle drops two octaves in two breaths,
    a xylophone tumbles down under it, and a soft timpani thump lands far below."""
    s = effect_song([(0, WHISTLE, 30), (1, XYLOPHONE, 40), (2, TIMPANI, 20), (DRUMS, 0, 30)])
    breath = 0.45
    slide(s, 0, "G6", breath, 100, 0, -1, start=0, slide_length=breath, reset=breath + 0.02)
    s.note(0, breath + 0.04, breath, "G5", 92)
    s.bend_slide(0, breath + 0.04, breath, 0, -1, steps=24)
    s.bend(0, 2 * breath + 0.1, 0)
    for i, p in enumerate(("E6", "C6", "A5", "F5", "D5", "B4", "G4")):
        s.note(1, 0.08 + i * 0.11, 0.14, p, 98 - 5 * i)
    s.note(2, 0.9, 0.2, "D2", 112)
    s.note(DRUMS, 0.9, 0.1, LOW_WOOD, 70)
    return s, 1.5


# ---- the character's moves and the run's cues (short: some play every second or two) ------

SLAP_BASS, SQUARE_LEAD = 36, 80


def se_jump():
    """A tap jump: a soft hop, a kalimba note rising a fourth with a quick slide-whistle lift."""
    s = effect_song([(0, KALIMBA, 20), (1, WHISTLE, 20)])
    s.note(0, 0, 0.12, "G5", 104)
    s.note(0, 0.05, 0.2, "C6", 110)
    slide(s, 1, "G5", 0.14, 70, -0.25, 0.1, start=0, slide_length=0.12, reset=0.3, steps=12)
    return s, 0.35


def se_double_jump():
    """The jump in the air: higher and brighter than the first, a xylophone flick up a fifth
    and a glockenspiel twinkle on top."""
    s = effect_song([(0, XYLOPHONE, 30), (1, GLOCKENSPIEL, 40), (DRUMS, 0, 20)])
    s.note(0, 0, 0.08, "C6", 100)
    s.note(0, 0.05, 0.08, "E6", 106)
    s.note(0, 0.1, 0.2, "G6", 112)
    s.note(1, 0.1, 0.25, "G7", 78)
    s.note(DRUMS, 0, 0.05, MARACAS, 80)
    return s, 0.65


def se_land():
    """Coming down on the ground: a soft, low thump with a wooden tap."""
    s = effect_song([(0, TIMPANI, 10), (DRUMS, 0, 10)])
    s.note(DRUMS, 0, 0.06, KICK, 96)
    s.note(DRUMS, 0.01, 0.05, LOW_WOOD, 70)
    s.note(0, 0, 0.12, "G2", 64)
    return s, 0.25


def se_killer_warning():
    """A killer is on its way: two quick high-low alarm beeps twice over a cowbell."""
    s = effect_song([(0, SQUARE_LEAD, 20), (DRUMS, 0, 20)])
    for i, p in enumerate(("E6", "B5", "E6", "B5")):
        s.note(0, i * 0.13, 0.11, p, 100)
    s.note(DRUMS, 0, 0.1, COWBELL, 96)
    s.note(DRUMS, 0.26, 0.1, COWBELL, 90)
    return s, 0.7


def se_get_block():
    """A toy block: a wooden clack and three marimba notes up, plainer than a recipe's sparkle."""
    s = effect_song([(0, MARIMBA, 30), (DRUMS, 0, 20)])
    s.note(DRUMS, 0, 0.05, HIGH_WOOD, 96)
    for i, p in enumerate(("C6", "E6", "G6")):
        s.note(0, i * 0.06, 0.22, p, 100 + 4 * i)
    return s, 0.55


def se_spring():
    """A spring throws the character up: a slap-bass boing that wobbles up, and a rising run."""
    s = effect_song([(0, SLAP_BASS, 20), (1, XYLOPHONE, 30)])
    s.bend_range(0, 12)
    s.note(0, 0, 0.45, "C3", 116)
    for i in range(13):
        t = i * 0.03
        s.bend(0, t, min(1.0, 0.08 * i) * (1 if i % 2 == 0 else 0.8))
    s.bend(0, 0.6, 0)
    for i, p in enumerate(("G5", "C6", "E6", "G6")):
        s.note(1, 0.05 + i * 0.05, 0.12, p, 96 + 4 * i)
    return s, 0.6


def se_craft_ending():
    """A crafted form is about to end: a clock's tick-tock, tick-tock, quickening."""
    s = effect_song([(0, GLOCKENSPIEL, 20), (DRUMS, 0, 20)])
    for at, drum in ((0, HIGH_WOOD), (0.22, LOW_WOOD), (0.4, HIGH_WOOD), (0.55, LOW_WOOD)):
        s.note(DRUMS, at, 0.05, drum, 104)
    s.note(0, 0.55, 0.3, "E6", 84)
    return s, 1.2


# name: (build, kind); music loops at its length in beats, effects end after their tail.
SOUNDS = {
    "BGM_Title": (title, "music"),
    "BGM_InGame": (run, "music"),
    "BGM_Resut": (result, "music"),
    "BGM_InGame_Sunset": (run_sunset, "music"),
    "BGM_InGame_Night": (run_night, "music"),
    "BGM_InGame_Beach": (run_beach, "music"),
    "SE_Get_Normal": (se_get_normal, "effect"),
    "SE_Get_Rare": (se_get_rare, "effect"),
    "SE_Craft_Ready": (se_craft_ready, "effect"),
    "SE_Craft_Start": (se_craft_start, "effect"),
    "SE_Craft_End": (se_craft_end, "effect"),
    "SE_Defeat_Enemy": (se_defeat_enemy, "effect"),
    "SE_Transition": (se_transition, "effect"),
    "SE_Damage": (se_damage, "effect"),
    "SE_Fall": (se_fall, "effect"),


    "SE_Jump": (se_jump, "effect"),
    "SE_Double_Jump": (se_double_jump, "effect"),
    "SE_Land": (se_land, "effect"),
    "SE_Killer_Warning": (se_killer_warning, "effect"),
    "SE_Get_Block": (se_get_block, "effect"),
    "SE_Spring": (se_spring, "effect"),
    "SE_Craft_Ending": (se_craft_ending, "effect"),
}
