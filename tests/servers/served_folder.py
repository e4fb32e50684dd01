"""The folder that a fixture's test servers run and serve from, under /tmp, which every account
can pass through: servers whose sessions or workers run as another account (a test account,
www-data) reach their trees wherever the checkout lies, below a folder closed to others too.

While the servers run, the state directory that the fixture names is a link to that folder;
release stops them, deletes the folder, and leaves the state directory a folder of its own with
the servers' logs.
"""
import os
import pathlib
import shutil
import tempfile

SERVED_PARENT = pathlib.Path("/tmp")


def make(link, stop):
    """Stops what an earlier start left at LINK (stop(folder) ends its servers), makes a new
    folder under SERVED_PARENT (0755) and LINK a link to it; returns the folder."""
    release(link, stop)
    if link.is_dir():
        shutil.rmtree(link)  # the logs of the last run
    for folder in [SERVED_PARENT, *SERVED_PARENT.parents]:
        if not folder.stat().st_mode & 0o001:
            raise SystemExit(f"{folder} is closed to other accounts: the servers' own accounts "
                             "could not reach their folders below it")
    state = pathlib.Path(tempfile.mkdtemp(prefix=f"skiffline-{link.name}-", dir=SERVED_PARENT))
    # Other accounts pass through and read what is theirs to serve; secrets in it are 0600.
    state.chmod(0o755)
    link.parent.mkdir(parents=True, exist_ok=True)
    link.symlink_to(state, target_is_directory=True)
    return state


def release(link, stop):
    """Stops the servers of the state directory LINK (stop(folder)) and deletes their folder,
    keeping their logs in LINK, which becomes a folder of its own again."""
    if link.is_symlink():
        state = pathlib.Path(os.path.realpath(link))
        logs = {}
        if state.is_dir():
            stop(state)
            logs = {log.name: log.read_bytes() for log in state.glob("*.log") if log.is_file()}
            shutil.rmtree(state)
        link.unlink()
        link.mkdir()
        for name, text in logs.items():
            (link / name).write_bytes(text)
    elif link.is_dir():
        stop(link)  # a state directory that is no link: an older layout's
        shutil.rmtree(link)
