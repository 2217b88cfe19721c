#!/usr/bin/env python3
"""korva's totals beside the engines' own: kills, items and secrets.

Usage: engine_totals_test.py BUILD_DIR

Each case plays one map at one skill in a real engine, headless, to the
intermission after one minute of a deathmatch game (which, outside a
network game, spawns what single player spawns, starts and keys aside),
and compares the totals the engine shows with korva's /S JSON figures of
the same map, skill and rule:

    doom  chocolate-doom, a hand-written demo, -statdump (crispy-doom and
          its -levelstat for ExM8, which goes to the finale with no tally)
    boom  dsda-doom -complevel 9 (Boom 2.02), -levelstat
    mbf   dsda-doom -complevel 11 (MBF), -levelstat

The cases are a table (all_cases()): a WAD (a Freedoom IWAD, or a PWAD made here
and played over freedoom2.wad), a map, a skill, a rule, and a DEHACKED
patch (-deh for the engine, /X for korva) where one is given.  A map with
fewer than four deathmatch starts is played from a copy with four more.

Cases run in parallel processes (KORVA_ENGINE_JOBS, else four per usable
core, at most 16: an engine run mostly waits on its clock), each engine
run bounded by a timeout.  Exits 77 (skipped) when Freedoom or every
engine is missing; cases of a missing engine are skipped.
"""

import concurrent.futures
import dataclasses
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from typing import Callable, Optional

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build"
KORVA = os.path.join(BUILD, "korva")
DOOM_DIR = "/usr/share/games/doom"
FREEDOOM1 = os.path.join(DOOM_DIR, "freedoom1.wad")
FREEDOOM2 = os.path.join(DOOM_DIR, "freedoom2.wad")
ENGINE_SECONDS = 60  # a run takes about a second
GAME_TICS = 2200  # a minute of game time (2100 tics) and the intermission


def engine_path(name):
    """On the PATH, or in /usr/games, where Debian puts them."""
    return shutil.which(name) or shutil.which(name, path="/usr/games")


ENGINES = {name: engine_path(name) for name in ("chocolate-doom", "crispy-doom", "dsda-doom")}

# ---- WADs, byte by byte ----

MAP_LUMPS = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT",
             "BLOCKMAP", "BEHAVIOR"}


def read_wad(path):
    """The (name, bytes) lumps of a WAD, in directory order."""
    with open(path, "rb") as f:
        data = f.read()
    count, offset = struct.unpack_from("<ii", data, 4)
    lumps = []
    for i in range(count):
        pos, size, name = struct.unpack_from("<ii8s", data, offset + 16 * i)
        lumps.append((name.split(b"\0")[0].decode("ascii", "replace"), data[pos:pos + size]))
    return lumps


def write_wad(path, lumps):
    """A PWAD of (name, bytes) lumps, the directory after the data."""
    data = b""
    directory = b""
    for name, body in lumps:
        directory += struct.pack("<ii", 12 + len(data), len(body)) + name.encode("ascii").ljust(8, b"\0")
        data += body
    with open(path, "wb") as f:
        f.write(b"PWAD" + struct.pack("<ii", len(lumps), 12 + len(data)) + data + directory)


def map_lumps(lumps, name):
    """The marker and the lumps of the map in a WAD's lumps, as a list."""
    for i, (lump, _) in enumerate(lumps):
        if lump == name:
            end = i + 1
            while end < len(lumps) and lumps[end][0] in MAP_LUMPS:
                end += 1
            return [list(entry) for entry in lumps[i:end]]
    raise KeyError(name)


def maps_of(path):
    names = [name for name, _ in read_wad(path)]
    return [n for i, n in enumerate(names) if i + 1 < len(names) and names[i + 1] == "THINGS"]


def things_of(body):
    return [list(struct.unpack_from("<hhhHH", body, 10 * i)) for i in range(len(body) // 10)]


def things_lump(things):
    return b"".join(struct.pack("<hhhHH", *thing) for thing in things)


def with_deathmatch_starts(lumps):
    """The map's lumps, with four deathmatch starts (type 11) on player 1's
    start added when it has fewer; None when it has enough."""
    things_entry = next(entry for entry in lumps if entry[0] == "THINGS")
    things = things_of(things_entry[1])
    if sum(1 for t in things if t[3] == 11) >= 4:
        return None
    start = next(t for t in things if t[3] == 1)
    things += [[start[0], start[1], start[2], 11, 7] for _ in range(4)]
    things_entry[1] = things_lump(things)
    return lumps


# The rule corners, on freedoom2.wad's MAP01: its first monsters get the
# flags 128 (MBF's friend), 128 | 256 (a friend masked back to a monster)
# and 256; its secret sectors the specials 0x8009 and 0xFF09 (once under
# Boom's signed reading) and 0x8089 (twice).
CORNER_FLAGS = [7 | 128, 7 | 128 | 256, 7 | 256]
CORNER_SPECIALS = [0x8009, 0xFF09, 0x8089]
MONSTER_TYPES = {3004, 9, 3001, 3002, 58, 3006, 3005, 65, 66, 67, 68, 69, 71, 64, 84, 16, 7}


def rule_corners_wad(path):
    lumps = map_lumps(read_wad(FREEDOOM2), "MAP01")
    entries = {entry[0]: entry for entry in lumps}
    things = things_of(entries["THINGS"][1])
    monsters = [t for t in things if t[3] in MONSTER_TYPES]
    for thing, flags in zip(monsters, CORNER_FLAGS):
        thing[4] = flags
    entries["THINGS"][1] = things_lump(things)
    sectors = bytearray(entries["SECTORS"][1])
    secret = [s for s in range(len(sectors) // 26) if struct.unpack_from("<H", sectors, 26 * s + 22)[0] == 9]
    assert len(secret) >= len(CORNER_SPECIALS), "freedoom2.wad MAP01 has fewer secret sectors"
    for sector, special in zip(secret, CORNER_SPECIALS):
        struct.pack_into("<H", sectors, 26 * sector + 22, special)
    entries["SECTORS"][1] = bytes(sectors)
    write_wad(path, lumps)


# ---- the cases ----


@dataclasses.dataclass(frozen=True)
class Case:
    iwad: str
    map: str
    skill: int
    rule: str  # doom, boom or mbf
    pwad: Optional[Callable[[str], None]] = None  # writes the PWAD played over the IWAD (and counted)
    patch: Optional[str] = None  # the text of a DEHACKED patch file

    @property
    def label(self):
        source = self.pwad.__name__ if self.pwad else os.path.basename(self.iwad)
        return f"{source} {self.map} skill {self.skill} {self.rule}" + (" patched" if self.patch else "")


RULES = ("doom", "boom", "mbf")


def freedoom_cases():
    """Every map of both Freedoom IWADs under each rule, at a skill that
    turns with the map and the rule, so that each skill comes in turn."""
    cases = []
    for iwad in (FREEDOOM1, FREEDOOM2):
        for m, name in enumerate(maps_of(iwad)):
            for r, rule in enumerate(RULES):
                cases.append(Case(iwad, name, 1 + (m + 2 * r) % 5, rule))
    return cases


def corner_cases():
    return [Case(FREEDOOM2, "MAP01", skill, rule, rule_corners_wad) for rule in ("boom", "mbf") for skill in (2, 4)]


# DEHACKED patches over freedoom2 MAP01 (which has barrels, imps, health
# potions and stimpaks, and no Commander Keen): thing 31 is the barrel
# (2035), 12 the imp (3001), 25 Commander Keen (72), 46 the health potion
# (2014), 54 the stimpak (2011).  None leaves a type of the map that no
# entry spawns, which stops chocolate-doom.
PATCHES = [
    # a thing given COUNTKILL by mnemonics, which chocolate-doom reads as 0
    ("doom boom mbf", "Thing 31 (Barrel)\nBits = SOLID+SHOOTABLE+NOBLOOD+COUNTKILL\n"),
    # a monster losing it, by a number
    ("doom boom mbf", "Thing 12 (Imp)\nBits = 6\n"),
    # changed ID #s: the potions and the stimpaks swap
    ("doom boom mbf", "Thing 46\nID # = 2011\n\nThing 54\nID # = 2014\n"),
    # two entries of one number: under doom the first (the Keen) spawns
    ("doom boom mbf", "Thing 25\nID # = 2014\n"),
    # a Text block that holds a Thing heading, then a thing given COUNTKILL
    # by a number
    ("doom boom mbf", "Text 9 8\nThing 12\nBits = 0\n\nThing 31\nBits = 4194310\n"),
    # a hexadecimal value, which chocolate-doom reads as 0
    ("doom boom mbf", "Thing 31\nBits = 0x400006\n"),
    # a FRIEND bit, under mbf
    ("mbf", "Thing 12\nBits = SOLID+SHOOTABLE+COUNTKILL+FRIEND\n"),
    # a DSDHacked number that the barrels now spawn
    ("mbf", "Thing 3000\nID # = 2035\nBits = SOLID+SHOOTABLE+COUNTKILL\n"),
]

# The signature line that chocolate-doom asks of a patch file.
PATCH_HEADER = "Patch File for DeHackEd v3.0\n\n"


def patch_cases():
    return [
        Case(FREEDOOM2, "MAP01", 4, rule, patch=PATCH_HEADER + patch) for rules, patch in PATCHES for rule in rules.split()
    ]


def all_cases():
    return freedoom_cases() + corner_cases() + patch_cases()


# ---- the engines ----


def episode_and_map(name):
    found = re.fullmatch(r"E(\d)M(\d)", name)
    return (int(found.group(1)), int(found.group(2))) if found else (1, int(name[3:]))


def engine_of(case):
    if case.rule != "doom":
        return "dsda-doom"
    return "crispy-doom" if re.fullmatch(r"E\dM8", case.map) else "chocolate-doom"


def demo(case):
    """A demo of version 1.9: the skill, the map, a deathmatch of player
    1 alone, then GAME_TICS tics of no input."""
    episode, level = episode_and_map(case.map)
    header = bytes([0x6D, case.skill - 1, episode, level, 1, 0, 0, 0, 0, 1, 0, 0, 0])
    return header + bytes(4 * GAME_TICS) + b"\x80"


# The whole line, so that one read while it is written does not count.
LEVELSTAT = re.compile(r"K: *\d+/(\d+) +I: *\d+/(\d+) +S: *\d+/(\d+) *\n")
# statdump writes a total of 0 as the amount alone.
STATDUMP = [re.compile(rf"{word}: (?:\d+ / )?(\d+)") for word in ("Kills", "Items", "Secrets")]


def run_engine(case, folder, files):
    """The engine's (kills, items, secrets) totals, or a text of what went
    wrong."""
    engine = engine_of(case)
    environment = dict(os.environ, HOME=folder, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    arguments = [ENGINES[engine], "-iwad", case.iwad]
    if files:
        arguments += ["-file"] + files
    if case.patch:
        arguments += ["-deh", os.path.join(folder, "patch.deh")]
    levelstat = os.path.join(folder, "levelstat.txt")
    if engine == "dsda-doom":
        episode, level = episode_and_map(case.map)
        warp = [str(episode), str(level)] if case.map.startswith("E") else [str(level)]
        arguments += ["-warp", *warp, "-skill", str(case.skill), "-complevel", "9" if case.rule == "boom" else "11",
                      "-deathmatch", "-timer", "1", "-levelstat", "-nodraw", "-nosound",
                      "-assign", "realtic_clock_rate=10000"]
    else:
        demo_path = os.path.join(folder, "demo.lmp")
        with open(demo_path, "wb") as f:
            f.write(demo(case))
        arguments += ["-timedemo", demo_path, "-timer", "1", "-nodraw", "-nosound", "-nomusic"]
        if engine == "chocolate-doom":
            arguments += ["-statdump", os.path.join(folder, "statdump.txt")]
        else:
            arguments += ["-levelstat"]
    log_path = os.path.join(folder, "engine.log")
    with open(log_path, "wb") as log:
        process = subprocess.Popen(arguments, cwd=folder, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        deadline = time.monotonic() + ENGINE_SECONDS
        # dsda-doom plays on after the level: it is stopped once the line is written.
        while process.poll() is None and time.monotonic() < deadline:
            if engine == "dsda-doom" and os.path.exists(levelstat) and LEVELSTAT.search(read_text(levelstat)):
                break
            time.sleep(0.05)
        if process.poll() is None:
            process.kill()
        process.wait()
    if engine == "chocolate-doom":
        text = read_text(os.path.join(folder, "statdump.txt"))
        totals = [pattern.search(text) for pattern in STATDUMP]
        if all(totals):
            return tuple(int(t.group(1)) for t in totals)
    else:
        found = LEVELSTAT.search(read_text(levelstat))
        if found:
            return tuple(int(g) for g in found.groups())
    return f"{engine} wrote no totals; its output ends: {read_text(log_path)[-400:]!r}"


def read_text(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except FileNotFoundError:
        return ""


# ---- korva ----


def korva_totals(path, name, rule, patch_path):
    """korva's totals of the map by skill: {(map, skill): (kills, items, secrets)}."""
    arguments = [KORVA, path, "/M" + name, "/S", "/Ojson", "/C" + rule] + (["/X" + patch_path] if patch_path else [])
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True, timeout=120)
    document = json.loads(done.stdout)
    return {(m["map"], s["skill"]): (s["kills"], s["items"], s["secrets"]) for m in document["maps"]
            for s in m["skills"]}


def run_case(case):
    """(case, engine totals or a failure text, korva's totals)."""
    folder = tempfile.mkdtemp(prefix="korva-engine-")
    try:
        counted = case.iwad
        files = []
        if case.pwad:
            counted = os.path.join(folder, "case.wad")
            case.pwad(counted)
            files.append(counted)
        patch_path = None
        if case.patch:
            patch_path = os.path.join(folder, "patch.deh")
            with open(patch_path, "w", encoding="latin-1") as f:
                f.write(case.patch)
        lumps = map_lumps(read_wad(counted), case.map)
        added = with_deathmatch_starts(lumps)
        if added:
            files.append(os.path.join(folder, "starts.wad"))
            write_wad(files[-1], added)
        korva = korva_totals(counted, case.map, case.rule, patch_path).get((case.map, case.skill))
        return case, run_engine(case, folder, files), korva
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if not (os.path.exists(FREEDOOM1) and os.path.exists(FREEDOOM2)):
        print("skipped: Freedoom is not installed")
        return 77
    cases = all_cases()
    runnable = [c for c in cases if ENGINES[engine_of(c)]]
    for engine in sorted({engine_of(c) for c in cases if not ENGINES[engine_of(c)]}):
        print(f"skipped: the cases of {engine}, which is not installed")
    if not runnable:
        return 77
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
    jobs = int(os.environ.get("KORVA_ENGINE_JOBS", "0")) or min(16, 4 * cores)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for case, engine, korva in pool.map(run_case, runnable):
            if engine != korva:
                failures += 1
                print(f"FAIL {case.label}: engine {engine}, korva {korva}")
    print(f"{len(runnable) - failures} of {len(runnable)} cases equal ({jobs} at a time)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
