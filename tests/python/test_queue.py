"""TransferQueue in Python against the HTTP fixture's servers: events on the thread that polls,
the asyncio awaitable of skiffline.aio, and the GIL let go while Wait waits."""

import asyncio
import datetime
import os
import secrets
import socket
import threading
import time

import pytest

import skiffline
import skiffline.aio
from skiffline import TransferState
from support import pattern_bytes

ENDED = {TransferState.Done, TransferState.Failed, TransferState.Cancelled}


def served_files(http_servers, count, size=30000):
    """count new files of size random bytes under nginx's /dav/: (url, bytes) each."""
    files = []
    for number in range(count):
        name = "queue-%s-%d.bin" % (secrets.token_hex(4), number)
        data = secrets.token_bytes(size + number)
        (http_servers.docroot / "dav" / name).write_bytes(data)
        files.append((http_servers.nginx("/dav/" + name), data))
    return files


class Recorder:
    """A handler that keeps each event and the thread it came on."""

    def __init__(self):
        self.events = []
        self.threads = set()

    def __call__(self, event):
        self.events.append(event)
        self.threads.add(threading.get_ident())

    def states(self, transfer):
        return [e.State for e in self.events if e.Id == transfer and e.Type == e.Kind.State]

    def progress(self, transfer):
        return [e.BytesDone for e in self.events if e.Id == transfer and e.Type == e.Kind.Progress]


def test_events_reach_the_handler_on_the_thread_that_waits(http_servers, tmp_path):
    files = served_files(http_servers, 5)
    queue = skiffline.TransferQueue()
    recorder = Recorder()
    queue.SetEventHandler(recorder)
    ids = [queue.Download(url, tmp_path / ("%d.bin" % n)) for n, (url, _) in enumerate(files)]
    assert len(set(ids)) == len(ids) and 0 not in ids
    assert queue.Wait(0, 30)
    assert recorder.threads == {threading.get_ident()}
    for n, (transfer, (_, data)) in enumerate(zip(ids, files)):
        states = recorder.states(transfer)
        assert states[-1] == TransferState.Done, states
        assert TransferState.Running in states
        moved = recorder.progress(transfer)
        assert moved == sorted(moved) and moved[-1] == len(data)
        assert queue.State(transfer) == TransferState.Done
        assert (tmp_path / ("%d.bin" % n)).read_bytes() == data
    # Nothing is left to deliver, and the queue says so without blocking.
    assert queue.Poll() == 0
    assert queue.Wait(ids[0], datetime.timedelta(seconds=1))


@pytest.mark.parametrize("target, number", [
    ("/absent-%s.bin" % secrets.token_hex(4), None),  # the server's 404
    ("refused", 12029),
])
def test_a_failed_transfer_carries_its_error(http_servers, tmp_path, target, number):
    # A socket bound but not listening: connections to its port are refused.
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    url = "http://127.0.0.1:%d/x" % closed.getsockname()[1] if target == "refused" \
        else http_servers.nginx(target)
    queue = skiffline.TransferQueue()
    queue.SetMaxTries(1)
    recorder = Recorder()
    queue.SetEventHandler(recorder)
    transfer = queue.Download(url, tmp_path / "x.bin")
    assert queue.Wait(transfer, 30)
    last = [e for e in recorder.events if e.Id == transfer][-1]
    assert last.State == TransferState.Failed
    assert last.ErrorNumber != 0 and last.ErrorDescription and last.ErrorSource
    if number:
        assert last.ErrorNumber == number
    assert "ErrorNumber=%d" % last.ErrorNumber in repr(last)
    closed.close()


def test_an_exception_of_the_handler_leaves_wait_as_it_is(http_servers, tmp_path):
    (url, _), = served_files(http_servers, 1)
    queue = skiffline.TransferQueue()

    class Stop(Exception):
        pass

    def handler(event):
        raise Stop(event.Id)

    queue.SetEventHandler(handler)
    transfer = queue.Download(url, tmp_path / "a.bin")
    began = time.monotonic()
    with pytest.raises(Stop) as raised:
        queue.Wait(transfer, 30)
    assert raised.value.args == (transfer,)
    assert time.monotonic() - began < 10
    queue.SetEventHandler(None)
    assert queue.Wait(transfer, 30)


def test_the_module_checks_what_it_is_given():
    queue = skiffline.TransferQueue()
    with pytest.raises(TypeError):
        queue.SetEventHandler(42)
    with pytest.raises(TypeError):
        queue.Download(42, "x")
    options = skiffline.TransferOptions(UserName="u", Resume=True)
    assert (options.UserName, options.Password, options.Passive, options.Resume, options.Overwrite) == \
        ("u", "", True, True, True)
    options.Password = b"p\xff"
    assert os.fsencode(options.Password) == b"p\xff"
    queue.SetMaxParallel(7)
    assert (queue.MaxParallel, queue.MaxPerHost, queue.MaxTries) == (7, 2, 3)
    assert queue.State(12345) == TransferState.Failed
    # Nothing queued: every transfer has ended, at once.
    assert queue.Wait(0, 0)
    assert isinstance(queue.Descriptor(), int) and queue.Descriptor() >= 0


def test_the_asyncio_awaitable_ends_with_each_transfer(http_servers, tmp_path):
    files = served_files(http_servers, 8, size=200000)
    # One that takes half a second, 10 pieces of 500 bytes 50 ms apart, for the loop to tick.
    files.append((http_servers.script("/trickle?size=5000&piece=500&every=50"), pattern_bytes(5000)))
    queue = skiffline.TransferQueue()
    recorder = Recorder()
    queue.SetEventHandler(recorder)
    ticks = []

    async def ticker():
        # The loop runs other tasks while the transfers go on.
        while True:
            ticks.append(time.monotonic())
            await asyncio.sleep(0.001)

    async def main():
        tick = asyncio.create_task(ticker())
        ids = [queue.Download(url, tmp_path / ("%d.bin" % n)) for n, (url, _) in enumerate(files)]
        first = await asyncio.wait_for(skiffline.aio.wait(queue, ids[0]), 30)
        states = await asyncio.wait_for(
            asyncio.gather(*(skiffline.aio.wait(queue, t) for t in ids[1:])), 30)
        assert await asyncio.wait_for(skiffline.aio.wait(queue), 30) is None
        tick.cancel()
        return ids, [first] + list(states), threading.get_ident()

    ids, states, loop_thread = asyncio.run(main())
    assert states == [TransferState.Done] * len(files)
    assert recorder.threads == {loop_thread}
    for n, (transfer, (_, data)) in enumerate(zip(ids, files)):
        assert recorder.states(transfer)[-1] == TransferState.Done
        assert (tmp_path / ("%d.bin" % n)).read_bytes() == data
    assert len(ticks) > 50


def test_an_asyncio_wait_that_is_given_up_leaves_the_loop_clean(http_servers, tmp_path):
    slow = http_servers.script("/trickle?size=20000&piece=100&every=50")
    queue = skiffline.TransferQueue()
    errors = []

    async def main():
        asyncio.get_running_loop().set_exception_handler(lambda loop, context: errors.append(context))
        transfer = queue.Download(slow, tmp_path / "slow.bin")
        with pytest.raises(asyncio.TimeoutError):
            await asyncio.wait_for(skiffline.aio.wait(queue, transfer), 0.3)
        # No reader is left behind: the descriptor can be watched again, and the wait ends
        # with the cancel.
        queue.Cancel(transfer)
        return await asyncio.wait_for(skiffline.aio.wait(queue, transfer), 30)

    assert asyncio.run(main()) == TransferState.Cancelled
    assert skiffline.aio._watches == {}
    assert errors == []


def test_the_gil_is_released_while_wait_waits(http_servers, tmp_path):
    # About two seconds of body: 40 pieces of 500 bytes, one every 50 ms.
    slow = http_servers.script("/trickle?size=20000&piece=500&every=50")
    queue = skiffline.TransferQueue()
    recorder = Recorder()
    queue.SetEventHandler(recorder)
    transfer = queue.Download(slow, tmp_path / "slow.bin")
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    def cancel_later():
        if not stop.wait(1.0):
            queue.Cancel(transfer)  # from another thread, while the owner waits

    threads = [threading.Thread(target=count), threading.Thread(target=cancel_later)]
    for thread in threads:
        thread.start()
    try:
        began, before = time.monotonic(), counted[0]
        assert queue.Wait(transfer, 30)
        waited, during = time.monotonic() - began, counted[0] - before
    finally:
        stop.set()
        for thread in threads:
            thread.join(10)
    assert 0.8 < waited < 10
    # Had Wait held the GIL, the counting thread would not have run while it waited.
    assert during > 100000
    assert recorder.threads == {threading.get_ident()}
    assert recorder.states(transfer)[-1] == TransferState.Cancelled
    assert queue.State(transfer) == TransferState.Cancelled
