#!/usr/bin/env python3
"""Runs a command on a terminal of its own (a pseudo-terminal) and types a line once it
has asked for it: on_a_terminal.py PROMPT LINE COMMAND ARGS... Writes what the terminal
showed to standard output and exits with the command's status (125 when the prompt never
came)."""
import os
import pty
import select
import sys
import time

prompt, line, command = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)
shown = b""
typed = False
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.1)
    if ready:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
    if not typed and prompt in shown:
        os.write(fd, line + b"\n")
        typed = True
_, status = os.waitpid(pid, 0)
sys.stdout.write(shown.decode("utf-8", "replace"))
sys.exit(os.waitstatus_to_exitcode(status) if typed else 125)
