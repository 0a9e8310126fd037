#!/bin/sh
# Runs the tests under valgrind's memcheck: every memory error, and every block lost for good
# (definitely or indirectly), fails the run. Checked are the test programs (pyxle_tests cut into
# shards by GoogleTest's own sharding, so that several run at once; the PAM tests with
# pam_wrapper as under ctest), the tools that they and the command-line tests start, and the
# real programs on Xvfb (scripts/valgrind-xvfb.sh). Leaks and errors inside third-party
# libraries are suppressed by scripts/valgrind.supp, which says why for each.
#
#   scripts/valgrind-tests.sh [BUILD_DIR]     (default: build)
#
# VALGRIND_JOBS: jobs at once (3); VALGRIND_SHARDS: parts of pyxle_tests (12); GTEST_FILTER
# narrows the tests as usual. Logs go to BUILD_DIR/valgrind/: JOB.out is a job's output,
# JOB.PID.log valgrind's report of one process of it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

# wrap BUILD JOB PROGRAM...: a folder of stand-ins for PROGRAMs of BUILD/bin that run them under
# valgrind, with reports to the job's logs; answers the folder.
wrap() {
    _build=$1 _job=$2
    shift 2
    _dir=$_build/valgrind/bin.$_job
    mkdir -p "$_dir"
    for _program in "$@"; do
        # The programs that tests start besides ours, through the shell (which is followed so
        # that our tools are reached): other projects' decoders and measuring tools.
        cat >"$_dir/$_program" <<END
#!/bin/sh
exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \\
    --errors-for-leak-kinds=definite,indirect --error-exitcode=1 --num-callers=40 \\
    --child-silent-after-fork=no --trace-children=yes \\
    --trace-children-skip='*/ffmpeg,*/convert*,*/magick*,*/compare*,*/sox,*/xdotool,*/Xvfb' \\
    --suppressions='$here/valgrind.supp' --log-file='$_build/valgrind/$_job.%p.log' \\
    '$_build/bin/$_program' "\$@"
END
        chmod +x "$_dir/$_program"
    done
    echo "$_dir"
}

# One job: the worker that xargs starts.
if [ "${1:-}" = "--job" ]; then
    build=$2 job=$3
    out=$build/valgrind
    status=0
    case "$job" in
    pyxle_tests.*)
        bin=$(wrap "$build" "$job" pyxle_tests)
        GTEST_TOTAL_SHARDS=$5 GTEST_SHARD_INDEX=$4 "$bin/pyxle_tests" \
            >"$out/$job.out" 2>&1 || status=$?
        ;;
    pyxle_pam_tests)
        bin=$(wrap "$build" "$job" pyxle_pam_tests)
        sh "$root/tests/pam/run_with_pam_wrapper.sh" "$out/pam" "$bin/pyxle_pam_tests" \
            >"$out/$job.out" 2>&1 || status=$?
        ;;
    media_cli)
        bin=$(wrap "$build" "$job" pyxle-media)
        sh "$root/tests/tools/media_cli_test.sh" "$bin/pyxle-media" "$root" \
            >"$out/$job.out" 2>&1 || status=$?
        ;;
    art_cli)
        bin=$(wrap "$build" "$job" pyxle-art)
        sh "$root/tests/tools/art_cli_test.sh" "$bin/pyxle-art" >"$out/$job.out" 2>&1 ||
            status=$?
        ;;
    xvfb)
        bin=$(wrap "$build" "$job" pyxle pyxle-play)
        sh "$here/valgrind-xvfb.sh" "$bin" "$out/xvfb" >"$out/$job.out" 2>&1 || status=$?
        ;;
    esac
    case $status in
    0) echo "valgrind-tests: $job passed" ;;
    77) echo "valgrind-tests: $job skipped ($(tail -n 1 "$out/$job.out"))" ;;
    *) echo "valgrind-tests: $job FAILED (status $status, see $out/$job.*)" ;;
    esac
    exit 0
fi

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
if [ $# -gt 1 ] || [ "${1:-}" != "${1:+${1#-}}" ]; then
    echo "valgrind-tests: unknown arguments: $*" >&2
    echo "usage: scripts/valgrind-tests.sh [BUILD_DIR]" >&2
    exit 1
fi

build=$(cd "${1:-build}" && pwd)
"$here/deps.sh" valgrind
for program in pyxle_tests pyxle_pam_tests pyxle pyxle-media pyxle-art pyxle-play; do
    if [ ! -x "$build/bin/$program" ]; then
        echo "valgrind-tests: $build/bin/$program is missing; build first (make build)" >&2
        exit 1
    fi
done
jobs=${VALGRIND_JOBS:-3}
shards=${VALGRIND_SHARDS:-12}
out=$build/valgrind
rm -rf "$out"
mkdir -p "$out"

start=$(date +%s)
{
    # The longest first.
    echo "xvfb"
    i=0
    while [ $i -lt "$shards" ]; do
        echo "pyxle_tests.$i $i $shards"
        i=$((i + 1))
    done
    echo "pyxle_pam_tests"
    echo "media_cli"
    echo "art_cli"
} | xargs -P "$jobs" -L 1 sh "$0" --job "$build" | tee "$out/summary.txt"
seconds=$(($(date +%s) - start))

# The figures, from the outputs and valgrind's reports. A shell's report ends without a summary
# when it runs a program that is not followed in its place.
tests=$(cat "$out"/*.out | sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' |
    awk '{ n += $1 } END { print n + 0 }')
failedTests=$(cat "$out"/*.out | grep -c '^\[  FAILED  \] .*(' || true)
errors=$(cat "$out"/*.log | sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' |
    awk '{ n += $1 } END { print n + 0 }')
processes=$(grep -l '^==[0-9]*== ERROR SUMMARY' "$out"/*.log | wc -l)
ours=$(grep -l "Command: $build/bin/" "$out"/*.log | wc -l)
failedJobs=$(grep -c FAILED "$out/summary.txt" || true)
echo "valgrind-tests: $((shards + 5)) jobs, $processes processes checked ($ours of our" \
    "programs), $tests tests ($failedTests failed), $errors valgrind errors, $seconds s"
if [ "$errors" -ne 0 ]; then
    echo "valgrind-tests: the reports with errors:"
    grep -L 'ERROR SUMMARY: 0 errors' $(grep -l 'ERROR SUMMARY' "$out"/*.log) | sed 's/^/    /'
fi
[ "$failedJobs" -eq 0 ] && [ "$errors" -eq 0 ]
