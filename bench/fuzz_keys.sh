#!/usr/bin/env bash
# Fuzzes the terminal's key decoder with libFuzzer (clang 14, AddressSanitizer
# and UndefinedBehaviorSanitizer) for the properties in
# tests/fuzz/key_decoder_properties.hpp, starting from the seed corpus.
#   bench/fuzz_keys.sh [seconds, default 60] [workers, default 4]
# Inputs it finds new are kept in build/fuzz/corpus; one that breaks a
# property is written as crash-* into build/fuzz and ends the run (copy it
# into tests/fuzz/corpus/key_decoder so that every test run replays it).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
seconds=${1:-60}
workers=${2:-4}
kav_install_packages "${kav_build_packages[@]}" "${kav_clang_packages[@]}"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKAV_SANITIZE=ON -DKAV_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j 8 --target key_decoder_fuzz
mkdir -p build/fuzz/corpus
cd build/fuzz
exec tests/fuzz/key_decoder_fuzz corpus ../../tests/fuzz/corpus/key_decoder \
    -max_len=4096 -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
    -print_final_stats=1
