#!/usr/bin/env bash
# A private print queue for tests and trials: `print-queue.sh DIR [QUEUE]` starts a CUPS
# scheduler of its own in DIR (reached only through the socket DIR/cups.sock, nothing on
# the network or the system's message bus, nothing written outside DIR) with one queue,
# QUEUE (default "pdf-file"), that lays every job out on the paper the job asks for (A4
# when it asks for none) and writes it as a PDF to DIR/out/job.pdf. It prints the line
# "CUPS_SERVER=DIR/cups.sock" that the print clients (lp, lpstat) need, once the scheduler
# answers on that socket (within 60 s) and holds the queue.
# `print-queue.sh --stop DIR` stops it, and no other process whatever DIR/cupsd.pid names,
# and returns once it has ended (within 30 s; else exits 1 with the reason on stderr); it
# also stops by itself after an hour. Needs root; exits 77 with the reason on stderr when
# no scheduler can run here.
set -euo pipefail
start_limit=60 stop_limit=30  # seconds

# `within LIMIT COMMAND...` runs COMMAND until it succeeds, for up to LIMIT seconds: false
# when it never did.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# True when process PID is the scheduler of directory DIR, as started below: a time limit
# around cupsd with DIR's two configuration files.
is_scheduler() {
  local dir=$1 pid=$2 words
  [[ $pid =~ ^[1-9][0-9]*$ ]] || return 1
  mapfile -d '' -t words 2>/dev/null <"/proc/$pid/cmdline" || return 1
  [ "${#words[@]}" = 8 ] && [ "${words[*]:0:5}" = "timeout 3600 cupsd -f -c" ] &&
    [ "${words[5]}" -ef "$dir/cupsd.conf" ] && [ "${words[6]}" = -s ] &&
    [ "${words[7]}" -ef "$dir/cups-files.conf" ]
}
# The start time of process PID (the 22nd field of its stat), which tells it from a later
# process given the same id; empty once it has ended, waited for or not.
started() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -r -a fields <<<"${stat##*) }"
  [[ ${fields[0]} == [ZX] ]] || echo "${fields[19]}"
}
# True while process PID (a child of this script) runs.
alive() { [ -n "$(started "$1")" ]; }
# True once the process PID that started at BORN has ended. Its command line cannot tell:
# that reads empty while the process is still on its way out.
ended() {
  local now
  now=$(started "$1")
  [ -z "$now" ] || [ "$now" != "$2" ]
}
# Stops the scheduler DIR/cupsd.pid names, and only that: the file outlives the scheduler
# (which stops by itself after an hour), and its id may since have gone to another process.
# Returns once that scheduler has ended, for on its way out it removes the socket DIR/cups.sock
# that a scheduler started after it would have made; false, with the reason on stderr and
# the file kept, when it still runs after the time allowed.
stop() {
  local pid born
  pid=$(cat "$1/cupsd.pid" 2>/dev/null) || return 0
  if is_scheduler "$1" "$pid"; then
    born=$(started "$pid")
    kill "$pid" 2>/dev/null || true
    if ! within "$stop_limit" ended "$pid" "$born"; then
      echo "print-queue: the scheduler of $1 (process $pid) still runs $stop_limit s after" \
        "it was told to stop" >&2
      return 1
    fi
  fi
  rm -f "$1/cupsd.pid"
}
if [ "${1:-}" = "--stop" ]; then
  stop "${2:?usage: print-queue.sh --stop DIR}" || exit 1
  exit 0
fi

dir=${1:?usage: print-queue.sh DIR [QUEUE]}
queue=${2:-pdf-file}
skip() {
  echo "print-queue: $*" >&2
  exit 77
}
command -v cupsd >/dev/null || skip "no CUPS scheduler (cupsd) installed"
command -v lpadmin >/dev/null || skip "no lpadmin installed"
[ -x /usr/lib/cups/filter/pdftopdf ] || skip "no pdftopdf filter installed"
[ "$(id -u)" -eq 0 ] || skip "the scheduler needs root to run its filters"

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The filters run as the scheduler's own user: they must reach the directories they use.
chmod 755 "$dir"
mkdir -p "$dir"/{etc,spool,cache,state,log,tmp,out}
chmod 1777 "$dir/tmp" "$dir/out"
# The clients started here (lpadmin) keep their temporary files there too.
export TMPDIR="$dir/tmp"

# Every file the scheduler writes lies in DIR: its configuration and queues, jobs, cache,
# state, temporary files, logs and the printcap list, whose default is the system's own
# (/run/cups/printcap). It only reads the system's programs and data (ServerBin, DataDir).
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
Printcap $dir/state/printcap
ServerKeychain $dir/etc/ssl
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
FileDevice Yes
EOF
cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
# A printer that takes PDF: the scheduler's pdftopdf filter fits each job to the chosen
# paper, and the file device keeps what it would print.
cat >"$dir/pdf-file.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFFILE.PPD"
*Manufacturer: "Local"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize B4/JIS B4: "<</PageSize[729 1032]>>setpagedevice"
*PageSize B5/JIS B5: "<</PageSize[516 729]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion B4/JIS B4: "<</PageSize[729 1032]>>setpagedevice"
*PageRegion B5/JIS B5: "<</PageSize[516 729]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A3/A3: "0 0 842 1191"
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea B4/JIS B4: "0 0 729 1032"
*ImageableArea B5/JIS B5: "0 0 516 729"
*DefaultPaperDimension: A4
*PaperDimension A3/A3: "842 1191"
*PaperDimension A4/A4: "595 842"
*PaperDimension B4/JIS B4: "729 1032"
*PaperDimension B5/JIS B5: "516 729"
EOF

stop "$dir" || exit 77
# Off the system's message bus: there the scheduler would announce its queue and jobs to
# the desktop and register the queue with the colour manager. Nothing listens at this
# address.
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-system-bus" \
  setsid timeout 3600 cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
  </dev/null >"$dir/log/cupsd.out" 2>&1 &
pid=$!
echo "$pid" >"$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"

# True when the scheduler answers on its socket. lpstat -r connects and says whether it
# could, with status 0 either way.
answers() { [ "$(LC_ALL=C lpstat -h "$CUPS_SERVER" -r 2>/dev/null)" = "scheduler is running" ]; }
answers_or_ended() { answers || ! alive "$pid"; }
# The last lines of what the scheduler said, on one line (its error log may not exist yet).
said() { tail -n 3 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tr '\n' ' ' || true; }

if ! within "$start_limit" answers_or_ended; then
  reason="the scheduler did not answer on $CUPS_SERVER within $start_limit s: $(said)"
  stop "$dir" || true
  skip "$reason"
fi
if ! alive "$pid"; then
  reason=$(said)
  stop "$dir" || true
  skip "the scheduler did not start: $reason"
fi
if ! reason=$(lpadmin -p "$queue" -E -v "file://$dir/out/job.pdf" -P "$dir/pdf-file.ppd" 2>&1)
then
  stop "$dir" || true
  skip "the queue could not be added: $reason"
fi
echo "CUPS_SERVER=$CUPS_SERVER"
