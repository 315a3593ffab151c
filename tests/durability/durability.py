#!/usr/bin/env python3
"""Kills the desk at random moments while a simulated RS485 reader floods it with swipes, restarts it,
and checks that every acknowledged frame has its row and that the database stays whole.

usage: durability.py --oravik PATH --reader-sim PATH [--kills N] [--seed S] [--home DIR] [--every SECONDS]
                     [--activity]

Every frame carries a card of its own (the register gets one employee per frame), so a row tells which
frame was stored. An acknowledgement answers the frame sent just before it, or, on a slow machine, the
one before that: it is matched to the newer of the two that has a row, and one with neither is a
swipe acknowledged and lost.

With --activity the desk is also busy when it is killed: every run is a new day under libfaketime, its
clock started a little before the on-duty report minute (a send-all to an SMTP server on loopback) or
the maintenance minute (the daily reset, which rebuilds the board, and the automatic backup), and the
kill comes at a random moment around them. Every dated backup copy that exists must pass
integrity_check as well.
"""
import argparse
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import datetime

HERE = os.path.dirname(os.path.abspath(__file__))
SEED_SQL = os.path.join(HERE, '..', '..', 'tools', 'demo', 'seed.sh')
SMTP_SERVER = os.path.join(HERE, '..', 'reports', 'smtp_server.py')
FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'
REPORT_MINUTE = (10, 15)       # AMTime: the on-duty send-all
MAINTENANCE_MINUTE = (10, 16)  # SysTime: the daily reset and the automatic backup
FIRST_DAY = datetime.datetime(2026, 1, 5)


def start_smtp(out_dir):
    """The loopback SMTP server of the mail tests; runs until its standard input closes."""
    server = subprocess.Popen(['/usr/bin/python3', SMTP_SERVER, '--mode', 'smtp', '--out', out_dir,
                               '--user', 'desk', '--password', 'kill-round'],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    m = re.match(r'PORT (\d+)', line)
    if not m:
        server.kill()
        raise RuntimeError('the SMTP server did not start: ' + line)
    return server, int(m.group(1))


def integrity(path):
    with sqlite3.connect(path) as c:
        return c.execute('pragma integrity_check').fetchone()[0]


def set_key(ini, section, key, value):
    """Rewrites one key of Oravik.ini in place (UTF-8, CR LF), or adds it to its section."""
    with open(ini, encoding='utf-8') as f:
        lines = f.read().splitlines()
    out, insec, done = [], False, False
    for ln in lines:
        m = re.match(r'\s*\[(.*)\]\s*$', ln)
        if m:
            if insec and not done:
                out.append(f'{key}={value}')
                done = True
            insec = m.group(1).strip().lower() == section.lower()
        elif insec and re.match(rf'\s*{re.escape(key)}\s*=', ln, re.I):
            ln, done = f'{key}={value}', True
        out.append(ln)
    if not done:
        if not insec:
            out.append(f'[{section}]')
        out.append(f'{key}={value}')
    with open(ini, 'w', encoding='utf-8', newline='\r\n') as f:
        f.write('\n'.join(out) + '\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--oravik', required=True)
    ap.add_argument('--reader-sim', required=True)
    ap.add_argument('--kills', type=int, default=20)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--home')
    ap.add_argument('--every', type=float, default=0.4)
    ap.add_argument('--activity', action='store_true',
                    help='kill around a report run, a board rebuild and the automatic backup as well')
    args = ap.parse_args()
    rnd = random.Random(args.seed)

    tmp = None
    home = args.home
    if not home:
        tmp = tempfile.TemporaryDirectory(prefix='oravik-durability-')
        home = os.path.join(tmp.name, 'home')
    subprocess.run([args.oravik, '--init-home', home], check=True, stdout=subprocess.DEVNULL)
    db_path = os.path.join(home, 'mdb', 'Oravik.mdb')
    seed = subprocess.run(['bash', SEED_SQL, '2000-01-03'], check=True, capture_output=True, text=True).stdout
    con = sqlite3.connect(db_path)
    con.executescript(seed)
    if args.activity and not os.path.exists(FAKETIME_LIB):
        print('durability: --activity needs libfaketime (apt-get install faketime)', file=sys.stderr)
        return 2
    frames = int(args.kills * (5.0 if args.activity else 3.5) / args.every) + 50
    cards = ['%010d' % (20000000 + i) for i in range(frames)]
    con.executemany("insert into MH_CardReg (Empl_Code,Empl_Name,Card_Code,Dept_Code,Dept_Name,Stop_Flag) "
                    "values (?,?,?,'1001','行政部','N')",
                    [('D%06d' % i, '员工%d' % i, c) for i, c in enumerate(cards)])
    if args.activity:
        con.execute("insert into MH_EMail (Empl_Name,Dept_Name,Mobile,EMail) "
                    "values ('张经理','全体部门','13800000001','boss@corp.example')")
    con.commit()
    con.close()
    smtp, mail_dir = None, os.path.join(home, 'mail-received')
    if args.activity:
        os.makedirs(mail_dir, exist_ok=True)
        smtp, smtp_port = start_smtp(mail_dir)

    sim_log = open(os.path.join(home, 'reader-sim.log'), 'w+')
    sim = subprocess.Popen([args.reader_sim, '--kind', 'RS485', '--address', '3', '--every', str(args.every),
                            '--count', str(len(cards)), '--cards', ','.join(cards)], stdout=sim_log, stderr=subprocess.STDOUT)
    try:
        dev = None
        for _ in range(100):
            sim_log.seek(0)
            m = re.search(r'^reader-sim: (/dev/\S+)', sim_log.read(), re.M)
            if m:
                dev = m.group(1)
                break
            time.sleep(0.05)
        if not dev:
            print('durability: reader-sim did not start', file=sys.stderr)
            return 2
        ini = os.path.join(home, 'Oravik.ini')
        set_key(ini, 'Ports', 'COM1', dev)
        set_key(ini, 'SysSet', 'MachType', 'RS485')
        set_key(ini, 'SysSet', 'AutoBrush', 'Y')
        set_key(ini, 'SysSet', 'CallName', 'N')
        if args.activity:
            for section, key, value in [
                    ('SysSet', 'AbMail', 'Y'), ('SysSet', 'AbSms', 'N'), ('SysSet', 'AutoBackup', 'Y'),
                    ('SysSet', 'AMTime', '%02d:%02d:00' % REPORT_MINUTE),
                    ('SysSet', 'SysTime', '%02d:%02d' % MAINTENANCE_MINUTE),
                    ('EMailSet', 'SendWeeks', '1234567'), ('EMailSet', 'Smtp', '127.0.0.1'),
                    ('EMailSet', 'Port', str(smtp_port)), ('EMailSet', 'UserName', 'desk'),
                    ('EMailSet', 'Password', 'kill-round'), ('EMailSet', 'EMail', 'desk@corp.example')]:
                set_key(ini, section, key, value)

        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        failures = []
        backups_checked = set()
        for run in range(args.kills):
            run_env = env
            if args.activity:
                # A new day for every run, so that each one has its report, reset and backup due; its
                # clock starts shortly before one of those minutes and the kill falls around it.
                hour, minute = rnd.choice([REPORT_MINUTE, MAINTENANCE_MINUTE])
                start = (FIRST_DAY + datetime.timedelta(days=run, hours=hour, minutes=minute)
                         - datetime.timedelta(seconds=rnd.uniform(0.5, 2.0)))
                run_env = dict(env, FAKETIME='@' + start.strftime('%Y-%m-%d %H:%M:%S'), DONT_FAKE_MONOTONIC='1',
                               LD_PRELOAD=FAKETIME_LIB)
            desk = subprocess.Popen([args.oravik, '--home', home], env=run_env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(rnd.uniform(0.8, 4.0) if args.activity else rnd.uniform(0.3, 3.0))
            if desk.poll() is not None:
                failures.append(f'run {run}: the desk ended by itself with {desk.returncode}')
                continue
            desk.send_signal(signal.SIGKILL)
            desk.wait()
            with sqlite3.connect(db_path) as c:
                check = c.execute('pragma integrity_check').fetchone()[0]
            if check != 'ok':
                failures.append(f'run {run}: integrity_check says {check}')
            if args.activity:
                # The dated copies of the automatic backup (written aside and renamed into place).
                for root, _, names in os.walk(home):
                    for name in names:
                        if re.fullmatch(r'.+-\d{8}\.mdb', name):
                            path = os.path.join(root, name)
                            backups_checked.add(path)
                            check = integrity(path)
                            if check != 'ok':
                                failures.append(f'run {run}: backup {name}: integrity_check says {check}')
        # Let the reader hear the last acknowledgements, then stop it so its log is complete.
        time.sleep(args.every * 2)
    finally:
        sim.send_signal(signal.SIGTERM)
        try:
            sim.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sim.kill()
        if smtp:
            smtp.stdin.close()
            try:
                smtp.wait(timeout=10)
            except subprocess.TimeoutExpired:
                smtp.kill()

    with sqlite3.connect(db_path) as c:
        stored = {r[0].strip() for r in c.execute('select Card_Cord from MH_AttendResourceRecord')}
        check = c.execute('pragma integrity_check').fetchone()[0]
    stored &= set(cards)

    sim_log.seek(0)
    sent, acked, matched, lost = [], 0, set(), []
    for line in sim_log:
        m = re.match(r'sent RS485 card (\d+)', line)
        if m:
            sent.append(m.group(1).zfill(10))
        elif line.startswith('ack ') and 'bad checksum' not in line and sent:
            acked += 1
            candidates = [c for c in sent[-2:][::-1] if c in stored and c not in matched]
            if candidates:
                matched.add(candidates[0])
            else:
                lost.append(sent[-1])
    if check != 'ok':
        failures.append(f'final integrity_check says {check}')
    if lost:
        failures.append(f'acknowledged swipes without a row: {lost}')
    print(f'durability: {args.kills} kills, {len(sent)} frames sent, {acked} acknowledged, '
          f'{len(stored)} rows stored, {len(failures)} failures')
    if args.activity:
        with sqlite3.connect(db_path) as c:
            mail_rows = c.execute('select count(*) from MH_SendMail').fetchone()[0]
        mails = len([n for n in os.listdir(mail_dir) if n.startswith('msg-')])
        print(f'durability: activity: {mails} report mails received, {mail_rows} mail log rows, '
              f'{len(backups_checked)} backup copies checked')
    for f in failures:
        print('durability: ' + f, file=sys.stderr)
    if acked == 0:
        print('durability: no frame was acknowledged, nothing was tested', file=sys.stderr)
        return 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
