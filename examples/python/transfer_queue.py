"""Downloads many files at once through a TransferQueue, with one line of progress.

Usage: transfer_queue.py FOLDER URL...
"""

import datetime
import os
import sys

import skiffline
from skiffline import TransferEvent, TransferState


class ProgressLine:
    """The queue's handler: keeps the bytes of each transfer and rewrites one line."""

    def __init__(self, count: int) -> None:
        self.count = count
        self.moved: dict[int, int] = {}
        self.sizes: dict[int, int] = {}
        self.ended = 0
        self.failures: list[TransferEvent] = []

    def __call__(self, event: TransferEvent) -> None:
        if event.Type == TransferEvent.Kind.Progress:
            self.moved[event.Id] = event.BytesDone
            if event.Total >= 0:
                self.sizes[event.Id] = event.Total
        elif event.State in (TransferState.Done, TransferState.Failed, TransferState.Cancelled):
            self.ended += 1
            if event.State == TransferState.Failed:
                self.failures.append(event)
        print("\r%d/%d files, %d of %d bytes" % (self.ended, self.count, sum(self.moved.values()),
                                               sum(self.sizes.values())), end="", flush=True)


def main() -> int:
    if len(sys.argv) < 3:
        print("usage: transfer_queue.py FOLDER URL...", file=sys.stderr)
        return 2
    folder, urls = sys.argv[1], sys.argv[2:]
    queue = skiffline.TransferQueue()
    queue.SetMaxParallel(8)  # eight at once, all of them from one server if need be
    queue.SetMaxPerHost(8)
    line = ProgressLine(len(urls))
    queue.SetEventHandler(line)  # called inside Wait, on this thread
    names = {}
    for url in urls:
        parts = skiffline.URLParts()
        parts.Canonicalize(url, 0)
        target = os.path.join(folder, os.path.basename(parts.UrlPath) or "index.html")
        names[queue.Download(url, target)] = url
    if not queue.Wait(0, datetime.timedelta(hours=1)):
        queue.CancelAll()
    print()
    for failure in line.failures:
        print("%s: Error %d (%s): %s" % (names[failure.Id], failure.ErrorNumber,
                                         failure.ErrorSource, failure.ErrorDescription))
    print("moved %d files, %d bytes" % (len(urls) - len(line.failures), sum(line.moved.values())))
    return 1 if line.failures else 0


if __name__ == "__main__":
    sys.exit(main())
