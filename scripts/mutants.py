#!/usr/bin/env python3
"""Plants small faults in the game's sources, one at a time, and lists the ones the suite misses.

Each mutant is one small change a careless edit could make: a number off by one, a sound or
picture name swapped for another one of the same file, a call statement removed, a comparison
flipped. The mutants are applied in a scratch copy of the sources (build-mutants/src, kept up
to date with the working tree but never the working tree itself), built incrementally in
build-mutants/build, and tested: first the fast unit-test programs, then, for the mutants
they miss, the whole CTest suite. A mutant that builds and passes everything "survived": the
suite cannot tell it from the real game. This is a tool for finding weak tests, not a gate.

  scripts/mutants.py                      # sample game/ (cap 40, seed 1)
  scripts/mutants.py game/records --max 0 # every mutant of one folder
  scripts/mutants.py game/shell/HomeScene.cpp --kinds sound,call
  scripts/mutants.py --dry-run --list     # what would be planted, nothing built
"""

import argparse
import dataclasses
import filecmp
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

KINDS = ("number", "sound", "picture", "call", "compare")

# A sound of the catalogue or a picture file, as the game names them in its sources.
SOUND_NAME = re.compile(r"^sound_[A-Za-z0-9_]+$")
PICTURE_NAME = re.compile(r"^[A-Za-z0-9_/.-]+\.png$")
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A whole number or a decimal one, not part of a name (k2, x1) nor of a hex literal.
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*|\.\d+|\d+)([fFuUlL]*)(?![\w.])")
# Comparisons written as clang-format writes binary operators: a blank on each side, which
# template brackets, shifts and arrows never have.
COMPARISON = re.compile(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)")
FLIPPED = {"<": ">=", ">=": "<", ">": "<=", "<=": ">", "==": "!=", "!=": "=="}
# A statement that is one call and nothing else: `name(...);`, `a->b(...);`, `a.b(...);`.
CALL_STATEMENT = re.compile(r"^(\s*)((?:[A-Za-z_]\w*(?:::|->|\.))*[A-Za-z_]\w*\s*\(.*\)\s*;)\s*$")
NOT_CALLS = {"return", "if", "while", "for", "switch", "sizeof", "static_assert", "delete",
             "throw", "case", "using", "typedef", "assert"}


@dataclasses.dataclass
class Mutant:
    path: str       # relative to the source root
    line: int       # 1-based
    column: int     # 0-based offset of the change in the line
    kind: str
    before: str     # the text replaced
    after: str      # what replaces it

    def where(self):
        return f"{self.path}:{self.line}"

    def describe(self):
        return f"{self.where()}: [{self.kind}] {self.before.strip()} \u2192 {self.after.strip() or '(removed)'}"

    def apply(self, text):
        lines = text.split("\n")
        line = lines[self.line - 1]
        end = self.column + len(self.before)
        if line[self.column:end] != self.before:
            raise ValueError(f"{self.where()} no longer reads {self.before!r}")
        lines[self.line - 1] = line[:self.column] + self.after + line[end:]
        return "\n".join(lines)


def code_spans(text):
    """Each line of C++ with comments, string and character literals blanked out (same
    length), so the patterns look only at code; block comments may span lines."""
    out = []
    in_block = False
    for line in text.split("\n"):
        chars = list(line)
        i = 0
        n = len(chars)
        while i < n:
            if in_block:
                if line.startswith("*/", i):
                    chars[i] = chars[i + 1] = " "
                    in_block = False
                    i += 2
                    continue
                chars[i] = " "
                i += 1
                continue
            c = line[i]
            if line.startswith("//", i):
                for j in range(i, n):
                    chars[j] = " "
                break
            if line.startswith("/*", i):
                in_block = True
                chars[i] = chars[i + 1] = " "
                i += 2
                continue
            if c in "\"'":
                # Raw strings are rare in the game; a plain scan to the closing quote.
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                for k in range(i + 1, min(j, n)):
                    chars[k] = "_"
                i = j + 1
                continue
            i += 1
        out.append("".join(chars))
    return out


def skipped_line(code):
    stripped = code.strip()
    return (not stripped or stripped.startswith("#") or "static_assert" in stripped
            or stripped.startswith("namespace") or stripped.startswith("extern"))


def shifted_whole(value):
    """A changed count or size a player could notice: 0 and 1 swap, a small number grows by
    one, a larger one loses a fifth (26 becomes 21, 1800 becomes 1440)."""
    if value <= 1:
        return 1 - value
    if value < 10:
        return value + 1
    return value - max(1, value // 5)


def shifted_decimal(digits):
    value = float(digits)
    changed = 1.0 if value == 0 else value * 2.0
    text = f"{changed:.6f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


def number_mutants(path, raw, code, lineno):
    found = []
    for m in NUMBER.finditer(code):
        digits, suffix = m.group(1), m.group(2)
        if code[max(0, m.start() - 1)] == "[" and code[m.end():m.end() + 1] == "]":
            continue  # an array's size: a change would not build or would change nothing
        if "." in digits:
            after = shifted_decimal(digits)
        else:
            if len(digits) > 1 and digits.startswith("0"):
                continue  # octal or zero-padded: leave it
            after = str(shifted_whole(int(digits)))
        found.append(Mutant(path, lineno, m.start(), "number", digits + suffix, after + suffix))
    return found


def string_mutants(path, raw, code, lineno, pools):
    found = []
    for m in STRING_LITERAL.finditer(raw):
        if code[m.start()] != '"':
            continue  # inside a comment
        value = m.group(1)
        for kind, pattern in (("sound", SOUND_NAME), ("picture", PICTURE_NAME)):
            if not pattern.match(value):
                continue
            others = sorted(v for v in pools[kind] if v != value)
            if others:
                # The nearest other name in sorted order: a plausible slip, and stable.
                after = next((v for v in others if v > value), others[0])
                found.append(Mutant(path, lineno, m.start(), kind, m.group(0), f'"{after}"'))
    return found


SOUND_CONSTANT = re.compile(r"\bkSound[A-Z]\w*")


def sound_constant_mutants(path, raw, code, lineno, constants):
    """A button that plays another of the file's sounds: the name of a sound constant at a
    place it is used (its definition is the string mutant's)."""
    if re.search(r"\bconstexpr\b|\bconst char\s*\*", code):
        return []
    found = []
    for m in SOUND_CONSTANT.finditer(code):
        if m.group(0) not in constants:
            continue
        others = sorted(c for c in constants if c != m.group(0))
        if others:
            after = next((c for c in others if c > m.group(0)), others[0])
            found.append(Mutant(path, lineno, m.start(), "sound", m.group(0), after))
    return found


def call_mutants(path, raw, code, lineno):
    # In a header such a line is nearly always a declaration (a constructor's), not a call.
    if path.endswith(".h"):
        return []
    m = CALL_STATEMENT.match(code)
    if not m:
        return []
    statement = m.group(2)
    first = re.match(r"[A-Za-z_]\w*", statement).group(0)
    # Diagnostics are left alone: a log line less is no fault a player meets.
    if re.search(r"\blog(Verbose)?\s*\(", statement):
        return []
    if first in NOT_CALLS or "=" in re.sub(r"[=!<>]=", "", statement.split("(", 1)[0]):
        return []
    # The call must be whole on this line.
    if statement.count("(") != statement.count(")"):
        return []
    start = m.start(2)
    return [Mutant(path, lineno, start, "call", raw[start:start + len(statement)], ";")]


def compare_mutants(path, raw, code, lineno):
    if "template" in code or "#include" in code:
        return []
    return [Mutant(path, lineno, m.start(), "compare", m.group(1), FLIPPED[m.group(1)])
            for m in COMPARISON.finditer(code)]


def string_pools(texts):
    """The sound and picture names each file uses: a swapped name stays one of the file's own,
    so the mutant plays a real sound or shows a real picture, only the wrong one."""
    pools = {}
    for path, text in texts.items():
        names = {"sound": set(), "picture": set()}
        for m in STRING_LITERAL.finditer(text):
            value = m.group(1)
            if SOUND_NAME.match(value):
                names["sound"].add(value)
            elif PICTURE_NAME.match(value):
                names["picture"].add(value)
        pools[path] = names
    return pools


def sound_constants(texts):
    """The constants that name a sound of the catalogue (not the sound switch's pictures)."""
    found = set()
    for text in texts:
        found |= set(re.findall(r"\b(kSound[A-Z]\w*)\s*=\s*\"sound_", text))
    return found


def mutants_of(path, text, kinds, pool=None, known_constants=()):
    """Every mutant of the chosen kinds in one source text, in reading order."""
    pool = pool or string_pools({path: text})[path]
    found = []
    codes = code_spans(text)
    constants = sound_constants([text]) | set(known_constants)
    for index, (raw, code) in enumerate(zip(text.split("\n"), codes)):
        lineno = index + 1
        if skipped_line(code):
            continue
        if "number" in kinds:
            found += number_mutants(path, raw, code, lineno)
        if kinds & {"sound", "picture"}:
            found += [m for m in string_mutants(path, raw, code, lineno, pool) if m.kind in kinds]
        if "sound" in kinds:
            found += sound_constant_mutants(path, raw, code, lineno, constants)
        if "call" in kinds:
            found += call_mutants(path, raw, code, lineno)
        if "compare" in kinds:
            found += compare_mutants(path, raw, code, lineno)
    return found


def listed_again(mutants, listing):
    """The mutants of a survivors list. Edits since the list was written move lines, so each
    listed change is matched by its file and change, at the line nearest the listed one."""
    chosen = []
    for entry in filter(None, (line.strip() for line in listing.splitlines())):
        m = re.match(r"^([^:]+):(\d+): (.*)$", entry)
        if not m:
            continue
        path, line, change = m.group(1), int(m.group(2)), m.group(3)
        same = [c for c in mutants
                if c.path == path and c.describe().split(": ", 1)[1] == change]
        if same:
            nearest = min(same, key=lambda c: abs(c.line - line))
            if nearest not in chosen:
                chosen.append(nearest)
    return sorted(chosen, key=lambda c: (c.path, c.line, c.column))


def source_files(root, targets):
    files = []
    for target in targets:
        full = (root / target).resolve()
        if full.is_file():
            files.append(full)
        elif full.is_dir():
            files += sorted(p for p in full.rglob("*") if p.suffix in (".cpp", ".h"))
        else:
            sys.exit(f"mutants: no file or folder {target}")
    return [f.relative_to(root.resolve()).as_posix() for f in files]


def choose(mutants, cap, seed):
    if cap <= 0 or len(mutants) <= cap:
        return list(mutants)
    chosen = random.Random(seed).sample(mutants, cap)
    return sorted(chosen, key=lambda m: (m.path, m.line, m.column))


# --- The scratch copy ---------------------------------------------------------------------------

def sync_copy(root, copy):
    """Brings the scratch copy up to the working tree (tracked and new files), copying only
    what changed so the scratch build stays incremental."""
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=root,
                            check=True, capture_output=True).stdout.decode().split("\0")
    names = {name for name in listed if name and not name.startswith("build")}
    # A file gone from the working tree goes from the copy too (a stale source would still be
    # built there).
    for path in list(copy.rglob("*")):
        if path.is_file() and path.relative_to(copy).as_posix() not in names:
            path.unlink()
    for name in sorted(names):
        source = root / name
        target = copy / name
        if not source.is_file() or source.is_symlink() and not source.exists():
            continue
        if target.exists() and filecmp.cmp(source, target, shallow=False):
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def run(command, cwd, timeout=None, log=None):
    try:
        result = subprocess.run(command, cwd=cwd, timeout=timeout, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
    except subprocess.TimeoutExpired:
        return False, "timed out"
    output = result.stdout.decode(errors="replace")
    if log is not None:
        log.write(output)
    return result.returncode == 0, output


def fast_programs(build):
    # The game's own unit and scene tests, and the simulator's, which plays the game's models;
    # the framework's tests cannot see a change to the game.
    return [p for p in (build / "bin" / name for name in ("game_tests", "simulate_tests"))
            if p.exists()]


def stop_on_terminate(signum, frame):
    # A terminated run ends like an interrupted one, putting the mutated file back first.
    raise KeyboardInterrupt


def main(argv=None):
    signal.signal(signal.SIGTERM, stop_on_terminate)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("targets", nargs="*", default=["game"],
                        help="files or folders to mutate (default: game)")
    parser.add_argument("--max", type=int, default=40,
                        help="at most this many mutants, sampled by --seed (0: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kinds", default=",".join(KINDS),
                        help="comma-separated: " + ", ".join(KINDS))
    parser.add_argument("--jobs", "-j", type=int, default=4)
    parser.add_argument("--test-timeout", type=int, default=120,
                        help="seconds each CTest test may take")
    parser.add_argument("--fast-only", action="store_true",
                        help="run only the unit-test programs, not the whole suite")
    parser.add_argument("--ctest-args", default="",
                        help="more arguments for the whole-suite run (e.g. \"-E package\")")
    parser.add_argument("--work", default="build-mutants",
                        help="scratch folder: the copy (src/) and its build (build/)")
    parser.add_argument("--retry", metavar="FILE",
                        help="test again only the mutants listed in FILE (a survivors list)")
    parser.add_argument("--dry-run", action="store_true",
                        help="list the chosen mutants (with --list: as diffs) and stop")
    parser.add_argument("--list", action="store_true", help="with --dry-run, show each change")
    args = parser.parse_args(argv)

    kinds = set(filter(None, args.kinds.split(",")))
    unknown = kinds - set(KINDS)
    if unknown:
        parser.error("unknown kinds: " + ", ".join(sorted(unknown)))
    root = Path.cwd()
    files = source_files(root, args.targets)
    texts = {f: (root / f).read_text(encoding="utf-8") for f in files}
    pools = string_pools(texts)
    # Sound constants are defined once for the whole game (the audio header among others).
    constants = sound_constants(p.read_text(encoding="utf-8")
                                for p in sorted((root / "game").rglob("*.h")))
    everything = []
    for f in files:
        everything += mutants_of(f, texts[f], kinds, pools[f], constants)
    if args.retry:
        chosen = listed_again(everything, Path(args.retry).read_text(encoding="utf-8"))
    else:
        chosen = choose(everything, args.max, args.seed)
    print(f"mutants: {len(everything)} possible in {len(files)} files, {len(chosen)} chosen")
    if args.dry_run:
        for m in chosen:
            print(m.describe())
            if args.list:
                old = texts[m.path].split("\n")[m.line - 1]
                new = m.apply(texts[m.path]).split("\n")[m.line - 1]
                print(f"  - {old.strip()}\n  + {new.strip()}")
        return 0

    work = (root / args.work).resolve()
    copy, build = work / "src", work / "build"
    copy.mkdir(parents=True, exist_ok=True)
    sync_copy(root, copy)
    log = open(work / "mutants.log", "w", encoding="utf-8")
    if not (build / "build.ninja").exists():
        ok, out = run(["cmake", "-S", str(copy), "-B", str(build), "-G", "Ninja",
                       "-DCMAKE_BUILD_TYPE=Release"], root, log=log)
        if not ok:
            sys.exit("mutants: the scratch build does not configure:\n" + out[-3000:])
    print("mutants: building the unchanged copy ...", flush=True)
    ok, out = run(["cmake", "--build", str(build), "-j", str(args.jobs)], root, log=log)
    if not ok:
        sys.exit("mutants: the unchanged copy does not build:\n" + out[-3000:])
    for program in fast_programs(build):
        ok, out = run([str(program), "--gtest_brief=1"], build, timeout=1800, log=log)
        if not ok:
            sys.exit(f"mutants: {program.name} fails on the unchanged copy; fix that first")
    # A suite that fails unchanged would count every mutant as caught.
    suite = ["ctest", "--test-dir", str(build), "-j", str(args.jobs), "--timeout",
             str(args.test_timeout), "-E", "source_formatting", *args.ctest_args.split()]
    if not args.fast_only:
        ok, out = run(suite, root, log=log)
        if not ok:
            failed = [line.strip() for line in out.splitlines() if "(Failed)" in line
                      or "(Timeout)" in line]
            sys.exit("mutants: the suite fails on the unchanged copy; fix that first (or leave "
                     "those tests out with --ctest-args \"-E NAME\"):\n  " + "\n  ".join(failed))

    survivors, killed, unbuilt = [], 0, 0
    started = time.time()
    for number, mutant in enumerate(chosen, 1):
        target = copy / mutant.path
        original = target.read_text(encoding="utf-8")
        print(f"[{number}/{len(chosen)}] {mutant.describe()} ... ", end="", flush=True)
        log.write(f"\n=== {mutant.describe()}\n")
        try:
            target.write_text(mutant.apply(original), encoding="utf-8")
            ok, _ = run(["cmake", "--build", str(build), "-j", str(args.jobs)], root, log=log)
            if not ok:
                unbuilt += 1
                print("does not build")
                continue
            caught = None
            for program in fast_programs(build):
                ok, _ = run([str(program), "--gtest_brief=1"], build, timeout=1800, log=log)
                if not ok:
                    caught = program.name
                    break
            if caught is None and not args.fast_only:
                # The formatting check is left out: a planted change need not be formatted.
                ok, _ = run(suite + ["--stop-on-failure"], root, log=log)
                caught = None if ok else "ctest"
            if caught:
                killed += 1
                print(f"caught ({caught})")
            else:
                survivors.append(mutant)
                print("SURVIVED")
        finally:
            target.write_text(original, encoding="utf-8")
            # The restored file is older than its object again only by content; touch it so
            # the next build recompiles it back.
            os.utime(target)
    # Leave the scratch build matching the sources for the next run.
    run(["cmake", "--build", str(build), "-j", str(args.jobs)], root, log=log)
    minutes = (time.time() - started) / 60
    print(f"\nmutants: {killed} caught, {len(survivors)} survived, {unbuilt} did not build "
          f"({minutes:.1f} min)")
    report = work / "survivors.txt"
    with open(report, "w", encoding="utf-8") as out:
        for m in survivors:
            out.write(m.describe() + "\n")
    if survivors:
        print("survivors (the suite cannot tell these from the game):")
        for m in survivors:
            print("  " + m.describe())
        print(f"(also in {report.relative_to(root) if report.is_relative_to(root) else report})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
