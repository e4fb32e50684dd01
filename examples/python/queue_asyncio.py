"""Downloads many files at once through a TransferQueue on asyncio's loop, with one line of
progress; the command line and output of transfer_queue.py.

Usage: queue_asyncio.py FOLDER URL...
"""

import asyncio
import os
import sys

import skiffline
import skiffline.aio
from skiffline import TransferEvent, TransferState


async def download(queue: skiffline.TransferQueue, url: str, folder: str) -> TransferEvent:
    """One file; the event that ended it. Each transfer is a task of its own."""
    last: list[TransferEvent] = []
    parts = skiffline.URLParts()
    parts.Canonicalize(url, 0)
    transfer = queue.Download(url, os.path.join(folder, os.path.basename(parts.UrlPath) or "index.html"))
    ends[transfer] = last
    await skiffline.aio.wait(queue, transfer)  # the loop runs on meanwhile
    return last[0]


ends: dict[int, list[TransferEvent]] = {}  # where each transfer's last event goes
moved: dict[int, int] = {}
sizes: dict[int, int] = {}


def show(event: TransferEvent) -> None:
    """The queue's handler, called on the loop's thread when its descriptor is readable."""
    if event.Type == TransferEvent.Kind.Progress:
        moved[event.Id] = event.BytesDone
        if event.Total >= 0:
            sizes[event.Id] = event.Total
    elif event.State in (TransferState.Done, TransferState.Failed, TransferState.Cancelled):
        ends[event.Id].append(event)
    done = sum(1 for last in ends.values() if last)
    print("\r%d/%d files, %d of %d bytes" % (done, len(ends), sum(moved.values()),
                                           sum(sizes.values())), end="", flush=True)


async def main() -> int:
    if len(sys.argv) < 3:
        print("usage: queue_asyncio.py FOLDER URL...", file=sys.stderr)
        return 2
    folder, urls = sys.argv[1], sys.argv[2:]
    queue = skiffline.TransferQueue()
    queue.SetMaxParallel(8)
    queue.SetMaxPerHost(8)
    queue.SetEventHandler(show)
    try:
        endings = await asyncio.wait_for(
            asyncio.gather(*(download(queue, url, folder) for url in urls)), 3600)
    except asyncio.TimeoutError:
        queue.CancelAll()
        return 1
    print()
    failures = [(url, e) for url, e in zip(urls, endings) if e.State != TransferState.Done]
    for url, e in failures:
        print("%s: Error %d (%s): %s" % (url, e.ErrorNumber, e.ErrorSource, e.ErrorDescription))
    print("moved %d files, %d bytes" % (len(urls) - len(failures), sum(moved.values())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
