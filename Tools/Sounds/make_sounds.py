#!/usr/bin/env python3
"""Synthesises the game's sounds into Content/Sounds as 16-bit mono WAV files.

Standard library only: each sound is a sum of partials and filtered noise under an envelope,
sampled at RATE; the noise comes from a seeded generator, so every run writes the same bytes.
Run from anywhere: python3 Tools/Sounds/make_sounds.py [OUT_FOLDER]

The scripts raise or lower the pitch of most of these (the step at 1.2 to 1.5, the snap at 1.1 to
1.4, the switch down to 0.16): each is pitched so that it still sounds as meant there.
"""

import math
import os
import random
import struct
import sys

RATE = 22050
# Headroom for sounds that overlap (a step, its turn and the goal together).
PEAK = 0.6


def wav(path, samples):
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(frames))
    with open(path, "wb") as out:
        out.write(header + frames)


def normalised(samples):
    top = max(abs(s) for s in samples)
    return [s * PEAK / top for s in samples]


def tail_faded(samples):
    """The last few milliseconds ramp to silence, so a sound that stops mid-swing ends without a click."""
    n = min(len(samples), int(0.004 * RATE))
    return samples[:-n] + [s * (n - 1 - i) / n for i, s in enumerate(samples[-n:])]


def times(seconds):
    return [i / RATE for i in range(int(seconds * RATE))]


def attack_decay(t, attack, decay):
    """A short linear rise, then an exponential fall with the given time constant."""
    return t / attack if t < attack else math.exp(-(t - attack) / decay)


def sweep(t, start, end, seconds):
    """Phase of a sine whose frequency glides exponentially from start to end over seconds."""
    k = math.log(end / start) / seconds
    return 2 * math.pi * start * (math.exp(k * t) - 1) / k


def noise(seconds, seed, smoothing):
    """White noise through a one-pole low-pass: smoothing near 1 darkens it."""
    rng = random.Random(seed)
    out, held = [], 0.0
    for _ in times(seconds):
        held = smoothing * held + (1 - smoothing) * rng.uniform(-1, 1)
        out.append(held)
    return out


def bell(t, frequency, decay):
    return (math.sin(2 * math.pi * frequency * t) + 0.35 * math.sin(2 * math.pi * 2.01 * frequency * t)) * attack_decay(t, 0.004, decay)


def step():
    # A soft wooden pop that drops in pitch as the piece lands.
    body = [math.sin(sweep(t, 520, 240, 0.12)) * attack_decay(t, 0.003, 0.035) for t in times(0.14)]
    knock = noise(0.14, 1, 0.6)
    return normalised([b + 0.25 * k * attack_decay(t, 0.001, 0.006) for t, b, k in zip(times(0.14), body, knock)])


def tap():
    # One tick of a ratchet and the quiet before the next: the carousel starts it again whenever it
    # has ended while the carousel is dragged, so the ticks come about eight a second.
    return normalised([math.sin(2 * math.pi * 1800 * t) * attack_decay(t, 0.001, 0.008) for t in times(0.12)])


def turn():
    # A grinding hum that loops without a seam: every partial and the ratchet's flutter make whole
    # cycles in the clip's half second.
    seconds = 0.5
    partials = ((110, 1.0), (166, 0.5), (220, 0.45), (334, 0.2))
    out = []
    for t in times(seconds):
        hum = sum(a * math.sin(2 * math.pi * f * t) for f, a in partials)
        flutter = 0.65 + 0.35 * math.cos(2 * math.pi * 8 * t)
        out.append(hum * flutter)
    return normalised(out)


def snap():
    # The click of a slice settling into its quarter turn: a bright knock and a short tone.
    grain = noise(0.15, 2, 0.2)
    return normalised([0.6 * g * attack_decay(t, 0.0005, 0.01) + math.sin(2 * math.pi * 900 * t) * attack_decay(t, 0.001, 0.03)
                       for t, g in zip(times(0.15), grain)])


def blocked():
    # A dull bonk, hollow from its odd partials, falling in pitch.
    out = []
    for t in times(0.3):
        phase = sweep(t, 150, 105, 0.3)
        out.append((math.sin(phase) + 0.3 * math.sin(3 * phase)) * attack_decay(t, 0.004, 0.08))
    return normalised(out)


def goal():
    # A rising major arpeggio, each note a small bell.
    notes = (523.25, 659.25, 783.99, 1046.5)
    out = []
    for t in times(1.3):
        out.append(sum(bell(t - 0.14 * i, f, 0.25) for i, f in enumerate(notes) if t >= 0.14 * i))
    return normalised(out)


def star():
    # A bright ding with a shimmer above it.
    return normalised([bell(t, 1318.5, 0.12) + 0.3 * bell(t, 1975.5, 0.08) for t in times(0.4)])


def card():
    # The card's whoosh: noise that brightens and darkens as it sweeps past.
    seconds = 0.28
    rng = random.Random(3)
    out, held = [], 0.0
    for t in times(seconds):
        x = t / seconds
        hump = math.sin(math.pi * x) ** 2
        smoothing = 0.97 - 0.5 * hump
        held = smoothing * held + (1 - smoothing) * rng.uniform(-1, 1)
        out.append(held * hump)
    return normalised(out)


def click():
    # A button's click: a short tone with a knock.
    grain = noise(0.07, 4, 0.3)
    return normalised([math.sin(2 * math.pi * 1000 * t) * attack_decay(t, 0.001, 0.012) + 0.4 * g * attack_decay(t, 0.0005, 0.004)
                       for t, g in zip(times(0.07), grain)])


def switch():
    # A rising whistle: played far below its pitch it becomes the groan of a tile lifted.
    return normalised([math.sin(sweep(t, 1200, 2400, 0.4)) * attack_decay(t, 0.01, 0.15) for t in times(0.4)])


# The turn loops; every other sound is played once.
LOOPS = {"Turn.wav": turn}
ONE_SHOTS = {
    "Step.wav": step,
    "Tap.wav": tap,
    "Snap.wav": snap,
    "Blocked.wav": blocked,
    "Goal.wav": goal,
    "Star.wav": star,
    "Card.wav": card,
    "Click.wav": click,
    "Switch.wav": switch,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Content", "Sounds")
    os.makedirs(out, exist_ok=True)
    for name, make in LOOPS.items():
        wav(os.path.join(out, name), make())
    for name, make in ONE_SHOTS.items():
        wav(os.path.join(out, name), tail_faded(make()))


if __name__ == "__main__":
    main()
