"""The fixtures of the Python module's tests."""

import pytest

from support import HttpServers


@pytest.fixture
def http_servers():
    return HttpServers()
