"""The HTTP class from Python against the local test servers: transfers and their events,
headers and status, errors, handlers that raise, threads, and memory over many downloads."""

import gc
import os
import threading
import time
import traceback
import weakref

import pytest

import skiffline
from skiffline import (SKL_HTTP_ADDREQ_FLAG_ADD, SKL_HTTP_QUERY_CONTENT_TYPE,
                       SKL_HTTP_QUERY_FLAG_NUMBER, SKL_HTTP_QUERY_LOCATION,
                       SKL_HTTP_QUERY_STATUS_CODE, SKL_HTTP_REQUEST_TYPE_POST,
                       SKL_HTTP_REQUEST_TYPE_PUT, SKL_INTERNET_FLAG_NO_AUTO_REDIRECT)

from support import pattern_bytes


class Recorder(skiffline.HTTPEvents):
    """An event sink that keeps what it was told."""

    def __init__(self):
        self.statuses, self.factors, self.redirects = [], [], []

    def StatusChanged(self, Status):
        self.statuses.append(Status)

    def FileProgress(self, Factor):
        self.factors.append(Factor)

    def Redirect(self, RequestedURL, RedirectedURL):
        self.redirects.append((RequestedURL, RedirectedURL))


class ProgressOnly:
    """A sink of no particular class with one of the events: the others are not asked for."""

    def __init__(self):
        self.factors = []

    def FileProgress(self, Factor):
        self.factors.append(Factor)


def listen_by_property(http):
    factors = []
    http.FileProgress = factors.append
    return factors


def listen_by_sink(http):
    recorder = Recorder()
    http.SetEventSink(recorder)
    return recorder.factors


def listen_by_plain_sink(http):
    sink = ProgressOnly()
    http.SetEventSink(sink)
    return sink.factors


LISTENERS = [listen_by_property, listen_by_sink, listen_by_plain_sink]


def opened(url, verb=skiffline.SKL_HTTP_REQUEST_TYPE_GET, flags=0):
    http = skiffline.HTTP()
    http.Connect(url)
    http.OpenRequest(verb, flags)
    return http


@pytest.mark.parametrize("listen", LISTENERS)
def test_download_saves_the_body_and_reports_each_chunk(http_servers, tmp_path, listen):
    http = opened(http_servers.script("/bytes?size=16384"))
    factors = listen(http)
    target = tmp_path / "got.bin"
    # A path-like object is taken for a file name; the path comes back as text.
    assert http.Download(target) == str(target)
    assert target.read_bytes() == pattern_bytes(16384)
    assert factors == [25.0, 50.0, 75.0, 100.0, 100.0]
    assert http.Size == 16384


def test_download_over_https_checks_the_test_authority(http_servers, tmp_path):
    # SSL_CERT_FILE names the fixture's authority.
    http = opened(http_servers.tls("/text10000.txt"))
    factors = listen_by_property(http)
    target = tmp_path / "text.txt"
    http.Download(str(target), OverWriteIfPresent=True)
    assert target.read_bytes() == (http_servers.docroot / "text10000.txt").read_bytes()
    assert factors == [40.96, 81.92, 100.0, 100.0]


def test_html_and_status_events(http_servers):
    recorder = Recorder()
    http = skiffline.HTTP()
    http.SetEventSink(recorder)
    http.Connect(http_servers.nginx("/page.html"))
    http.OpenRequest()
    assert "Hello from the test server." in http.HTML()
    http.Disconnect()
    assert recorder.statuses == ["Attempting to initialize internet functions",
                                 "Successfully initialized internet functions",
                                 "Successfully unloaded internet functions"]
    # A property set for an event wins over the sink's method of that name.
    statuses = []
    http.StatusChanged = statuses.append
    http.Connect(http_servers.nginx("/page.html"))
    assert statuses and len(recorder.statuses) == 3
    http.StatusChanged = None
    assert http.StatusChanged is None
    with pytest.raises(TypeError):
        http.FileProgress = 42


def test_upload_by_put_and_by_post(http_servers, tmp_path):
    source = tmp_path / "up.bin"
    source.write_bytes(pattern_bytes(10000))
    name = "py-up-%d.bin" % time.monotonic_ns()

    http = opened(http_servers.nginx("/dav/" + name), SKL_HTTP_REQUEST_TYPE_PUT)
    factors = listen_by_property(http)
    assert http.Upload(str(source)) == ""
    assert factors == [40.96, 81.92, 100.0]
    assert (http_servers.docroot / "dav" / name).read_bytes() == pattern_bytes(10000)

    # A POST returns the answer: here the request as the server read it.
    source.write_bytes(b"name=skiff&size=3")
    http = opened(http_servers.script("/form"), SKL_HTTP_REQUEST_TYPE_POST)
    http.AddHeaders(http.HTTPPostHeaders, SKL_HTTP_ADDREQ_FLAG_ADD)
    assert http.Upload(FileName=source) == "name=skiff\nsize=3\n"


def test_headers_status_and_query_values(http_servers):
    http = opened(http_servers.script("/echo"), SKL_HTTP_REQUEST_TYPE_POST)
    assert http.AddHeaders("X-Skiff: one\r\nX-Line: two\r\n", SKL_HTTP_ADDREQ_FLAG_ADD)
    assert http.SendRequest(b"a=b")
    echoed = http.HTML()
    assert "\r\nX-Skiff: one\r\nX-Line: two\r\n" in echoed and echoed.endswith("\r\n\r\na=b")
    # Variant results: the text of a level, a number with the number flag, the default given.
    assert http.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE) == "200"
    assert http.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE | SKL_HTTP_QUERY_FLAG_NUMBER) == 200
    assert http.QueryInfo(SKL_HTTP_QUERY_CONTENT_TYPE) == "text/plain"
    assert http.QueryInfo(SKL_HTTP_QUERY_LOCATION, "none") == "none"
    assert http.QueryInfo(SKL_HTTP_QUERY_LOCATION, IgnoreErrAndReturnValueIfNull=7) == 7
    with pytest.raises(skiffline.Error) as raised:
        http.QueryInfo(SKL_HTTP_QUERY_LOCATION)
    assert raised.value.Number == skiffline.SKL_ERROR_HTTP_HEADER_NOT_FOUND


def test_redirect_event_names_both_urls(http_servers):
    target = "/redirect?code=302&to=http://127.0.0.1:1/moved"
    http = opened(http_servers.script(target), flags=SKL_INTERNET_FLAG_NO_AUTO_REDIRECT)
    seen = []
    http.Redirect = lambda requested, redirected: seen.append((requested, redirected))
    assert http.SendRequest()
    assert seen == [(http_servers.script(target), "http://127.0.0.1:1/moved")]


def refused_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_errors_carry_number_source_and_description_and_follow_the_switch(http_servers, tmp_path):
    url = "http://127.0.0.1:%d/" % refused_port()
    http = skiffline.HTTP()
    assert http.RaiseInternetAPIErrors is True
    http.Connect(url)
    http.OpenRequest()
    with pytest.raises(skiffline.Error) as raised:
        http.HTML()
    error = raised.value
    assert (error.Number, error.Source) == (skiffline.SKL_ERROR_INTERNET_CANNOT_CONNECT,
                                            "HTTP -- SendRequest")
    assert str(error) == error.Description == "A connection with the server could not be established."
    assert (error.HelpFile, error.HelpContext) == ("", 0)

    # With the switch off the failed call raises nothing and the operation goes on.
    http.RaiseInternetAPIErrors = False
    http.OpenRequest()
    assert http.HTML() == ""
    # The library's own errors are raised either way.
    existing = tmp_path / "there.bin"
    existing.write_bytes(b"keep")
    http = opened(http_servers.script("/bytes?size=10"))
    http.RaiseInternetAPIErrors = False
    with pytest.raises(skiffline.Error) as raised:
        http.Download(str(existing))
    assert raised.value.Number == skiffline.SKL_ERROR_FILE_ALREADY_EXISTS
    assert existing.read_bytes() == b"keep"


class Stop(Exception):
    pass


def raising_handler(factor):
    raise Stop(factor)


def test_a_raising_handler_stops_the_transfer_with_its_own_exception(http_servers, tmp_path):
    raised = []

    def handler(factor):
        try:
            raising_handler(factor)
        except Stop as stop:
            raised.append(stop)
            raise

    http = opened(http_servers.nginx("/big.bin"))
    http.FileProgress = handler
    target = tmp_path / "big.bin"
    with pytest.raises(Stop) as caught:
        http.Download(str(target))
    # The same object, its traceback reaching into the handler.
    assert caught.value is raised[0]
    assert caught.value.args == (0.0,)
    frames = [frame.name for frame in traceback.extract_tb(caught.value.__traceback__)]
    assert frames[-2:] == ["handler", "raising_handler"]
    assert target.stat().st_size == 4096
    # The object goes on.
    http.FileProgress = None
    http.Connect(http_servers.nginx("/page.html"))
    http.OpenRequest()
    assert "Hello" in http.HTML()


def test_a_raising_sink_method_stops_an_upload(http_servers, tmp_path):
    class Raising(skiffline.HTTPEvents):
        def FileProgress(self, Factor):
            raise Stop("upload")

    source = tmp_path / "up.bin"
    source.write_bytes(pattern_bytes(10000))
    http = opened(http_servers.nginx("/dav/py-stopped.bin"), SKL_HTTP_REQUEST_TYPE_PUT)
    http.SetEventSink(Raising())
    with pytest.raises(Stop, match="upload"):
        http.Upload(str(source))


def slow_url(http_servers, size=400000):
    """About two seconds of body, a 4,096-byte piece every 20 ms."""
    return http_servers.script("/trickle?size=%d&piece=4096&every=20" % size)


def test_cancel_from_another_thread_raises_12017_whatever_the_switch(http_servers, tmp_path):
    http = opened(slow_url(http_servers))
    http.RaiseInternetAPIErrors = False
    started = threading.Event()
    http.FileProgress = lambda factor: started.set()

    def cancel():
        if started.wait(20):
            http.Cancel()

    canceller = threading.Thread(target=cancel)
    canceller.start()
    began = time.monotonic()
    with pytest.raises(skiffline.Error) as raised:
        http.Download(str(tmp_path / "slow.bin"))
    canceller.join(20)
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_OPERATION_CANCELLED
    assert time.monotonic() - began < 1.5
    assert (tmp_path / "slow.bin").stat().st_size < 400000


def test_other_threads_run_during_a_transfer_and_may_not_enter_the_object(http_servers, tmp_path):
    http = opened(slow_url(http_servers, 200000))
    ticks = []
    refused = []
    stop = threading.Event()
    running = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.005)

    def intruder():
        running.wait(20)
        try:
            http.HTML()
        except RuntimeError as error:
            refused.append(str(error))

    def progress(factor):
        running.set()

    http.FileProgress = progress
    threads = [threading.Thread(target=ticker), threading.Thread(target=intruder)]
    for thread in threads:
        thread.start()
    began = time.monotonic()
    http.Download(str(tmp_path / "slow.bin"))
    ended = time.monotonic()
    stop.set()
    for thread in threads:
        thread.join(20)
    during = [t for t in ticks if began < t < ended]
    # About one tick each 5 ms while the download runs; none at all if it held the GIL.
    assert len(during) > (ended - began) / 0.005 / 4
    assert refused and "in use by another thread" in refused[0]


def test_an_object_with_a_handler_that_refers_to_it_is_collected(http_servers):
    http = skiffline.HTTP()
    http.FileProgress = lambda factor: http.Cancel()
    sink = Recorder()
    sink.http = http
    http.SetEventSink(sink)
    gone = weakref.ref(http)
    del http, sink
    gc.collect()
    assert gone() is None


def resident_bytes():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    import resource
    return pages * resource.getpagesize()


def test_a_thousand_downloads_leave_resident_memory_flat(http_servers, tmp_path):
    url = http_servers.nginx("/text10000.txt")
    target = tmp_path / "one.txt"

    def download():
        http = skiffline.HTTP()
        factors = []
        http.FileProgress = lambda factor: factors.append(factor) or http.Size
        http.Connect(url)
        http.OpenRequest()
        http.Download(str(target), OverWriteIfPresent=True)
        http.Disconnect()
        assert factors[-1] == 100.0

    for _ in range(200):
        download()
    gc.collect()
    warm = resident_bytes()
    for _ in range(800):
        download()
    gc.collect()
    grown = resident_bytes() - warm
    # A leak of an object, a handler or a session per download would pass this by far.
    assert grown < 8 * 1024 * 1024, "resident memory grew by %d bytes" % grown


def test_ctrl_c_during_a_transfer_stops_it_at_the_next_chunk(http_servers, tmp_path):
    import _thread

    http = opened(slow_url(http_servers))
    # As if the user pressed Ctrl+C once the transfer runs (no handler is set).
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    began = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            http.Download(str(tmp_path / "slow.bin"))
    finally:
        timer.cancel()
    assert time.monotonic() - began < 1.5
    assert 0 < (tmp_path / "slow.bin").stat().st_size < 400000


def test_a_busy_python_thread_barely_slows_a_download_without_handlers(http_servers, tmp_path):
    size = 20 << 20
    source = http_servers.docroot / ("busy-%d.bin" % os.getpid())
    source.write_bytes(pattern_bytes(251) * (size // 251) + pattern_bytes(size % 251))
    target = tmp_path / "busy.bin"

    def seconds():
        http = opened(http_servers.nginx("/" + source.name))
        began = time.perf_counter()
        http.Download(str(target), OverWriteIfPresent=True)
        took = time.perf_counter() - began
        http.Disconnect()
        return took

    stop = threading.Event()

    def count():
        n = 0
        while not stop.is_set():
            n += 1

    try:
        quiet = min(seconds() for _ in range(3))
        busy = threading.Thread(target=count)
        busy.start()
        try:
            loaded = min(seconds() for _ in range(3))
        finally:
            stop.set()
            busy.join(20)
    finally:
        source.unlink()
    assert target.stat().st_size == size
    # A transfer that waited for the GIL at each 4,096-byte chunk took a hundred times longer.
    assert loaded < 10 * quiet, "%.3f s with a busy thread, %.3f s without" % (loaded, quiet)


# --- Body, numbers past 32 bits, time-outs ----------------------------------------------------

@pytest.mark.parametrize("content_type", ["application/json", "application/xml", "image/svg%2Bxml"])
def test_body_returns_the_bytes_of_any_type_where_html_does_not(http_servers, content_type):
    url = http_servers.script("/bytes?type=%s&size=16384" % content_type)
    http = opened(url)
    factors = listen_by_property(http)
    body = http.Body()
    assert isinstance(body, bytes) and body == pattern_bytes(16384)
    assert factors == [25.0, 50.0, 75.0, 100.0, 100.0]  # as Download gives them
    assert http.Size == 16384
    # HTML is as it was: a resource that is not text goes to a save dialog (cancelled here).
    http.OpenRequest()
    assert http.HTML() == ""


def test_body_follows_the_error_convention(http_servers):
    cut = http_servers.script("/reset?type=application/json&size=100000&after=5000")
    http = opened(cut)
    with pytest.raises(skiffline.Error) as raised:
        http.Body()
    assert (raised.value.Number, raised.value.Source) == (
        skiffline.SKL_ERROR_INTERNET_CONNECTION_RESET, "HTTP -- Body")
    http.RaiseInternetAPIErrors = False
    http.OpenRequest()
    assert http.Body() == pattern_bytes(5000)
    with pytest.raises(skiffline.Error) as raised:
        skiffline.HTTP().Body()
    assert raised.value.Number == skiffline.SKL_ERROR_CANNOT_START_TRANSFER


def test_a_content_length_past_32_bits_reads_as_its_number(http_servers):
    http = opened(http_servers.script("/headers?Content-Length=5368709120"))
    level = skiffline.SKL_HTTP_QUERY_CONTENT_LENGTH | SKL_HTTP_QUERY_FLAG_NUMBER
    assert http.QueryInfo(level, -1) == 5368709120
    assert http.QueryInfo(level) == 5368709120


TIMEOUTS = [skiffline.SKL_INTERNET_OPTION_CONNECT_TIMEOUT, skiffline.SKL_INTERNET_OPTION_SEND_TIMEOUT,
            skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT]


@pytest.mark.parametrize("make", [skiffline.HTTP, skiffline.FTP], ids=["HTTP", "FTP"])
def test_time_outs_are_read_and_set_by_option_and_others_refused(make):
    client = make()
    client.RaiseInternetAPIErrors = False  # refusals are raised whatever the switch says
    assert [client.Timeout(option) for option in TIMEOUTS] == [30000] * 3
    for milliseconds, option in zip((1500, 2500, 3500), TIMEOUTS):
        client.SetTimeout(option, milliseconds)
    assert [client.Timeout(option) for option in TIMEOUTS] == [1500, 2500, 3500]
    prefix = make.__name__ + " -- "
    for option, milliseconds, number in [
            (skiffline.SKL_INTERNET_OPTION_CONNECT_RETRIES, 1000,
             skiffline.SKL_ERROR_INTERNET_INVALID_OPTION),
            (skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT, 0, 87)]:
        with pytest.raises(skiffline.Error) as raised:
            client.SetTimeout(option, milliseconds)
        assert (raised.value.Number, raised.value.Source) == (number, prefix + "SetTimeout")
    with pytest.raises(skiffline.Error) as raised:
        client.Timeout(skiffline.SKL_INTERNET_OPTION_CONNECT_RETRIES)
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_INVALID_OPTION
    assert client.Timeout(skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT) == 3500


def test_a_short_receive_time_out_ends_a_stalled_download_and_cancel_ends_a_long_one(
        http_servers, tmp_path):
    http = skiffline.HTTP()
    http.SetTimeout(skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT, 600)
    http.Connect(http_servers.script("/stall?after=5000"))
    http.OpenRequest()
    began = time.monotonic()
    with pytest.raises(skiffline.Error) as raised:
        http.Download(str(tmp_path / "stalled.bin"))
    took = time.monotonic() - began
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_TIMEOUT
    assert 0.6 <= took < 3.6
    assert (tmp_path / "stalled.bin").read_bytes() == pattern_bytes(5000)

    http.SetTimeout(skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT, 60000)
    http.OpenRequest()
    canceller = threading.Timer(0.3, http.Cancel)
    canceller.start()
    began = time.monotonic()
    with pytest.raises(skiffline.Error) as raised:
        http.Body()
    canceller.join(20)
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_OPERATION_CANCELLED
    assert time.monotonic() - began < 2.0
