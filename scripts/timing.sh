# Sourced by the test scripts: `timed NAME COMMAND...` runs the command and prints how many
# seconds it took as "time: NAME Ns" (a failing one too, whose status it returns), so a CI
# log shows where its minutes go; `test_jobs`
# prints how many tests ctest runs at once: VELLMAR_TEST_JOBS, else the machine's cores, at
# least 2.
timed() {
  _timed_name=$1
  shift
  _timed_start=$(date +%s)
  _timed_status=0
  "$@" || _timed_status=$?
  echo "time: $_timed_name $(($(date +%s) - _timed_start))s"
  return "$_timed_status"
}

test_jobs() {
  _test_jobs=${VELLMAR_TEST_JOBS:-$(nproc)}
  [ "$_test_jobs" -ge 2 ] 2>/dev/null || _test_jobs=2
  echo "$_test_jobs"
}
