"""Downloads a resource and reports its progress and the steps of the session as they happen.

Usage: progress.py URL FILE
"""

import sys

import skiffline


class ProgressPrinter(skiffline.HTTPEvents):
    """The events arrive on the thread that called the operation, between two chunks."""

    def FileProgress(self, Factor: float) -> None:
        print("progress %g%%" % Factor)  # %g: 40.96, 100

    def StatusChanged(self, Status: str) -> None:
        print("status:", Status)


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: progress.py URL FILE", file=sys.stderr)
        return 2
    http = skiffline.HTTP()
    http.SetEventSink(ProgressPrinter())  # the object keeps its sink
    try:
        http.Connect(sys.argv[1])
        http.OpenRequest()
        http.Download(sys.argv[2], OverWriteIfPresent=True)
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
