#!/usr/bin/env bash
# Tests of scripts/print-queue.sh, one per run: `print-queue_test.sh CASE`.
#   confined   The private scheduler keeps to its own directory. The whole life of a queue
#              (start, one job printed through it, stop) runs under strace, and every call
#              that creates, changes or removes a file, or binds a socket, must name a path
#              inside the scheduler's directory; none may reach the system's message bus
#              (where the scheduler would announce its queue and jobs to the machine's
#              desktop and colour manager). Attempts count, whether they succeeded or not:
#              a file the scheduler could not write here may be the system's own on another
#              machine.
#   own-stop   A stop, and the stop every start makes first, end the queue's own scheduler
#              and no other process: a cupsd.pid left behind whose id now names another
#              process (a sleep here) leaves that process running.
#   slow       A scheduler slow to start and to stop (a cupsd first on PATH that runs the
#              real one a second late, and ends a second after it) still gets its queue: a
#              start returns once the scheduler answers and holds the queue, and a start
#              over a running queue, or a stop, once the old scheduler has ended.
# Exits 77 (skipped) with the reason where the queue cannot start or nothing can be traced.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
script="$root/scripts/print-queue.sh"
skip() {
  echo "print-queue_test: skipped: $*"
  exit 77
}
fail() {
  echo "FAIL $*"
  exit 1
}

work="$(mktemp -d /tmp/prnqueue-test.XXXXXX)"
work="$(cd -P "$work" && pwd)"
dir="$work/cups"
others=()  # processes of the test's own, ended with it
trap 'kill "${others[@]}" 2>/dev/null || true; bash "$script" --stop "$dir" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"  # the scheduler's filters reach the queue's directory through it

# True while process PID runs (a process that ended but was not yet waited for does not).
# Its stat is read once: a zombie read twice may be reaped in between, and the second
# read then finds nothing.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != [ZX] ]]
}

own_stop() {
  mkdir -p "$dir"
  sleep 600 &
  local other=$! first second status=0
  others+=("$other")
  echo "$other" >"$dir/cupsd.pid"
  bash "$script" --stop "$dir"
  running "$other" || fail "--stop ended the process a stale cupsd.pid named (a sleep)"
  [ ! -e "$dir/cupsd.pid" ] || fail "--stop left the stale cupsd.pid"

  echo "$other" >"$dir/cupsd.pid"
  bash "$script" "$dir" test-queue >"$work/out" 2>&1 || status=$?
  [ "$status" = 77 ] && skip "$(cat "$work/out")"
  [ "$status" = 0 ] || fail "the queue did not start (status $status): $(cat "$work/out")"
  running "$other" || fail "a start ended the process a stale cupsd.pid named (a sleep)"

  # The queue's own scheduler is still stopped: by the next start, and by --stop.
  first=$(cat "$dir/cupsd.pid")
  running "$first" || fail "the scheduler started is not running"
  restart_and_stop "$first"
  running "$other" || fail "the sleep ended"
}

# Starts the queue over its running scheduler FIRST, then stops it: each returns only once
# the scheduler it stopped has ended.
restart_and_stop() {
  local second
  bash "$script" "$dir" test-queue >"$work/out" 2>&1 ||
    fail "the queue did not start again: $(cat "$work/out")"
  if running "$1"; then fail "a start returned while the scheduler started before it ran"; fi
  holds_queue || fail "the queue started again does not hold test-queue"
  second=$(cat "$dir/cupsd.pid")
  bash "$script" --stop "$dir" || fail "--stop failed"
  if running "$second"; then fail "--stop returned while the queue's scheduler ran"; fi
}
# True when the queue's scheduler answers and holds test-queue.
holds_queue() { lpstat -h "$dir/cups.sock" -v test-queue >/dev/null 2>&1; }

slow() {
  local real status=0
  real=$(command -v cupsd) || skip "no CUPS scheduler (cupsd) installed"
  mkdir -p "$work/bin"
  cat >"$work/bin/cupsd" <<EOF
#!/bin/sh
trap 'wait; sleep 1; exit 0' TERM
sleep 1
'$real' "\$@" &
wait
EOF
  chmod 755 "$work/bin/cupsd"
  PATH="$work/bin:$PATH" bash "$script" "$dir" test-queue >"$work/out" 2>&1 || status=$?
  if [ "$status" = 77 ]; then
    # Nothing to learn where the real scheduler cannot start either.
    bash "$script" "$dir" test-queue >"$work/plain" 2>&1 || skip "$(cat "$work/plain")"
  fi
  [ "$status" = 0 ] ||
    fail "the queue did not start with a slow scheduler (status $status): $(cat "$work/out")"
  holds_queue || fail "the queue started does not hold test-queue"
  PATH="$work/bin:$PATH" restart_and_stop "$(cat "$dir/cupsd.pid")"
}

case "${1:-}" in
  confined) ;;
  own-stop | slow)
    "${1//-/_}"
    echo "1 passed, 0 failed"
    exit 0
    ;;
  *)
    echo "usage: print-queue_test.sh confined|own-stop|slow" >&2
    exit 2
    ;;
esac

# ---- confined
command -v strace >/dev/null || skip "no strace installed"
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
printf 'one line to print\n' >"$work/job.txt"

# Start the queue, print one job, wait until it is out (at most 30 s), stop the queue.
life='
  set -u
  script=$1 dir=$2 job=$3
  bash "$script" "$dir" test-queue >/dev/null || exit $?
  export CUPS_SERVER="$dir/cups.sock"
  lp -d test-queue "$job" >/dev/null || exit 1
  for _ in $(seq 300); do
    [ -s "$dir/out/job.pdf" ] && [ -z "$(lpstat -o test-queue 2>/dev/null)" ] && break
    sleep 0.1
  done
  bash "$script" --stop "$dir"
  [ -s "$dir/out/job.pdf" ] || { echo "the job was not printed"; exit 1; }'
status=0
timeout 180 strace -f -qq -y -s 4096 -o "$work/trace" \
  -e trace=%file,%process,fchdir,fchmod,fchown,ftruncate,fsetxattr,fremovexattr,bind,connect \
  bash -c "$life" life "$script" "$dir" "$work/job.txt" \
  >"$work/out" 2>&1 || status=$?
[ "$status" = 77 ] && skip "$(cat "$work/out")"
if [ "$status" != 0 ]; then
  echo "FAIL the queue's life ended with status $status:"
  cat "$work/out"
  exit 1
fi

# Every path a call would create, change or remove, resolved against the calling process's
# working directory (read from the decoded AT_FDCWD of its *at calls and from chdir), and
# every unix socket it binds or connects to.
awk -v dir="$dir" '
  function norm(p,   n, i, k, part, out) {
    n = split(p, part, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (part[i] == "" || part[i] == ".") continue
      if (part[i] == "..") { if (k > 0) k--; continue }
      out[++k] = part[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p "/" out[i]
    return p == "" ? "/" : p
  }
  # The path of a string argument S given relative to BASE ("" when BASE is unknown).
  function resolve(base, s) {
    if (s ~ /^\//) return norm(s)
    return base == "" ? "" : norm(base "/" s)
  }
  function inside(p) { return p == dir || index(p, dir "/") == 1 }
  function exempt(p) { return p == "/dev/null" || p == "/dev/tty" || p ~ /^\/dev\/pts\// }
  # One line for each thing done outside, with the program that did it and its first call.
  function report(what) {
    if (!(what in seen)) { seen[what] = 1; print "FAIL " prog[pid] ": " what "\n    " call; bad = 1 }
  }
  function check(p, raw) {
    if (prog[pid] ~ /\/cupsd$/) scheduler_writes++
    if (p == "") report(name " of \"" raw "\" relative to an unknown directory")
    else if (!inside(p) && !exempt(p)) report(name " outside the directory: " p)
  }
  {
    pid = $1; line = $0; sub(/^[0-9]+ +/, "", line)
    if (line ~ / <unfinished \.\.\.>$/) { part[pid] = substr(line, 1, length(line) - 17); next }
    if (line ~ /^<\.\.\. [a-z0-9_]+ resumed>/) {
      sub(/^<\.\.\. [a-z0-9_]+ resumed>/, "", line); line = part[pid] line; delete part[pid]
    }
    if (line !~ /^[a-z0-9_]+\(/) next
    call = line
    name = line; sub(/\(.*/, "", name)
    ret = line; sub(/.*\) += /, "", ret)
    args = line; sub(/^[a-z0-9_]+\(/, "", args); sub(/\) += .*$/, "", args)
    # The program of each process, for the report. A child runs that of its parent until
    # it runs one of its own, which may show first: on a busy machine the clone in the
    # parent can come back after the execve in the child.
    if (!(pid in prog)) prog[pid] = "pid " pid
    if (name == "execve" && ret == "0" && match(args, /^"[^"]*"/)) {
      prog[pid] = substr(args, 2, RLENGTH - 2); execd[pid] = 1
    }
    if (name ~ /^(clone|clone3|fork|vfork)$/ && ret ~ /^[0-9]+$/ && !(ret in execd)) prog[ret] = prog[pid]
    # The working directory, as the *at calls decode it.
    if (match(args, /AT_FDCWD<[^>]*>/)) cwd[pid] = substr(args, RSTART + 9, RLENGTH - 10)
    if (ret !~ /^-1 /) {
      if (name == "chdir" && match(args, /^"[^"]*"/)) cwd[pid] = resolve(cwd[pid], substr(args, 2, RLENGTH - 2))
      if (name == "fchdir" && match(args, /<[^>]*>/)) cwd[pid] = substr(args, RSTART + 1, RLENGTH - 2)
    }
    if (name ~ /^(open|openat|openat2)$/ && args !~ /O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)/) next
    if (name ~ /^(mkdir|mkdirat)$/ && ret ~ /^-1 EEXIST/) next  # mkdir -p walks the parents
    if (name == "connect") {
      if (match(args, /sun_path="[^"]*"/)) {
        p = resolve(cwd[pid], substr(args, RSTART + 10, RLENGTH - 11))
        if (p ~ /system_bus_socket$/ && !inside(p)) report("connect to the system message bus at " p)
      }
      next
    }
    if (name == "bind") {
      if (match(args, /sun_path="[^"]*"/)) check(resolve(cwd[pid], substr(args, RSTART + 10, RLENGTH - 11)), "")
      next
    }
    if (name ~ /^(fchmod|fchown|ftruncate|fsetxattr|fremovexattr)$/) {
      if (match(args, /^[0-9]+<[^>]*>/)) check(substr(args, index(args, "<") + 1, RLENGTH - index(args, "<") - 1), "")
      next
    }
    if (name !~ /^(open|openat|openat2|creat|mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|chmod|fchmodat|chown|lchown|fchownat|truncate|mknod|mknodat|utime|utimes|utimensat|futimesat|setxattr|lsetxattr|removexattr|lremovexattr)$/) next
    # The paths written, each with the directory it is relative to: a *at call names that
    # directory in the argument before (AT_FDCWD<cwd> or fd<path>); the others use the cwd.
    base = cwd[pid]; n = 0; rest = args
    while (match(rest, /(AT_FDCWD|[0-9]+)<[^>]*>|"([^"\\]|\\.)*"|NULL/)) {
      tok = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
      if (tok ~ /^"/) { s[++n] = substr(tok, 2, length(tok) - 2); b[n] = base }
      else if (tok == "NULL") { s[++n] = ""; b[n] = base }
      else base = substr(tok, index(tok, "<") + 1, length(tok) - index(tok, "<") - 1)
    }
    first = name ~ /^(symlink|symlinkat|link|linkat)$/ ? 2 : 1  # a link target is not written
    last = name ~ /^(rename|renameat|renameat2|link|linkat|symlink|symlinkat)$/ ? n : 1
    for (i = first; i <= last && i <= n; i++)
      check(s[i] == "" ? b[i] : resolve(b[i], s[i]), s[i])
  }
  END {
    # A trace read wrongly would pass everything: the scheduler writes its logs and state.
    if (!scheduler_writes) { print "FAIL the trace shows the scheduler writing no file"; bad = 1 }
    exit bad
  }
' "$work/trace" || {
  echo "(the scheduler's directory: $dir)"
  exit 1
}
echo "1 passed, 0 failed"
