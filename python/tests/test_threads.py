"""Renders and other threads, cancels and signals: run many times in a row."""

import os
import threading
import time

import networkx as nx
import pytest

import ormel
from conftest import leaves_nothing

SMALL = (160, 120)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def test_an_error_in_the_progress_callback_stops_the_render_and_leaves_no_file(scratch, karate):
    (scratch / "out.mp4").write_bytes(b"earlier")

    def fail(done, total):
        if done == 3:
            raise ZeroDivisionError("stop here")

    with pytest.raises(ZeroDivisionError, match="stop here"):
        ormel.render(karate, scratch / "out.mp4", seconds=1, size=SMALL, progress=fail)
    assert leaves_nothing(scratch, ["out.mp4"]) == []
    assert read(scratch / "out.mp4") == b"earlier"


def test_ctrl_c_stops_the_render_and_leaves_no_file(scratch):
    G = nx.random_geometric_graph(3000, 0.03, seed=1)
    started = threading.Event()
    timer = threading.Thread(target=lambda: (started.wait(), time.sleep(0.3), os.kill(os.getpid(), 2)))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        ormel.render(G, scratch / "out.mp4", seconds=60, size=(640, 480),
                     progress=lambda done, total: started.set())
    timer.join()
    assert leaves_nothing(scratch) == []


def test_other_threads_run_while_it_renders(scratch):
    G = nx.random_geometric_graph(2000, 0.04, seed=2)
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    def counting_rate(action):
        before, started = counted[0], time.monotonic()
        action()
        return (counted[0] - before) / (time.monotonic() - started)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        free = counting_rate(lambda: time.sleep(0.3))
        rendering = counting_rate(lambda: ormel.render(G, scratch / "out.mp4", seconds=2, size=(640, 480)))
    finally:
        stop.set()
        counter.join()
    # Held, the GIL would let the counter run only in the moments the
    # render looks at Python's signals (3 to 4 per cent of the time);
    # released, it counts about as fast as while this thread sleeps (60 to
    # 80 per cent, down to 30 on a machine busy with the render's drawing
    # threads and others).
    assert rendering > 0.1 * free, (rendering, free)


def test_renders_from_several_threads_at_once(scratch, karate):
    errors = []
    def one(i):
        try:
            ormel.picture(karate, scratch / "p{}.png".format(i), size=SMALL)
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(error)
    threads = [threading.Thread(target=one, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    assert len({read(scratch / "p{}.png".format(i)) for i in range(4)}) == 1
