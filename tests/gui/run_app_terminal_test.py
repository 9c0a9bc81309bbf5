#!/usr/bin/env python3
"""scripts/run-app at a terminal of its own (a pseudo-terminal), as a newcomer
starts it: Ctrl-C typed there reaches the program alone, whose quit then finds
pcscd and both emulated drives still there and locks them (each drive answers
the lock's state read), and run-app ends with the program's status 0 once the
program has ended.

    run_app_terminal_test.py BUILD_DIR
"""
import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Terminal:
    """run-app on the child side of a pseudo-terminal; what it prints is kept."""

    def __init__(self, args, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe(args[0], args, env)
            finally:
                os._exit(127)
        self.text = ""
        self.status = None

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the other side closed
            data = b""
        self.text += data.decode("utf-8", "replace")

    def wait_for(self, what, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if what():
                return True
            self.read(0.2)
            if self.ended():
                return what()
        return what()

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
        return self.status is not None

    def end(self):
        """Asks run-app to end (its program quits, then the rest), then ends
        by SIGKILL what is left of it, in its own session or not."""
        if self.ended():
            return
        left = descendants(self.pid)
        os.kill(self.pid, signal.SIGTERM)
        ended = self.wait_for(self.ended, 30)
        for pid in ([] if ended else [self.pid]) + left:
            if alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        if not ended:
            os.waitpid(self.pid, 0)


def descendants(root):
    """The processes below ROOT, whatever session they run in."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The name may hold blanks: the parent follows its closing parenthesis.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def alive(pid):
    """Running, not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def main():
    build = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="run-app-terminal.")
    work = os.path.join(scratch, "work")
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = dict(os.environ)
    # Without a display, as on a fresh machine: run-app makes its own.
    for name in (
        "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"
    ):
        env.pop(name, None)
    env.update({"HOME": home, "RUN_APP_BUILT": build, "RUN_APP_WORK": work, "TERM": "xterm"})
    log_path = os.path.join(work, "program.log")
    log = lambda: read_text(log_path)
    terminal = Terminal([os.path.join(ROOT, "scripts", "run-app")], env)
    failures = []
    try:
        if not terminal.wait_for(lambda: "run-app: type" in terminal.text, 180):
            failures.append("run-app did not come to its prompt")
        # Both drives stored by the program.
        elif not terminal.wait_for(lambda: log().count("The Device added to Store") >= 2, 60):
            failures.append("the program did not store both drives")
        else:
            environment = descendants(terminal.pid)
            os.write(terminal.fd, b"\x03")  # Ctrl-C: SIGINT to the terminal's foreground group
            if not terminal.wait_for(terminal.ended, 90):
                failures.append("run-app did not end within 90 s of Ctrl-C")
            else:
                # pcscd, the drives and the display ended with run-app, after the program.
                left = [pid for pid in environment if alive(pid)]
                if left:
                    failures.append("processes of run-app's left running: %s" % left)
        text = log()
        if terminal.ended():
            if not os.WIFEXITED(terminal.status) or os.WEXITSTATUS(terminal.status) != 0:
                failures.append("run-app ended with %s, not status 0" % (
                    "status %d" % os.WEXITSTATUS(terminal.status) if os.WIFEXITED(terminal.status)
                    else "signal %d" % os.WTERMSIG(terminal.status)))
            if "Received hard signal 2." not in text:
                failures.append("the program's quit did not come from SIGINT")
            if "left unlocked" in text:
                failures.append("a drive was left unlocked")
            quitting = text.find("Quitting: no further command is sent to a device")
            after = text[quitting:] if quitting >= 0 else ""
            # The lock's commands answered: at least its first, the partition's
            # state, by each drive (their lines may interleave).
            answered = re.findall(r"rapdu data: [^\n]*SW 9000", after)
            if len(answered) < 2:
                failures.append("%d answer(s) of a drive after the quit, not one of each drive's lock"
                                % len(answered))
    finally:
        terminal.end()
    if failures:
        print("run-app at its terminal:\n" + terminal.text[-3000:])
        print("program log (end):\n" + log()[-6000:])
        for f in failures:
            print("FAILED: " + f)
        shutil.rmtree(scratch, ignore_errors=True)
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print("run-app ended with status 0 after Ctrl-C; both drives answered their lock")
    return 0


if __name__ == "__main__":
    sys.exit(main())
