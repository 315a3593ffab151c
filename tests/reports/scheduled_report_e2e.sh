#!/usr/bin/env bash
# The desk program itself, its clock set by libfaketime to a few seconds before the on-duty report
# minute, sends the scheduled report to every receiver: each mail reaches the SMTP server on loopback
# and each SMS the simulated modem.
# usage: scheduled_report_e2e.sh ORAVIK MODEM_SIM SMTP_SERVER_PY
set -euo pipefail
oravik=$1 modemsim=$2 server=$3
lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$lib" ] || { echo "libfaketime missing (apt-get install faketime)"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; exec 9>&- || true; rm -rf "$work"; }
trap cleanup EXIT

home=$work/home
"$oravik" --init-home "$home" >/dev/null
sqlite3 "$home/mdb/Oravik.mdb" <<'SQL'
insert into MH_AttendDept (Dept_Code,Dept_Name) values ('1001','行政部');
insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name,Stop_Flag) values
  ('0001','王小东','0000012345','1001','行政部','N'), ('0002','李明','0000012346','1001','行政部','N');
insert into MH_EMail (Empl_Name,Dept_Name,Mobile,EMail) values
  ('张经理','全体部门','13800000001','boss@corp.example'),
  ('赵主任','行政部','13800000002','office@corp.example'),
  ('钱会计','全体部门','13800000003','money@corp.example');
SQL

mkfifo "$work/hold"
/usr/bin/python3 "$server" --mode smtp --out "$work" --user desk --password e2e-pass <"$work/hold" >"$work/smtp.out" 2>&1 &
pids+=($!)
exec 9>"$work/hold" # the server runs until this end closes
"$modemsim" --log "$work/sms.log" --die-with-parent >"$work/modem.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^PORT' "$work/smtp.out" && grep -q '^modem-sim: /dev/' "$work/modem.out" && break; sleep 0.1; done
port=$(sed -n 's/^PORT \([0-9]*\)/\1/p' "$work/smtp.out")
dev=$(sed -n 's/^modem-sim: \(\/dev\/[^ ]*\).*/\1/p' "$work/modem.out")
[ -n "$port" ] && [ -n "$dev" ] || { echo "servers did not start"; cat "$work"/*.out; exit 1; }

python3 - "$home/Oravik.ini" "$port" "$dev" <<'PY'
import sys, re
path, port, dev = sys.argv[1:]
text = open(path, encoding='utf-8').read()
def put(text, sec, key, val):
    pat = re.compile(r'(?im)^(\s*' + re.escape(key) + r'\s*=).*$')
    m = re.search(r'(?im)^\[' + sec + r'\]\s*$', text)
    if not m:
        text = text.rstrip('\r\n') + '\r\n[' + sec + ']\r\n'
        m = re.search(r'(?im)^\[' + sec + r'\]\s*$', text)
    start = m.end()
    nxt = re.search(r'(?m)^\[', text[start:])
    end = start + nxt.start() if nxt else len(text)
    body = text[start:end]
    body = pat.sub(lambda _: key + '=' + val, body) if pat.search(body) else body.rstrip('\r\n') + '\r\n' + key + '=' + val + '\r\n'
    return text[:start] + body + text[end:]
for sec, key, val in [('SysSet', 'AbMail', 'Y'), ('SysSet', 'AbSms', 'Y'), ('SysSet', 'AMTime', '10:15:00'),
                      ('SysSet', 'AutoBrush', 'N'), ('EMailSet', 'SendWeeks', '1234567'),
                      ('EMailSet', 'Smtp', '127.0.0.1'), ('EMailSet', 'Port', port),
                      ('EMailSet', 'UserName', 'desk'), ('EMailSet', 'Password', 'e2e-pass'),
                      ('EMailSet', 'EMail', 'desk@corp.example'), ('Ports', 'SMS1', dev)]:
    text = put(text, sec, key, val)
open(path, 'w', encoding='utf-8', newline='').write(text)
PY

# Five seconds before 10:15 today; the desk's timers keep the real monotonic clock.
start=$(( $(date -d "today 10:15:00" +%s) - 5 ))
FAKETIME="@$(date -d "@$start" '+%Y-%m-%d %H:%M:%S')" DONT_FAKE_MONOTONIC=1 LD_PRELOAD=$lib \
  QT_QPA_PLATFORM=offscreen "$oravik" --home "$home" --quit-after 25000 >"$work/oravik.out" 2>&1 || true

mails=$(ls "$work"/msg-*.json 2>/dev/null | wc -l)
sms=$(wc -l <"$work/sms.log" 2>/dev/null || echo 0)
echo "mails received: $mails, SMS messages received: $sms"
rc=0
for addr in boss@corp.example office@corp.example money@corp.example; do
  grep -l "\"$addr\"" "$work"/msg-*.json >/dev/null 2>&1 || { echo "no mail for $addr"; rc=1; }
  grep -q '上班迟到缺勤报告' "$work"/msg-*.json || { echo "no on-duty subject"; rc=1; }
done
for m in 13800000001 13800000002 13800000003; do
  grep -q "^$m	" "$work/sms.log" || { echo "no SMS for $m"; rc=1; }
done
[ "$rc" -eq 0 ] || { cat "$work/oravik.out"; sqlite3 "$home/mdb/Oravik.mdb" "select Rec_Man,Send_Flag,Send_Time from MH_SendMail"; }
exit $rc
