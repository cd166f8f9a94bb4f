#!/usr/bin/env bash
# Builds the engine benchmark in release form, writes its corpus and prints the figures.
#   bench/engine/run.sh [REPETITIONS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${INKVEIL_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DINKVEIL_BUILD_GUI=OFF \
    -DINKVEIL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target engine_bench -j 6 >/dev/null
corpus="$build/bench/engine/corpus"
/usr/bin/python3 "$root/bench/engine/make_corpus.py" "$corpus"
"$build/bench/engine/engine_bench" --repetitions "${1:-7}" "$corpus"
