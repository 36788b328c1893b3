#!/usr/bin/env python3
"""Renders the game's sounds from their note data (pieces.py) to assets/sounds/<name>.ogg.

    python3 tools/sound/render.py                 every sound
    python3 tools/sound/render.py SE_Damage ...   only these
    python3 tools/sound/render.py --spectrograms DIR   also a spectrogram PNG of each

Each sound goes: note data -> MIDI -> fluidsynth with the FluidR3 General MIDI soundfont
(48 kHz) -> sox (music: the tail past the loop point is folded back onto the start, so the
loop has no seam; effects: mono, trailing silence trimmed, a short fade) -> a gain that brings
it to the loudness of its kind -> oggenc at quality 4. It prints each sound's length, peak and
loudness. The same note data renders to the same files, byte for byte. Needs fluidsynth,
fluid-soundfont-gm, sox and vorbis-tools (`tools/setup.sh tools`).
"""

import argparse
import array
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pieces  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "assets", "sounds")
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000

# Loudness targets (dBFS RMS): the music over its whole loop, an effect over its loudest 0.4 s.
# The effects sit a little above the music so that they carry over it, and both leave room for
# a few effects at once over the music before the mix reaches full scale.
TARGET = {"music": -22.0, "effect": -18.0}
PEAK_CEILING = -2.5  # dBFS before encoding; the decoded file stays below -1
MUSIC_TAIL_SECONDS = 4.0  # rendered past the loop point, then folded back onto its start
OGG_SERIAL = 1  # a fixed stream serial number: a file renders the same, byte for byte, every time


def run(*args):
    subprocess.run(args, check=True)


def sox(*args):
    """sox in its repeatable mode: its dither is seeded the same every time, so that the same
    note data always renders to the same file."""
    run("sox", "-R", *args)


def read_float(path):
    """(channels, interleaved float samples) of a sound file."""
    channels = int(subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], check=True, capture_output=True).stdout
    data = array.array("f")
    data.frombytes(raw)
    return channels, data


def db(x):
    return 20 * math.log10(x) if x > 0 else -200.0


def measure(path, kind):
    """Length in seconds, sample peak and loudness in dBFS: the same measures as the asset test."""
    channels, data = read_float(path)
    frames = len(data) // channels
    peak = max(abs(v) for v in data)
    energy = [0.0] * (frames + 1)  # running sum of each frame's mean square over channels
    total = 0.0
    for i in range(frames):
        s = 0.0
        for c in range(channels):
            v = data[i * channels + c]
            s += v * v
        total += s / channels
        energy[i + 1] = total
    if kind == "music":
        loud = math.sqrt(total / frames)
    else:
        window = min(frames, int(0.4 * RATE))
        step = RATE // 100
        best = 0.0
        for start in range(0, frames - window + 1, step):
            best = max(best, energy[start + window] - energy[start])
        loud = math.sqrt(best / window)
    return frames / RATE, db(peak), db(loud)


def render(name, build, kind, work, spectrograms):
    song, length = build()
    if kind == "music":
        loop_seconds = song.seconds(length)
        song.end_at(length + MUSIC_TAIL_SECONDS * song.bpm / 60)
    else:
        song.end_at(length)
    mid = os.path.join(work, name + ".mid")
    song.write(mid)
    raw = os.path.join(work, name + "-raw.wav")
    run("fluidsynth", "-ni", "-q", "-r", str(RATE), "-g", "0.6", "-F", raw, SOUNDFONT, mid)
    shaped = os.path.join(work, name + "-shaped.wav")
    if kind == "music":
        head = os.path.join(work, name + "-head.wav")
        tail = os.path.join(work, name + "-tail.wav")
        loop_frames = int(round(loop_seconds * RATE))
        sox(raw, head, "trim", "0s", f"{loop_frames}s")
        sox(raw, tail, "trim", f"{loop_frames}s")
        # What rings on past the loop point sounds again over the loop's start.
        sox("-m", "-v", "1", head, "-v", "1", tail, shaped, "trim", "0s", f"{loop_frames}s")
    else:
        sox(raw, shaped, "remix", "-", "reverse", "silence", "1", "0.005", "-62d", "reverse",
            "trim", "0", str(length), "fade", "t", "0", "-0", "0.03")
    _, peak, loud = measure(shaped, kind)
    gain = TARGET[kind] - loud
    final = os.path.join(work, name + ".wav")
    if peak + gain > PEAK_CEILING:
        # The gain, with the few highest peaks held under the ceiling: a static curve that is
        # straight up to 4 dB below the ceiling and brings the file's own peak down to it, with a
        # short look-ahead so that the attack of a clap or a bell is caught.
        knee = PEAK_CEILING - 4
        curve = f"6:-90,{-90 + gain:.2f},{knee - gain:.2f},{knee:.2f},{peak:.2f},{PEAK_CEILING - 1:.2f}"
        sox(shaped, final, "compand", "0.0005,0.08", curve, "0", "-90", "0.002")
    else:
        sox(shaped, final, "gain", f"{gain:.2f}")
    out = os.path.join(OUT, name + ".ogg")
    run("oggenc", "-Q", "-q", "4", "--serial", str(OGG_SERIAL), "-o", out, final)
    seconds, peak, loud = measure(out, kind)
    print(f"{name:16} {kind:6} {seconds:6.2f} s  peak {peak:6.1f} dBFS  loudness {loud:6.1f} dBFS  "
          f"{os.path.getsize(out) // 1024} KiB")
    if spectrograms:
        os.makedirs(spectrograms, exist_ok=True)
        sox(out, "-n", "spectrogram", "-t", name, "-o", os.path.join(spectrograms, name + ".png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("names", nargs="*", help="sounds to render (default: all)")
    parser.add_argument("--spectrograms", metavar="DIR", help="also write a spectrogram PNG of each")
    args = parser.parse_args()
    names = args.names or list(pieces.SOUNDS)
    unknown = [n for n in names if n not in pieces.SOUNDS]
    if unknown:
        parser.error("no such sound: " + ", ".join(unknown) + " (one of: " + ", ".join(pieces.SOUNDS) + ")")
    if not os.path.exists(SOUNDFONT):
        sys.exit(f"render: {SOUNDFONT} is missing (Debian package fluid-soundfont-gm)")
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            build, kind = pieces.SOUNDS[name]
            render(name, build, kind, work, args.spectrograms)


if __name__ == "__main__":
    main()
