"""Falvora as a user runs it: a virtual X screen of 1366 x 768 with a window
manager (openbox), the simulated camera, driven with xdotool.

- Minimising the acquisition window minimises that window only, and File >
  Exit then ends the process although the acquisition window (minimised) and
  the canvas map still exist; the next start shows its main window.
- A start that finds a running Falvora which shows no window (it refuses the
  "show" request, as one does on its way out) does not end silently: it waits
  for that one to end and shows its own window, or says that it cannot.
- A runtime folder that others may enter cannot be used: the simulated
  camera's configuration files go to a private folder of their own, never
  into the working folder, and the camera comes on line.
"""

import os
import pathlib
import shutil
import signal
import socket
import struct
import subprocess
import threading
import time

import pytest

from tool_runner import tool_path

pytestmark = pytest.mark.skipif(
    not all(shutil.which(p) for p in ("Xvfb", "openbox", "xdotool", "xprop")),
    reason="needs Xvfb, openbox, xdotool and xprop (tools/install-deps.sh --test)")

# Where the main window's controls lie, in its client coordinates (the
# window's default size and the suite's own font make the layout fixed).
ACQUISITION_TAB = (272, 272)
OPEN_ACQUISITION_WINDOW = (237, 305)


# What the programs and the window manager do in answer may take a while on a
# machine whose every core is busy; a wait ends as soon as its condition holds.
LONG = 120


def wait_for(what, timeout, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Screen:
    """A virtual X screen with openbox, a fresh profile and the simulated camera."""

    def __init__(self, folder):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
            pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        root = pathlib.Path(folder)
        self.root = root
        config = root / "config"
        run = root / "run"
        (config / "Quorivantel").mkdir(parents=True)
        (root / "data").mkdir()
        run.mkdir(mode=0o700)
        # Answered before: the question about the operating system's language.
        (config / "Quorivantel" / "Falvora.ini").write_text("[Tarqo]\nEngMode=1\n")
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        QUORIVANTEL_ROOT=str(root / "data"), XDG_CONFIG_HOME=str(config),
                        XDG_RUNTIME_DIR=str(run), QUORIVANTEL_SIM_CAMERA="1")
        self.env.pop("QV_AUTOCLOSE_MS", None)
        self.socket = run / "quorivantel" / "Falvora.sock"
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        assert wait_for(lambda: self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
                        .find("window id") >= 0, LONG), "openbox did not start"
        self.programs = []

    def x(self, *args):
        res = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return res.stdout

    def start(self, cwd=None):
        log = open(self.root / f"falvora{len(self.programs)}.log", "w")
        p = subprocess.Popen([str(tool_path("Falvora"))], env=self.env, cwd=cwd,
                             stdout=log, stderr=subprocess.STDOUT)
        self.programs.append(p)
        return p

    def log(self, n):
        return (self.root / f"falvora{n}.log").read_text()

    def windows(self, name):
        return [int(w) for w in self.x("xdotool", "search", "--onlyvisible", "--name", name).split()]

    def menu_open(self, program):
        """A drop-down menu of the program (a menu of its menu bar) is on the screen."""
        return any("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" in self.x("xprop", "-id", w, "_NET_WM_WINDOW_TYPE")
                   for w in self.x("xdotool", "search", "--onlyvisible", "--pid", str(program.pid)).split())

    def state(self, window):
        """"Normal" or "Iconic" (the window manager's WM_STATE)."""
        out = self.x("xprop", "-id", str(window), "WM_STATE")
        return "Iconic" if "Iconic" in out else "Normal" if "Normal" in out else out

    def click(self, window, at):
        self.x("xdotool", "mousemove", "--window", str(window), str(at[0]), str(at[1]), "click", "1")

    def main_window(self, timeout=LONG):
        found = wait_for(lambda: self.windows(r"Falvora\(.*\)$"), timeout)
        assert found, "no main window"
        return found[0]

    def close(self):
        for p in self.programs:
            if p.poll() is None:
                p.kill()
                p.wait()
        for p in (self.wm, self.xvfb):
            p.send_signal(signal.SIGTERM)
            p.wait()


@pytest.fixture
def screen(tmp_path):
    s = Screen(tmp_path)
    yield s
    s.close()


def exit_by_menu(screen, main, program):
    screen.x("xdotool", "windowactivate", "--sync", str(main))
    screen.x("xdotool", "key", "--window", str(main), "alt+f")
    # The File menu is on the screen before its item's key is typed.
    assert wait_for(lambda: screen.menu_open(program), LONG), "the File menu did not open"
    screen.x("xdotool", "key", "x")


def open_acquisition_window(screen, main):
    # The first clicks may come before the window takes input: tried again.
    found = []
    end = time.monotonic() + LONG
    while not found and time.monotonic() < end:
        screen.click(main, ACQUISITION_TAB)
        time.sleep(0.5)
        screen.click(main, OPEN_ACQUISITION_WINDOW)
        found = wait_for(lambda: screen.windows("^Acquisition$"), 5)
    assert found, "the acquisition window did not open"
    return found[0]


def test_minimise_of_the_acquisition_window_then_exit_ends_the_program(screen):
    first = screen.start()
    main = screen.main_window()
    acquisition = open_acquisition_window(screen, main)

    # What the window's minimise button does: ask the window manager.
    screen.x("xdotool", "windowminimize", str(acquisition))
    assert wait_for(lambda: screen.state(acquisition) == "Iconic", LONG)
    time.sleep(1.5)
    assert screen.state(acquisition) == "Iconic", "the acquisition window came back"
    assert screen.state(main) == "Normal", "the main window was minimised with it"
    assert screen.windows("Canvas Map"), "the canvas map is open"

    exit_by_menu(screen, main, first)
    assert wait_for(lambda: first.poll() is not None, LONG), \
        "Falvora still runs after File > Exit"
    assert first.returncode == 0, screen.log(0)

    # The next start shows its window.
    second = screen.start()
    main = screen.main_window()
    assert second.poll() is None
    exit_by_menu(screen, main, second)
    assert wait_for(lambda: second.poll() is not None, LONG)
    assert second.returncode == 0


class WindowlessInstance:
    """Listens where a running Falvora does and refuses every request, as a
    Falvora on its way out (no window) does."""

    def __init__(self, path):
        path.parent.mkdir(mode=0o700, exist_ok=True)
        self.path = path
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(str(path))
        self.server.listen(8)
        self.requests = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with conn:
                data = b""
                try:
                    while True:
                        chunk = conn.recv(4096)
                        if not chunk:
                            break
                        data += chunk
                        while len(data) >= 8:
                            n = struct.unpack_from("<I", data, 4)[0]
                            if len(data) < 8 + n:
                                break
                            self.requests.append(data[:4].decode())
                            data = data[8 + n:]
                            conn.sendall(b"\x00")
                except OSError:
                    pass

    def end(self):
        self.server.close()
        self.path.unlink(missing_ok=True)


def test_a_start_waits_for_a_windowless_falvora_to_end_and_shows_its_window(screen):
    other = WindowlessInstance(screen.socket)
    p = screen.start()
    assert wait_for(lambda: "show" in other.requests, LONG), "the start did not ask to show"
    time.sleep(1)
    assert p.poll() is None, "the start ended although no window was shown"
    other.end()
    main = screen.main_window()
    assert p.poll() is None
    exit_by_menu(screen, main, p)
    assert wait_for(lambda: p.poll() is not None, LONG)
    assert p.returncode == 0


def test_a_start_says_so_when_a_windowless_falvora_does_not_end(screen):
    other = WindowlessInstance(screen.socket)
    p = screen.start()
    box = wait_for(lambda: screen.windows("^Falvora$"), LONG)
    assert box, "no message"
    assert p.poll() is None
    screen.x("xdotool", "windowactivate", "--sync", str(box[0]))
    screen.x("xdotool", "key", "--window", str(box[0]), "Return")
    assert wait_for(lambda: p.poll() is not None, LONG)
    assert p.returncode != 0
    assert not screen.windows(r"Falvora\(.*\)$")
    other.end()


def test_an_unusable_runtime_folder_keeps_the_camera_files_out_of_the_working_folder(screen):
    runtime = screen.root / "run" / "quorivantel"
    runtime.mkdir()
    runtime.chmod(0o755)
    work = screen.root / "work"
    work.mkdir()
    p = screen.start(cwd=work)
    main = screen.main_window()
    # The camera is on line (its FPGA files were found): its page and window.
    open_acquisition_window(screen, main)
    assert p.poll() is None
    assert sorted(x.name for x in work.iterdir()) == []
    assert not (runtime / "hx02-sim").exists()
