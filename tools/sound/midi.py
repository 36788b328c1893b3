"""A small Standard MIDI File writer for the game's note data (format 0, one track)."""

import struct

PPQ = 480

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note_number(name):
    """'C4' is 60, 'F#5' is 78, 'Bb3' is 58."""
    letter, rest = name[0], name[1:]
    n = NOTE_NAMES[letter]
    while rest and rest[0] in "#b":
        n += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + n


class Song:
    """Events by beat; channel 9 is the drum kit."""

    def __init__(self, bpm):
        self.bpm = bpm
        self.events = []  # (tick, order, bytes)

    def tick(self, beat):
        return int(round(beat * PPQ))

    def add(self, beat, data, order=1):
        self.events.append((self.tick(beat), order, bytes(data)))

    def program(self, channel, program, beat=0):
        self.add(beat, [0xC0 | channel, program], order=0)

    def control(self, channel, number, value, beat=0):
        self.add(beat, [0xB0 | channel, number, value], order=0)

    def volume(self, channel, value):
        self.control(channel, 7, value)

    def pan(self, channel, value):
        self.control(channel, 10, value)

    def reverb(self, channel, value):
        self.control(channel, 91, value)

    def bend_range(self, channel, semitones):
        for number, value in ((101, 0), (100, 0), (6, semitones), (38, 0)):
            self.control(channel, number, value)

    def bend(self, channel, beat, amount):
        """amount from -1 (down the whole bend range) to 1 (up)."""
        v = max(0, min(16383, int(round(8192 + amount * 8191))))
        self.add(beat, [0xE0 | channel, v & 0x7F, v >> 7], order=0)

    def bend_slide(self, channel, start, length, a, b, steps=24):
        for i in range(steps + 1):
            t = i / steps
            self.bend(channel, start + length * t, a + (b - a) * t)

    def note(self, channel, beat, length, pitch, velocity=96):
        if isinstance(pitch, str):
            pitch = note_number(pitch)
        self.add(beat, [0x90 | channel, pitch, velocity], order=2)
        # Offs come before ons at the same tick, so a repeated note sounds again.
        self.add(beat + length, [0x80 | channel, pitch, 0], order=1)

    def end_at(self, beat):
        self.end_beat = beat

    def write(self, path):
        events = sorted(self.events, key=lambda e: (e[0], e[1]))
        track = bytearray()
        tempo = int(round(60_000_000 / self.bpm))
        track += b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big")
        last = 0
        for tick, _, data in events:
            track += varlen(tick - last) + data
            last = tick
        end = max(last, self.tick(getattr(self, "end_beat", 0)))
        track += varlen(end - last) + b"\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + bytes(track))

    def seconds(self, beat):
        return beat * 60.0 / self.bpm


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))
