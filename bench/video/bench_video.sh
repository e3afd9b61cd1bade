#!/usr/bin/env bash
# Frames per second of video renders through glintmask-run, against ffmpeg alone, on a generated
# 10-second 1280x720 clip at 30 fps with audio:
#   ffmpeg          ffmpeg's own decode + H.264 encode (what any transcode costs)
#   ffmpeg rgba     the same through two ffmpeg processes and a raw RGBA pipe (glintmask-run's plumbing)
#   passthrough     glintmask-run with an effect that copies its input (upload, draw, read-back)
#   glintmask       glintmask-run with the face effect's default look (synchronous detection)
# Usage: bench/video/bench_video.sh [SECONDS]   (default 10; the clip is made once in build/bench-video)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
usage="usage: bench/video/bench_video.sh [SECONDS]   renders SECONDS (default 10, whole, 1 to 600) of a generated
1280x720 30 fps clip through ffmpeg alone and through glintmask-run, and prints frames per second"
case ${1:-} in
  -h|--help) echo "$usage"; exit 0 ;;
esac
seconds=${1:-10}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 600 ] || [ $# -gt 1 ]; then
  echo "bench_video: unexpected arguments: $*" >&2
  echo "$usage" >&2
  exit 2
fi
build=$here/build
work=$build/bench-video
mkdir -p "$work"
clip=$work/clip_${seconds}s.mp4
frames=$((seconds * 30))
run=$build/runner/glintmask-run
for f in "$run" "$build/host/glintmask.so" "$build/bench/passthrough/glintmask_passthrough.so"; do
  [ -e "$f" ] || { echo "bench_video: $f is missing: build first (cmake --build build)" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "bench_video: ffmpeg is missing (scripts/setup.sh installs it)" >&2; exit 1; }

if [ ! -s "$clip" ]; then
  photo=$here/.cache/photos/astronaut.png
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" -i "$photo" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -filter_complex "[1:v]scale=360:360[f];[0:v][f]overlay=x='100+t*60':y=180[v]" -map '[v]' -map 2:a \
    -c:v libx264 -preset fast -crf 18 -pix_fmt yuv420p -c:a aac "$clip"
fi

# name, then the command; prints frames per second from the wall time, and CPU seconds.
measure() {
  local name=$1; shift
  /usr/bin/time -o "$work/time.txt" -f "%e %U %S" "$@" >/dev/null 2>"$work/${name// /_}.log" ||
    { echo "bench_video: $name failed:" >&2; tail -3 "$work/${name// /_}.log" >&2; exit 1; }
  read -r wall user sys <"$work/time.txt"
  awk -v n="$name" -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-12s %4d frames  %7.2f s  %6.1f fps  cpu %6.1f s\n", n, f, w, f / w, u + s }'
  awk -v n="${name// /_}" -v f="$frames" -v w="$wall" 'BEGIN { printf "%s %.3f\n", n, f / w }' >>"$work/fps.txt"
}

: >"$work/fps.txt"
echo "clip: $clip (${seconds} s, 1280x720, 30 fps); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "ffmpeg" ffmpeg -nostdin -v error -y -i "$clip" -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a copy "$work/ffmpeg.mp4"
measure "ffmpeg rgba" bash -c 'set -o pipefail; ffmpeg -nostdin -v error -i "$1" -f rawvideo -pix_fmt rgba pipe:1 |
  ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgba -video_size 1280x720 -framerate 30 -i pipe:0 -i "$1" \
    -map 0:v -map 1:a -c:a copy -c:v libx264 -crf 18 -pix_fmt yuv420p "$2"' _ "$clip" "$work/pipe.mp4"
measure "passthrough" "$run" "$build/bench/passthrough/glintmask_passthrough.so" --quiet --input "$clip" \
  --output "$work/passthrough.mp4"
measure "glintmask" "$run" "$build/host/glintmask.so" --quiet --input "$clip" --output "$work/glintmask.mp4"
awk '{ fps[$1] = $2 } END { if (fps["passthrough"] > 0) printf "glintmask at %.2fx the pass-through'"'"'s fps\n", fps["glintmask"] / fps["passthrough"] }' \
  "$work/fps.txt"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
