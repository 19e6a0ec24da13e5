#!/usr/bin/env python3
"""The real program on a display of its own, driven by the window's keys and dialogs.

    run_save_export_report.py MARVANE MARVANE-TOOL

In a fresh temporary folder it sets the measurement period to 0.1 s (Range > Measurement
period), runs about 5 s on the simulated line (R, then Esc), saves the data file and the
text export through File > Save as, reads the text of File > Report from the X clipboard
and ends with File > Exit, answering Yes to writing the changed settings. Then it checks the files with marvane-tool: the data file
decodes, its export is byte for byte the text file the program wrote, the header lines and
the points are as the export writes them, and the report the dialog showed is the tool's.

Needs Xvfb, xdotool and xclip (scripts/deps.sh installs them); without them it prints
SKIPPED and exits 77. Every wait has a time limit, and the whole test ends within 90 s.
"""

import datetime
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WHOLE_TEST_SECONDS = 85
RUN_SECONDS = 5.0
PERIOD_TEXT = "0.1"

# The simulated line of this test: the sample valve is valve 1, which the default valve
# program holds open when stopped and at the start of a cycle, and the line is short, so
# the sample is at the electrode within the 5 s run and the report has a peak to show. The plateau is the
# electrode's potential at the sample's concentration:
#   354.96 mV + 59.16 mV * log10(0.000001 + 0.0005) = 159.7 mV.
DEVICE_SETTINGS = """\
[sample]
valve = 1
concentration = 0.0005
background = 0.000001
[line]
delay = 0.5
stages = 4
mixing = 0.3
[electrode]
e0 = 354.96
slope = 59.16
noise = 0.1
drift = 0.2
"""
PLATEAU_MV = 159.7


class Failure(Exception):
    pass


class Deadline(Exception):
    pass


def on_alarm(_signum, _frame):
    raise Deadline(f"the test did not finish within {WHOLE_TEST_SECONDS} s")


class Session:
    """Xvfb, the program and the xdotool calls that drive it."""

    def __init__(self, program, root):
        self.program = program
        self.root = root
        self.work = os.path.join(root, "work")
        os.makedirs(self.work)
        self.xvfb = None
        self.marvane = None
        self.log_path = os.path.join(root, "marvane.log")
        self.env = None

    # --- the display --------------------------------------------------------------
    def start_display(self):
        # -displayfd lets the server take the first free display number itself and
        # write it once it accepts connections: no race with other servers starting.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        end = time.monotonic() + 15
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise Failure("Xvfb did not report a display within 15 s")
            number += chunk
        os.close(read_end)
        env = dict(os.environ)
        # Folders of the test's own for everything the program and Qt keep per user: the
        # claim of the measuring system (in the runtime folder; a shared one would make two
        # tests at once refuse each other), the file dialog's state, any state kept for
        # recovery. Nothing lands outside the test, and nothing left by others is found.
        folders = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_RUNTIME_DIR": "runtime",
                   "XDG_STATE_HOME": "state", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache"}
        for variable, name in folders.items():
            env[variable] = os.path.join(self.root, name)
            os.makedirs(env[variable], mode=0o700)
        env.update(DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        # No desktop's theme: the file dialogs are Qt's own, whose keys this test uses.
        for name in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_STYLE_OVERRIDE"):
            env.pop(name, None)
        # Qt and the libraries under it (D-Bus) keep allocations to the end of the process;
        # leaks are checked in the core tests.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        self.env = env

    def start_program(self):
        with open(os.path.join(self.work, "rtqdev.ini"), "w", encoding="ascii") as f:
            f.write(DEVICE_SETTINGS)
        with open(self.log_path, "wb") as log:
            self.marvane = subprocess.Popen([self.program], cwd=self.work, env=self.env, stdout=log,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def stop(self):
        for process in (self.marvane, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def program_log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # --- xdotool ------------------------------------------------------------------
    def tool(self, *args, timeout=10, check=True):
        try:
            done = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(args)} did not answer within {timeout} s") from None
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {done.stderr.strip()}")
        return done

    def window(self, title_pattern, timeout=15):
        """The id of the visible window whose whole title matches the pattern, once it is there."""
        # Asked again and again rather than with --sync, so that a program that ended fails
        # at once instead of at the time limit.
        end = time.monotonic() + timeout
        while True:
            self.check_running()
            found = self.tool("xdotool", "search", "--onlyvisible", "--name", f"^{title_pattern}$", check=False)
            if found.stdout.split():
                return found.stdout.split()[0]
            if time.monotonic() > end:
                raise Failure(f"no window '{title_pattern}' appeared within {timeout} s; "
                              f"visible windows: {self.titles()}")
            time.sleep(0.1)

    def visible(self):
        # Every visible window, named or not (a popup menu has no name).
        found = self.tool("xdotool", "search", "--onlyvisible", "--name", "", check=False)
        return set(found.stdout.split())

    def titles(self):
        return [self.tool("xdotool", "getwindowname", w, check=False).stdout.strip() for w in sorted(self.visible())]

    def gone(self, window, what, timeout=10):
        end = time.monotonic() + timeout
        while window in self.visible():
            if time.monotonic() > end:
                raise Failure(f"{what} is still open after {timeout} s; visible windows: {self.titles()}")
            time.sleep(0.1)

    def keys(self, window, *keys):
        # There is no window manager: a window has the keys only once it has the focus.
        self.tool("xdotool", "windowfocus", "--sync", window)
        self.tool("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, window, text):
        self.tool("xdotool", "windowfocus", "--sync", window)
        self.tool("xdotool", "type", "--delay", "15", text, timeout=30)

    def menu(self, main, menu_key, item_key):
        """Opens a menu of the menu bar by Alt and its letter, and runs an item by its letter."""
        before = self.visible()
        self.keys(main, "alt+" + menu_key)
        # The item's letter goes to the popup only once it is open; pressed earlier, it
        # would reach the main window, where plain letters are commands.
        end = time.monotonic() + 10
        while not self.visible() - before:
            if time.monotonic() > end:
                raise Failure(f"Alt+{menu_key} opened no menu within 10 s")
            time.sleep(0.05)
        time.sleep(0.2)
        self.tool("xdotool", "key", item_key)

    def clipboard(self):
        done = self.tool("xclip", "-o", "-selection", "clipboard", timeout=5, check=False)
        return done.stdout if done.returncode == 0 else ""

    def check_running(self):
        if self.marvane and self.marvane.poll() is not None:
            raise Failure(f"the program ended with status {self.marvane.returncode}")

    def save_screen(self, path):
        if shutil.which("import") and self.env:
            subprocess.run(["import", "-window", "root", path], env=self.env, timeout=10, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def drive(s):
    """The operator's steps; returns the two files written and the report text the dialog showed."""
    main = s.window("Marvane")

    # Range > Measurement period: the PERIOD dialog takes 0.1; Enter is its OK.
    s.menu(main, "r", "m")
    period = s.window("Measurement period")
    s.keys(period, "ctrl+a")
    s.type(period, PERIOD_TEXT)
    s.keys(period, "Return")
    # A refused value would leave the dialog open under a message box.
    s.gone(period, "the PERIOD dialog")

    # R runs, Esc stops.
    s.keys(main, "r")
    time.sleep(RUN_SECONDS)
    s.keys(main, "Escape")
    time.sleep(0.5)

    # File > Save as, the first type (the data file), selected when the dialog opens.
    # The focus is in the file name; a full path and Enter save. The names are chosen so
    # that neither is the beginning of a file already in the folder: the name's completer
    # then shows no list that would take the Enter.
    data_path = os.path.join(s.work, "measured.wvd")
    text_path = os.path.join(s.work, "measured.txt")
    s.menu(main, "f", "a")
    dialog = s.window("Save As")
    s.type(dialog, data_path)
    s.keys(dialog, "Return")
    s.window(re.escape("Marvane - [measured.wvd]"))

    # Save as again, now the text type. The dialog opens on the type chosen last (the data
    # file). With the name still empty the Save button is disabled and out of the tab
    # chain, so Tab goes from the file name straight to "Files of type"; Down there takes
    # the next type (as a choice in the list does, the default suffix follows) and
    # Shift+Tab goes back to the file name. The type decides what is written, not the
    # name's ending.
    s.menu(main, "f", "a")
    dialog = s.window("Save As")
    s.keys(dialog, "Tab")
    s.keys(dialog, "Down")
    s.keys(dialog, "shift+Tab")
    s.type(dialog, text_path)
    s.keys(dialog, "Return")
    s.gone(dialog, "the Save As dialog of the text export")
    # A text export is no save of the data: the caption stays.
    s.window(re.escape("Marvane - [measured.wvd]"))

    # File > Report: a click into the report box, select all, copy, and the X clipboard.
    s.menu(main, "f", "r")
    report = s.window("Report")
    s.tool("xdotool", "mousemove", "--window", report, "150", "200", "click", "1")
    s.keys(report, "ctrl+a", "ctrl+c")
    shown = ""
    end = time.monotonic() + 5
    while not shown.startswith("Peak") and time.monotonic() < end:
        time.sleep(0.1)
        shown = s.clipboard()
    if not shown.startswith("Peak"):
        raise Failure(f"the clipboard holds no report after Ctrl+C: {shown!r}")
    # Esc closes the dialog without taking its parameters.
    s.keys(report, "Escape")
    s.gone(report, "the Report dialog")

    # File > Exit: the data is saved, so there is no question about it; the period set
    # above makes the settings differ from the settings file (there is none yet), so the
    # program asks whether to write them. Y is the box's Yes.
    s.menu(main, "f", "x")
    question = s.window("Marvane")
    s.keys(question, "y")
    try:
        status = s.marvane.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end within 10 s of Exit; visible windows: {s.titles()}") from None
    if status != 0:
        raise Failure(f"the program ended with status {status}")
    return data_path, text_path, shown


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def check_files(tool, work, data_path, text_path, shown, started, ended):
    failures = []

    def run_tool(*args):
        done = subprocess.run([tool, *args], capture_output=True, timeout=20)
        if done.returncode != 0:
            raise Failure(f"marvane-tool {' '.join(args)} failed: {done.stderr.decode(errors='replace')}")
        return done.stdout

    info = run_tool("info", data_path).decode()
    counted = re.search(r"^Points:\s+(\d+)", info, re.M)
    if not counted:
        raise Failure("marvane-tool info names no point count:\n" + info)
    points = int(counted.group(1))
    check(30 <= points <= 60, f"{points} points in about {RUN_SECONDS} s at {PERIOD_TEXT} s", failures)
    check(re.search(r"^Period:\s+0\.1 s$", info, re.M), "the data file's period is not 0.1 s:\n" + info, failures)

    with open(text_path, "rb") as f:
        written = f.read()
    exported = run_tool("export", data_path)
    check(written == exported, "the program's text export differs from marvane-tool export of its data file",
          failures)

    # The export's lines, each ended by CR LF.
    check(written.endswith(b"\r\n"), "the text export does not end with CR LF", failures)
    lines = written.decode("latin-1").split("\r\n")[:-1]
    check(all("\n" not in line and "\r" not in line for line in lines), "a line of the export is not ended by CR LF",
          failures)
    header = lines[:17]
    check(len(lines) == 17 + points, f"{len(lines)} lines for {points} points", failures)
    check(header[0] == "Marvane", f"line 1 is {header[0]!r}", failures)
    # The run's start: the date with month and day of two digits, the hour without a
    # leading zero; it lies within this test.
    stamp = re.fullmatch(r"Date: (\d{4})\.(\d\d)\.(\d\d)", header[1])
    clock = re.fullmatch(r"Time: (0|[1-9]|1\d|2[0-3]):([0-5]\d):([0-5]\d)", header[2])
    check(stamp, f"line 2 is {header[1]!r}", failures)
    check(clock, f"line 3 is {header[2]!r}", failures)
    if stamp and clock:
        run_start = datetime.datetime(*(int(g) for g in stamp.groups() + clock.groups()))
        check(started.replace(microsecond=0) <= run_start <= ended,
              f"the run's start {run_start} lies outside the test's {started} to {ended}", failures)
    # The default method's potential axis, -100 to 300 mV, gives millivolts.
    expected = ["Name: ", "Operator: ", "", "", "", "", "", "", "Potential shift: 0.0 mV", "Damping:  0",
                "Period:   0.1", "", "Time\tPotential", "[s]\t[mV]"]
    check(header[3:] == expected, f"lines 4 to 17 are {header[3:]!r}, expected {expected!r}", failures)

    # The points: seconds with 2 decimals in 7 places, millivolts with 1 decimal in 9.
    times, potentials = [], []
    for line in lines[17:]:
        m = re.fullmatch(r"( *-?\d+\.\d\d)\t( *-?\d+\.\d)", line)
        if not m or len(m.group(1)) != 7 or len(m.group(2)) != 9:
            failures.append(f"point line {line!r} is not 7 and 9 places wide")
            break
        times.append(float(m.group(1)))
        potentials.append(float(m.group(2)))
    if times:
        steps = [b - a for a, b in zip(times, times[1:])]
        check(0.0 <= times[0] <= 0.3, f"the first point is at {times[0]} s", failures)
        check(all(step > 0 for step in steps), "the points' times do not rise", failures)
        check(abs(sum(steps) / len(steps) - 0.1) < 0.02, f"the mean step is {sum(steps) / len(steps):.3f} s", failures)
        # The sample valve is open in the stop state too, so the sample flows from the
        # program's start on and the electrode is at the sample's plateau by the run's end.
        check(abs(max(potentials) - PLATEAU_MV) <= 3, f"the highest potential is {max(potentials)} mV",
              failures)

    # The dialog's text box holds line feeds where the report has CR LF.
    report = run_tool("report", data_path).decode("latin-1")
    check(shown == report.replace("\r\n", "\n"),
          f"the Report dialog showed\n{shown}\nmarvane-tool report gives\n{report}", failures)
    rows = report.split("\r\n")
    check(rows[:3] == ["Peak\tTime\tHeight\tArea", "number\t[s]\t[mV]\t[mVs]", "\t".join(["-" * 9] * 4)],
          f"the report's header is {rows[:3]!r}", failures)
    peak = re.fullmatch(r"1\t(\d+\.\d)\t(\d+\.\d)\t(-?\d+\.\d+)", rows[3] if len(rows) > 3 else "")
    check(peak and abs(float(peak.group(2)) - PLATEAU_MV) <= 3,
          f"the report's first row {rows[3:4]!r} is not a peak at the sample's plateau", failures)

    # The settings file was written at Exit, after the operator's Yes: one whole record.
    settings = os.path.join(work, "merkon.ini")
    check(os.path.exists(settings) and os.path.getsize(settings) == 16658,
          "merkon.ini was not written at Exit after Yes", failures)
    return failures, points


def main():
    if len(sys.argv) != 3:
        print("usage: run_save_export_report.py MARVANE MARVANE-TOOL", file=sys.stderr)
        return 2
    program, tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for needed, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xclip", "xclip")):
        if not shutil.which(needed):
            print(f"SKIPPED: {needed} is not installed (Debian package {package}; scripts/deps.sh installs it)")
            return SKIP

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(WHOLE_TEST_SECONDS)
    began = time.monotonic()
    root = tempfile.mkdtemp(prefix="marvane-e2e-")
    s = Session(program, root)
    try:
        s.start_display()
        started = datetime.datetime.now()
        s.start_program()
        data_path, text_path, shown = drive(s)
        ended = datetime.datetime.now()
        failures, points = check_files(tool, s.work, data_path, text_path, shown, started, ended)
        signal.alarm(0)
    except (Failure, Deadline, OSError) as e:
        signal.alarm(0)
        picture = os.path.join(os.getcwd(), "e2e_failure.png")
        s.save_screen(picture)
        print(f"FAILED: {e}")
        if os.path.exists(picture):
            print(f"The screen at the failure: {picture}")
        print("The program's output:\n" + s.program_log())
        return 1
    finally:
        s.stop()
        shutil.rmtree(root, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    if failures:
        return 1
    print(f"{points} points saved, exported and reported alike ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
