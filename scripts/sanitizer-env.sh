# Sourced by the sanitizer scripts: the options every sanitized program of the suite runs with.
# Leaks are checked at each program's exit against scripts/lsan-suppressions.txt; a report of any
# sanitizer ends the program with code 86, which no program of ours uses (the player refuses with 1
# or 2), so a test can tell a sanitizer's report from the refusal it expects.
VELTO_SANITIZER_EXIT_CODE=86
velto_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Options already in the environment come after ours, so they win.
export ASAN_OPTIONS="detect_leaks=1:exitcode=$VELTO_SANITIZER_EXIT_CODE${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$velto_root/scripts/lsan-suppressions.txt:print_suppressions=0:exitcode=$VELTO_SANITIZER_EXIT_CODE${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=$VELTO_SANITIZER_EXIT_CODE${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# llvmpipe's rasteriser threads can be half way through their exit when the leak check stops
# every thread at a program's end, and the checker's tracer then crashes (seen once under load):
# drawing on the calling thread leaves only the engine's threads, as in the thread-sanitizer run.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
