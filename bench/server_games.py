#!/usr/bin/env python3
"""Distinct real games for the server's benchmark: the recorded games of
tests/replays/ (the golden ones and the honest ones) with other names typed.
Every one of them types the name TAI; another name of three letters or
digits leaves the game as it was (no draw depends on the name) and makes
another replay, another hash, another entry.

    server_games.py REPLAYS_DIR OUT_DIR COUNT

writes OUT_DIR/000000.replay ... in turn from each recorded game."""
import pathlib
import re
import sys

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
# The name's keys, with the Backspace that one game types among them.
NAME = re.compile(r"pT(\+\d+) (p\\08\+\d+ )?pA(\+\d+) pI(\+\d+)")


def main():
    source, out, count = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), int(sys.argv[3])
    games = sorted(source.glob("*.replay")) + sorted(source.glob("honest/*.replay"))
    texts = [g.read_text() for g in games]
    for text, game in zip(texts, games):
        if not NAME.search(text):
            sys.exit(f"{game}: no name TAI to change")
    if count > len(texts) * len(ALPHABET) ** 3:
        sys.exit("more games asked for than names")
    out.mkdir(parents=True, exist_ok=True)
    for i in range(count):
        n = i // len(texts)
        name = "".join(ALPHABET[n // len(ALPHABET) ** k % len(ALPHABET)] for k in (2, 1, 0))

        def renamed(match):
            back = match.group(2) or ""
            return (f"p{name[0]}{match.group(1)} {back}p{name[1]}{match.group(3)} "
                    f"p{name[2]}{match.group(4)}")

        (out / f"{i:06d}.replay").write_text(NAME.sub(renamed, texts[i % len(texts)]))


if __name__ == "__main__":
    main()
