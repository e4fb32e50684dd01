"""The end of a queued transfer as an awaitable, on asyncio's event loop.

    import skiffline.aio

    state = await skiffline.aio.wait(queue, id)    # one transfer: its last state
    await asyncio.wait_for(skiffline.aio.wait(queue), 30)   # every transfer, bounded

The loop watches the queue's Descriptor() (loop.add_reader) and calls Poll() when it is
readable, so the queue's handler runs on the loop's thread, between the other tasks, and the
loop never blocks on the queue. Any number of waits, of one queue or of several, may run at
once; the reader is there while one of them waits.
"""

import asyncio
from typing import Dict, List, Optional, Tuple

from ._skiffline import TransferQueue, TransferState

__all__ = ["wait"]


class _Watch:
    """The reader of one queue on one loop, and what waits on it: (id, future) pairs."""

    def __init__(self, loop: asyncio.AbstractEventLoop, queue: TransferQueue) -> None:
        self.loop = loop
        self.queue = queue
        self.descriptor = queue.Descriptor()
        self.waiters: List[Tuple[int, "asyncio.Future[None]"]] = []
        loop.add_reader(self.descriptor, self.ready)

    def ready(self) -> None:
        """Delivers the events pending (Poll, through Wait(id, 0) once per waiter) and settles
        the futures whose transfer has ended; an exception of the handler ends every wait."""
        try:
            self.queue.Poll()
            for transfer, future in list(self.waiters):
                if not future.done() and self.queue.Wait(transfer, 0):
                    future.set_result(None)
        except BaseException as raised:  # the handler's, for the code that awaits
            for _, future in self.waiters:
                if not future.done():
                    future.set_exception(raised)

    def leave(self, future: "asyncio.Future[None]") -> bool:
        """Drops one waiter; whether the watch is unused now (its reader removed)."""
        self.waiters = [(t, f) for t, f in self.waiters if f is not future]
        if self.waiters:
            return False
        self.loop.remove_reader(self.descriptor)
        return True


# The watches of the loops that wait now, by (loop, queue); a queue is keyed by its identity
# and held by its watch only while something waits on it.
_watches: Dict[Tuple[int, int], _Watch] = {}


async def wait(queue: TransferQueue, Id: int = 0) -> Optional[TransferState]:
    """Waits, without blocking the running loop, until transfer Id of queue (0: every transfer
    queued) has ended, delivering the queue's events meanwhile; the transfer's last state (Done,
    Failed or Cancelled), or None for Id 0. Bound it with asyncio.wait_for or asyncio.timeout;
    a cancelled wait leaves the transfer running."""
    loop = asyncio.get_running_loop()
    if not queue.Wait(Id, 0):
        key = (id(loop), id(queue))
        watch = _watches.get(key)
        if watch is None:
            watch = _watches[key] = _Watch(loop, queue)
        future: "asyncio.Future[None]" = loop.create_future()
        watch.waiters.append((Id, future))
        try:
            await future
        finally:
            if watch.leave(future):
                del _watches[key]
    return queue.State(Id) if Id else None
