#!/usr/bin/env bash
# Sets up what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
bash scripts/check-layers.sh
jobs=$(nproc)

# Clang: it compiles this tree in about 60 % of GCC's time, and CI builds it
# cold on two cores. A tree configured with another compiler is configured anew.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTD_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/asan -j "$jobs"

# Parsers of outside input get a short libFuzzer run each, on a clang build of
# their own. That tree builds while the tests run, at the lowest priority: the
# tests leave about a third of the cores idle while they wait, and the build
# takes what they leave. The benchmarks are compiled after it, the same way:
# no test needs them, but they must keep compiling. The result says which
# failed: 1 the fuzz tree, 2 the benchmarks.
fuzz=
ls tests/fuzz/*.cpp >/dev/null 2>&1 && fuzz=1
build_the_rest() {  # $1: how nice
  local failed=0
  if [ -n "$fuzz" ]; then
    ( CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTD_FUZZ=ON >/dev/null &&
      nice -n "$1" cmake --build build/fuzz -j "$jobs" ) >build/fuzz-build.log 2>&1 || failed=1
  fi
  nice -n "$1" cmake --build build/asan -j "$jobs" --target td_benchmarks >build/bench-build.log 2>&1 || failed=$((failed + 2))
  return "$failed"
}
# A group of its own, so that it can be stopped whole.
set -m
build_the_rest 19 &
background_builds=$!
set +m

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Twice as many tests as cores: many of them mostly wait (the updater's for a
# controller that restarts without answering, the windows' for their timers),
# and a waiting test would hold a core that another could use.
# Names each failed test and the end of its output, for the end of the run:
# ctest prints a failure where it happens, which may be far from the last lines.
show_failed_tests() {
  local log=build/asan/Testing/Temporary/LastTest.log
  local failed=build/asan/Testing/Temporary/LastTestsFailed.log
  [ -f "$failed" ] || return 0
  echo "tests that failed:"
  sed 's/^/  /' "$failed"
  [ -f "$log" ] || return 0
  cut -d: -f2- "$failed" | while IFS= read -r name; do
    echo "---- the end of ${name}'s output:"
    awk -v t="$name" '
      { p = index($0, " Testing: ") }
      p && substr($0, p + 10) == t { on = 1; n = 0; next }
      on && /^<end of output>/ { on = 0 }
      on && /This plugin does not support/ { next }
      on { buf[n++ % 40] = $0 }
      END { s = n > 40 ? n - 40 : 0; for (i = s; i < n; i++) print buf[i % 40] }' "$log"
  done
}

tests=0
(cd build/asan && ctest --output-on-failure -j "$((jobs * 2))" --timeout 300) || tests=$?

# On a busy machine the lowest priority gets next to nothing, and once the
# tests are done nothing of ours needs the cores any more: what is left is
# built at the normal priority. Ninja goes on where the stopped build was.
kill -TERM -- -"$background_builds" 2>/dev/null || true
wait "$background_builds" 2>/dev/null || true
built=0
build_the_rest 0 || built=$?
# A build's log is long and CI keeps only the end of what is printed, so it
# is shown only when the build failed; otherwise the failing tests stay last.
if [ $((built & 1)) = 0 ]; then [ -z "$fuzz" ] || echo "fuzz build: done"; else cat build/fuzz-build.log; fi
if [ $((built & 2)) = 0 ]; then echo "benchmarks build: done"; else cat build/bench-build.log; fi
[ "$tests" = 0 ] || { show_failed_tests; exit 1; }
[ "$built" = 0 ] || exit 1
if [ -n "$fuzz" ]; then
  fuzzers=()
  for f in build/fuzz/tests/fuzz/fuzz_*; do [ -x "$f" ] && fuzzers+=("$f"); done
  # The fuzzers share one time budget (6 minutes unless FUZZ_BUDGET says
  # otherwise), so adding targets does not stretch the run: each gets its share,
  # at most 20 s and at least 5 s. FUZZ_SECONDS sets one figure for all.
  share=$(( ${FUZZ_BUDGET:-360} / (${#fuzzers[@]} > 0 ? ${#fuzzers[@]} : 1) ))
  share=$(( share > 20 ? 20 : (share < 5 ? 5 : share) ))
  # A fuzzer runs on one core, so as many run at once as there are cores,
  # each for its whole share; each one's output is kept and shown in order,
  # all of it for one that found something.
  printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} sh -c \
    '"$1" -max_total_time="$2" -print_final_stats=0 >"$1.log" 2>&1; echo $? >"$1.rc"' \
    fuzz "{}" "${FUZZ_SECONDS:-$share}"
  failed=0
  for f in "${fuzzers[@]}"; do
    echo "fuzz: $(basename "$f")"
    if [ "$(cat "$f.rc")" = 0 ]; then
      tail -n 2 "$f.log"
    else
      cat "$f.log"
      failed=1
    fi
  done
  [ "$failed" = 0 ]
fi
[ "$tests" = 0 ] || show_failed_tests
exit "$tests"
