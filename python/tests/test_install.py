"""The installed module finds its install's plug-ins, textures and libraries."""

import os
import subprocess
import sys

import pytest


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    build = os.environ.get("ORMEL_BUILD_DIR")
    if not build:
        pytest.skip("ORMEL_BUILD_DIR names no build")
    prefix = tmp_path_factory.mktemp("prefix")
    done = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return prefix


def test_the_python_component_is_the_module_alone(tmp_path):
    build = os.environ.get("ORMEL_BUILD_DIR")
    if not build:
        pytest.skip("ORMEL_BUILD_DIR names no build")
    done = subprocess.run(["cmake", "--install", build, "--prefix", str(tmp_path), "--component", "python"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    installed = sorted(str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*") if p.is_file())
    # Beside the module, only the package's own documents (copyright, changelog).
    documents = [p for p in installed if p.startswith("share/doc/python3-ormel/")]
    code = [p for p in installed if p not in documents]
    assert [os.path.basename(p) for p in code] == ["__init__.py", os.path.basename(
        __import__("ormel")._ormel.__file__)]
    assert all(p.startswith("lib/python3/dist-packages/ormel/") for p in code)


def test_the_installed_module_renders_with_its_install(prefix, tmp_path):
    script = """
import os, sys
import networkx as nx
import ormel
print(ormel.__file__)
print(ormel.plugin_folder())
print(ormel.texture_folder())
ormel.picture(nx.path_graph(3), sys.argv[1], size=(64, 64), node_texture="node_pulse_blue_h10")
with open("/proc/self/maps") as maps:
    print(sorted({line.split()[-1] for line in maps if "libormel" in line}))
"""
    environment = dict(os.environ, PYTHONPATH=str(prefix / "lib/python3/dist-packages"))
    # No way back to the build tree: the install must stand alone.
    environment.pop("ORMEL_BUILD_DIR")
    done = subprocess.run([sys.executable, "-c", script, str(tmp_path / "p.png")], env=environment,
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    module, plugins, textures, libraries = done.stdout.splitlines()
    assert module == str(prefix / "lib/python3/dist-packages/ormel/__init__.py")
    assert plugins == str(prefix / "lib/ormel/plugins")
    assert textures == str(prefix / "share/ormel/textures")
    assert all(path.startswith(str(prefix)) for path in eval(libraries)), libraries
    assert (tmp_path / "p.png").stat().st_size > 0
