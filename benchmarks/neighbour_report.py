"""What benchmarks/neighbour.sh found, from the records it kept in OUT_DIR.

    python3 benchmarks/neighbour_report.py OUT_DIR
"""
import itertools
import json
import os
import sys

out = sys.argv[1]


def load(name):
    with open(os.path.join(out, name), encoding="utf-8") as f:
        return json.load(f)


def state(run):
    calls = run.get("calls")
    if calls is None:
        return "states not kept"
    total = calls["at_rest"] + calls["shared"]
    return "%.1f%% of %d calls shared, %d rounds" % (100.0 * calls["shared"] / max(total, 1), total, run["rounds"])


stats = [load("stats_%d.json" % i) for i in (1, 2, 3)]
for i, record in enumerate(stats, 1):
    print("stats run %d: %s" % (i, state(record["run"])))

# Rows whose intervals are apart between any two runs, each figure apart.
apart = {}
for (a, ra), (b, rb) in itertools.combinations(enumerate(stats, 1), 2):
    rows_b = {r["row"]: r for r in rb["rows"]}
    for row in ra["rows"]:
        other = rows_b.get(row["row"])
        if other is None:
            continue
        for figure in ("cycles", "net", "tput", "array"):
            x, y = row.get(figure + "_ci"), other.get(figure + "_ci")
            if not x or not y or (x[0] <= y[1] and y[0] <= x[1]):
                continue
            gap = (max(x[0], y[0]) - min(x[1], y[1])) / abs(row[figure]) * 100
            apart.setdefault(figure, []).append("%s (runs %d-%d, %.2f%%)" % (row["row"], a, b, gap))
for figure in ("cycles", "net", "tput", "array"):
    pairs = apart.get(figure, [])
    rows = sorted({p.split(" ")[0] for p in pairs})
    print("%s~ apart between two runs: %d rows%s" % (figure, len(rows), (": " + "; ".join(pairs)) if pairs else ""))


def figure_of(record, name, figure):
    for row in record["rows"]:
        if row["row"] == name:
            return row[figure]
    return None


insext = [figure_of(r, "sse_insext_pbsrd", "cycles") for r in stats]
if None not in insext:
    print("sse_insext_pbsrd cycles~: %s; apart by %.2f%%" % (
        " / ".join("%.3f" % x for x in insext), (max(insext) / min(insext) - 1) * 100))

harness = []
for i in (1, 2, 3):
    for when in ("before", "after"):
        with open(os.path.join(out, "loop_%d.%s" % (i, when)), encoding="utf-8") as f:
            words = f.read().split()
        if words[1] != "-":
            harness.append(float(words[1]))
        print("independent loop, run %d %s: at rest %s (%s timings), shared %s (%s)" % (
            i, when, words[1], words[2], words[3], words[4]))
loop = [figure_of(r, "loop_gcc_v4_pbsrd", "array") for r in stats]
if harness and None not in loop:
    at_rest = sorted(harness)[len(harness) // 2]
    print("loop_gcc_v4_pbsrd array~: %s against %.3f independent at rest: %s" % (
        " / ".join("%.3f" % x for x in loop), at_rest,
        " / ".join("%+.1f%%" % ((x / at_rest - 1) * 100) for x in loop)))


def pick_of(p):
    if p is None or p["method"] is None:
        return None
    return {"pick": p["method"], "same": set(p["same_method"]) | {p["method"], p["fastest"]},
            "ties": set(p["ties"]), "shared": (p.get("while_shared") or {}).get("method")}


# A cell's pick, and apart from it the pick beyond the level (a method of an
# extension the level does not hold, such as GFNI), where there is one.
def cells(record):
    found = {}
    for v in record["verdict"]:
        for measure in ("lowest_latency", "most_lanes_per_cycle"):
            p = v[measure]
            key = "%d-bit %s %s %s" % (v["lane_bits"], v["for"], v["level"], measure)
            found[key] = pick_of(p)
            if p is not None and p.get("beyond_the_level"):
                found[key + " beyond"] = pick_of(p["beyond_the_level"])
    return found


names = ["quick_1", "quick_2", "quick_3", "all"]
atlases = {n: load(n + ".json") for n in names}
for n in names:
    with open(os.path.join(out, n + ".time"), encoding="utf-8") as f:
        start, end = (float(x) for x in f.read().split())
    print("bsr_atlas %s: %.1f s, %s" % (n, end - start, state(atlases[n]["records"]["stats"]["run"])))
picks = {n: cells(a) for n, a in atlases.items()}
differ = tied = 0
for key in picks["all"]:
    for a, b in itertools.combinations(names, 2):
        x, y = picks[a].get(key), picks[b].get(key)
        if x is None or y is None:
            if (x is None) != (y is None):
                differ += 1
                print("  %s: %s names %s, %s %s" % (key, a, x and x["pick"], b, y and y["pick"]))
            continue
        if x["pick"] in y["same"] or y["pick"] in x["same"]:
            continue
        if x["pick"] in y["ties"] or y["pick"] in x["ties"] or x["ties"] & y["same"] or y["ties"] & x["same"]:
            tied += 1
            continue
        differ += 1
        print("  %s: %s %s (tied %s), %s %s (tied %s)" % (key, a, x["pick"], sorted(x["ties"]), b, y["pick"],
                                                        sorted(y["ties"])))
print("atlas cells: %d; pairs of runs whose picks differ and are not tied: %d; differ but tied: %d" % (
    len(picks["all"]), differ, tied))
for n in names:
    for key, p in picks[n].items():
        if p and p["shared"]:
            print("  by state in %s: %s: at rest %s; while shared %s" % (n, key, p["pick"], p["shared"]))
