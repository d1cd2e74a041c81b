#!/usr/bin/env python3
"""Reads the JSON output of ormel-bench (run with repetitions) and writes:

- a plot of the median time per element against graph size, log-log, for the
  step, rebuild and baseline cases, beside the median redraw time per frame;
- a Markdown table of the medians, with the run's core count and date;
- the check of every target, one line each; the targets of the graphs users
  bring are shown ("open" when missed) without failing the run yet.

Usage: plot_results.py RESULTS.json PLOT.png [TABLE.md]
Exits with 1 when a target is missed, 2 on a bad input.
"""

import json
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the back end comes first)
import matplotlib.ticker  # noqa: E402

PER_ELEMENT_CASES = [
    # (name in the JSON, label, style)
    ("ManualStep", "ManualStep (one step, manual speed)", "o-"),
    ("MetricStep", "MetricStep (one step, metric speeds)", "s-"),
    ("MetricRebuild", "MetricRebuild (edge metric)", "^-"),
    ("MetricRebuild/diff", "MetricRebuild (difference of node metric)", "v-"),
    ("BaselineTreeMapStep", "BaselineTreeMapStep (tree map, virtual setter)", "x--"),
    ("BaselineWrite", "BaselineWrite (one int per element)", "+--"),
]


def case_and_size(run_name):
    """'MetricRebuild/1000/diff' -> ('MetricRebuild/diff', 1000); 0 without a size."""
    # Google Benchmark adds the settings of a case to its name ("repeats:1",
    # "iterations:12", "manual_time"): they are not part of the case.
    parts = [p for p in run_name.split("/") if ":" not in p and p not in ("manual_time", "real_time")]
    size = next((int(p) for p in parts if p.isdigit()), 0)
    case = "/".join(p for p in parts if not p.isdigit())
    return case, size


def load_medians(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    medians = defaultdict(dict)  # case -> size -> benchmark entry
    single = {}  # run name -> its one run, for the cases run once
    for entry in data.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        if entry.get("run_type") == "iteration" and entry.get("repetitions", 1) <= 1:
            single[entry["run_name"]] = entry
        if entry.get("run_type") != "aggregate" or entry.get("aggregate_name") != "median":
            continue
        case, size = case_and_size(entry["run_name"])
        medians[case][size] = entry
    for run_name, entry in single.items():
        case, size = case_and_size(run_name)
        medians[case].setdefault(size, entry)
    if not medians:
        raise ValueError(f"{path} holds no median: run ormel-bench with --benchmark_repetitions")
    return data.get("context", {}), medians


def ns_per_element(entry):
    # The counter is an inverted rate: seconds per element.
    return entry["per_element"] * 1e9


def ms_per_iteration(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def fmt(value):
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    if value >= 0.01:
        return f"{value:.2f}"
    return f"{value:.4f}"


def duration(ms):
    """A time in ms, written in the unit that suits it."""
    if ms < 1.0:
        return f"{fmt(ms * 1000.0)} µs"
    return f"{fmt(ms)} ms"


LATTICE_CASES = {name for name, _, _ in PER_ELEMENT_CASES} | {"Redraw"}
GRAPHS = [("RandomGeometric", "random geometric"), ("BarabasiAlbert", "Barabási-Albert")]
FRAMINGS = [("fitted", "whole graph"), ("zoomed", "about 1 % in view")]


def real_graph_rows(medians):
    """(case, size, time in ms, floor in ms or None, floor's name) of every new case."""
    rows = []

    def ms(case, size):
        entry = medians.get(case, {}).get(size)
        return ms_per_iteration(entry) if entry else None

    for graph, _ in GRAPHS:
        for framing, _ in FRAMINGS:
            for size in sorted(medians.get(f"Frame/{graph}/{framing}", {})):
                scan, write = ms(f"BaselineRedraw/{graph}", size), ms("BaselineWrite", size)
                floor = scan + write if scan is not None and write is not None else None
                rows.append((f"Frame/{graph}/{size}/{framing}", ms(f"Frame/{graph}/{framing}", size), floor,
                             "BaselineRedraw + BaselineWrite"))
    for graph, _ in GRAPHS:
        for framing, _ in FRAMINGS:
            for size in sorted(medians.get(f"Redraw/{graph}/{framing}", {})):
                rows.append((f"Redraw/{graph}/{size}/{framing}", ms(f"Redraw/{graph}/{framing}", size),
                             ms(f"BaselineRedraw/{graph}", size), "BaselineRedraw"))
    for graph, _ in GRAPHS:
        for size in sorted(medians.get(f"Redraw/{graph}/deep", {})):
            rows.append((f"Redraw/{graph}/{size}/deep", ms(f"Redraw/{graph}/deep", size),
                         ms(f"BaselineRedraw/{graph}", size), "BaselineRedraw"))
    for graph, _ in GRAPHS:
        for framing, _ in FRAMINGS:
            for size in sorted(medians.get(f"Redraw/{graph}/{framing}/onethread", {})):
                rows.append((f"Redraw/{graph}/{size}/{framing}/onethread",
                             ms(f"Redraw/{graph}/{framing}/onethread", size),
                             ms(f"BaselineRedraw/{graph}", size), "BaselineRedraw"))
    for size in sorted(medians.get("Load", {})):
        rows.append((f"Load/{size}", ms("Load", size), ms("BaselineXmlScan", size), "BaselineXmlScan"))
    for case in sorted(c for c in medians if c.startswith(("StackedEdges/", "LongLabel/"))):
        head, _, picture = case.rpartition("/")
        for size in sorted(medians[case]):
            rows.append((f"{head}/{size}/{picture}", ms(case, size), None, ""))
    for size in sorted(medians.get("InputLatency/RandomGeometric", {})):
        rows.append((f"InputLatency/RandomGeometric/{size}", ms("InputLatency/RandomGeometric", size),
                     ms("InputLatency/RandomGeometric/paused", size), "the same, paused"))
    return rows


def speedups(medians):
    """(graph, size, framing, one thread / every core) where both were run."""
    result = []
    for graph, _ in GRAPHS:
        for framing, _ in FRAMINGS:
            one = medians.get(f"Redraw/{graph}/{framing}/onethread", {})
            every = medians.get(f"Redraw/{graph}/{framing}", {})
            for size in sorted(set(one) & set(every)):
                result.append((graph, size, framing, ms_per_iteration(one[size]) / ms_per_iteration(every[size])))
    return result


def real_graph_table(medians):
    rows = real_graph_rows(medians)
    if not rows:
        return ""
    lines = [
        "",
        "Graphs of the shapes users bring, 1280 x 800 view, every element textured; "
        "the floor is measured in the same run.",
        "",
        "| Case | Time | Floor | Ratio to floor | Floor case |",
        "| --- | --- | --- | --- | --- |",
    ]
    for case, time, floor, floor_name in rows:
        if time is None:
            continue
        ratio = f"{time / floor:.1f}x" if floor else ""
        lines.append(f"| {case} | {duration(time)} | {duration(floor) if floor else ''} | {ratio} | {floor_name} |")
    ups = speedups(medians)
    if ups:
        lines += ["", "| Redraw speed-up, one thread to every core | " + " | ".join(
            f"{g} {s // 1000}k {f}" for g, s, f, _ in ups) + " |",
                  "|" + " --- |" * (len(ups) + 1),
                  "| one thread / every core | " + " | ".join(f"{u:.1f}x" for _, _, _, u in ups) + " |"]
    return "\n".join(lines) + "\n"


SIZING_SHAPES = [("OnePoint", "every node at one point"), ("Duplicates", "about a hundred nodes on each place"),
                 ("Cluster", "half the nodes at one point"), ("Distinct", "distinct random positions")]


def sizing_table(medians):
    """The node sizing cases, one row per shape and size."""
    lines = []
    for shape, label in SIZING_SHAPES:
        for size, entry in sorted(medians.get(f"Sizing/{shape}", {}).items()):
            lines.append(f"| Sizing/{shape}/{size} | {label} | {duration(ms_per_iteration(entry))} |")
    if not lines:
        return ""
    return "\n".join(["", "Node sizing of a drawing without sizes.", "", "| Case | Positions | Time |",
                      "| --- | --- | --- |"] + lines) + "\n"


def table(context, medians):
    real = real_graph_table(medians) + sizing_table(medians)
    # Taken before the lattice cases are picked out: a run of other cases
    # alone (a filtered one) has none of them.
    repetitions = next(iter(next(iter(medians.values())).values())).get("repetitions", "?")
    medians = {case: sizes for case, sizes in medians.items() if case in LATTICE_CASES}
    if not medians:
        return real
    sizes = sorted({s for case in medians.values() for s in case})
    head = "| Case | " + " | ".join(f"{s // 1000}k nodes" if s < 1000000 else f"{s // 1000000}M nodes" for s in sizes) + " |"
    lines = [
        f"Medians of {repetitions} repetitions, one run on {context.get('num_cpus', '?')} cores, "
        f"{context.get('date', '?')[:10]}; every graph has twice as many edges as nodes.",
        "",
        head,
        "|" + " --- |" * (len(sizes) + 1),
    ]
    for name, label, _ in PER_ELEMENT_CASES:
        if name in medians:
            cells = [fmt(ns_per_element(medians[name][s])) if s in medians[name] else "" for s in sizes]
            lines.append(f"| {name}, ns per element | " + " | ".join(cells) + " |")
    for name in ("ManualStep", "MetricStep", "MetricRebuild", "MetricRebuild/diff", "Redraw"):
        if name in medians:
            cells = [duration(ms_per_iteration(medians[name][s])) if s in medians[name] else "" for s in sizes]
            lines.append(f"| {name}, time per call | " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n" + real


def checks(medians):
    """(passed, text) for every target."""
    results = []

    def get(case, size):
        return medians.get(case, {}).get(size)

    step = get("MetricStep", 1000000)
    tree = get("BaselineTreeMapStep", 1000000)
    if step:
        v = ns_per_element(step)
        results.append((v <= 2.0, f"MetricStep/1000000: {v:.2f} ns per element (at most 2)"))
        if tree:
            ratio = ns_per_element(tree) / v
            results.append((ratio >= 8.0, f"BaselineTreeMapStep/1000000 / MetricStep/1000000: {ratio:.1f}x (at least 8x)"))
    small, large = get("ManualStep", 1000), get("ManualStep", 1000000)
    if small and large:
        ratio = ms_per_iteration(large) / ms_per_iteration(small)
        results.append((ratio <= 2.0, f"ManualStep/1000000 / ManualStep/1000: {ratio:.2f} (at most 2)"))
    for case in ("MetricRebuild", "MetricRebuild/diff"):
        entry = get(case, 1000000)
        if entry:
            v = ns_per_element(entry)
            results.append((v <= 20.0, f"{case} at 1000000: {v:.1f} ns per element (at most 20)"))
    redraw = get("Redraw", 10000)
    if redraw:
        ms = ms_per_iteration(redraw)
        results.append((ms <= 40.0, f"Redraw/10000: {ms:.1f} ms (at most 40)"))
        larger = get("Redraw", 100000)
        if larger:
            growth = ns_per_element(larger) / ns_per_element(redraw)
            results.append((growth <= 1.25, f"Redraw per element, 100000 vs 10000: {growth:.2f}x (linear: at most 1.25x)"))
    # Sizing a drawing whose nodes coincide, all of them or in crowds, as
    # files that declare positions without values give them.
    for case in ("Sizing/OnePoint", "Sizing/Duplicates", "Sizing/Cluster"):
        entry = get(case, 100000)
        if entry:
            ms = ms_per_iteration(entry)
            results.append((ms <= 250.0, f"{case}/100000: {ms:.1f} ms (at most 250)"))
    # The whole viewer process, resident once it plays the textured graph.
    for case in ("ViewerMemory", "ViewerMemory/metric"):
        entry = get(case, 1000000)
        if entry:
            v = entry["rss_per_element"]
            name = case.replace("ViewerMemory", "ViewerMemory/1000000")
            results.append((v <= 200.0, f"{name}: {v:.0f} bytes resident per element, "
                                        f"{entry['peak_per_element']:.0f} at the peak (at most 200 resident)"))
    return results


def open_targets(medians):
    """(passed, text) for the targets of the graphs users bring, reported but
    not yet enforced: the work that meets them is still to come."""
    results = []

    def get(case, size):
        return medians.get(case, {}).get(size)

    for graph, _ in GRAPHS:
        for size, framing, limit in ((100000, "fitted", 10.0), (1000000, "fitted", 40.0), (1000000, "zoomed", 5.0)):
            entry = get(f"Frame/{graph}/{framing}", size)
            if entry:
                ms = ms_per_iteration(entry)
                results.append((ms <= limit, f"Frame/{graph}/{size}/{framing}: {ms:.1f} ms (at most {limit:g})"))
    # Wall-clock targets of zoomed views and of the fixed cost of a frame,
    # and of views deep in, where a few elements are far larger than the view.
    for case, size, limit in (("Frame/BarabasiAlbert/zoomed", 1000000, 20.0),
                              ("Frame/BarabasiAlbert/zoomed", 100000, 12.0),
                              ("Frame/BarabasiAlbert/zoomed", 10000, 1.0),
                              ("Frame/BarabasiAlbert/fitted", 10000, 4.0),
                              ("Frame/RandomGeometric/zoomed", 10000, 1.0),
                              ("Frame/RandomGeometric/fitted", 10000, 1.5),
                              ("Redraw/RandomGeometric/deep", 2000, 10.0),
                              ("Redraw/BarabasiAlbert/deep", 1000000, 10.0)):
        entry = get(case, size)
        if entry:
            ms = ms_per_iteration(entry)
            head, _, framing = case.rpartition("/")
            results.append((ms <= limit, f"{head}/{size}/{framing}: {ms:.1f} ms (at most {limit:g})"))
    load, scan = get("Load", 1000000), get("BaselineXmlScan", 1000000)
    if load and scan:
        ratio = ms_per_iteration(load) / ms_per_iteration(scan)
        results.append((ratio <= 3.0, f"Load/1000000 / BaselineXmlScan/1000000: {ratio:.1f}x (at most 3x)"))
    latency = get("InputLatency/RandomGeometric", 1000000)
    if latency:
        ms = ms_per_iteration(latency)
        results.append((ms <= 50.0, f"InputLatency/RandomGeometric/1000000: {ms:.1f} ms (at most 50)"))
    for case in ("MetricRebuild", "MetricRebuild/diff"):
        entry = get(case, 1000000)
        if entry:
            v = ns_per_element(entry)
            results.append((v <= 10.0, f"{case} at 1000000: {v:.1f} ns per element (at most 10)"))
    return results


def plot(context, medians, path):
    fig, (left, right, frames) = plt.subplots(1, 3, figsize=(18, 5), gridspec_kw={"width_ratios": [3, 2, 2]})
    for name, label, style in PER_ELEMENT_CASES:
        if name not in medians:
            continue
        sizes = sorted(medians[name])
        left.plot(sizes, [ns_per_element(medians[name][s]) for s in sizes], style, label=label)
    left.axhline(2.0, color="grey", linestyle=":", linewidth=1)
    left.text(1000, 2.0 * 1.08, "2 ns: MetricStep target at 1M", color="grey", fontsize=8)
    left.set_xscale("log")
    left.set_yscale("log")
    left.set_xlabel("nodes (edges: twice as many)")
    left.set_ylabel("median time per element (ns)")
    left.set_title("Frame step, metric rebuild and baselines")
    left.grid(True, which="both", alpha=0.3)
    left.legend(fontsize=8)

    if "Redraw" in medians:
        sizes = sorted(medians["Redraw"])
        right.plot(sizes, [ms_per_iteration(medians["Redraw"][s]) for s in sizes], "o-", color="tab:purple",
                   label="Redraw, 1280 x 800, every element textured")
        right.axhline(40.0, color="grey", linestyle=":", linewidth=1)
        right.text(sizes[0], 40.0 * 1.08, "40 ms: 25 redraws a second", color="grey", fontsize=8)
        right.set_xscale("log")
        right.set_yscale("log")
        right.yaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
        right.yaxis.set_minor_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
        right.tick_params(axis="y", which="minor", labelsize=7)
        right.set_xlabel("nodes (edges: twice as many)")
        right.set_ylabel("median time per redraw (ms)")
        right.set_title("Redraw of the node-link view")
        right.grid(True, which="both", alpha=0.3)
        right.legend(fontsize=8, loc="lower right")

    styles = {("RandomGeometric", "fitted"): ("o-", "tab:blue"), ("RandomGeometric", "zoomed"): ("o--", "tab:blue"),
              ("BarabasiAlbert", "fitted"): ("s-", "tab:red"), ("BarabasiAlbert", "zoomed"): ("s--", "tab:red")}
    drawn = False
    for graph, graph_label in GRAPHS:
        for framing, framing_label in FRAMINGS:
            case = f"Frame/{graph}/{framing}"
            if case not in medians:
                continue
            sizes = sorted(medians[case])
            style, colour = styles[(graph, framing)]
            frames.plot(sizes, [ms_per_iteration(medians[case][s]) for s in sizes], style, color=colour,
                        label=f"{graph_label}, {framing_label}")
            drawn = True
    if drawn:
        frames.axhline(40.0, color="grey", linestyle=":", linewidth=1)
        frames.text(10000, 40.0 * 1.08, "40 ms: 25 frames a second", color="grey", fontsize=8)
        frames.set_xscale("log")
        frames.set_yscale("log")
        frames.yaxis.set_major_formatter(matplotlib.ticker.FormatStrFormatter("%g"))
        frames.set_xlabel("nodes (edges: about twice as many)")
        frames.set_ylabel("median time per frame (ms)")
        frames.set_title("Frame (metric step + redraw), graphs users bring")
        frames.grid(True, which="both", alpha=0.3)
        frames.legend(fontsize=8)
    else:
        frames.set_visible(False)

    fig.suptitle(f"ormel-bench, {context.get('num_cpus', '?')} cores, {context.get('date', '?')[:10]}", fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=100)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        context, medians = load_medians(argv[1])
    except (OSError, ValueError, KeyError, StopIteration, json.JSONDecodeError) as error:
        print(f"error: cannot read {argv[1]}: {error}", file=sys.stderr)
        return 2
    plot(context, medians, argv[2])
    text = table(context, medians)
    if len(argv) == 4:
        with open(argv[3], "w", encoding="utf-8") as f:
            f.write(text)
    print(text)
    results = checks(medians)
    for passed, line in results:
        print(("met:    " if passed else "MISSED: ") + line)
    for passed, line in open_targets(medians):
        print(("met:    " if passed else "open:   ") + line)
    print(f"plot: {argv[2]}")
    return 0 if all(passed for passed, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
