#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make_screenshots.sh BUILD_DIR OUT_DIR
# Runs PELCFG.COM in DOSBox on two fixed key scripts and renders the screen
# it waits on, with the font of DOSBox's own video BIOS, into
#   OUT_DIR/screen.png          the start-up screen, default colours
#   OUT_DIR/screen-colours.png  after a few colour keys
# Each picture is the screen while the program waits for its next key.
set -euo pipefail
build=$1 out=$2

pelcfg=$build/PELCFG.COM
fontdump=$build/FONTDUMP.COM
feedkeys=$build/tests/dos/tools/FEEDKEYS.COM
render=$build/screen_png
for f in "$pelcfg" "$fontdump" "$feedkeys" "$render"; do
  [ -f "$f" ] || { echo "make_screenshots: $f is missing (build it first)" >&2; exit 1; }
done
command -v dosbox >/dev/null || { echo "make_screenshots: dosbox is not installed" >&2; exit 1; }

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
cp "$pelcfg" "$run/PELCFG.COM"
cp "$fontdump" "$run/FONTDUMP.COM"
cp "$feedkeys" "$run/FEEDKEYS.COM"

# Key words as the BIOS stores them: scan code high, character low.
key_word() {
  case $1 in
    a) echo 1E61 ;; b) echo 3062 ;; c) echo 2E63 ;; d) echo 2064 ;; e) echo 1265 ;;
    *) echo "make_screenshots: no key word for '$1'" >&2; exit 1 ;;
  esac
}
write_keys() {   # FILE KEYS...
  local file=$1 word
  shift
  : >"$file"
  for key in "$@"; do
    word=$(key_word "$key")
    printf "\\x${word:2:2}\\x${word:0:2}" >>"$file"
  done
}
repeat() { for ((i = 0; i < $2; i++)); do echo "$1"; done; }

# The start-up screen: no PEL.CFG, no key.
mkdir "$run/START"
write_keys "$run/START/KEYS.DAT"
# Main background blue (C once), main text yellow (D seven times: 7 to 14),
# status bar red (A three times: 1 to 4) with white text (B eight times:
# 7 to 15), highlighted text light cyan (E twelve times: 15, 0, ... 11).
mkdir "$run/COLOURS"
write_keys "$run/COLOURS/KEYS.DAT" c $(repeat d 7) $(repeat a 3) $(repeat b 8) $(repeat e 12)

# The machine of the DOS tests (tests/dos): DOSBox's SVGA with its own video
# BIOS, nothing else attached.
cat >"$run/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[autoexec]
@echo off
mount c "$run"
c:
FONTDUMP
FEEDKEYS C:\\START\\ PELCFG.COM
FEEDKEYS C:\\COLOURS\\ PELCFG.COM
exit
CONF
# DOSBox keeps a configuration of its own under HOME: give it the run's.
mkdir "$run/home"
HOME=$run/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$run/dosbox.conf" -noconsole \
  >"$run/dosbox.log" 2>&1 || { echo "make_screenshots: dosbox failed" >&2; cat "$run/dosbox.log" >&2; exit 1; }

byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
font=$run/FONT.BIN
[ "$(stat -c %s "$font" 2>/dev/null || echo 0)" = 4096 ] ||
  { echo "make_screenshots: FONTDUMP wrote no 8x16 font to FONT.BIN" >&2; exit 1; }
# A font read from the wrong place would not have a blank space and a full
# block (0xDB) where every PC font has them.
glyph() { od -An -tx1 -v -j $(($1 * 16)) -N 16 "$font" | tr -d ' \n'; }
[ "$(glyph 0x20)" = "$(printf '00%.0s' {1..16})" ] && [ "$(glyph 0xDB)" = "$(printf 'ff%.0s' {1..16})" ] ||
  { echo "make_screenshots: FONT.BIN is not a PC font (space: $(glyph 0x20), block: $(glyph 0xDB))" >&2; exit 1; }
for shot in START COLOURS; do
  wait=$run/$shot/WAIT.DAT
  # FEEDKEYS writes WAIT.DAT when the program asks for a key past the script.
  [ -f "$wait" ] || { echo "make_screenshots: PELCFG.COM did not wait for a key in $shot" >&2; exit 1; }
  [ "$(head -c 4 "$wait")" = SNAP ] && [ "$(byte_at "$wait" 4)" = 2 ] && [ "$(byte_at "$wait" 5)" = 3 ] ||
    { echo "make_screenshots: $shot/WAIT.DAT is not a snapshot of mode 3 waiting for a key" >&2; exit 1; }
done

# The pictures show what the key scripts meant: the attributes of the status
# bar, the first text line and the game's name (columns 29, rows 5, 6, 17).
# The 80x25 cells end the file, after the header of tests/dos/snapshot_format.h.
attribute_at() { byte_at "$1" $(($(wc -c <"$1") - 4000 + (($3 - 1) * 80 + $2 - 1) * 2 + 1)); }
expect_colours() {   # SHOT STATUS TEXT NAME, attributes in decimal
  local wait=$run/$1/WAIT.DAT got
  got="$(attribute_at "$wait" 29 5) $(attribute_at "$wait" 29 6) $(attribute_at "$wait" 29 17)"
  [ "$got" = "$2 $3 $4" ] ||
    { echo "make_screenshots: $1 shows attributes $got, the key script means $2 $3 $4" >&2; exit 1; }
}
expect_colours START $((0x17)) $((0x07)) $((0x0F))
expect_colours COLOURS $((0x4F)) $((0x1E)) $((0x1B))

mkdir -p "$out"
"$render" "$run/START/WAIT.DAT" "$run/FONT.BIN" "$out/screen.png"
"$render" "$run/COLOURS/WAIT.DAT" "$run/FONT.BIN" "$out/screen-colours.png"
echo "$out/screen.png $out/screen-colours.png"
