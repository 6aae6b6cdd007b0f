#!/usr/bin/env bash
# Compares the .dvx levels 1-5 (bench/dvx_bench) with zstd, xz and 7-Zip on one corpus, side by side in one run:
# about 200 MB of source text (/usr/include, then text files of /usr/share/doc) and 100 MB of shared libraries.
#   bench/compare_dvx.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

build=${1:-build}
work=${2:-/tmp/dvx-compare}
bench="$build/bench/dvx_bench"
corpus="$work/corpus"
out="$work/out"

# Copies the files named on stdin into dest, keeping their paths, while their sizes add up to at most limit bytes.
copy_until() {
  local dest=$1 limit=$2
  xargs -d '\n' stat -c '%s %n' |
    awk -v limit="$limit" '{ size = $1; sub(/^[0-9]+ /, ""); if (taken + size <= limit) { taken += size; print } }' \
    > "$work/${dest##*/}.list"
  tar -cf - --no-recursion -T "$work/${dest##*/}.list" 2> /dev/null | tar -xf - -C "$dest"
}

if [[ ! -d $corpus ]]; then
  mkdir -p "$corpus/text" "$corpus/libs"
  { find /usr/include -type f | sort
    find /usr/share/doc -type f ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' ! -name '*.png' ! -name '*.jpg' \
      ! -name '*.gif' ! -name '*.pdf' ! -name '*.woff*' ! -name '*.ico' | sort; } | copy_until "$corpus/text" 200000000
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort | copy_until "$corpus/libs" 100000000
fi
rm -rf "$out" && mkdir -p "$out"
input=$(du -sb --apparent-size "$corpus" | cut -f1)
echo "corpus: $input bytes in $(find "$corpus" -type f | wc -l) files"

now() { date +%s.%N; }
declare -A size secs
run() {  # name, output file, command...
  local name=$1 file=$2 start
  shift 2
  start=$(now)
  "$@" > /dev/null
  secs[$name]=$(echo "$(now) - $start" | bc)
  size[$name]=$(stat -c %s "$file")
  printf '%-28s %12d bytes  %7.1f%%  %8.2f s  %7.1f MB/s\n' "$name" "${size[$name]}" \
    "$(echo "100 * ${size[$name]} / $input" | bc -l)" "${secs[$name]}" "$(echo "$input / 1000000 / ${secs[$name]}" | bc -l)"
}

tar -cf "$out/corpus.tar" -C "$work" corpus
for level in 1 2 3 4 5; do
  run "dvx level $level" "$out/l$level.dvx" "$bench" pack "$level" "$corpus" "$out/l$level.dvx"
done
run "zstd -3 -T0" "$out/c3.tar.zst" zstd -q -3 -T0 -f "$out/corpus.tar" -o "$out/c3.tar.zst"
run "zstd -19 --long=27 -T0" "$out/c19.tar.zst" zstd -q -19 --long=27 -T0 -f "$out/corpus.tar" -o "$out/c19.tar.zst"
run "xz -9e -T1" "$out/corpus.tar.xz" xz -9e -T1 -k -f "$out/corpus.tar"
run "7zz a -mx=9" "$out/corpus.7z" 7zz a -mx=9 "$out/corpus.7z" "$corpus"

extract_secs() {  # command...
  local start
  start=$(now)
  "$@" > /dev/null
  echo "$(now) - $start" | bc
}
dvx_x=$(extract_secs "$bench" extract "$out/l5.dvx" "$out/x5")
xz_x=$(extract_secs sh -c "xz -dc '$out/corpus.tar.xz' > '$out/unxz.tar'")
if ! diff -r -q "$corpus" "$out/x5/corpus" > /dev/null; then echo "level 5 extraction differs from the corpus" >&2; exit 1; fi

ratio() { echo "scale=3; $1 / $2" | bc -l; }
echo
echo "level 5 size / xz -9e:            $(ratio "${size[dvx level 5]}" "${size[xz -9e -T1]}") (goal below 1)"
echo "level 5 size / 7zz -mx=9:         $(ratio "${size[dvx level 5]}" "${size[7zz a -mx=9]}") (goal below 1)"
echo "level 5 size / zstd -19 --long:   $(ratio "${size[dvx level 5]}" "${size[zstd -19 --long=27 -T0]}")"
echo "level 1 throughput / zstd -3 -T0: $(ratio "${secs[zstd -3 -T0]}" "${secs[dvx level 1]}") (goal at least 0.8)"
echo "level 5 extraction: $dvx_x s; xz -d: $xz_x s; ratio $(ratio "$dvx_x" "$xz_x")"
