"""What scripts/hear-screen-reader heard: Orca's spoken lines between the steps it noted, checked
against what a user must hear at each step.

    spoken_check.py <Orca's debug log> <steps noted, one "HH:MM:SS.ns name" a line>"""
import re
import sys
from datetime import datetime

HINT = 'e.g., "file-{i}" results in "file-1.ext"'

# Each step, and what Orca must say before the next one begins.
EXPECTED = {
    "folder": ["Target folder: text."],
    "pattern": ["File name pattern: text.", HINT],
    "pattern-by-mnemonic": ["File name pattern: text.", HINT],
    "extension": ["Extension type: combo box.", "Random."],
    "extension-changed": ["zip"],
    "extension-back": ["Random"],
    # Read whole: Qt 6.4's own text attributes had Orca say "2 selected".
    "count": ["Number of files: text.", "20 selected."],
}

# Each step, and what Orca must say exactly once before the next one begins, as part of a text.
ONCE = {
    # The line's warning for the folder typed, whose first name is taken.
    "warning": "already exists: the batch would stop at once, should it draw that extension.",
}


def seconds(clock):
    moment = datetime.strptime(clock[:15], "%H:%M:%S.%f")
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


def spoken(log):
    """Each text Orca spoke, with when; a text may run over several lines."""
    text = open(log, errors="replace").read()
    # A text ends at its quote, then the voice's settings or None.
    for found in re.finditer(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(?:[\[{]|None$)",
                             text, re.MULTILINE | re.DOTALL):
        yield seconds(found[1]), found[2]


def main(log, marks_file):
    marks = [(seconds(clock), name) for clock, name in
             (line.split() for line in open(marks_file))]
    said = list(spoken(log))
    failed = False
    for (start, name), (end, _) in zip(marks, marks[1:]):
        heard = [text for when, text in said if start <= when < end]
        print(f"{name}: {heard}")
        wanted = EXPECTED.get(name, [])
        if any(text not in heard for text in wanted):
            print(f"  wanted {wanted}")
            failed = True
        if name in ONCE and sum(ONCE[name] in text for text in heard) != 1:
            print(f"  wanted once: {ONCE[name]}")
            failed = True
    marked = dict((name, when) for when, name in marks)
    during = [text for when, text in said if marked["batch"] <= when < marked["box"]]
    if not any(text.endswith("percent.") for text in during):
        print("  no progress was spoken during the batch")
        failed = True
    for title, mark in [("Success", "box"), ("Cancelled", "cancelled-box")]:
        box = [when for when, text in said if marked[mark] - 1 <= when and title in text]
        if not box or box[0] - marked[mark] > 2:
            print(f"  the {title} box was not spoken within 2 s of its appearing")
            failed = True
        else:
            print(f"the {title} box spoken {box[0] - marked[mark]:.2f} s after it appeared")
    sys.exit(1 if failed else 0)


main(*sys.argv[1:])
