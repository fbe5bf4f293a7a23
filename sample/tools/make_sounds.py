#!/usr/bin/env python3
"""Writes the sample game's sound effects and music as small WAV files.

Run from anywhere: python3 sample/tools/make_sounds.py. Standard library only.
Sounds are mono 8-bit PCM, effects at 22050 Hz and music at 11025 Hz (the mixer
converts them to the device's format), so the files stay small enough to keep
in the repository:
  sounds/achievement-attained.wav  a rising three-note chime, played when an
                                   achievement is newly attained
  sounds/jump.wav, swim.wav        the hedgehog's jump (a quick rising sweep)
                                   and swim stroke (a soft lower one)
  sounds/hurt.wav                  a falling buzz when a creature hurts it
  sounds/stomp.wav, squash.wav     landing on a creature, and the creature
                                   squashed under it
  sounds/eat.wav                   two quick high notes when it eats the sugar
  music/theme.wav                  a two-bar melody over a bass line that
                                   loops without a click
The output is the same on every run (no randomness, no time stamps).
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
EFFECT_RATE = 22050
MUSIC_RATE = 11025


def note_hz(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def square(phase):
    return 1.0 if phase % 1.0 < 0.5 else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p


def envelope(n, length, attack, release):
    """Linear attack and release in samples, so notes start and end at zero."""
    if n < attack:
        return n / attack
    if n > length - release:
        return max(0.0, (length - n) / release)
    return 1.0


def render(notes, total, voice, volume, rate):
    """notes: (start sample, length in samples, semitones from A4)."""
    out = [0.0] * total
    for start, length, pitch in notes:
        hz = note_hz(pitch)
        for n in range(length):
            if start + n >= total:
                break
            out[start + n] += volume * envelope(n, length, 80, 400) * voice(hz * n / rate)
    return out


def write_wav(path, samples, rate):
    data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + fmt + b"data" + struct.pack("<I", len(data)) + data)


def chime():
    step = EFFECT_RATE // 10
    notes = [(0, step * 2, 3), (step, step * 2, 7), (step * 2, step * 4, 10)]
    return render(notes, step * 6, triangle, 0.45, EFFECT_RATE)


def sweep(start_hz, end_hz, seconds, voice, volume):
    """A tone gliding from one pitch to another, faded in and out."""
    total = int(EFFECT_RATE * seconds)
    out = []
    phase = 0.0
    for n in range(total):
        hz = start_hz + (end_hz - start_hz) * n / total
        phase += hz / EFFECT_RATE
        out.append(volume * envelope(n, total, 60, total // 3) * voice(phase))
    return out


def effects():
    step = EFFECT_RATE // 20
    return {
        "jump.wav": sweep(330.0, 880.0, 0.15, square, 0.25),
        "swim.wav": sweep(220.0, 330.0, 0.2, triangle, 0.35),
        "hurt.wav": sweep(440.0, 110.0, 0.3, square, 0.3),
        "stomp.wav": sweep(180.0, 90.0, 0.12, square, 0.35),
        "squash.wav": sweep(600.0, 200.0, 0.18, triangle, 0.4),
        "eat.wav": render([(0, step * 2, 15), (step * 2, step * 3, 19)], step * 5, triangle, 0.4, EFFECT_RATE),
    }


def theme():
    beat = MUSIC_RATE // 4
    melody_pitches = [3, 7, 10, 7, 5, 8, 12, 8, 3, 7, 10, 15, 14, 10, 7, 5]
    bass_pitches = [-21, -21, -16, -16, -23, -23, -18, -18]
    melody = [(n * beat, beat, p) for n, p in enumerate(melody_pitches)]
    bass = [(n * 2 * beat, 2 * beat, p) for n, p in enumerate(bass_pitches)]
    total = beat * len(melody_pitches)
    top = render(melody, total, square, 0.2, MUSIC_RATE)
    low = render(bass, total, triangle, 0.35, MUSIC_RATE)
    return [a + b for a, b in zip(top, low)]


def main():
    write_wav(os.path.join(ROOT, "sounds", "achievement-attained.wav"), chime(), EFFECT_RATE)
    for name, samples in effects().items():
        write_wav(os.path.join(ROOT, "sounds", name), samples, EFFECT_RATE)
    write_wav(os.path.join(ROOT, "music", "theme.wav"), theme(), MUSIC_RATE)


if __name__ == "__main__":
    main()
