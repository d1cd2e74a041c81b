"""Renders through the viewer's export, in this process."""

import base64
import os

import igraph as ig
import networkx as nx
import pytest

import ormel
from conftest import leaves_nothing, run_viewer

SMALL = (160, 120)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def frames(folder, stem):
    return sorted(name for name in os.listdir(folder) if name.startswith(stem + "-"))


@pytest.mark.parametrize("python_arguments, viewer_arguments", [
    ({}, []),
    ({"colour_by": "club"}, ["--colour-by", "club"]),
    ({"metric": "weight"}, ["--metric", "weight"]),
    ({"node_texture": "node_pulse_blue_h10", "edge_texture": "edge_arrows_red_v8"},
     ["--node-texture", "node_pulse_blue_h10", "--edge-texture", "edge_arrows_red_v8"]),
    ({"default_textures": False}, ["--no-default-textures"]),
], ids=["defaults", "colour by", "metric", "textures", "no default textures"])
def test_frames_are_those_of_the_viewers_export(viewer, scratch, karate, python_arguments, viewer_arguments):
    # The same graph through GraphML and the command line: every frame the same, byte for byte.
    nx.write_graphml(karate, scratch / "karate.graphml")
    run_viewer(viewer, str(scratch / "karate.graphml"), "--size", "160x120", "--export", str(scratch / "viewer.png"),
               "--seconds", "0.4", *viewer_arguments)
    rendered = ormel.render(karate, scratch / "mine.png", seconds=0.4, size=SMALL, **python_arguments)
    theirs = frames(scratch, "viewer")
    assert len(theirs) == 10
    assert [os.path.basename(f) for f in rendered.files] == [name.replace("viewer", "mine") for name in theirs]
    for mine, their in zip(rendered.files, theirs):
        assert read(mine) == read(scratch / their), mine


def test_picture_is_the_first_frame_of_the_export(scratch, karate):
    ormel.render(karate, scratch / "frames.png", seconds=0.2, size=SMALL)
    shown = ormel.picture(karate, scratch / "one.png", size=SMALL)
    assert shown.path == str(scratch / "one.png")
    assert read(shown.path) == read(scratch / "frames-0000.png")
    later = ormel.picture(karate, scratch / "later.png", at=0.16, size=SMALL)
    assert read(later.path) == read(scratch / "frames-0004.png")


@pytest.mark.parametrize("name, magic", [
    ("out.mp4", b"ftyp"), ("out.webm", b"\x1a\x45\xdf\xa3"), ("out.gif", b"GIF89a"),
])
def test_every_video_format(scratch, karate, name, magic):
    steps = []
    rendered = ormel.render(karate, scratch / name, seconds=0.2, fps=10, size=SMALL,
                            progress=lambda done, total: steps.append((done, total)))
    assert rendered.files == [str(scratch / name)]
    assert magic in read(rendered.path)[:16]
    # A GIF looks at every frame twice: its palette first.
    total = 4 if name.endswith(".gif") else 2
    assert steps == [(i, total) for i in range(1, total + 1)]
    assert leaves_nothing(scratch, [name]) == []


def test_an_igraph_graph_and_an_ormel_graph_render_as_networkx_does(scratch, karate):
    layout = nx.spring_layout(karate, seed=3)
    g = ig.Graph.from_networkx(karate)
    pictures = [
        ormel.picture(karate, scratch / "nx.png", size=SMALL, pos=layout),
        ormel.picture(ormel.Graph.from_networkx(karate, pos=layout), scratch / "graph.png", size=SMALL),
        ormel.picture(g, scratch / "ig.png", size=SMALL, pos=[layout[n] for n in karate]),
    ]
    assert len({read(p.path) for p in pictures}) == 1


def positions_three_ways():
    base = nx.cycle_graph(5)
    spots = {n: (float(n % 3), float(n * n) / 4) for n in base}
    by_pos = base.copy()
    nx.set_node_attributes(by_pos, spots, "pos")
    by_xy = base.copy()
    nx.set_node_attributes(by_xy, {n: p[0] for n, p in spots.items()}, "x")
    nx.set_node_attributes(by_xy, {n: p[1] for n, p in spots.items()}, "y")
    return base, spots, by_pos, by_xy


def test_positions_are_drawn_however_they_are_given(scratch):
    base, spots, by_pos, by_xy = positions_three_ways()
    drawn = [
        ormel.picture(by_pos, scratch / "pos.png", size=SMALL, layout="given"),
        ormel.picture(by_xy, scratch / "xy.png", size=SMALL, layout="given"),
        ormel.picture(base, scratch / "dict.png", size=SMALL, pos=spots, layout="given"),
    ]
    assert len({read(p.path) for p in drawn}) == 1
    laid_out = ormel.picture(by_pos, scratch / "laid.png", size=SMALL, layout="compute")
    assert read(laid_out.path) != read(drawn[0].path)
    assert read(ormel.picture(base, scratch / "auto.png", size=SMALL).path) == read(laid_out.path)


def test_a_render_leaves_the_graph_as_it_was(scratch, karate):
    graph = ormel.Graph.from_networkx(karate)
    plain = ormel.picture(graph, scratch / "plain.png", size=SMALL)
    ormel.picture(graph, scratch / "textured.png", size=SMALL, node_texture="node_pulse_blue_h10", colour_by="club")
    again = ormel.picture(graph, scratch / "again.png", size=SMALL)
    assert read(plain.path) != read(scratch / "textured.png")
    assert read(again.path) == read(plain.path)


def test_speed_changes_the_animation(scratch, karate):
    slow = ormel.picture(karate, scratch / "slow.png", at=0.4, size=SMALL, speed=-3)
    fast = ormel.picture(karate, scratch / "fast.png", at=0.4, size=SMALL, speed=5)
    assert read(slow.path) != read(fast.path)


@pytest.mark.parametrize("arguments, message", [
    ({"path": "out.avi"}, r"out\.avi' by its extension: known are \.gif, \.mp4, \.png, \.webm"),
    ({"seconds": 0}, "seconds=0: expected seconds above 0"),
    ({"fps": 0}, "fps=0: expected 1 to 120"),
    ({"fps": 2.5}, "fps=2.5"),
    ({"size": (10, 10)}, r"size=\(10, 10\): expected \(width, height\), each from 64 to 8192"),
    ({"size": "big"}, "size='big'"),
    ({"speed": 9}, "speed 9 is outside the animator's range, -3 to 5"),
    ({"metric": "nope"}, "metric 'nope': the graph has no numeric property 'nope'"),
    ({"difference": True}, "difference=True needs a metric"),
    ({"colour_by": "nope"}, "colour_by: "),
    ({"node_texture": "no_such_sheet"}, "node_texture: 'no_such_sheet'"),
    ({"layout": "spiral"}, "layout='spiral'"),
    ({"layout": "given"}, "layout='given', but the graph has no positions"),
], ids=lambda value: "-".join("{}={}".format(*item) for item in value.items()) if isinstance(value, dict) else "")
def test_bad_arguments_are_value_errors_that_say_why(scratch, karate, arguments, message):
    arguments = dict(arguments)
    path = scratch / arguments.pop("path", "out.mp4")
    with pytest.raises(ValueError, match=message):
        ormel.render(karate, path, seconds=arguments.pop("seconds", 0.2), size=arguments.pop("size", SMALL),
                     **arguments)
    assert leaves_nothing(scratch) == []


def test_what_is_no_graph_is_a_value_error(scratch):
    with pytest.raises(ValueError, match="int is no graph that ormel knows"):
        ormel.render(42, scratch / "out.mp4")


def test_a_folder_that_does_not_exist_is_an_os_error(scratch, karate):
    with pytest.raises(OSError, match="missing"):
        ormel.render(karate, scratch / "missing" / "out.mp4", seconds=0.2, size=SMALL)
    assert leaves_nothing(scratch) == []


def test_a_fifo_is_not_replaced(scratch, karate):
    os.mkfifo(scratch / "pipe.mp4")
    with pytest.raises(OSError, match="pipe.mp4"):
        ormel.render(karate, scratch / "pipe.mp4", seconds=0.2, size=SMALL)
    assert leaves_nothing(scratch, ["pipe.mp4"]) == []
    assert (scratch / "pipe.mp4").is_fifo()


def test_a_notebook_shows_the_video_inline_or_by_its_path(scratch, karate, monkeypatch):
    rendered = ormel.render(karate, scratch / "out.mp4", seconds=0.2, size=SMALL)
    shown = rendered._repr_html_()
    assert shown.startswith('<video controls autoplay loop muted src="data:video/mp4;base64,')
    encoded = shown.split("base64,")[1].split('"')[0]
    assert base64.b64decode(encoded) == read(rendered.path)
    monkeypatch.setattr(ormel, "EMBED_LIMIT", 100)
    monkeypatch.chdir(scratch)
    assert rendered._repr_html_() == '<video controls autoplay loop muted src="out.mp4"></video>'
    shown = ormel.picture(karate, scratch / "one.png", size=SMALL)
    assert shown._repr_png_() == read(shown.path)
    assert shown._repr_html_() == '<img src="one.png"/>'
