#!/usr/bin/env python3
"""Runs a command with its standard error on a pseudo-terminal (80 columns) and its standard
output on a pipe; prints the command's exit status, then what reached the terminal (raw bytes,
hexadecimal) and what reached standard output, each on a line of its own."""
import fcntl, os, pty, struct, subprocess, sys, termios, threading

master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
# No line-ending translation: the test sees the bytes the program wrote.
attrs = termios.tcgetattr(slave)
attrs[1] &= ~termios.OPOST
termios.tcsetattr(slave, termios.TCSANOW, attrs)
proc = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
os.close(slave)
# Standard output is read meanwhile, so that a long output never fills the pipe and blocks the command.
out = []
reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
reader.start()
terminal = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the other end closed
        break
    if not chunk:
        break
    terminal += chunk
reader.join()
status = proc.wait()
print(status)
print(terminal.hex())
print(out[0].hex())
