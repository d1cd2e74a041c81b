import os
import subprocess

import networkx as nx
import pytest


@pytest.fixture
def scratch(tmp_path):
    """A scratch folder for the files a test writes."""
    return tmp_path


@pytest.fixture(scope="session")
def viewer():
    """The viewer of this build, to compare with."""
    path = os.environ.get("ORMEL_VIEWER")
    if not path:
        pytest.skip("ORMEL_VIEWER names no viewer")
    return path


def run_viewer(viewer, *arguments):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([viewer, *arguments], env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


@pytest.fixture
def karate():
    return nx.karate_club_graph()


def leaves_nothing(folder, expected=()):
    """The names in folder besides those expected (part files included)."""
    return sorted(set(os.listdir(folder)) - set(expected))
