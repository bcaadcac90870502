"""What scripts/check-screen-reader reads through AT-SPI at each step, and what it must find."""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

HINT = 'e.g., "file-{i}" results in "file-1.ext"'


def application():
    for _ in range(50):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Quelbrant":
                return app
        time.sleep(0.2)
    sys.exit("the window is not on the accessibility bus")


def nodes(node):
    yield node
    for child in node:
        yield from nodes(child)


def find(root, role, name=None):
    for node in nodes(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    sys.exit(f"no {role} named {name!r}")


def expect(what, found, wanted):
    if found != wanted:
        sys.exit(f"{what}: read {found!r}, wanted {wanted!r}")
    print(f"  {what}: {found!r}")


def first_events_on_tab(name):
    """The first event the field so named sends as Tab brings the focus to it. Orca, given a caret
    move before the focus, takes the caret for the focus and presents nothing of the field."""
    events = []

    def heard(event):
        if event.source.name == name and (event.detail1 or "caret" in event.type):
            events.append(str(event.type))

    kinds = ["object:state-changed:focused", "object:text-caret-moved",
             "object:text-selection-changed"]
    pyatspi.Registry.registerEventListener(heard, *kinds)
    GLib.timeout_add(300, lambda: subprocess.run(["xdotool", "key", "Tab"]) and False)
    GLib.timeout_add(2000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, *kinds)
    return events[0] if events else None


def notifications_as_typed(keys, text):
    """The notifications the window shows while keys are pressed and text is typed into it, and
    for two seconds after."""
    shown = []

    def heard(event):
        if event.detail1 and event.source.getRoleName() == "notification":
            shown.append(event.source.name)

    kind = "object:state-changed:showing"
    pyatspi.Registry.registerEventListener(heard, kind)

    def press():
        subprocess.run(["xdotool", "key", *keys])
        subprocess.run(["xdotool", "type", "--delay", "20", text])
        GLib.timeout_add(2000, lambda: pyatspi.Registry.stop() or False)
        return False

    GLib.timeout_add(300, press)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, kind)
    return shown


def attribute_runs(window):
    """Each field's text as Orca reads it, run by run of its attributes."""
    for name in ["Number of files", "Min size (MB)", "Max size (MB)"]:
        text = find(window, "text", name).queryText()
        _, start, end = text.getAttributes(0)
        expect(f"the run of {name!r}'s text from its start", (start, end),
               (0, text.characterCount))


def main(step, *arguments):
    app = application()
    window = find(app, "frame", "Quelbrant")
    if step == "form":
        for name in ["Number of files", "Target folder", "File name pattern", "Min size (MB)",
                     "Max size (MB)"]:
            find(window, "text", name)
        expect("the pattern field's hint", find(window, "text", "File name pattern").description,
               HINT)
        combo = find(window, "combo box")
        labels = [r.getTarget(0).name for r in combo.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        expect("the extension's label", labels, ["Extension type:"])
        expect("the extension's value", combo.name, "Random")
        # Orca reads a drop-down's value from its text when its list offers no selection.
        expect("the extension's value as text", combo.queryText().getText(0, -1), "Random")
        attribute_runs(window)
    elif step == "focus-order":
        expect("the folder field's first event on Tab", first_events_on_tab("Target folder"),
               "object:state-changed:focused")
    elif step == "extension":
        combo = find(window, "combo box")
        expect("the extension's value after Down", combo.name, "zip")
        expect("the extension's text after Down", combo.queryText().getText(0, -1), "zip")
    elif step == "error":
        box = find(app, "dialog", "Error")
        expect("the error box's description", box.description, "Please select a folder.")
        expect("the error box's text", find(box, "text", "Message").queryText().getText(0, -1),
               "Please select a folder.")
    elif step == "warning":
        # A folder that holds the first name: the line's refusal is shown once as a
        # notification, and stands as the Generate button's description.
        folder = arguments[0]
        shown = notifications_as_typed(["alt+t", "ctrl+a"], folder)
        wanted = f"Cannot create '{folder}/1.txt': File exists"
        expect("the warning, shown as a notification", shown.count(wanted), 1)
        expect("the Generate button's description",
               find(window, "push button", "Generate Files").description, wanted)
    elif step == "progress":
        # The dialog's own children only: during a batch each query waits for the window's next
        # turn of its event loop, as a screen reader's do.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            for top in app:
                if top.getRoleName() != "dialog":
                    continue
                for child in top:
                    if child.getRoleName() == "label" and "left" in child.name:
                        if not re.fullmatch(PROGRESS, child.name):
                            sys.exit(f"the progress: read {child.name!r}")
                        print(f"  the progress: {child.name!r}")
                        return
            time.sleep(0.2)
        sys.exit("no progress with the time left")


# Files done, the amount of the whole, the speed and the time left, and the file being written.
PROGRESS = (r"\d+ of 20 files done\n[\d,]+ of 10,000 MB written\n[\d.,]+ MB/s, about \d+ (s|min) left"
            r"\nWriting \d+\.\w+")


main(*sys.argv[1:])
