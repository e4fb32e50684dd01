"""Stops a download part way from its progress handler, then resumes it where it ended.

Usage: cancel_resume.py URL FILE [PERCENT]   (stops once PERCENT has arrived; 25 by default)
"""

import os
import sys

import skiffline


def report(e: skiffline.Error) -> int:
    print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
    return 1


def stop_at(http: skiffline.HTTP, percent: float) -> None:
    """Cancels the download of http once percent of it has arrived, once."""
    armed = True

    def progress(factor: float) -> None:
        nonlocal armed
        print("progress %g%%" % factor)
        if armed and factor >= percent:
            armed = False
            http.Cancel()  # the Download ends with Error 12017 before its next chunk

    http.FileProgress = progress  # a callable as the handler of one event


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print("usage: cancel_resume.py URL FILE [PERCENT]", file=sys.stderr)
        return 2
    file = sys.argv[2]
    http = skiffline.HTTP()
    stop_at(http, float(sys.argv[3]) if len(sys.argv) == 4 else 25.0)
    try:
        http.Connect(sys.argv[1])
        http.OpenRequest()
        http.Download(file, OverWriteIfPresent=True)
        print("finished before the stop")
        return 0
    except skiffline.Error as e:
        if e.Number != skiffline.SKL_ERROR_INTERNET_OPERATION_CANCELLED:
            return report(e)  # a real failure
        print("stopped:", e.Description, os.path.getsize(file), "bytes kept")
    try:
        # A new request on the same object asks for the rest (Range) and appends it.
        http.OpenRequest()
        http.Download(file, ResumeIfPresent=True)
        print("resumed:", os.path.getsize(file), "bytes")
        http.Disconnect()
    except skiffline.Error as e:
        return report(e)
    return 0


if __name__ == "__main__":
    sys.exit(main())
