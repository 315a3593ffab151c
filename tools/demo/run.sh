#!/usr/bin/env bash
# Lays out a fresh demo home with sample data, starts a simulated RS485 reader that swipes registered
# cards every few seconds, and opens the desk on it. Without a display the desk runs offscreen, saves
# a screenshot and says where.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [HOME_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
home=${2:-$root/demo-home}

find_exe() { find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1; }
oravik=$(find_exe oravik)
readersim=$(find_exe reader-sim)
modemsim=$(find_exe modem-sim)
[ -n "$oravik" ] || { echo "demo: oravik was not built in $build" >&2; exit 1; }

rm -rf "$home"
"$oravik" --init-home "$home" >/dev/null
sqlite3 "$home/mdb/Oravik.mdb" < <(bash "$root/tools/demo/seed.sh")
swipes() { sqlite3 "$home/mdb/Oravik.mdb" "select count(*) from MH_AttendResourceRecord"; }
seeded=$(swipes)
echo "demo: home $home with 30 employees and $seeded of today's swipes"

ini=$home/Oravik.ini
set_key() { # section key value: rewrite the key in place, or add it to the section
  python3 - "$ini" "$1" "$2" "$3" <<'PY'
import sys, re
path, sec, key, val = sys.argv[1:]
lines = open(path, encoding='utf-8').read().splitlines()
out, insec, done = [], False, False
for ln in lines:
    m = re.match(r'\s*\[(.*)\]\s*$', ln)
    if m:
        if insec and not done:
            out.append(f'{key}={val}'); done = True
        insec = m.group(1).strip().lower() == sec.lower()
    elif insec and re.match(rf'\s*{re.escape(key)}\s*=', ln, re.I):
        ln, done = f'{key}={val}', True
    out.append(ln)
if not done:
    if not insec: out.append(f'[{sec}]')
    out.append(f'{key}={val}')
open(path, 'w', encoding='utf-8', newline='\r\n').write('\n'.join(out) + '\n')
PY
}

sim_pid=""
pids=()
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -n "$readersim" ]; then
  # Those not yet in come first, so the absent lists empty while one watches. The simulator sends its
  # first frame at once, before the desk reads, and the desk discards it when it starts reading: lead
  # with the last card of the round so that nobody is skipped.
  cards=$(sqlite3 "$home/mdb/Oravik.mdb" "select Card_Code from MH_CardReg r order by exists
    (select 1 from MH_AttendResourceRecord s where s.Card_Cord = r.Card_Code), Empl_Code" | paste -sd, -)
  cards=${cards##*,},$cards
  simlog=$home/reader-sim.log
  "$readersim" --kind RS485 --address 3 --every 3 --cards "$cards" >"$simlog" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do grep -q '^reader-sim: /dev/' "$simlog" 2>/dev/null && break; sleep 0.1; done
  dev=$(sed -n 's/^reader-sim: \(\/dev\/[^ ]*\).*/\1/p' "$simlog" | head -n 1)
  if [ -n "$dev" ]; then
    set_key Ports COM1 "$dev"
    set_key SysSet MachType RS485
    set_key SysSet AutoBrush Y
    # The demo home has no name recordings: calling names would only report that each time.
    set_key SysSet CallName N
    echo "demo: simulated RS485 reader on $dev swipes a card every 3 s"
  fi
fi

# Reports: a local SMTP server keeps every mail as a decoded JSON file in Mail/, the simulated modem
# writes every SMS to sms.log; both deliveries are on, for every weekday, the on-duty report at the
# next minute.
reports=""
mkdir -p "$home/Mail"
if /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
  mkfifo "$home/.smtp-hold"
  /usr/bin/python3 "$root/tests/reports/smtp_server.py" --mode smtp --out "$home/Mail" \
    --user demo --password demo-pass <"$home/.smtp-hold" >"$home/smtp-server.log" 2>&1 &
  pids+=($!)
  exec 8>"$home/.smtp-hold" # the server runs until the demo ends
  for _ in $(seq 50); do grep -q '^PORT' "$home/smtp-server.log" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^PORT \([0-9]*\)/\1/p' "$home/smtp-server.log")
  if [ -n "$port" ]; then
    set_key EMailSet Smtp 127.0.0.1
    set_key EMailSet Port "$port"
    set_key EMailSet UserName demo
    set_key EMailSet Password demo-pass
    set_key EMailSet EMail oravik-demo@localhost
    set_key SysSet AbMail Y
    reports="mails in $home/Mail (one JSON file each)"
  fi
fi
if [ -n "$modemsim" ]; then
  "$modemsim" --log "$home/sms.log" --die-with-parent >"$home/modem-sim.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q '^modem-sim: /dev/' "$home/modem-sim.log" 2>/dev/null && break; sleep 0.1; done
  mdev=$(sed -n 's/^modem-sim: \(\/dev\/[^ ]*\).*/\1/p' "$home/modem-sim.log" | head -n 1)
  if [ -n "$mdev" ]; then
    set_key Ports SMS1 "$mdev"
    set_key SysSet AbSms Y
    reports="${reports:+$reports, }SMS in $home/sms.log (number, parts, text)"
  fi
fi
sqlite3 "$home/mdb/Oravik.mdb" "insert into MH_EMail (Empl_Name,Dept_Name,Duty,Mobile,EMail) values
  ('李明','全体部门','总经理','13800000002','boss@localhost');
  update MH_EMail set EMail='wang@localhost' where EMail='wang@example.com'"
report_at=$(date -d '+1 minute' +%H:%M:00)
set_key SysSet AMTime "$report_at"
set_key EMailSet SendWeeks 1234567
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -n "$reports" ] && echo "demo: the on-duty report goes out at ${report_at%:00}: $reports"

# The video window opens with the desk, on a simulated capture board (a moving test picture with the
# time on it) unless ORAVIK_CAPTURE names another.
set_key VideoSet VideoEnb Y
set_key VideoSet Board sim
echo "demo: video window on the ${ORAVIK_CAPTURE:-simulated} capture board"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  "$oravik" --home "$home"
else
  shot=$home/screenshot.png
  if [ -n "$reports" ] && [ -f "$faketime_lib" ]; then
    # Headless: the desk's clock starts five seconds before the report minute, so the report goes out
    # while the demo runs (the timers keep the real monotonic clock).
    start=$(( $(date -d "today $report_at" +%s) - 5 ))
    FAKETIME="@$(date -d "@$start" '+%Y-%m-%d %H:%M:%S')" DONT_FAKE_MONOTONIC=1 LD_PRELOAD=$faketime_lib \
      QT_QPA_PLATFORM=offscreen "$oravik" --home "$home" --screenshot "$shot" --quit-after 20000
  else
    QT_QPA_PLATFORM=offscreen "$oravik" --home "$home" --screenshot "$shot" --quit-after 8000
  fi
  echo "demo: no display; screenshot saved to $shot"
fi
[ -n "$reports" ] && echo "demo: $(ls "$home/Mail" | grep -c '^msg-' || true) mails received; $(wc -l <"$home/sms.log" 2>/dev/null || echo 0) SMS received; read them: $reports"
echo "demo: $(( $(swipes) - seeded )) swipes signed in from the reader"
