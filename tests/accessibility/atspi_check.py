# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The Nobrel developers
"""Reads a running Nobrel window through AT-SPI, as a screen reader would,
and drives it with real keys. Exits non-zero on the first failed check."""
import subprocess
import sys
import time

import pyatspi

checks = 0


def wait_for(what, probe, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the window settles
            value = None
        if value:
            return value
        time.sleep(0.1)
    sys.exit("FAIL: " + what)


def check(what, ok):
    global checks
    if not ok:
        sys.exit("FAIL: " + what)
    checks += 1


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Nobrel" and app.childCount:
            return app
    return None


def focused_text(app):
    for node in nodes(app):
        if node.getRole() == pyatspi.ROLE_TEXT and node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def key(name):
    subprocess.run(["xdotool", "key", "--delay", "40", name], check=True)


app = wait_for("the application on the accessibility bus", application)
check("the window is a frame named after the note",
      any(n.getRole() == pyatspi.ROLE_FRAME and n.name in ("note.md — Nobrel", "note.md* — Nobrel")
          for n in nodes(app)))

editor = wait_for("the focused editor", lambda: focused_text(app))
text = editor.queryText()
check("the editor exposes the note's text", text.getText(0, -1) == "Title\nHello world")
check("the editor has a name", editor.name == "Note")
check("the caret starts at the top", text.caretOffset == 0)

buttons = {n.name for n in nodes(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
for name in ["note.md", "Show Outline", "Show Raw Source", "Show Sidebar"]:
    check("a button named " + name, name in buttons)
# The count arrives from the thread pool a moment after the window shows.
wait_for("the count pill reads out the count",
         lambda: "3 Words" in {n.name for n in nodes(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON})
checks += 1

key("End")
wait_for("End moves the caret to the end of the heading", lambda: text.caretOffset == 5)
key("ctrl+End")
wait_for("Ctrl+End moves the caret to the end", lambda: text.caretOffset == 17)
key("shift+Home")
wait_for("Shift+Home selects the paragraph",
         lambda: text.getNSelections() == 1 and tuple(text.getSelection(0)) == (6, 17))
checks += 3

key("ctrl+f")
find = wait_for("Ctrl+F focuses the find field", lambda: focused_text(app))
check("the find field is named", find.name == "Find")

print("accessibility checks passed: %d" % checks)
