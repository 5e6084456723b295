# Sourced by the test scripts: `timed NAME COMMAND...` runs the command and prints how many
# seconds it took as "time: NAME Ns", so a CI log shows where its minutes go.
timed() {
  _timed_name=$1
  shift
  _timed_start=$(date +%s)
  "$@"
  echo "time: $_timed_name $(($(date +%s) - _timed_start))s"
}
