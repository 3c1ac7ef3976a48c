#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and
# runs each on its seeds.
#   scripts/fuzz.sh [seconds per target, default 60] [target name pattern]
# FUZZ_BUILD_DIR (default build-fuzz) and JOBS (default 6) adjust it;
# 0 seconds only builds (as CI does, so the clang build stays whole).
# Findings are left in $FUZZ_BUILD_DIR/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-60}
PATTERN=${2:-}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-6}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DFUZZ=ON -DCK_BUILD_TESTS=OFF \
  -DCK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_targets
[ "$SECONDS_EACH" = 0 ] && exit 0

# Each target and the seed folder it starts from.
targets=(
  "mvcam_jpeg_frame_fuzz camera/fuzz/seeds/jpeg"
  "mvcam_mjpg_slot_fuzz camera/fuzz/seeds/jpeg"
  "mvcam_tcp_reply_fuzz camera/fuzz/seeds/tcp_reply"
  "mvcam_base64_fuzz camera/fuzz/seeds/base64"
  "w32_http_head_fuzz platform/fuzz/seeds/http_head"
  "w32_url_crack_fuzz platform/fuzz/seeds/url_crack"
  "w32_code_page_fuzz platform/fuzz/seeds/code_page"
  "w32_host_path_fuzz platform/fuzz/seeds/host_path"
  "w32_virtual_camera_fuzz platform/fuzz/seeds/virtual_camera"
  "w32_profile_fuzz platform/fuzz/seeds/profile"
  "w32_machine_segment_fuzz platform/fuzz/seeds/machine_segment"
  "w32_hid_identity_fuzz platform/fuzz/seeds/hid_identity"
  "w32_image_load_fuzz camera/fuzz/seeds/jpeg"
  "pemdar_zip_parser_fuzzer convert/base/fuzz/seeds/zip"
  "pemdar_xml_parser_fuzzer convert/base/fuzz/seeds/xml"
  "pemdar_jpeg_decoder_fuzzer convert/base/codec/fuzz/seeds/jpeg"
  "pemdar_png_decoder_fuzzer convert/base/codec/fuzz/seeds/png"
  "pemdar_tiff_decoder_fuzzer convert/base/codec/fuzz/seeds/tiff"
  "pemdar_font_fuzzer convert/base/font/fuzz/seeds"
  "pemdar_ofd_parts_fuzzer convert/ofd/fuzz/seeds/parts"
  "pemdar_pdf_document_fuzzer convert/pdf/fuzz/seeds"
  "pemdar_pdf_content_fuzzer convert/pdf/engine/fuzz/seeds"
  "pemdar_render_seal_fuzzer convert/render/fuzz/seeds"
  "update_journal_fuzz update/tests/seeds/journal"
)
# Every other target starts from nothing.
for binary in "$BUILD_DIR"/fuzz/*; do
  name=$(basename "$binary")
  listed=0
  for entry in "${targets[@]}"; do [ "${entry%% *}" = "$name" ] && listed=1; done
  [ $listed = 0 ] && targets+=("$name")
done

mkdir -p "$BUILD_DIR/findings"
failed=0
for entry in "${targets[@]}"; do
  read -r name seeds <<<"$entry"
  [ -x "$BUILD_DIR/fuzz/$name" ] || continue
  if [ -n "$PATTERN" ] && [[ "$name" != *$PATTERN* ]]; then continue; fi
  corpus=$(mktemp -d)
  # The image decoders are held to their decode ceiling: no single block
  # above 384 MiB (the 32-bit bitmap of 96 Mi pixels).
  malloc_limit=256
  [[ "$name" == pemdar_*_decoder_fuzzer ]] && malloc_limit=384
  echo "== $name (${SECONDS_EACH}s)"
  # -close_fd_mask=2: the targets' own error lines (a virtual camera
  # section left out) would drown the fuzzer's; its reports still show.
  if ! "$BUILD_DIR/fuzz/$name" -max_total_time="$SECONDS_EACH" -malloc_limit_mb="$malloc_limit" -rss_limit_mb=2048 \
       -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
       -artifact_prefix="$BUILD_DIR/findings/$name-" "$corpus" ${seeds:+"$seeds"} 2>&1 | tail -n 12; then
    failed=1
  fi
  rm -rf "$corpus"
done
exit $failed
