#!/usr/bin/env bash
# The camera library's main job, end to end, on a fresh machine:
# installs what is missing, builds, draws the picture a virtual document
# camera films (a printed form on a desk), and runs the example caller of
# the standard camera interface against that camera. It lists the cameras,
# opens the first, takes a preview frame, and saves the page as a colour
# JPEG with perspective correction, as a black-and-white TIFF and both as a
# two-page PDF, printing each file's path and size. The converter library
# then turns the colour page into an OFD package (ImagetoOfd) and renders
# it back into a picture (OfdtoImage). With a display it then opens the
# camera demo window (kav-vc-demo) on the same camera.
#   scripts/demo.sh
# BUILD_DIR (default build) and JOBS (default: the processor count) adjust it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target vistrel capture_example make_desk_photo kav-vc-demo \
  PemdarConvert convert_example

DEMO=$(realpath "$BUILD_DIR")/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/out" "$DEMO/root"

FONT=$(fc-match -f '%{file}' 'Liberation Serif')
"$BUILD_DIR/bin/make_desk_photo" "$FONT" "$DEMO/desk.jpg"

# A document camera (ids of a known model) that films the desk picture.
cat > "$DEMO/cameras.ini" <<'INI'
[camera]
vid = 3C4D
pid = A1F4
name = Document Camera
fps = 15
formats = MJPG 2592x1944, MJPG 1600x1200, YUY2 640x480@30
pictures = desk.jpg
INI

echo "demo: virtual camera filming $DEMO/desk.jpg"
W32_VIRTUAL_CAMERAS="$DEMO/cameras.ini" \
W32_CAPTURE_BACKENDS=virtual \
W32_ROOT="$DEMO/root" \
  "$BUILD_DIR/bin/capture_example" "$DEMO/out"

# The colour page into an OFD package and back into a picture at 150 dpi.
echo "demo: the colour page through the converter library"
HOME="$DEMO/root" "$BUILD_DIR/bin/convert_example" "$DEMO/out/page_colour.jpg" "$DEMO/out/page.ofd" \
  "$DEMO/out/rendered" 150

# The camera demo window on the same camera: its pictures go to D:, that is
# $DEMO/root/d, and sample.pdf to $DEMO/out.
BIN=$(realpath "$BUILD_DIR")/bin
WINDOW_ENV=(W32_VIRTUAL_CAMERAS="$DEMO/cameras.ini" W32_CAPTURE_BACKENDS=virtual W32_ROOT="$DEMO/root")
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "demo: opening the camera demo window (close it to end)"
  (cd "$DEMO/out" && env "${WINDOW_ENV[@]}" "$BIN/kav-vc-demo")
else
  echo "demo: no display; to open the camera demo window on this camera run:"
  echo "  cd $DEMO/out && ${WINDOW_ENV[*]} $BIN/kav-vc-demo"
fi
