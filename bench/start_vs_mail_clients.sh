#!/usr/bin/env bash
# The program's start beside the mail clients a Linux user would otherwise
# start: Claws Mail and Thunderbird, in turns on one private Xvfb screen.
#
#   bench/start_vs_mail_clients.sh [ROUNDS]   (ROUNDS=7, BUILD_DIR=build-bench; NO_BUILD=1 uses the program as built)
#
# What is timed, the same way for all three: from just before the process is
# started to the moment its first top-level window is mapped on the screen
# (an X MapNotify event, read from the root window's substructure events, of
# a window whose _NET_WM_PID is the started process or one of its children;
# menus, tooltips and other override-redirect windows do not count). Two
# figures are kept: the first visible window, of any size (the program's is
# its splash screen, each peer's its main window), and the first of at least
# 400 x 300 pixels (the main window). The goal is judged on the first, the
# same rule for all three; the main windows' ratio is printed beside it. Xvfb
# has no window manager, so a window is mapped as soon as the program asks.
#
# Each program runs as a desktop user starts it (the program without
# parameters), under a session bus of its own, in a home of its own in a
# temporary folder that is past its first run: the program's with its
# settings naming a sender address and no mail program (so that the set-up
# wizard does not open), Claws Mail's with an account and a mailbox,
# Thunderbird's with a profile and preferences that keep its first-run and
# default-client questions away. Each is started once and ended before the
# timed rounds, so that its first run (database, profile, caches) is behind
# them. Then each round starts the three in turn, the order rotating from
# round to round; every run is left 2 s to finish its start, then ended
# (SIGTERM to its process group, SIGKILL after 60 s) before the next starts.
#
# Xvfb, dbus-run-session, Claws Mail, Thunderbird and python3-xlib are
# installed with apt-get when they are missing and this runs as root;
# otherwise the script says what is missing and stops. It prints the medians
# and the program's share of each peer's, and ends with status 1 when the
# program's first window comes later than half of Claws Mail's.
set -euo pipefail
cd "$(dirname "$0")/.."

ROUNDS=${1:-7}
BUILD_DIR=${BUILD_DIR:-build-bench}

# python3-xlib is the system's Python's.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v dbus-run-session >/dev/null || need+=(dbus-bin dbus-daemon)
command -v claws-mail >/dev/null || need+=(claws-mail)
command -v thunderbird >/dev/null || need+=(thunderbird)
"$PYTHON" -c 'import Xlib' 2>/dev/null || need+=(python3-xlib)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing ${need[*]} ..."
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
  else
    echo "missing: ${need[*]}" >&2
    exit 2
  fi
fi

if [ -z "${NO_BUILD:-}" ]; then
  echo "Building vandor-relay in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target vandor-relay >/dev/null
fi
PROGRAM="$(cd "$BUILD_DIR" && pwd)/vandor-relay"

. bench/private_x_display.sh
start_private_x_display

DISPLAY="$XVFB_DISPLAY" dbus-run-session -- "$PYTHON" - "$ROUNDS" "$PROGRAM" <<'EOF'
import atexit, os, select, shutil, signal, statistics, subprocess, sys, tempfile, time
from Xlib import X, display

rounds, program = int(sys.argv[1]), sys.argv[2]
MAIN_WIDTH, MAIN_HEIGHT = 400, 300

dpy = display.Display()
dpy.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
NET_WM_PID = dpy.intern_atom('_NET_WM_PID')
dpy.sync()

def family(pid):
    """The process and all its descendants."""
    parents = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as f:
                    parents[int(entry)] = int(f.read().rsplit(')', 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    members, grew = {pid}, True
    while grew:
        grew = False
        for child, parent in parents.items():
            if parent in members and child not in members:
                members.add(child)
                grew = True
    return members

def window_pid(window):
    try:
        prop = window.get_full_property(NET_WM_PID, X.AnyPropertyType)
        return int(prop.value[0]) if prop else None
    except Exception:
        return None

titles = {}   # the main window each program showed last

def run(name, command, env, settle=0.0, timeout=180.0):
    """Starts command; returns the seconds to its first mapped window and to
    its first main-sized one (None where none came), then ends it."""
    while dpy.pending_events():
        dpy.next_event()
    started = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    first = main = None
    seen = []   # the windows it mapped, for a report when no main window came
    deadline = started + timeout
    while main is None and proc.poll() is None and time.monotonic() < deadline:
        if not dpy.pending_events():
            select.select([dpy], [], [], max(0.0, min(1.0, deadline - time.monotonic())))
            if not dpy.pending_events():
                continue
        event = dpy.next_event()
        at = time.monotonic()
        if event.type != X.MapNotify or event.override:
            continue
        if window_pid(event.window) not in family(proc.pid):
            continue
        if first is None:
            first = at - started
        try:
            seen.append(event.window.get_wm_name() or '(no title)')
        except Exception:
            pass
        try:
            geometry = event.window.get_geometry()
        except Exception:
            continue
        if geometry.width >= MAIN_WIDTH and geometry.height >= MAIN_HEIGHT:
            main = at - started
            try:
                titles[name] = event.window.get_wm_name() or ''
            except Exception:
                titles[name] = ''
            titles[name] = f'"{titles[name]}" {geometry.width} x {geometry.height}'
    if settle:
        time.sleep(settle)
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(60)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    except ProcessLookupError:
        proc.wait()
    if main is None:
        sys.exit(f"{name}: no main window within {timeout:.0f} s (windows mapped: {seen})")
    return first, main

work = tempfile.mkdtemp(prefix='start-vs-mail-clients-')
atexit.register(shutil.rmtree, work, True)
def home(name):
    h = os.path.join(work, name)
    env = dict(os.environ, HOME=h, XDG_CONFIG_HOME=h + '/.config', XDG_DATA_HOME=h + '/.local/share',
               XDG_CACHE_HOME=h + '/.cache', XDG_RUNTIME_DIR=h + '/runtime')
    for d in ('.config', '.local/share', '.cache'):
        os.makedirs(os.path.join(h, d), exist_ok=True)
    os.makedirs(h + '/runtime', mode=0o700, exist_ok=True)
    return h, env

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)

# The program: a sender address and no mail program chosen.
vr_home, vr_env = home('vandor-relay')
write(vr_home + '/.local/share/Orvelt/Vandor Relay/Settings.ini',
      '[Defaults]\r\nDefaultEmailAddress=bench@example.com\r\n[Servers]\r\nEmailSoftware=0\r\n')

# Claws Mail: one account and an MH mailbox.
cm_home, cm_env = home('claws-mail')
for folder in ('inbox', 'sent', 'queue', 'trash', 'draft'):
    os.makedirs(f'{cm_home}/Mail/{folder}', exist_ok=True)
write(cm_home + '/cfg/accountrc',
      '[Account: 1]\naccount_name=bench@example.com\nis_default=1\nname=Bench User\naddress=bench@example.com\n'
      'protocol=0\nreceive_server=127.0.0.1\nsmtp_server=127.0.0.1\nuser_id=bench\n')
write(cm_home + '/cfg/folderlist.xml',
      '<?xml version="1.0" encoding="UTF-8"?>\n<folderlist>\n<folder type="mh" name="Mailbox" path="Mail" collapsed="0">\n'
      + ''.join(f'<folderitem type="{t}" name="{n}" path="{n}"/>\n'
                for t, n in (('inbox', 'inbox'), ('outbox', 'sent'), ('queue', 'queue'), ('trash', 'trash'),
                             ('draft', 'draft')))
      + '</folder>\n</folderlist>\n')

# Thunderbird: a profile of its own, without the first-run and default-client questions.
tb_home, tb_env = home('thunderbird')
write(tb_home + '/profile/user.js', ''.join(f'user_pref("{k}", {v});\n' for k, v in (
    ('mail.shell.checkDefaultClient', 'false'), ('mail.rights.version', '1'), ('mail.provider.enabled', 'false'),
    ('mailnews.start_page.enabled', 'false'), ('app.update.enabled', 'false'), ('app.update.auto', 'false'),
    ('datareporting.policy.dataSubmissionEnabled', 'false'), ('toolkit.telemetry.reportingpolicy.firstRun', 'false'),
    ('browser.shell.checkDefaultBrowser', 'false'))))

programs = [
    ('Vandor Relay', [program], vr_env),
    ('Claws Mail', ['claws-mail', '--alternate-config-dir', cm_home + '/cfg'], cm_env),
    ('Thunderbird', ['thunderbird', '--no-remote', '--profile', tb_home + '/profile'], tb_env),
]

print(f'first runs (not timed) in {work} ...', flush=True)
for name, command, env in programs:
    run(name, command, env, settle=10.0)

times = {name: ([], []) for name, _, _ in programs}
for r in range(rounds):
    order = programs[r % len(programs):] + programs[:r % len(programs)]
    for name, command, env in order:
        first, main = run(name, command, env, settle=2.0)
        times[name][0].append(first * 1000)
        times[name][1].append(main * 1000)
    print(f'round {r + 1} of {rounds}: ' +
          ', '.join(f'{n} {times[n][0][-1]:.0f}/{times[n][1][-1]:.0f} ms' for n, _, _ in programs), flush=True)

load = open('/proc/loadavg').read().split()[0]
print(f'\nwindows mapped, median of {rounds} rounds in turns (load average {load}):')
first_median = {name: statistics.median(times[name][0]) for name, _, _ in programs}
main_median = {name: statistics.median(times[name][1]) for name, _, _ in programs}
for name, _, _ in programs:
    first, main = times[name]
    print(f'  {name:13s} first window {first_median[name]:7.1f} ms ({min(first):.1f}-{max(first):.1f}), '
          f'main window {main_median[name]:7.1f} ms ({min(main):.1f}-{max(main):.1f}); {titles[name]}')
for peer in ('Claws Mail', 'Thunderbird'):
    print(f'  Vandor Relay / {peer}: first window {first_median["Vandor Relay"] / first_median[peer]:.3f}, '
          f'main window {main_median["Vandor Relay"] / main_median[peer]:.3f}')
goal = first_median['Vandor Relay'] <= 0.5 * first_median['Claws Mail']
print('goal (the first window within half of Claws Mail\'s): ' + ('met' if goal else 'NOT met') +
      '; main window within half: ' + ('yes' if main_median['Vandor Relay'] <= 0.5 * main_median['Claws Mail'] else 'no'))
sys.exit(0 if goal else 1)
EOF
