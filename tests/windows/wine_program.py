"""A run of the Windows program under wine, for the scripts that test it as a user on the test
command's X server: a folder of its own holding a copy of the program (and any files it needs),
the program's output in a file there, and the program ended whatever the script found."""
import os
import shutil
import subprocess
import time

from x11_windows import X11


def wait_for(condition, seconds):
    """The first true value of condition(), asked every 0.2 s for at most seconds; else None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return None


def open_display():
    """The test command's X server, or None once the reason is printed."""
    if not os.environ.get("DISPLAY"):
        print("needs the test command's X server (DISPLAY)")
        return None
    x11 = X11()
    if not x11.display:
        print("cannot open the display %s" % os.environ["DISPLAY"])
        return None
    return x11


class WineProgram:
    """Starts wine's run of a copy of program in folder (made afresh, with the files beside it)."""

    def __init__(self, wine, program, folder, files=(), environment=None):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy(program, copy)
        for path in files:
            shutil.copy(path, folder)
        self.folder = folder
        self.log_path = os.path.join(folder, "output.txt")
        with open(self.log_path, "wb") as log:
            self.run = subprocess.Popen([wine, copy], cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, env=environment)

    def output(self):
        """What the program printed so far, its lines ended with "\\n"."""
        with open(self.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def fail(self, reason):
        print("%s\n--- the program's output:\n%s" % (reason, self.output()))
        return 1

    def expect_end(self, expected, seconds, after):
        """0 once the program has ended with status expected within seconds; else 1, with the reason
        (after names what the program was to end after: "its window was closed")."""
        try:
            status = self.run.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return self.fail("the program did not end after %s" % after)
        if status != expected:
            return self.fail("the program ended with status %d, not %d, after %s" % (status, expected, after))
        return 0

    def end(self):
        """Kills the program if it still runs."""
        if self.run.poll() is None:
            self.run.kill()
            self.run.wait()
