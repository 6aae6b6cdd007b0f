#!/usr/bin/env bash
# Compares the .dvx levels 1-5 (bench/dvx_bench) with zstd, xz and 7-Zip on one mixed corpus, side by side in one
# run: size, time and peak resident memory (GNU time) of each, then level 5 beside `xz -9e` on each category.
# The corpus (bench/mixed_corpus.sh: text, binaries, audio, pictures, gzip/zip/PDF containers) is made once
# per size under WORK_DIR and kept for later runs. THREADS caps the worker threads of zstd, 7-Zip and levels 1-4 (on
# a shared machine); xz and level 5 run on one thread.
#   bench/compare_dvx.sh [BUILD_DIR] [WORK_DIR] [SIZE_MB, default 128] [THREADS, default one per processor]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
work=${2:-/tmp/dvx-compare}
size_mb=${3:-128}
threads=${4:-$(nproc)}
bench="$build/bench/dvx_bench"
corpus="$work/corpus-$size_mb"
out="$work/out"

[[ -d $corpus ]] || bash "$here/mixed_corpus.sh" "$size_mb" "$corpus"
rm -rf "$out" && mkdir -p "$out"
input=$(du -sb --apparent-size "$corpus" | cut -f1)
echo "corpus: $input bytes in $(find "$corpus" -type f | wc -l) files; $threads worker threads at most"
printf '%-28s %12s %8s %10s %8s %10s\n' "" "bytes" "ratio" "seconds" "MB/s" "peak MB"

declare -A size secs peak
# name, output file (- for none), input bytes, command...: times the command and reads its peak resident memory.
run() {
  local name=$1 file=$2 bytes=$3 seconds kib
  shift 3
  /usr/bin/time -f '%e %M' -o "$out/time" "$@" > /dev/null
  read -r seconds kib < "$out/time"
  secs[$name]=$seconds
  peak[$name]=$((kib * 1024 / 1000000))
  local speed
  speed=$(echo "$bytes / 1000000 / $seconds" | bc -l)
  if [[ $file == - ]]; then
    printf '%-28s %12s %8s %10.2f %8.1f %10d\n' "$name" - - "$seconds" "$speed" "${peak[$name]}"
    return
  fi
  size[$name]=$(stat -c %s "$file")
  printf '%-28s %12d %7.1f%% %10.2f %8.1f %10d\n' "$name" "${size[$name]}" \
    "$(echo "100 * ${size[$name]} / $bytes" | bc -l)" "$seconds" "$speed" "${peak[$name]}"
}

tar -cf "$out/corpus.tar" -C "$work" "corpus-$size_mb"
for level in 1 2 3 4 5; do
  run "dvx level $level" "$out/l$level.dvx" "$input" "$bench" pack "$level" "$corpus" "$out/l$level.dvx" "$threads"
done
run "zstd -3" "$out/c3.tar.zst" "$input" zstd -q -3 -T"$threads" -f "$out/corpus.tar" -o "$out/c3.tar.zst"
run "zstd -19 --long=27" "$out/c19.tar.zst" "$input" \
  zstd -q -19 --long=27 -T"$threads" -f "$out/corpus.tar" -o "$out/c19.tar.zst"
run "xz -9e -T1" "$out/corpus.tar.xz" "$input" xz -9e -T1 -k -f "$out/corpus.tar"
run "7zz a -mx=9" "$out/corpus.7z" "$input" 7zz a -mx=9 -mmt="$threads" "$out/corpus.7z" "$corpus"

run "dvx extract level 5" - "$input" "$bench" extract "$out/l5.dvx" "$out/x5"
run "xz -d" - "$input" sh -c "xz -dc '$out/corpus.tar.xz' > '$out/unxz.tar'"
if ! diff -r -q "$corpus" "$out/x5/corpus-$size_mb" > /dev/null; then
  echo "level 5 extraction differs from the corpus" >&2
  exit 1
fi

echo
echo "level 5 beside xz -9e on each category:"
for category in text binaries audio pictures containers; do
  bytes=$(du -sb --apparent-size "$corpus/$category" | cut -f1)
  run "  $category: dvx level 5" "$out/$category.dvx" "$bytes" "$bench" pack 5 "$corpus/$category" "$out/$category.dvx"
  tar -cf "$out/$category.tar" -C "$corpus" "$category"
  run "  $category: xz -9e -T1" "$out/$category.tar.xz" "$bytes" xz -9e -T1 -k -f "$out/$category.tar"
done

ratio() { echo "scale=3; $1 / $2" | bc -l; }
echo
echo "level 5 size / xz -9e:            $(ratio "${size[dvx level 5]}" "${size[xz -9e -T1]}") (goal below 1)"
echo "level 5 size / 7zz -mx=9:         $(ratio "${size[dvx level 5]}" "${size[7zz a -mx=9]}") (goal below 1)"
echo "level 5 size / zstd -19 --long:   $(ratio "${size[dvx level 5]}" "${size[zstd -19 --long=27]}")"
echo "level 1 throughput / zstd -3:     $(ratio "${secs[zstd -3]}" "${secs[dvx level 1]}") (goal at least 0.8)"
echo "level 5 extraction time / xz -d:  $(ratio "${secs[dvx extract level 5]}" "${secs[xz -d]}")"
echo "level 5 peak memory / xz -9e:     $(ratio "${peak[dvx level 5]}" "${peak[xz -9e -T1]}") (goal at most 1.2)"
for category in text binaries audio pictures containers; do
  printf '  %-11s size %s, peak memory %s\n' "$category:" \
    "$(ratio "${size[  $category: dvx level 5]}" "${size[  $category: xz -9e -T1]}")" \
    "$(ratio "${peak[  $category: dvx level 5]}" "${peak[  $category: xz -9e -T1]}")"
done
