# Shared by scripts/run, scripts/test, scripts/test-sanitize and .ci/run: install what
# is missing, then build (in NORVA_BUILD, which a script may set after sourcing this),
# then test; each step can be timed as a stage.
# shellcheck shell=bash

NORVA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
NORVA_BUILD="$NORVA_ROOT/build"

# ccache (CMakeLists.txt uses it when present) is told to key objects by paths relative
# to the checkout, so that the normal and the sanitizer tree each find what they
# compiled before wherever the checkout lies. A base folder the user set comes first.
if command -v ccache >/dev/null && [ -z "$(ccache --get-config base_dir 2>/dev/null)" ]; then
    export CCACHE_BASEDIR="$NORVA_ROOT"
fi

norva_missing_packages() {
    local package
    grep -v -E '^[[:space:]]*(#|$)' "$NORVA_ROOT/scripts/packages" | while read -r package; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$package"
        fi
    done
}

norva_install_packages() {
    local missing
    missing=$(norva_missing_packages | tr '\n' ' ')
    [ -z "${missing// /}" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "norva: missing Debian packages: $missing" >&2
        echo "norva: run this script as root once, or: sudo apt-get install $missing" >&2
        exit 1
    fi
    echo "norva: installing $missing"
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

norva_configure() {
    cmake -S "$NORVA_ROOT" -B "$NORVA_BUILD" -G Ninja -DNORVA_WERROR=ON "$@" >/dev/null
}

# Everything: the program, every test and benchmark.
norva_build() {
    norva_configure "$@"
    cmake --build "$NORVA_BUILD" --parallel "$(nproc)"
}

# The program alone, in the same build folder as everything else.
norva_build_program() {
    norva_configure "$@"
    cmake --build "$NORVA_BUILD" --parallel "$(nproc)" --target norva
}

# Tests labelled "long" run only when asked for: ctest -L long.
norva_run_tests() {
    (cd "$NORVA_BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" -LE long)
}

# The processor time, in seconds, of this shell's finished children and everything they
# waited for: a build's compilers and a test run's tests.
norva_children_cpu_seconds() {
    awk -v ticks="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.0f", ($14 + $15) / ticks }' \
        "/proc/$$/stat"
}

# norva_stage NAME COMMAND...: runs one step of a script. When NORVA_STAGE_TIMES names a
# file, the step's wall and processor time and exit status are added to it, also when the
# step fails and set -e ends the script (the EXIT trap records the stage that was running).
norva_stage() {
    NORVA_STAGE_NAME=$1
    NORVA_STAGE_START=$EPOCHREALTIME
    NORVA_STAGE_CPU_START=$(norva_children_cpu_seconds)
    shift
    "$@"
    norva_stage_record 0
}

norva_stage_record() {
    [ -n "${NORVA_STAGE_NAME:-}" ] || return 0
    if [ -n "${NORVA_STAGE_TIMES:-}" ]; then
        local seconds cpu
        seconds=$(awk -v from="$NORVA_STAGE_START" -v to="$EPOCHREALTIME" \
            'BEGIN { printf "%.0f", to - from }')
        cpu=$(($(norva_children_cpu_seconds) - NORVA_STAGE_CPU_START))
        printf '%s\t%s\t%s\t%s\n' "$NORVA_STAGE_NAME" "$seconds" "$1" "$cpu" >>"$NORVA_STAGE_TIMES"
    fi
    NORVA_STAGE_NAME=
}
trap 'norva_stage_record $?' EXIT

# The stages recorded in FILE, one line each with its wall and processor time, and their
# totals.
norva_print_stage_times() {
    awk -F '\t' '
        function clock(s) { return sprintf("%d:%02d", int(s / 60), s % 60) }
        BEGIN { printf "  %-18s %7s %10s\n", "stage", "wall", "processor" }
        { total += $2; cpu += $4
          printf "  %-18s %7s %10s%s\n", $1, clock($2), clock($4),
                 ($3 == 0 ? "" : "  FAILED (exit " $3 ")") }
        END { if (NR) printf "  %-18s %7s %10s\n", "total", clock(total), clock(cpu) }' "$1"
}
