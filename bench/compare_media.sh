#!/usr/bin/env bash
# Media filters at level 5 against the specialist tools, side by side in one run: a folder of WAV files (speech
# from espeak-ng, plucked chords and a noisy sweep from sox) against `flac -8` of each file, and a folder of BMP
# files (ImageMagick's built-in images and a fractal, 8 and 24 bits) against `xz -9e` of the folder's tar.
#   bench/compare_media.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

build=${1:-build}
work=${2:-/tmp/dvx-media-compare}
bench="$build/bench/dvx_bench"
wav="$work/corpus/wav"
bmp="$work/corpus/bmp"
out="$work/out"

if [[ ! -d $work/corpus ]]; then
  mkdir -p "$wav" "$bmp"
  voices=(en en-us de fr)
  texts=("The archive keeps every sample of the recording exactly as it was captured, bit for bit."
         "Lossless audio coding predicts each sample from the ones before it and stores only the small residual."
         "Ein verlustfreier Kodierer sagt jeden Abtastwert aus seinen Vorgaengern voraus."
         "Le codage sans perte predit chaque echantillon a partir des precedents.")
  for i in "${!voices[@]}"; do
    for speed in 140 175; do
      espeak-ng -v "${voices[$i]}" -s "$speed" -w "$wav/speech-$i-$speed.wav" "${texts[$i]}"
    done
  done
  for chord in "220 277 330" "196 247 294" "262 330 392"; do
    read -r a b c <<< "$chord"
    sox -R -n -r 44100 -b 16 -c 2 "$wav/pluck-$a.wav" synth 6 pluck "$a" pluck "$b" pluck "$c" \
      fade 0 6 2 reverb 40 2> /dev/null
  done
  sox -R -n -r 48000 -b 24 -c 2 "$wav/sweep24.wav" synth 6 sine 100-8000 pinknoise vol 0.4 2> /dev/null
  sox -R -n -r 22050 -b 8 -c 1 "$wav/organ8.wav" synth 5 sine 330 square 495 vol 0.3 2> /dev/null

  for image in logo rose wizard granite netscape; do
    convert "$image:" -resize 640x480\! "BMP3:$bmp/$image.bmp"
  done
  convert -seed 7 -size 801x601 plasma:fractal -blur 0x1 "BMP3:$bmp/plasma.bmp"
  convert -size 513x400 gradient:navy-orange "BMP3:$bmp/gradient.bmp"
  convert "wizard:" -resize 640x480\! -type Palette -colors 200 -compress None "BMP3:$bmp/wizard8.bmp"
fi
rm -rf "$out" && mkdir -p "$out"

now() { date +%s.%N; }
size_of() { stat -c %s "$1"; }
ratio() { echo "scale=3; $1 / $2" | bc -l; }
input() { du -sb --apparent-size "$1" | cut -f1; }

echo "WAV folder: $(input "$wav") bytes in $(find "$wav" -type f | wc -l) files"
start=$(now)
"$bench" pack 5 "$wav" "$out/wav.dvx" > /dev/null
dvx_wav_s=$(echo "$(now) - $start" | bc)
dvx_wav=$(size_of "$out/wav.dvx")
start=$(now)
mkdir -p "$out/flac"
for file in "$wav"/*.wav; do flac -8 -s -f -o "$out/flac/$(basename "$file" .wav).flac" "$file"; done
flac_s=$(echo "$(now) - $start" | bc)
flac_total=$(du -cb "$out"/flac/*.flac | tail -1 | cut -f1)
printf '%-22s %10d bytes  %6.2f s\n' "dvx level 5" "$dvx_wav" "$dvx_wav_s" "flac -8 (sum of files)" "$flac_total" "$flac_s"

echo
echo "BMP folder: $(input "$bmp") bytes in $(find "$bmp" -type f | wc -l) files"
start=$(now)
"$bench" pack 5 "$bmp" "$out/bmp.dvx" > /dev/null
dvx_bmp_s=$(echo "$(now) - $start" | bc)
dvx_bmp=$(size_of "$out/bmp.dvx")
tar -cf "$out/bmp.tar" -C "$work/corpus" bmp
start=$(now)
xz -9e -T1 -k -f "$out/bmp.tar"
xz_s=$(echo "$(now) - $start" | bc)
xz_bmp=$(size_of "$out/bmp.tar.xz")
printf '%-22s %10d bytes  %6.2f s\n' "dvx level 5" "$dvx_bmp" "$dvx_bmp_s" "xz -9e (tar)" "$xz_bmp" "$xz_s"

for archive in wav bmp; do
  "$bench" extract "$out/$archive.dvx" "$out/x-$archive" > /dev/null
  if ! diff -r -q "$work/corpus/$archive" "$out/x-$archive/$archive" > /dev/null; then
    echo "extracted $archive folder differs" >&2
    exit 1
  fi
done

echo
echo "WAV level 5 size / flac -8: $(ratio "$dvx_wav" "$flac_total") (goal at most 1.02)"
echo "BMP level 5 size / xz -9e:  $(ratio "$dvx_bmp" "$xz_bmp") (goal at most 0.85)"
