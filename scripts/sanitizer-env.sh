# Sourced by the sanitizer scripts: the options every sanitized program of the suite runs with.
# Leaks are checked at each program's exit against scripts/lsan-suppressions.txt; a report of any
# sanitizer ends the program with code 86, which no program of ours uses (the player refuses with 1
# or 2), so a test can tell a sanitizer's report from the refusal it expects.
VELTO_SANITIZER_EXIT_CODE=86
velto_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Options already in the environment come after ours, so they win.
# The leak check's tracer walks each thread's dynamic TLS as the sanitizer recorded it; once the GL
# driver's libraries are unloaded at a player's exit those records are stale and the tracer
# crashed reading them. Our own thread-local data is static TLS, which is scanned regardless.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:exitcode=$VELTO_SANITIZER_EXIT_CODE${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$velto_root/scripts/lsan-suppressions.txt:print_suppressions=0:exitcode=$VELTO_SANITIZER_EXIT_CODE${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=$VELTO_SANITIZER_EXIT_CODE${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Mesa's shader disk cache writes on a thread of its own, which can still be at work when a program
# ends; the leak check's tracer then crashed stopping it (one camera test in about half its runs).
# The cache only speeds up later runs, so the sanitized runs go without it.
export MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
