#!/usr/bin/python3
"""Runs a command and waits for every process it leaves behind, so that their CPU time counts
in this process's children's (rusage): lftp's SFTP leaves its ssh processes running when it
exits, which would otherwise end unwaited-for and uncounted.

Usage: reap_all.py COMMAND [ARGUMENT...]; exits with COMMAND's status.
"""

import ctypes
import os
import subprocess
import sys

PR_SET_CHILD_SUBREAPER = 36


def main():
    # Orphans of the command become this process's children, to be waited for below.
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("reap_all.py: prctl: " + os.strerror(ctypes.get_errno()))
    status = subprocess.call(sys.argv[1:])
    while True:
        try:
            os.wait()
        except ChildProcessError:
            return status


if __name__ == "__main__":
    sys.exit(main())
