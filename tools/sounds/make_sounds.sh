#!/usr/bin/env bash
# Synthesizes the game's sound effects (JukeBox/se/*.wav) and music
# (JukeBox/bgm/*.ogg) with sox. Every sound is made from tones, noise and
# effects, so the set is the same on every build.
#
#   make_sounds.sh OUTDIR        (OUTDIR gets se/ and bgm/)
set -euo pipefail

out="${1:?usage: make_sounds.sh OUTDIR}"
command -v sox >/dev/null || { echo "make_sounds.sh: sox is missing (Debian package sox)" >&2; exit 1; }
se="$out/se"
bgm="$out/bgm"
mkdir -p "$se" "$bgm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=44100
SOX="sox -q -V1"

# ---- helpers -------------------------------------------------------------------

# voice OUT TYPE VOLUME BEAT "TOKENS": one line of notes into OUT (mono wav).
# A token is NOTE:BEATS ("E5:1", "R:2" for a rest, "C4+E4+G4:4" for a chord);
# BEAT is the length of one beat in seconds. Each note gets a short attack and
# a release so that the line never clicks.
voice() {
    local outfile="$1" type="$2" vol="$3" beat="$4" tokens="$5"
    local args=() first=1 tok note beats dur tones
    for tok in $tokens; do
        note="${tok%%:*}"
        beats="${tok##*:}"
        dur=$(awk -v b="$beat" -v n="$beats" 'BEGIN { printf "%.5f", b * n }')
        [ $first -eq 1 ] || args+=(":")
        first=0
        if [ "$note" = "R" ]; then
            args+=(synth "$dur" sine 20 vol 0)
        else
            tones=()
            IFS='+' read -ra parts <<<"$note"
            for p in "${parts[@]}"; do tones+=("$type" "$p"); done
            local rel
            rel=$(awk -v d="$dur" 'BEGIN { r = d * 0.35; if (r > 0.4) r = 0.4; printf "%.4f", r }')
            args+=(synth "$dur" "${tones[@]}" fade q 0.01 "$dur" "$rel" vol "$vol")
        fi
    done
    $SOX -n -r $RATE -c 1 "$outfile" "${args[@]}"
}

# mixdown OUT.ogg LOOPED IN1 VOL1 [IN2 VOL2 ...]: mixes the voices, adds a
# little room and writes 44.1 kHz stereo Ogg Vorbis. Looped tracks get no
# fade-out (they restart at their loop point).
mixdown() {
    local outfile="$1" looped="$2"
    shift 2
    local inputs=()
    while [ $# -gt 0 ]; do
        inputs+=(-v "$2" "$1")
        shift 2
    done
    local tail=(fade q 0.02 0 0.02)
    [ "$looped" = "1" ] || tail=(fade q 0.02 0 1.5)
    $SOX -m "${inputs[@]}" "$work/mix.wav"
    $SOX "$work/mix.wav" -r $RATE -C 4 "$outfile" remix 1 1 gain -4 reverb 35 50 60 gain -n -2 "${tail[@]}"
}

# ---- sound effects ---------------------------------------------------------------

fx() { $SOX -n -r $RATE -c 1 "$se/$1.wav" "${@:2}"; }

# camera shutter: two short clicks of filtered noise
fx screenshot synth 0.025 whitenoise highpass 1500 fade q 0.001 0.025 0.02 vol 0.5 : \
    synth 0.05 sine 20 vol 0 : synth 0.04 whitenoise highpass 900 lowpass 6000 fade q 0.001 0.04 0.035 vol 0.45
# card flick: a bright swish
fx card synth 0.09 pinknoise highpass 2500 fade q 0.004 0.09 0.07 vol 1.6
# next turn: two rising chime notes
fx nextturn synth 0.16 sine E6 sine E7 fade q 0.005 0.16 0.12 vol 0.4 : synth 0.5 sine B6 sine B7 fade q 0.005 0.5 0.45 vol 0.4
# pick: a light pluck
fx pick synth 0.18 pluck G5 fade q 0.002 0.18 0.15 vol 0.8
# recruit: a quick bright arpeggio
fx recruit synth 0.08 pluck C5 vol 0.8 : synth 0.08 pluck E5 vol 0.8 : synth 0.08 pluck G5 vol 0.8 : \
    synth 0.7 pluck C6 pluck E6 fade q 0.005 0.7 0.5 vol 0.8 reverb 40
# shuffle: a run of card flicks
fx shuffle synth 0.05 pinknoise highpass 2200 fade q 0.003 0.05 0.04 vol 1.4 : synth 0.03 sine 20 vol 0 : \
    synth 0.05 pinknoise highpass 2600 fade q 0.003 0.05 0.04 vol 1.4 : synth 0.03 sine 20 vol 0 : \
    synth 0.05 pinknoise highpass 2400 fade q 0.003 0.05 0.04 vol 1.4 : synth 0.03 sine 20 vol 0 : \
    synth 0.05 pinknoise highpass 2800 fade q 0.003 0.05 0.04 vol 1.4 : synth 0.03 sine 20 vol 0 : \
    synth 0.08 pinknoise highpass 2000 fade q 0.003 0.08 0.07 vol 1.4
# cursor ticks
fx selecta synth 0.035 sine 1800 fade q 0.002 0.035 0.03 vol 0.5
fx selectb synth 0.035 sine 1300 fade q 0.002 0.035 0.03 vol 0.5
# window: a soft rising pop
fx window synth 0.14 sine 500-1100 fade q 0.005 0.14 0.1 vol 0.5
# chime: two bell tones
fx chime synth 1.2 sine E6 sine B6 sine E7 fade q 0.003 1.2 1.15 vol 0.5
# button push: a short click
fx ButtonPush synth 0.035 square 900 lowpass 3000 fade q 0.002 0.035 0.03 vol 0.4
# buy: a coin
fx Buy synth 0.07 square B5 lowpass 5000 vol 0.35 : synth 0.35 square E6 lowpass 5000 fade q 0.002 0.35 0.3 vol 0.35
# beep: the refusal buzzer
fx beep synth 0.25 square 220 lowpass 1500 fade q 0.005 0.25 0.05 vol 0.35
# coronation: a brass fanfare
fx coronation synth 0.18 sawtooth G4 lowpass 2500 fade q 0.01 0.18 0.05 vol 0.45 : \
    synth 0.18 sawtooth C5 lowpass 2500 fade q 0.01 0.18 0.05 vol 0.45 : \
    synth 0.18 sawtooth E5 lowpass 2500 fade q 0.01 0.18 0.05 vol 0.45 : \
    synth 1.6 sawtooth C5 sawtooth E5 sawtooth G5 sawtooth C6 lowpass 2800 fade q 0.02 1.6 1.2 vol 0.45 reverb 50
# accession: a grander fanfare
fx accession synth 0.2 sawtooth C5 lowpass 2500 fade q 0.01 0.2 0.05 vol 0.45 : \
    synth 0.2 sawtooth E5 lowpass 2500 fade q 0.01 0.2 0.05 vol 0.45 : \
    synth 0.2 sawtooth G5 lowpass 2500 fade q 0.01 0.2 0.05 vol 0.45 : \
    synth 0.4 sawtooth C6 lowpass 2800 fade q 0.01 0.4 0.1 vol 0.45 : \
    synth 0.2 sawtooth A5 lowpass 2500 fade q 0.01 0.2 0.05 vol 0.45 : \
    synth 0.2 sawtooth B5 lowpass 2500 fade q 0.01 0.2 0.05 vol 0.45 : \
    synth 2.4 sawtooth C5 sawtooth G5 sawtooth C6 sawtooth E6 lowpass 3000 fade q 0.02 2.4 1.8 vol 0.45 reverb 60
# spell: a rising shimmer
fx spell synth 1.0 sine 600-2400 sine 900-3600 tremolo 12 60 fade q 0.05 1.0 0.5 vol 0.4 reverb 60
# decide / cancel: two-note signals
fx decide synth 0.06 sine A5 vol 0.5 : synth 0.16 sine E6 fade q 0.003 0.16 0.12 vol 0.5
fx cancel synth 0.06 sine E5 vol 0.5 : synth 0.16 sine A4 fade q 0.003 0.16 0.12 vol 0.5
# bell: a church-like bell
fx bell synth 1.6 sine A5 sine 1760 sine 2637 fade q 0.002 1.6 1.55 vol 0.45 reverb 40
# curse: a low, wavering groan
fx curse synth 1.1 sawtooth 140-70 sawtooth 147-74 lowpass 900 tremolo 7 70 fade q 0.05 1.1 0.5 vol 0.6 reverb 30

# ---- music -------------------------------------------------------------------------

# MainThemeMenu: a calm court theme in C major, 133 beats a minute, looped from the start.
b=0.45
voice "$work/m1.wav" pluck 0.55 $b "E5:1 G5:1 C6:2 B5:1 A5:1 G5:2 A5:1 C6:1 F5:2 E5:1 D5:1 G5:2 \
E5:1 G5:1 C6:2 D6:1 C6:1 B5:2 A5:1 G5:1 F5:1 D5:1 C5:4 \
G5:1 A5:1 B5:2 C6:1 B5:1 A5:2 F5:1 G5:1 A5:2 G5:2 R:2 \
E5:1 F5:1 G5:2 A5:1 G5:1 E5:2 D5:1 E5:1 F5:1 D5:1 C5:4"
voice "$work/b1.wav" sine 0.5 $b "C3:4 A2:4 F2:4 G2:4 C3:4 E3:4 F2:2 G2:2 C3:4 \
E3:4 A2:4 D3:4 G2:4 C3:4 A2:4 F2:2 G2:2 C3:4"
voice "$work/p1.wav" sine 0.16 $b "C4+E4+G4:4 A3+C4+E4:4 F3+A3+C4:4 G3+B3+D4:4 C4+E4+G4:4 E3+G3+B3:4 F3+A3+C4:2 G3+B3+D4:2 C4+E4+G4:4 \
E3+G3+C4:4 A3+C4+E4:4 D3+F3+A3:4 G3+B3+D4:4 C4+E4+G4:4 A3+C4+E4:4 F3+A3+C4:2 G3+B3+D4:2 C4+E4+G4:4"
mixdown "$bgm/MainThemeMenu.ogg" 1 "$work/m1.wav" 1.0 "$work/b1.wav" 0.9 "$work/p1.wav" 0.8

# ThemeofTroops: a march in D minor, 124 beats a minute. Eight bars of
# introduction (32 beats = 15.48 s, the loop point at sample 682839), then
# six bars (24 beats) that loop.
b=0.48387
voice "$work/m2.wav" sawtooth 0.22 $b "D4:1 R:1 D4:1 R:1 A3:1 D4:1 F4:1 A4:1 G4:2 F4:1 E4:1 D4:4 \
F4:1 R:1 F4:1 R:1 C4:1 F4:1 A4:1 C5:1 Bb4:2 A4:1 G4:1 A4:4 \
D5:2 C5:1 A4:1 Bb4:2 A4:1 G4:1 A4:2 F4:1 D4:1 E4:4 \
D5:1 C5:1 A4:1 G4:1 A4:4"
voice "$work/d2.wav" pluck 0.5 $b "D3:1 A2:1 D3:1 A2:1 D3:1 A2:1 D3:1 A2:1 G2:1 D3:1 A2:1 E3:1 D3:2 A2:2 \
F2:1 C3:1 F2:1 C3:1 F2:1 C3:1 F2:1 C3:1 G2:1 D3:1 C3:1 G2:1 A2:2 E3:2 \
D3:1 A2:1 D3:1 A2:1 G2:1 D3:1 G2:1 D3:1 A2:1 E3:1 A2:1 E3:1 A2:2 C3:2 \
D3:1 A2:1 F2:1 A2:1 A2:2 D3:2"
snare=""
for _ in $(seq 28); do snare="$snare R:1 C4:0.25 R:0.75"; done
voice "$work/s2.wav" whitenoise 0.12 $b "$snare"
mixdown "$bgm/ThemeofTroops.ogg" 1 "$work/m2.wav" 1.0 "$work/d2.wav" 0.9 "$work/s2.wav" 0.5

# townsflower: a light waltz in F major, 120 beats a minute, looped from the start.
b=0.5
voice "$work/m3.wav" pluck 0.6 $b "C5:2 A4:1 F5:2 C5:1 D5:1 E5:1 F5:1 G5:3 \
A5:2 G5:1 F5:2 D5:1 C5:3 A4:3 \
Bb4:2 C5:1 D5:2 Bb4:1 A4:1 C5:1 F5:1 E5:3 \
D5:2 E5:1 F5:1 G5:1 A5:1 G5:2 E5:1 F5:3"
voice "$work/b3.wav" pluck 0.45 $b "F3:1 A3+C4:1 A3+C4:1 F3:1 A3+C4:1 A3+C4:1 C3:1 Bb3+C4:1 Bb3+C4:1 C3:1 Bb3+E4:1 Bb3+E4:1 \
F3:1 A3+C4:1 A3+C4:1 D3:1 F3+A3:1 F3+A3:1 F3:1 A3+C4:1 A3+C4:1 F3:1 A3+C4:1 A3+C4:1 \
Bb2:1 D3+F3:1 D3+F3:1 Bb2:1 D3+F3:1 D3+F3:1 F3:1 A3+C4:1 A3+C4:1 C3:1 G3+C4:1 G3+C4:1 \
Bb2:1 D3+F3:1 D3+F3:1 C3:1 E3+G3:1 E3+G3:1 C3:1 E3+Bb3:1 E3+Bb3:1 F3:1 A3+C4:1 A3+C4:1"
mixdown "$bgm/townsflower.ogg" 1 "$work/m3.wav" 1.0 "$work/b3.wav" 0.8

# Coronation: the music of the game's end. A solemn fanfare of 16 beats
# (11.72 s, the loop point at sample 516797), then sixteen beats that loop.
b=0.73242
voice "$work/m4.wav" sawtooth 0.2 $b "C5:1 E5:1 G5:2 C6:3 G5:1 A5:1 G5:1 F5:1 E5:1 D5:4 \
E5:1 G5:1 C6:2 B5:1 A5:1 G5:2 A5:1 F5:1 D5:1 E5:1 C5:4"
voice "$work/b4.wav" sine 0.5 $b "C3:4 C3:4 F2:2 G2:2 G2:4 C3:4 E3:4 F2:2 G2:2 C3:4"
voice "$work/p4.wav" sine 0.15 $b "C4+E4+G4:4 C4+E4+G4+C5:4 F3+A3+C4:2 G3+B3+D4:2 G3+B3+D4+F4:4 \
C4+E4+G4:4 A3+C4+E4:4 F3+A3+C4:2 G3+B3+D4:2 C4+E4+G4:4"
voice "$work/t4.wav" pluck 0.45 $b "C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:0.5 G5:0.5 E5:0.5 G5:0.5 \
F5:0.5 C6:0.5 A5:0.5 C6:0.5 G5:0.5 D6:0.5 B5:0.5 D6:0.5 G5:0.5 D6:0.5 B5:0.5 D6:0.5 F5:0.5 D6:0.5 B5:0.5 G5:0.5 \
C6:0.5 G5:0.5 E5:0.5 G5:0.5 E6:0.5 C6:0.5 G5:0.5 C6:0.5 A5:0.5 E5:0.5 C5:0.5 E5:0.5 F5:0.5 A5:0.5 G5:0.5 B5:0.5 \
C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:0.5 G5:0.5 E5:0.5 G5:0.5 C6:2"
mixdown "$bgm/Coronation.ogg" 1 "$work/m4.wav" 1.0 "$work/b4.wav" 0.9 "$work/p4.wav" 0.8 "$work/t4.wav" 0.6

echo "make_sounds.sh: 20 effects and 4 music tracks in $out"
