#!/usr/bin/env python3
"""The page's program waits through Asyncify, which instruments every function
that can be on the stack while a wait is put aside. Left to itself it counts
every indirect call and every call through the exceptions' JavaScript wrappers
(invoke_*) as one that can wait, which instruments half the program and
doubles its WebAssembly. This script makes the list of the functions that can
really be there (-sASYNCIFY_ONLY), from a link that instruments main alone,
and checks the program built with it.

  asyncify_only.py capture LOG -- COMMAND...
      runs COMMAND (the link, with -sASYNCIFY_ADVISE) with its output in LOG
  asyncify_only.py list LOG WASM OUT
      writes the list to OUT: the functions of WASM from which a call chain
      leads to an import that LOG names as one that can wait
  asyncify_only.py check LOG WASM
      fails unless every such function of WASM (the program built with the
      list) is instrumented

The waits are the imports Emscripten's own analysis names in LOG ("... is an
import that can change the state"). The call chains follow, in the
disassembly of WASM (wasm-dis, with the functions' names):
  - direct calls;
  - a call through invoke_* whose function is a constant: to that function;
  - any other indirect call: to every function of the table of its type, but
    an import whose index in the table is found nowhere else (in the table
    only for invoke_* to call it).
A wait called through invoke_* (where something is to be destroyed should it
throw) is in the table: every indirect call of its type then counts as one
that can wait. Call the waits where nothing is left to destroy.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

IMPORT_WAIT = re.compile(r"^\[asyncify\] (\S+) is an import that can change the state$")
INVOKE = re.compile(r"^(?:legalimport\$)?invoke_([vijfd]+)$")
WASM_TYPE = {"v": "none", "i": "i32", "j": "i64", "f": "f32", "d": "f64"}


def waits_named(log):
    """The imports the link's Asyncify analysis says can wait, but invoke_*:
    those are followed to the functions they call."""
    names = set()
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = IMPORT_WAIT.match(line.strip())
            if m and not INVOKE.match(m.group(1)):
                names.add(m.group(1))
    if not names:
        sys.exit(f"{log}: names no import that can wait (was it linked with -sASYNCIFY_ADVISE?)")
    return names


def wat_bytes(text):
    """The bytes of a string of the text format."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] != "\\":
            out += text[i].encode()
            i += 1
        elif re.match(r"[0-9a-f]{2}", text[i + 1:i + 3]):
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
        else:
            out += {"n": b"\n", "t": b"\t", "r": b"\r"}.get(text[i + 1], text[i + 1].encode())
            i += 2
    return bytes(out)


def signature(text):
    params = []
    for group in re.findall(r"\(param(?: \$\S+)? ((?:[if](?:32|64) ?)+)\)", text):
        params += group.split()
    result = re.findall(r"\(result ((?:[if](?:32|64) ?)+)\)", text)
    return ("_".join(params) or "none") + "=>" + (result[0].strip() if result else "none")


class Module:
    """The call graph of a disassembled module."""

    def __init__(self, wasm):
        with tempfile.TemporaryDirectory() as tmp:
            wat = os.path.join(tmp, "module.wat")
            subprocess.run(["wasm-dis", wasm, "-o", wat], check=True)
            with open(wat, encoding="utf-8") as f:
                lines = f.read().split("\n")
        self.types = {}
        self.signature = {}
        self.imports = set()
        self.calls = collections.defaultdict(set)
        self.indirect = collections.defaultdict(set)
        self.invoked = collections.defaultdict(set)
        self.body = collections.defaultdict(list)
        self.table = []
        self.table_base = 0
        # Every i32 constant of the code but the functions invoke_* calls,
        # and every aligned word of the data: where a function's index in the
        # table can come from.
        self.constants = set()
        current = None
        invoke = None
        for line in lines:
            operand = invoke is not None
            if invoke is not None:
                # The function an invoke_* calls is its first operand.
                m = re.match(r"^\s*\(i32\.const (\d+)\)", line)
                if m:
                    self.invoked[current].add(int(m.group(1)))
                else:
                    self.calls[current].add(invoke)
                invoke = None
            if line.startswith(" (type "):
                m = re.match(r"^ \(type \$(\S+) \(func(.*)\)\)$", line)
                if m:
                    self.types[m.group(1)] = signature(m.group(2))
                continue
            if line.startswith(" (data "):
                m = re.match(r'^ \(data (?:\$\S+ )?\(i32\.const (\d+)\) "(.*)"\)$', line)
                if not m:
                    sys.exit(f"{wasm}: a data segment this script does not read")
                data = wat_bytes(m.group(2))
                start = (-int(m.group(1))) % 4
                for at in range(start, len(data) - 3, 4):
                    self.constants.add(int.from_bytes(data[at:at + 4], "little"))
                continue
            if line.startswith(" (import "):
                m = re.search(r"\(func \$(\S+?)((?: \(.*)?)\)\)$", line)
                if m:
                    self.imports.add(m.group(1))
                    self.signature[m.group(1)] = signature(m.group(2))
                continue
            if line.startswith(" (elem "):
                m = re.match(r"^ \(elem (?:\$\S+ )?\(i32\.const (\d+)\)(.*)\)$", line)
                if not m or self.table:
                    sys.exit(f"{wasm}: a table this script does not read")
                self.table_base = int(m.group(1))
                self.table = re.findall(r"\$(\S+?)(?=[ )]|$)", m.group(2))
                continue
            if line.startswith(" (func $"):
                current = line[len(" (func $"):].split(" ", 1)[0]
                self.signature[current] = signature(line[len(" (func $") + len(current):])
                continue
            if not line.startswith("  ") or current is None:
                if line.startswith(" ("):
                    current = None
                continue
            self.body[current].append(line)
            if not operand:
                self.constants.update(int(n) for n in re.findall(r"\(i32\.const (-?\d+)\)", line))
            for callee in re.findall(r"\(call \$(\S+)", line):
                if INVOKE.match(callee) and line.rstrip().endswith(callee):
                    invoke = callee
                else:
                    self.calls[current].add(callee)
            for name in re.findall(r"\(call_indirect (?:\$\S+ )?\(type \$(\S+?)\)", line):
                self.indirect[current].add(self.types[name])
        # A call through invoke_* whose function is not a constant: any of
        # the table's functions of the type its name spells. The i64 ones go
        # through the dynCall_* functions too.
        for name in self.imports:
            m = INVOKE.match(name)
            if m:
                letters = m.group(1)
                self.indirect[name].add(
                    ("_".join(WASM_TYPE[c] for c in letters[1:]) or "none") + "=>" +
                    WASM_TYPE[letters[0]])
                for stub in (f"dynCall_{letters}", f"legalstub$dynCall_{letters}"):
                    if stub in self.signature:
                        self.calls[name].add(stub)

    def reaching(self, waits):
        """The functions from which a call chain leads to one of waits."""
        by_type = collections.defaultdict(set)
        for index, name in enumerate(self.table, self.table_base):
            # An import is in the table for invoke_* to call it, unless its
            # index is found elsewhere.
            if name in self.imports and index not in self.constants:
                continue
            by_type[self.signature[name]].add(name)
        callers = collections.defaultdict(set)
        for caller, callees in self.calls.items():
            for callee in callees:
                callers[callee].add(caller)
        for caller, types in self.indirect.items():
            for t in types:
                for callee in by_type[t]:
                    callers[callee].add(caller)
        for caller, indices in self.invoked.items():
            for index in indices:
                callers[self.table[index - self.table_base]].add(caller)
        found = set(waits)
        todo = list(waits)
        while todo:
            for caller in callers[todo.pop()]:
                if caller not in found:
                    found.add(caller)
                    todo.append(caller)
        return {name for name in found if name not in self.imports}


def unescaped(name):
    """A name as Asyncify's lists take it: wasm-dis writes \\NN for some
    characters; Emscripten reads a '.' in a list as a space, so each becomes
    the wildcard."""
    name = re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)
    return name.replace(".", "*")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "capture" and sys.argv[3] == "--":
        with open(sys.argv[2], "w", encoding="utf-8") as log:
            sys.exit(subprocess.run(sys.argv[4:], stdout=log).returncode)
    if len(sys.argv) == 5 and sys.argv[1] == "list":
        log, wasm, out = sys.argv[2:]
        names = sorted(Module(wasm).reaching(waits_named(log)))
        text = "".join(unescaped(name) + "\n" for name in names)
        if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
            with open(out, "w", encoding="utf-8") as f:
                f.write(text)
        return
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        log, wasm = sys.argv[2:]
        module = Module(wasm)
        # The state's global is the first that asyncify_start_unwind sets.
        state = None
        for line in module.body.get("asyncify_start_unwind", []):
            m = re.search(r"\(global\.set \$(\S+)$", line.strip())
            if m and state is None:
                state = m.group(1)
        if state is None:
            sys.exit(f"{wasm}: no asyncify_start_unwind (not built with -sASYNCIFY and names?)")
        marker = f"(global.get ${state})"
        missed = sorted(name for name in module.reaching(waits_named(log))
                        if not any(marker in line for line in module.body[name]))
        if missed:
            sys.exit(f"{wasm}: {len(missed)} functions that can wait are not instrumented, "
                     "first " + ", ".join(missed[:5]))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
