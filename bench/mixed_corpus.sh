#!/usr/bin/env bash
# Builds a mixed folder of real files of about SIZE_MB megabytes for the archiver benchmarks, in five category
# folders: text (C headers, then documentation), binaries (shared libraries and programs), audio (WAV and AIFF
# from sox and espeak-ng), pictures (BMP files from ImageMagick) and containers (gzip tars, office-like zip files
# and PDF files from man pages through groff and Ghostscript). Shares: 25, 30, 20, 10 and 15 percent.
#   bench/mixed_corpus.sh SIZE_MB DESTINATION
set -euo pipefail

size_mb=${1:?size in MB}
dest=${2:?destination folder}
budget() { echo $((size_mb * 1000000 * $1 / 100)); }
used() { du -sb --apparent-size "$1" | cut -f1; }

# Copies the files named on stdin into dest, keeping their paths, while their sizes add up to at most limit bytes.
copy_until() {
  local to=$1 limit=$2 list
  list=$(mktemp)
  xargs -d '\n' stat -c '%s %n' |
    awk -v limit="$limit" '{ size = $1; sub(/^[0-9]+ /, ""); if (taken + size <= limit) { taken += size; print } }' \
    > "$list"
  tar -cf - --no-recursion -T "$list" 2> /dev/null | tar -xf - -C "$to"
  rm -f "$list"
}

mkdir -p "$dest"/{text,binaries,audio,pictures,containers}

{ find /usr/include -type f | sort
  find /usr/share/doc -type f ! -name '*.gz' ! -name '*.bz2' ! -name '*.xz' ! -name '*.png' ! -name '*.jpg' \
    ! -name '*.gif' ! -name '*.pdf' ! -name '*.woff*' ! -name '*.ico' | sort; } | copy_until "$dest/text" "$(budget 25)"

{ find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort
  find /usr/bin -maxdepth 1 -type f | sort; } | copy_until "$dest/binaries" "$(budget 30)"

# Audio: every file different (pitch, voice, length), so the folder grows without repeating itself.
limit=$(budget 20)
voices=(en en-us de fr es it)
mapfile -t licences < <(find /usr/share/doc -name copyright -size +3k | sort)
for ((i = 0; $(used "$dest/audio") < limit; i++)); do
  a=$((150 + i * 7 % 300)) b=$((190 + i * 11 % 300)) c=$((240 + i * 13 % 300))
  case $((i % 4)) in
    0) sox -V1 -R -n -r 44100 -b 16 -c 2 "$dest/audio/pluck-$i.wav" synth 20 pluck $a pluck $b pluck $c \
         fade 0 20 2 reverb 40 ;;
    1) sox -V1 -R -n -r 48000 -b 24 -c 2 "$dest/audio/sweep-$i.wav" synth 8 sine $a-$((a * 20)) pinknoise vol 0.4 ;;
    2) sox -V1 -R -n -r 44100 -b 16 -c 2 "$dest/audio/chime-$i.aiff" synth 12 pluck $b pluck $c fade 0 12 3 \
         reverb 60 ;;
    3) head -c 2500 "${licences[$((i % ${#licences[@]}))]}" |
         espeak-ng -v "${voices[$((i % ${#voices[@]}))]}" -s $((130 + i % 50)) -w "$dest/audio/speech-$i.wav" ;;
  esac
done

limit=$(budget 10)
pictures=(logo rose wizard granite netscape)
for ((i = 0; $(used "$dest/pictures") < limit; i++)); do
  if ((i % 3 == 0)); then
    convert -seed "$i" -size 1280x960 plasma:fractal -blur 0x1 "BMP3:$dest/pictures/plasma-$i.bmp"
  else
    convert "${pictures[$((i % 5))]}:" -resize "$((800 + i * 16))x$((600 + i * 12))!" -modulate 100,$((60 + i % 80)) \
      "BMP3:$dest/pictures/picture-$i.bmp"
  fi
done

# Containers take their contents from folders of documentation, headers and man pages in turn.
limit=$(budget 15)
mapfile -t folders < <(find /usr/share/doc /usr/include /usr/lib/python3/dist-packages -mindepth 1 -maxdepth 1 \
  -type d | sort)
mapfile -t manuals < <(find /usr/share/man/man1 /usr/share/man/man3 -name '*.gz' | sort)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; $(used "$dest/containers") < limit; i++)); do
  group=()
  for ((f = 0; f < 6; f++)); do group+=("${folders[$(((i * 6 + f) % ${#folders[@]}))]}"); done
  name=$(basename "${group[0]}")-$i
  case $((i % 3)) in
    # tar fails on a file that changes while it reads it (a cache another program writes): the rest is kept
    0) { tar -cf - --exclude=__pycache__ "${group[@]}" 2> /dev/null || true; } |
         gzip -$((6 + i % 4)) > "$dest/containers/$name.tar.gz" ;;
    1) rm -rf "$work/office" && mkdir -p "$work/office/word" "$work/office/docProps"
       { echo '<?xml version="1.0" encoding="UTF-8"?><w:document><w:body>'
         find "${group[@]}" -type f -size -200k 2> /dev/null | head -60 | xargs -d '\n' cat 2> /dev/null |
           head -c 4000000 | tr -d '\000' |
           sed 's/&/\&amp;/g; s/</\&lt;/g; s/.*/<w:p><w:r><w:t>&<\/w:t><\/w:r><\/w:p>/' || true
         echo '</w:body></w:document>'; } > "$work/office/word/document.xml"
       echo '<?xml version="1.0"?><Types/>' > "$work/office/[Content_Types].xml"
       echo "<?xml version=\"1.0\"?><coreProperties><title>$name</title></coreProperties>" \
         > "$work/office/docProps/core.xml"
       (cd "$work/office" && zip -q -X -r -6 "$dest/containers/$name.docx" .) ;;
    # groff ends with an error status on some pages but still sets the rest
    2) for ((m = 0; m < 12; m++)); do zcat "${manuals[$(((i * 12 + m) % ${#manuals[@]}))]}" || true; done \
         > "$work/manual.man" 2> /dev/null
       { groff -man -Tps "$work/manual.man" 2> /dev/null || true; } | ps2pdf - "$dest/containers/manual-$i.pdf" ;;
  esac
done
