#!/usr/bin/python3
"""Reads the program's controls from the accessibility bus for the end-to-end tests.

  a11y.py centre <role> <name>       prints the control's centre on screen: "x y"
  a11y.py value <role> <name>        prints the control's current value (a slider's position)
  a11y.py set-value <role> <name> N  sets the value (as a screen reader does)
  a11y.py checked <role> <name>      exits 0 when the control is checked, 1 when not
  a11y.py has <role> <name>          exits 0 when such a control is showing

<role> is the role's name as the bus gives it ("check box", "push button",
"slider", "combo box", "label"); <name> is the exact accessible name. Each
command waits up to the time-out (A11Y_TIMEOUT, seconds) for the control to
show, then fails with a message naming what it looked for.
"""
import os
import sys
import time

import pyatspi

APP_NAME = os.environ.get("A11Y_APP", "Quorrivel")
TIMEOUT = float(os.environ.get("A11Y_TIMEOUT", "20"))


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP_NAME:
            return app
    return None


def find(node, role, name, depth=0):
    if node is None or depth > 60:
        return None
    try:
        if node.getRoleName() == role and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
        for child in node:
            hit = find(child, role, name, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a control that went away while we walked the tree
        return None
    return None


def wait_for(role, name):
    deadline = time.monotonic() + TIMEOUT
    while True:
        app = find_app()
        hit = find(app, role, name) if app is not None else None
        if hit is not None:
            return hit
        if time.monotonic() > deadline:
            sys.exit(f"a11y: no showing '{role}' named '{name}' in '{APP_NAME}' after {TIMEOUT:.0f}s")
        time.sleep(0.2)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    command, role, name = argv[1], argv[2], argv[3]
    node = wait_for(role, name)
    if command == "centre":
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x + box.width // 2, box.y + box.height // 2)
    elif command == "value":
        print(node.queryValue().currentValue)
    elif command == "set-value":
        node.queryValue().currentValue = float(argv[4])
    elif command == "checked":
        return 0 if node.getState().contains(pyatspi.STATE_CHECKED) else 1
    elif command == "has":
        return 0
    else:
        sys.exit(f"a11y: unknown command '{command}'")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
