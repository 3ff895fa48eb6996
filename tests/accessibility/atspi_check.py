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
# A table reads cell by cell, a tab between cells and a line between rows;
# an image stands as one object character; no private stand-ins anywhere.
expected = "Title\nPart two\nSee the other note.\nCol A\tCol B\na1\tb1\n\ufffc\nHello world"
whole = text.getText(0, -1)
check("the editor exposes the note's text: %r" % whole, whole == expected)
check("no private-use characters in the text", not any(0xE000 <= ord(c) <= 0xF8FF for c in whole))
check("the editor has a name", editor.name == "Note")
check("the caret starts at the top", text.caretOffset == 0)


def block(role, name=None):
    for i in range(editor.childCount):
        child = editor.getChildAtIndex(i)
        if child is not None and child.getRole() == role and (name is None or child.name == name):
            return child
    return None


heading = block(pyatspi.ROLE_HEADING, "Part two")
check("the second heading is a heading", heading is not None)
check("the heading tells its level", heading.description == "Heading level 2")
part = expected.index("Part two")
italic = text.getAttributeRun(expected.index("two"), False)
check("an italic run is exposed as italic: %r" % (italic,), "style:italic" in italic[0])
check("the italic run spans the word", (italic[1], italic[2]) == (part + 5, part + 8))

paragraph = block(pyatspi.ROLE_PARAGRAPH, "See the other note.")
links = [paragraph.getChildAtIndex(i) for i in range(paragraph.childCount)]
links = [l for l in links if l is not None and l.getRole() == pyatspi.ROLE_LINK]
check("the paragraph holds one link", len(links) == 1)
link = links[0]
check("the link is named by its text", link.name == "the other note")
check("the link tells its address", link.description == "other.md")
action = link.queryAction()
check("the link can be activated", action.nActions >= 1)

table = block(pyatspi.ROLE_TABLE)
check("the table is a table", table is not None)
grid = table.queryTable()
check("the table has two rows and two columns", (grid.nRows, grid.nColumns) == (2, 2))
check("a cell by row and column", grid.getAccessibleAt(1, 1).name == "b1")
check("a header cell by row and column", grid.getAccessibleAt(0, 0).name == "Col A")
check("cells are cells", grid.getAccessibleAt(1, 0).getRole() == pyatspi.ROLE_TABLE_CELL)

image = block(pyatspi.ROLE_IMAGE)
check("the image is named by its description", image is not None and image.name == "A small picture")

buttons = {n.name for n in nodes(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
for name in ["note.md", "Show Outline", "Show Raw Source", "Show Sidebar"]:
    check("a button named " + name, name in buttons)
# The count arrives from the thread pool a moment after the window shows.
wait_for("the count pill reads out the count",
         lambda: any(n.name.endswith(" Words") for n in nodes(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON))
checks += 1

end = len(expected)
key("End")
wait_for("End moves the caret to the end of the heading", lambda: text.caretOffset == 5)
key("ctrl+End")
wait_for("Ctrl+End moves the caret to the end", lambda: text.caretOffset == end)
key("shift+Home")
wait_for("Shift+Home selects the paragraph",
         lambda: text.getNSelections() == 1 and tuple(text.getSelection(0)) == (end - 11, end))
checks += 3

action.doAction(0)
wait_for("activating the link opens the note it leads to",
         lambda: any(n.getRole() == pyatspi.ROLE_FRAME and n.name in ("other.md — Nobrel", "other.md* — Nobrel")
                 for n in nodes(application())))
checks += 1

key("ctrl+f")
find = wait_for("Ctrl+F focuses the find field", lambda: focused_text(app))
check("the find field is named", find.name == "Find")

print("accessibility checks passed: %d" % checks)
