#!/usr/bin/python3
"""Boots the unit headless a few times and writes one PNG per screen of the
guide into a folder, each screen taken when the unit shows it: keys are
pressed on conditions (a log line, the screen's pixels), never at fixed
times. Every boot runs on simulated time behind the clock gate (unit_driver),
unless TORVEX_CLOCK=real is given.

usage: screens.py [--torvex PATH] [--docs] [--only BOOT,...] [--jobs N] [--keep] [-v] [FOLDER]

Exits non-zero naming every screen it could not take.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unit_driver as ud  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# Every screen the script promises, in the order it takes them.
SCREENS = [
    "splash", "startup-options", "disclaimer", "quick-setup", "sonar-cursor", "xpress-menu", "main-menu",
    "main-menu-sonar", "power-menu", "view-select", "dual-beam", "capture-review", "big-digits", "sonar-zoom",
    "system-status", "accessory-test", "sonar-2d", "depth-alarm", "man-overboard", "gps-view", "flasher-split",
    "flasher",
]
# The small set shown by the guide (docs/screens/).
DOCS = ["sonar-2d", "big-digits", "flasher", "main-menu", "power-menu", "gps-view", "system-status",
        "man-overboard", "card-tide-station", "card-pilot-book", "card-birds-eye", "card-lake-chart",
        "card-catch-signal", "card-enc-chart", "card-live-map"]
DOCS_LIMIT = 60 * 1024

SERIAL = "SENU=1001"
MENU_GREY = ud.rgb565(0x5ACB)  # the menus' and dialogs' panels
SPLASH_SEA = ud.rgb565(0x110A)
WHITE = (255, 255, 255)


# ---- What a screen shows, from a few of its pixels (rows from the top) ----

def splash_shown(p):
    # The sea right across the bottom, and the model's banner on its plate.
    sea = tuple(p[474, 5])
    return sea == SPLASH_SEA and tuple(p[474, 795]) == sea and tuple(p[279, 400]) != tuple(p[279, 5])


def panel(p, box):
    return ud.count_colour(p, box, MENU_GREY)


def quick_setup_shown(p):
    # Its panel in the middle, over a view already drawn (the depth scale's
    # column at the right edge is no panel).
    return panel(p, (200, 100, 599, 379)) > 2000 and panel(p, (780, 100, 799, 379)) < 100


def sonar_columns(p):
    """How many columns of the 2D picture (left of its scale) hold the
    bottom's warm colours: how far the history has scrolled in."""
    area = p[100:460, 0:720].astype(int)
    warm = (area[:, :, 0] > 180) & (area[:, :, 2] < 120) & (area[:, :, 0] - area[:, :, 1] > 40)
    return int(warm.any(axis=0).sum())


def dual_beam_shown(p):
    # The white divider at x 398..400 between the two pictures, whose edge
    # columns are not white.
    col = p[30:451, 397:402].astype(int).sum(axis=2)
    white = 3 * 255
    rows = (col[:, 1] == white) & (col[:, 3] == white) & (col[:, 2] != white)
    return int(rows.sum()) >= 380


def dark_box(p, box, limit=500):
    x0, y0, x1, y1 = box
    area = p[y0:y1 + 1, x0:x1 + 1].astype(int)
    return int((area.sum(axis=2) < 300).sum()) > limit


class Shooter:
    """Copies the unit's screen into the folder under a screen's name."""

    def __init__(self, folder, verbose):
        self.folder = folder
        self.verbose = verbose
        self.taken = {}
        self.failed = {}
        self.lock = threading.Lock()

    def take(self, unit, name, pixels=None):
        if pixels is None:
            pixels = unit.wait_screen(lambda p: True, what=name)
        path = os.path.join(self.folder, name + ".png")
        with open(path, "wb") as f:
            f.write(ud.encode_png(pixels))
        with self.lock:
            self.taken[name] = path
        if self.verbose:
            print("screens: %s taken" % name, flush=True)


def settled(unit, frames=2, quiet=0.6, limit=ud.DEADLINE):
    """The screen once a change just asked for is drawn whole: rewritten
    `frames` times (a moving view), or not rewritten for `quiet` seconds (a
    still one); the PNG follows every change within 100 ms."""
    end = unit.now() + limit
    last = unit.screen_bytes()
    since = unit.now()
    rewrites = 0
    while rewrites < frames and unit.now() - since < quiet:
        if unit.now() >= end:
            raise ud.DriverError("the screen did not settle within %.0f s" % limit)
        unit.pause(0.05)
        now = unit.screen_bytes()
        if now != last and now:
            last, since, rewrites = now, unit.now(), rewrites + 1
    return ud.decode_png(last)


def step(unit, key, done, tries=3, wait=10.0):
    """Presses `key` until `done(since)` holds (a log position is given); a
    key the unit missed is pressed again. Returns what `done` returned."""
    for _ in range(tries):
        since = unit.press(key, confirm=None)
        end = unit.now() + wait
        while unit.now() < end:
            result = done(since)
            if result:
                return result
            if unit.proc.poll() is not None:
                raise ud.DriverError("the unit ended (status %s) at %s" % (unit.proc.returncode, key))
            unit.pause(0.05)
    raise ud.DriverError("%s pressed %d times without its effect" % (key, tries))


def logged(unit, pattern):
    return lambda since: unit.find(pattern, since)


def screen_is(unit, test):
    def check(_):
        p = unit.screen()
        return p is not None and test(p)
    return check


def view_is(unit, view):
    return logged(unit, r"watch CVEW = %d \(valid\)" % view)


def current_view(unit):
    with unit._lock:
        lines = list(unit.lines)
    for line in reversed(lines):
        m = line and re.search(r"watch CVEW = (\d+) \(valid\)", line)
        if m:
            return int(m.group(1))
    return None


def last_value(unit, item):
    with unit._lock:
        lines = list(unit.lines)
    for line in reversed(lines):
        m = line and re.search(r"watch %s = (\d+) \(valid\)" % item, line)
        if m:
            return int(m.group(1))
    return None


def count_lines(unit, pattern):
    rx = re.compile(pattern)
    with unit._lock:
        return sum(1 for line in unit.lines if line and rx.search(line))


def last_match(unit, pattern):
    rx = re.compile(pattern)
    with unit._lock:
        lines = list(unit.lines)
    for line in reversed(lines):
        m = line and rx.search(line)
        if m:
            return m
    return None


VIEW_HANDLED = r"M_VIEWKEY: view released, handled"


def view_to(unit, view, presses=10):
    """VIEW until the unit shows `view` (the views step round). Each press
    is done once the view key's task has handled it (a watch line seen
    after the press may be the previous press's, read late); the view it
    chose ("update CVEW to") is then awaited in the watch lines."""
    for _ in range(presses):
        if current_view(unit) == view:
            return
        handled = count_lines(unit, VIEW_HANDLED)
        step(unit, "view", lambda since: count_lines(unit, VIEW_HANDLED) > handled)
        chosen = last_match(unit, r"update CVEW to (\d+)$")
        if chosen:
            unit.wait_log(r"watch CVEW = %s \(valid\)" % chosen.group(1), max(0, unit.mark() - 200))
    if current_view(unit) != view:
        raise ud.DriverError("VIEW did not reach view %d" % view)


# ---- The boots ----

def boot_owner(unit, shoot):
    """A new unit, its serial number programmed: the splash, the start-up
    options, the disclaimer, the quick set-up, then the views and menus."""
    unit.start()
    shoot(unit, "splash", unit.wait_screen(splash_shown, what="the splash"))
    step(unit, "menu", logged(unit, r"update CVEW to 2$"))
    shoot(unit, "startup-options", unit.wait_still())
    # The options choose their highlighted line, "Normal", after 5 s without a key.
    unit.wait_log(r"update CVEW to 4$")
    shoot(unit, "disclaimer", unit.wait_still())
    step(unit, "exit", logged(unit, r"system started \(state 3\)"))
    shoot(unit, "quick-setup", unit.wait_screen(quick_setup_shown, what="the quick set-up"))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (200, 100, 599, 379)) < 500))
    view_to(unit, 21)
    # The 2D view's cursor: a cursor key shows it with its bar at the top left.
    step(unit, "down", screen_is(unit, lambda p: dark_box(p, (4, 2, 95, 18))))
    shoot(unit, "sonar-cursor", settled(unit))
    step(unit, "exit", screen_is(unit, lambda p: not dark_box(p, (4, 2, 95, 18))))
    # MENU: the view's X-Press menu; MENU again: the main menu on "Setup".
    unit.pause(0.5)  # an EXIT soon after a closing one is swallowed
    step(unit, "menu", screen_is(unit, lambda p: panel(p, (0, 0, 799, 240)) > 3000))
    shoot(unit, "xpress-menu", settled(unit))
    step(unit, "menu", logged(unit, r'main menu: tab "Setup" lists'))
    shoot(unit, "main-menu", settled(unit))
    tab = step(unit, "left", logged(unit, r'main menu: tab "([^"]+)" lists'))
    if "Sonar" not in tab and "kHz" not in tab:
        raise ud.DriverError("LEFT of Setup is the tab %s" % tab)
    shoot(unit, "main-menu-sonar", settled(unit))
    # The "Views" tab, right of "Setup": its fourth line, "Split Sonar View",
    # RIGHT makes visible when it is not (the dual-beam view then joins the
    # round of views).
    if last_value(unit, "SVSS") != 1:
        step(unit, "right", logged(unit, r'main menu: tab "Setup" lists'))
        step(unit, "right", logged(unit, r'main menu: tab "Views" lists'))
        for _ in range(4):
            menu_key(unit, "down")
        step(unit, "right", logged(unit, r"watch SVSS = 1 \(valid\)"))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (0, 0, 799, 240)) < 500))
    unit.pause(0.5)
    # A short press of power: the power-key menu (the quick set-up is done).
    step(unit, "power", screen_is(unit, lambda p: panel(p, (250, 0, 550, 220)) > 20000))
    shoot(unit, "power-menu", settled(unit))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (250, 0, 550, 220)) < 5000), tries=4, wait=3)
    unit.pause(0.5)
    # VIEW held: the view-select menu; EXIT closes it.
    unit.hold("view", r"view key held: view-select menu$")
    shoot(unit, "view-select", settled(unit, frames=3))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (200, 0, 600, 200)) < 500))
    # VIEW steps through the views: the capture review, big digits, zoom.
    view_to(unit, 155)
    shoot(unit, "capture-review", settled(unit, frames=3))
    view_to(unit, 22)
    shoot(unit, "big-digits", unit.wait_screen(
        lambda p: dark_box(p, (0, 0, 799, 479), 20000), what="the big digits"))
    view_to(unit, 32)
    shoot(unit, "sonar-zoom", settled(unit, frames=3))
    view_to(unit, 33)
    shoot(unit, "dual-beam", unit.wait_screen(dual_beam_shown, what="the dual-beam view"))
    # Back to the 2D view, taken once its history has scrolled well in.
    view_to(unit, 21)
    shoot(unit, "sonar-2d", unit.wait_screen(
        lambda p: sonar_columns(p) > 300 and panel(p, (0, 0, 799, 479)) < 500, limit=150,
        what="the 2D view's history"))


def menu_key(unit, key, tries=3):
    """A key for an open menu: pressed until the menu's panel (the box of
    its grey, which hides the view behind it) changes."""
    import numpy as np
    for _ in range(tries):
        before = unit.wait_screen(lambda p: panel(p, (0, 0, 799, 479)) > 3000, what="the menu")
        ys, xs = np.nonzero(np.all(before == np.array(MENU_GREY, dtype=np.uint8), axis=2))
        box = (slice(int(ys.min()), int(ys.max()) + 1), slice(int(xs.min()), int(xs.max()) + 1))
        unit.press(key, confirm=None)
        try:
            unit.wait_screen(lambda p: not np.array_equal(p[box], before[box]), limit=5, what="a change of the menu")
            return
        except ud.DriverError:
            continue
    raise ud.DriverError("%s changed nothing on the menu" % key)


def still_key(unit, key, tries=3):
    """A key for a menu over a still screen, where every change of the
    screen is the menu's answer: pressed until the screen changes."""
    unit.wait_still(quiet=0.4)
    for _ in range(tries):
        before = unit.screen_bytes()
        unit.press(key, confirm=None)
        try:
            unit.wait_new_screen(before, limit=8)
            return
        except ud.DriverError:
            continue
    raise ud.DriverError("%s changed nothing on the screen" % key)


def boot_status(unit, shoot):
    """The start-up options' "System Status": the unit's status panel, then
    VIEW to the accessory test."""
    unit.start()
    unit.wait_screen(splash_shown, what="the splash")
    step(unit, "menu", logged(unit, r"update CVEW to 2$"))
    still_key(unit, "down")
    still_key(unit, "down")
    step(unit, "right", logged(unit, r"system started \(state 7\)"))
    unit.wait_log(r"watch CVEW = 151 \(valid\)")
    shoot(unit, "system-status", settled(unit, frames=3))
    before = current_view(unit)
    step(unit, "view", lambda since: current_view(unit) not in (before, None))
    shoot(unit, "accessory-test", settled(unit))


def boot_simulator(unit, shoot):
    """The simulator (start-up options: "Simulator"), with a depth alarm set
    at 20 m: the alarm's banner, then man overboard (GO-TO held)."""
    unit.start()
    unit.wait_screen(splash_shown, what="the splash")
    step(unit, "menu", logged(unit, r"update CVEW to 2$"))
    still_key(unit, "down")
    step(unit, "right", logged(unit, r"system started \(state 4\)"))
    unit.wait_log(r"buzzer 2500 Hz")
    shoot(unit, "depth-alarm", unit.wait_screen(
        lambda p: dark_box(p, (200, 0, 600, 60), 2000) or panel(p, (0, 0, 799, 80)) > 2000, what="the alarm banner"))
    # Any key but power acknowledges the alarm.
    step(unit, "exit", logged(unit, r"alarm \d+ acknowledged"))
    unit.pause(0.5)
    unit.hold("goto", r"watch CVEW = 40 \(valid\)")
    shoot(unit, "man-overboard", settled(unit, frames=4))


def boot_gps(unit, shoot):
    """A receiver on the internal channel, the GPS diagnostic view on."""
    unit.start()
    feeder = NmeaFeeder(unit)
    feeder.start()
    try:
        unit.wait_log(r"system started \(state 3\)")
        # The diagnostic view joins the round of views once the receiver is
        # detected (GPSI leaves 0), not at the item's first value.
        unit.wait_log(r"watch GPSI = [1-9]")
        view_to(unit, 152, presses=14)
        shoot(unit, "gps-view", settled(unit, frames=4))
    finally:
        feeder.stop()


def boot_ice(unit, shoot):
    """Ice mode: the 2D-plus-flasher split first, VIEW twice to the flasher."""
    unit.start()
    # The note that the unit is in ice mode waits for EXIT before the
    # system starts (or is gone by itself when the start overtakes it).
    unit.wait_log(r"update CVEW to 3$|system started \(state 3\)")
    if not unit.find(r"system started \(state 3\)"):
        step(unit, "exit", logged(unit, r"system started \(state 3\)"))
    view_to(unit, 66)
    shoot(unit, "flasher-split", unit.wait_screen(
        lambda p: panel(p, (200, 100, 599, 379)) < 500 and ud.colours(p) > 30, what="the flasher split"))
    view_to(unit, 68)
    shoot(unit, "flasher", settled(unit, frames=6))


# ---- The ready cards (scripts/cards.sh), run as the guide runs them ----

CARD_CHARTS = None  # --charts: the flash's basemap charts for the card boots (run.sh's default when None)
# The card boots' first runs, one at a time: without --charts the first of them
# writes the world basemap into the checkout's build/charts, which two at once
# would write over each other.
FIRST_RUN = threading.Lock()


def with_card(unit, *kind):
    """The guide's commands on a fresh root: `scripts/run.sh quit_sec 1` once
    (the build's first run), `scripts/cards.sh KIND`, then `scripts/run.sh`
    (the unit given is started through the script)."""
    env = dict(os.environ)
    for name in [n for n in env if n.startswith("TORVEX_")]:
        del env[name]
    # The cards are made in the boot's own folder, not in the checkout's build/cards.
    env.update({"TORVEX_ROOT": unit.root, "TORVEX_BIN": unit.exe, "TORVEX_HEADLESS": "1",
                "TORVEX_CARDS_DIR": os.path.join(unit.root, "made-cards")})
    if CARD_CHARTS is not None:
        env["TORVEX_CHARTS"] = CARD_CHARTS
    run = os.path.join(SOURCE, "scripts", "run.sh")
    # The first run on the unit's clock too: on simulated time without a
    # gate its clock runs free, and the settings it leaves do not depend on
    # how busy the machine is.
    first_env = dict(env, TORVEX_CLOCK="simulated") if unit.simulated else env
    with FIRST_RUN:
        first = subprocess.run([run, "quit_sec", "1"], env=first_env, stdin=subprocess.DEVNULL, capture_output=True,
                               text=True)
    if first.returncode != 4:
        raise ud.DriverError("run.sh quit_sec 1 ended with status %d: %s" % (first.returncode, first.stderr[-2000:]))
    done = subprocess.run([os.path.join(SOURCE, "scripts", "cards.sh")] + list(kind), env=env,
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise ud.DriverError("cards.sh %s: %s" % (" ".join(kind), done.stderr.strip()))
    unit.env["TORVEX_BIN"] = unit.exe
    if CARD_CHARTS is not None:
        unit.env["TORVEX_CHARTS"] = CARD_CHARTS
    unit.exe = run
    return done.stdout


def choose_simulator(unit, shown):
    """Starts the unit: on the splash MENU, DOWN to "Simulator" and RIGHT,
    until the log shows `shown` (the screen that follows: the disclaimer,
    or the ice-mode note before it)."""
    unit.start()
    unit.wait_screen(splash_shown, what="the splash")
    step(unit, "menu", logged(unit, r"update CVEW to 2$"))
    still_key(unit, "down")
    step(unit, "right", logged(unit, shown))


def zoom_in_to(unit, scale):
    """ZOOM IN one step at a time until the chart scale "SNCS" is `scale`."""
    while (last_value(unit, "SNCS") or 0) > scale:
        now = last_value(unit, "SNCS")
        step(unit, "zoom_in", logged(unit, r"watch SNCS = %d \(valid\)" % (now - 1)))


def exit_quick_setup(unit):
    """EXIT past the first boot's quick set-up, once it is shown."""
    unit.wait_screen(quick_setup_shown, what="the quick set-up")
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (200, 100, 599, 379)) < 500))


def owner_simulator(unit):
    """A new unit as scripts/run.sh boots it: the splash, MENU, DOWN, RIGHT
    ("Simulator"), EXIT past the disclaimer and the quick set-up."""
    choose_simulator(unit, r"update CVEW to 4$")
    step(unit, "exit", logged(unit, r"system started \(state 4\)"))
    exit_quick_setup(unit)
    unit.wait_log(r"navigation set up for the receiver")


def main_menu_line(unit, tab, line):
    """MENU until the main menu is open, RIGHT along the tab row to `tab`,
    DOWN to its line `line` (its text in the log): the line's number."""
    step(unit, "menu", logged(unit, r'main menu: tab "[^"]+" lists'))
    for _ in range(8):
        if unit.find(r'main menu: tab "%s" lists' % re.escape(tab), unit.mark() - 40):
            break
        step(unit, "right", logged(unit, r'main menu: tab "[^"]+" lists'))
    found = unit.wait_log(r'main menu: tab "%s" line (\d+) "%s"' % (re.escape(tab), re.escape(line)))
    number = int(found.group(1))
    for _ in range(number):
        menu_key(unit, "down")
    return number


def tide_window_shown(p):
    # The window's grey panel over the chart, and below its lines the graph:
    # the panel's grey behind the black grid and the white tide curve.
    graph = (240, 300, 620, 415)
    grey, grid, curve = (panel(p, graph), ud.count_colour(p, graph, (0, 0, 0)), ud.count_colour(p, graph, WHITE))
    return panel(p, (170, 70, 630, 260)) > 20000 and grey > 30000 and grid > 300 and curve > 150


def boot_card_vendor(unit, shoot):
    """The vendor card: the chart view, INFO's "Nearest Tide Station" (the
    station's window with its 24-hour graph), the chart-and-pilot-book view,
    the bird's-eye view over the card's 3-D terrain."""
    with_card(unit, "vendor")
    owner_simulator(unit)
    view_to(unit, 40, presses=12)
    unit.wait_log(r"charts loaded")
    settled(unit, frames=4)
    step(unit, "info", screen_is(unit, lambda p: panel(p, (170, 70, 630, 260)) > 20000))
    menu_key(unit, "down")
    step(unit, "right", screen_is(unit, tide_window_shown), wait=20)
    shoot(unit, "card-tide-station", unit.wait_screen(tide_window_shown, what="the tide station's window"))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (170, 70, 630, 260)) < 2000))
    unit.pause(0.5)
    main_menu_line(unit, "Views", "Chart/Pilot Book View")
    step(unit, "right", logged(unit, r"watch SVCH = 1 \(valid\)"))
    step(unit, "exit", screen_is(unit, lambda p: panel(p, (0, 0, 799, 240)) < 500))
    unit.pause(0.5)
    view_to(unit, 50, presses=14)
    # The right pane: the page's background under the title "Pilot Book".
    page = ud.rgb565(0x3A08)
    shoot(unit, "card-pilot-book", unit.wait_screen(
        lambda p: ud.count_colour(p, (450, 60, 780, 426), page) > 60000, what="the pilot book's page"))
    view_to(unit, 44, presses=14)
    unit.wait_log(r"watch IBP3 = 1 \(valid\)", limit=180)
    shoot(unit, "card-birds-eye", settled(unit, frames=4))


# The lake card's land (its palette's red 90, green 140, blue 60) on the screen.
LAKE_LAND = ud.rgb565(((90 & 0xF8) << 8) | ((140 & 0xFC) << 3) | (60 >> 3))
CELL_MAGENTA = ud.rgb565(0xF81F)  # a cell a species search marked


def last_claim(unit, mailbox):
    """"claims" or "lets go" as the last key line of `mailbox` says, or None."""
    with unit._lock:
        lines = list(unit.lines)
    for line in reversed(lines):
        m = line and re.search(r"keyboard: %s (claims|lets go)" % re.escape(mailbox), line)
        if m:
            return m.group(1)
    return None


def lake_chart_near(p):
    # At scale 12 the lake fills the pane: its water left and right of the
    # boat, no land there, and the pane's depth colours.
    return (ud.count_colour(p, (200, 200, 330, 280), LAKE_LAND) == 0 and
            ud.count_colour(p, (470, 200, 600, 280), LAKE_LAND) == 0 and
            ud.count_colour(p, (200, 50, 780, 200), WHITE) < 1000 and ud.colours(p[50:200, 200:780]) >= 4)


def lake_chart_shown(p):
    # The card's land on both sides of the lake around the boat, and its
    # water (neither land nor the ground outside the card) between.
    return (ud.count_colour(p, (250, 150, 330, 330), LAKE_LAND) > 2000 and
            ud.count_colour(p, (470, 150, 550, 330), LAKE_LAND) > 2000 and tuple(p[240, 430]) != LAKE_LAND)


def boot_card_lake(unit, shoot):
    """The lake card in ice mode: the chart view (73) with the lake's depth
    colours around the boat; INFO's "CatchSignal", the lake chosen, a species
    search run: its cells marked over the lake."""
    with_card(unit, "lake")
    unit.env["TORVEX_NVR_SET"] = "SICE=1"
    choose_simulator(unit, r"update CVEW to 3$")
    # The ice-mode note and the disclaimer, each put away by EXIT.
    step(unit, "exit", logged(unit, r"update CVEW to 4$"))
    step(unit, "exit", logged(unit, r"system started \(state 4\)"))
    # Then the quick set-up, which EXIT leaves.
    unit.wait_screen(quick_setup_shown, what="the quick set-up")
    step(unit, "exit", screen_is(unit, lambda p: not quick_setup_shown(p)))
    unit.wait_log(r"navigation set up for the receiver")
    # As this model is no ice model, the unit may ask after the quick set-up
    # "Fishing Mode has been changed.  The unit will restart." (back to open
    # water): LEFT, "No", keeps ice mode. VIEW to the chart view (73).
    for _ in range(20):
        if last_claim(unit, "M_MESSAGEBOX") == "claims":
            step(unit, "left", lambda since: unit.find(r"M_MESSAGEBOX lets go", since))
            continue
        if current_view(unit) == 73:
            break
        step(unit, "view", lambda since: unit.find(r"watch CVEW = \d+ \(valid\)|keyboard: view pressed, to M_MESSAGEBOX",
                                                   since))
    if current_view(unit) != 73:
        raise ud.DriverError("VIEW did not reach view 73")
    unit.wait_screen(lake_chart_shown, limit=120, what="the lake chart")
    # ZOOM IN to the scale 12 ("SNCS"), where the lake fills the pane and a
    # search's cells are drawn as squares.
    zoom_in_to(unit, 12)
    shoot(unit, "card-lake-chart", unit.wait_screen(lake_chart_near, limit=120, what="the lake chart"))
    # INFO: "Chart Info" with its one line "CatchSignal"; RIGHT lists the
    # card's lakes ("Select Lake"): DOWN to the lake, RIGHT loads it and opens
    # the menu on its "Options" tab.
    step(unit, "info", screen_is(unit, lambda p: panel(p, (200, 0, 600, 90)) > 5000))
    lake_list = ud.rgb565(0x3A08)  # the list's background below its lines
    step(unit, "right", screen_is(unit, lambda p: ud.count_colour(p, (200, 140, 600, 290), lake_list) > 30000),
         wait=15)
    menu_key(unit, "down")
    step(unit, "right", logged(unit, r"Lake Dravik +was loaded"), wait=60)
    # The "Species" tab (RIGHT on the tab row), "Execute Search" (UP from it).
    unit.wait_log(r"M_CATCH_SIGNAL claims")
    unit.pause(1.0)
    step(unit, "right", logged(unit, r"M_CATCH_SIGNAL: right pressed, handled"))
    unit.pause(1.0)
    step(unit, "up", logged(unit, r"M_CATCH_SIGNAL: up pressed, handled"))
    unit.pause(1.0)
    step(unit, "right", logged(unit, r"found \d+ points"), wait=60)
    shoot(unit, "card-catch-signal", unit.wait_screen(
        lambda p: ud.count_colour(p, (0, 0, 799, 479), CELL_MAGENTA) > 2000 and lake_chart_near(p), limit=120,
        what="the marked cells over the lake"))


# The S-52 day colours of a converted chart: land, a shallow depth area; and
# the frame's own ground outside the chart.
ENC_LAND = (206, 186, 123)
ENC_SHALLOW = (165, 199, 231)
ENC_OUTSIDE = (255, 255, 0)
# The ENC cell of the guide's example (the IHO's S-58 test cells beside the checkout).
ENC_CELL = os.path.join(os.path.dirname(SOURCE), "shared", "enc", "s58", "AA500001", "AA500001.000")


def enc_chart_shown(p):
    return (ud.count_colour(p, (0, 0, 799, 479), ENC_LAND) > 20000 and
            ud.count_colour(p, (0, 0, 799, 479), ENC_SHALLOW) > 5000 and
            ud.count_colour(p, (0, 0, 799, 479), ENC_OUTSIDE) < 1000)


def boot_card_enc(unit, shoot):
    """An ENC cell made into an in-house chart card: the boat started inside
    the cell by the TORVEX_NVR_SET cards.sh prints, the chart view zoomed in
    to the harbour: the chart drawn in S-52 around the boat."""
    if not os.path.isfile(ENC_CELL):
        raise ud.DriverError("no ENC cell at %s" % ENC_CELL)
    printed = with_card(unit, "enc", ENC_CELL)
    found = re.search(r"^TORVEX_NVR_SET=(\S+)$", printed, re.M)
    if not found:
        raise ud.DriverError("cards.sh enc printed no TORVEX_NVR_SET: %r" % printed)
    unit.env["TORVEX_NVR_SET"] = found.group(1)
    choose_simulator(unit, r"update CVEW to 4$")
    step(unit, "exit", logged(unit, r"system started \(state 4\)"))
    exit_quick_setup(unit)
    unit.wait_log(r"has valid duz detail chart /mnt/mmc0/")
    unit.wait_log(r"navigation set up for the receiver")
    view_to(unit, 40, presses=12)
    # ZOOM IN to the scale 14 ("SNCS"), where the harbour cell fills the pane.
    zoom_in_to(unit, 14)
    shoot(unit, "card-enc-chart", wait_enc_finished(unit, unit.mark()))


# The in-house engine's renders, as the chart task prints each: the completion
# the render starts from (0: a fast render of the coarse level only; else the
# finer levels follow), then the render's end with its scale.
RENDER_START = re.compile(r"^fast rendering (-?\d+)$")
RENDER_END = re.compile(r"^total rendering time in ms \d+, scale ")


def last_render_fine(unit, since):
    """True when the last render of the in-house chart that ended after
    `since` drew the finer levels (it started from a completion above 0) and
    no render has begun after it; False while none ended, or the last one
    was a fast one, or another one runs."""
    with unit._lock:
        lines = unit.lines[since:]
    started, fine = None, False
    for line in lines:
        if line is None:
            break
        m = RENDER_START.match(line)
        if m:
            started = int(m.group(1))
        elif started is not None and RENDER_END.match(line):
            fine, started = started != 0, None
    return fine and started is None


def wait_enc_finished(unit, since, limit=120, shown_for=0.5):
    """The in-house chart once drawn whole: the chart task first draws a
    frame's coarse level fast, and the finer tiles in a render after it. The
    screen is taken once the last render since `since` was a fine one and
    it has stood on the screen for `shown_for` seconds with no render after
    it (the screen follows the chart's image within 100 ms)."""
    end = unit.now() + limit
    while unit.now() < end:
        if last_render_fine(unit, since):
            at = unit.mark()
            unit.pause(shown_for)
            pixels = unit.screen()
            if (pixels is not None and enc_chart_shown(pixels) and last_render_fine(unit, since) and
                    not unit.find(RENDER_START.pattern, at)):
                return pixels
            continue
        if unit.proc.poll() is not None:
            raise ud.DriverError("the unit ended (status %s) before the in-house chart was drawn whole" %
                                 unit.proc.returncode)
        unit.pause(ud.LOG_STEP)
    raise ud.DriverError("the in-house chart was not drawn whole (its fine tiles) within %.0f s" % limit)


# The live map's colour bar on the chart view: the row across its middle,
# shallow (left) to deep (right); and the chart pane searched, between the
# readouts and the bar. The shared tiles' borders are pure red.
BAR_ROW, BAR_LEFT, BAR_RIGHT = 379, 663, 787
MAP_PANE = (180, 40, 650, 460)
BORDER_RED = (255, 0, 0)


def live_map_shown(p):
    """The shared tiles' map on the pane: at least 8 of the bar's colours
    over 8000 pixels of the pane, and two rows of tile border across it."""
    import numpy as np
    bar = p[BAR_ROW, BAR_LEFT:BAR_RIGHT + 1].astype(np.uint32)
    keys = set(((bar[:, 0] << 16) | (bar[:, 1] << 8) | bar[:, 2]).tolist())
    if len(keys) < 16:
        return False  # no colour bar, no map
    x0, y0, x1, y1 = MAP_PANE
    area = p[y0:y1 + 1, x0:x1 + 1].astype(np.uint32)
    flat = ((area[:, :, 0] << 16) | (area[:, :, 1] << 8) | area[:, :, 2]).reshape(-1)
    shown = np.isin(flat, np.array(sorted(keys), dtype=np.uint32))
    colours = len(np.unique(flat[shown]))
    red = np.all(area == np.array(BORDER_RED, dtype=np.uint32), axis=2).sum(axis=1)
    if not (int(shown.sum()) > 8000 and colours >= 8 and int((red >= 300).sum()) >= 2):
        return False
    # Drawn whole: the block of the map is about square, and the chart's
    # white water shows nowhere inside it (a sub-tile still to come) but
    # around the boat's icon in its middle.
    ys, xs = np.nonzero(shown.reshape(area.shape[:2]))
    top, bottom, left, right = int(ys.min()), int(ys.max()), int(xs.min()), int(xs.max())
    width, height = right - left + 1, bottom - top + 1
    if min(width, height) < 80 or abs(width - height) > max(width, height) // 10:
        return False
    block = area[top:bottom + 1, left:right + 1]
    white = np.all(block == np.array(WHITE, dtype=np.uint32), axis=2)
    cy, cx = height // 2, width // 2
    white[max(0, cy - 14):cy + 15, max(0, cx - 14):cx + 15] = False
    return int(white.sum()) < 50


def peer_of(unit, channel):
    """The peer side of a serial channel once this run of the unit has
    listed it in <root>/uart_peers.txt (a file of an earlier run names
    other pseudo-terminals)."""
    found = unit.wait_log(r"uart %d: .* peer side (\S+)" % channel)
    path = os.path.join(unit.root, "uart_peers.txt")
    end = unit.now() + ud.DEADLINE
    while unit.now() < end:
        try:
            with open(path) as f:
                if any(line.split()[:1] == [str(channel)] and found.group(1) in line.split() for line in f):
                    return found.group(1)
        except OSError:
            pass
        unit.pause(0.1)
    raise ud.DriverError("%s does not list channel %d's peer %s" % (path, channel, found.group(1)))


def map_built(unit):
    """The log position of the last load of the live map that took shared
    points ("N" above 0), when the mapping task has finished every map tile
    since and no other load began; else None."""
    with unit._lock:
        lines = list(unit.lines)
    load = None
    for i in range(len(lines) - 1, -1, -1):
        m = lines[i] and re.search(r"Load duration: \d+, N: (\d+)", lines[i])
        if m:
            load = i if int(m.group(1)) > 0 else None
            break
    if load is None:
        return None
    return load if any(line and "all tiles done!" in line for line in lines[load:]) else None


def wait_map_built(unit, limit=120):
    end = unit.now() + limit
    while unit.now() < end:
        built = map_built(unit)
        if built is not None:
            return built
        if unit.proc.poll() is not None:
            raise ud.DriverError("the unit ended (status %s) before the live map was built" % unit.proc.returncode)
        unit.pause(0.1)
    raise ud.DriverError("no live map of shared points built within %.0f s" % limit)


def boot_card_shared(unit, shoot):
    """The live map's shared tiles: the unit started as cards.sh says, its
    receiver given by the command cards.sh prints; on the chart view,
    zoomed in twice, the map of the tiles' depths inside their borders."""
    printed = with_card(unit, "shared")
    settings = re.search(r"^TORVEX_NVR_SET=(\S+)$", printed, re.M)
    feed = re.search(r"^cat .*$", printed, re.M)
    if not settings or not feed:
        raise ud.DriverError("cards.sh shared printed no start settings or receiver: %r" % printed)
    unit.env["TORVEX_NVR_SET"] = settings.group(1)
    unit.start()
    receiver = None
    try:
        # The splash: EXIT starts the unit as "Normal" (the disclaimer next).
        unit.wait_screen(splash_shown, what="the splash")
        peer_of(unit, 2)
        # The line in a session of its own: ended with its cat at the end.
        receiver = subprocess.Popen(["/bin/sh", "-c", feed.group(0)], cwd=SOURCE, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # (The splash leaves by itself after 12 s: on a slow machine the
        # disclaimer may already be there.)
        if not unit.find(r"update CVEW to 4$"):
            step(unit, "exit", logged(unit, r"update CVEW to 4$|system started \(state 3\)"))
        if not unit.find(r"system started \(state 3\)"):
            step(unit, "exit", logged(unit, r"system started \(state 3\)"))
        unit.wait_log(r"navigation set up for the receiver", limit=120)
        # A card that came after the start is taken as the save location when
        # the receiver is found, and a note says so: RIGHT confirms it.
        if unit.find(r"Mapweaver live message = 5"):
            unit.wait_log(r"M_MESSAGEBOX claims")
            step(unit, "right", lambda since: unit.find(r"M_MESSAGEBOX lets go", since))
        view_to(unit, 40, presses=12)
        first = last_value(unit, "SNCS")
        if first is None:
            raise ud.DriverError("no chart scale (SNCS) logged")
        zoom_in_to(unit, first - 2)
        # The map is built in the background: taken once a load of shared
        # points has been gridded whole and no load came after it.
        for _ in range(3):
            built = wait_map_built(unit)
            pixels = unit.wait_screen(live_map_shown, limit=120, what="the live map of the shared tiles")
            if map_built(unit) == built:
                shoot(unit, "card-live-map", pixels)
                return
        raise ud.DriverError("the live map was built again and again")
    finally:
        if receiver is not None:
            try:
                os.killpg(receiver.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            receiver.wait()


class NmeaFeeder:
    """A receiver on the peer side of serial channel 1: one epoch of the
    track generator's sentences a second, from when the unit lists its
    peer pseudo-terminals. On a unit on simulated time each epoch is written
    while the unit stands, once a second of its clock has passed."""

    def __init__(self, unit):
        self.unit = unit
        self.stopped = threading.Event()
        out = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tools", "nmea", "gen_nmea_track.py"),
                              "--epochs", "600"], check=True, capture_output=True, text=True).stdout
        self.epochs = [e + "\n" for e in out.split("\n\n") if e.strip()]
        self.fd = -1
        self.sent = 0
        self.due = None

    def peer(self):
        try:
            with open(os.path.join(self.unit.root, "uart_peers.txt")) as f:
                for line in f:
                    fields = line.split()
                    if len(fields) >= 3 and fields[0] == "1":
                        return fields[2]
        except OSError:
            pass
        return None

    def epoch(self):
        """The next epoch onto the line once its peer is listed (what the
        unit sends back is read and dropped); False while it is not."""
        if self.fd < 0:
            path = self.peer()
            if path:
                try:
                    self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                except OSError:
                    self.fd = -1
        if self.fd < 0:
            return False
        try:
            os.write(self.fd, self.epochs[self.sent % len(self.epochs)].replace("\n", "\r\n").replace("\r\r", "\r")
                     .encode("ascii"))
            while True:
                os.read(self.fd, 4096)
        except BlockingIOError:
            pass
        except OSError:
            pass
        self.sent += 1
        return True

    def run(self):
        while not self.stopped.is_set():
            self.epoch()
            self.stopped.wait(1.0)
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def on_stand(self):
        now = self.unit.now()
        if self.due is not None and now < self.due:
            return
        if self.epoch():
            self.due = now + 1.0

    def start(self):
        if self.unit.simulated:
            self.unit.on_stand.append(self.on_stand)
        else:
            threading.Thread(target=self.run, daemon=True).start()

    def stop(self):
        self.stopped.set()
        if self.on_stand in self.unit.on_stand:
            self.unit.on_stand.remove(self.on_stand)
        elif not self.unit.simulated:
            return  # the thread closes nothing it may still write to
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


BOOTS = [
    # (name, function, its screens, the unit's environment, its words)
    # The owner's unit has no position receiver: its chart/2D view would say
    # "No GPS Receiver Connected" in an alarm box that takes the keys, so its
    # round of views leaves that view out ("SVCO") and the unit starts on the 2D
    # view ("SVEW").
    ("owner", boot_owner, [n for n in SCREENS[:17] if n not in ("system-status", "accessory-test")],
     {"TORVEX_NVR_SET": SERIAL + ",SVCO=0,SVEW=21", "TORVEX_WATCH": "CVEW,SVSS"}, []),
    ("status", boot_status, ["system-status", "accessory-test"], {"TORVEX_NVR_SET": SERIAL + ",SQCD=1"},
     ["nodisclaimer"]),
    ("simulator", boot_simulator, ["depth-alarm", "man-overboard"],
     {"TORVEX_NVR_SET": SERIAL + ",SQCD=1,SSDA=1101004800"}, ["nodisclaimer"]),
    ("gps", boot_gps, ["gps-view"],
     {"TORVEX_NVR_SET": SERIAL + ",SQCD=1,SVGD=1", "TORVEX_SPLASH_MS": "0", "TORVEX_WATCH": "CVEW,GPSI"},
     ["nodisclaimer"]),
    ("ice", boot_ice, ["flasher-split", "flasher"],
     {"TORVEX_NVR_SET": SERIAL + ",SQCD=1,SICE=1", "TORVEX_SPLASH_MS": "0"}, ["nodisclaimer"]),
]
# The ready cards' boots: run only when named (--only card-vendor,...) or with --cards.
CARD_BOOTS = [
    ("card-vendor", boot_card_vendor, ["card-tide-station", "card-pilot-book", "card-birds-eye"],
     {"TORVEX_WATCH": "CVEW,SVCH,IBP3"}, []),
    ("card-lake", boot_card_lake, ["card-lake-chart", "card-catch-signal"], {"TORVEX_WATCH": "CVEW,IPCS,CSL0,SNCS"},
     []),
    ("card-enc", boot_card_enc, ["card-enc-chart"], {"TORVEX_WATCH": "CVEW,IPCS,CSL0,SNCS"}, []),
    ("card-shared", boot_card_shared, ["card-live-map"], {"TORVEX_WATCH": "CVEW,SNCS,SACS,SCSL,SACE"}, []),
]


def run_boot(boot, exe, scene, shooter, keep, verbose, log_dir):
    name, fn, screens, env, words = boot
    root = ud.fresh_root()
    env = dict(env)
    env.setdefault("TORVEX_WATCH", "CVEW")
    # Every boot runs on simulated time, unless whoever runs this chose real
    # time for the end-to-end tests (TORVEX_CLOCK=real).
    simulated = os.environ.get("TORVEX_CLOCK", "") != "real"
    unit = ud.Unit(exe, root, args=words, env=env, scene_from=scene, verbose=verbose, simulated=simulated)
    error = None
    try:
        fn(unit, shooter.take)
    except ud.DriverError as e:
        error = str(e)
        # The screen shown when the boot gave up, to be looked at.
        if os.path.exists(unit.png):
            shutil.copy(unit.png, os.path.join(log_dir, "boot-%s-failed.png" % name))
    finally:
        unit.stop()
        with open(os.path.join(log_dir, "boot-%s.log" % name), "w") as f:
            f.write(unit.log_text() + "\n")
        if not keep:
            shutil.rmtree(root, ignore_errors=True)
    for screen in screens:
        if screen not in shooter.taken:
            with shooter.lock:
                shooter.failed[screen] = error or "not shown"


def palette_png(p):
    """PNG bytes of rows of RGB as a palette PNG: exact with at most 256
    colours, else each pixel the nearest of the 256 most frequent."""
    import numpy as np
    h, w = p.shape[:2]
    flat = p.reshape(-1, 3).astype(np.uint32)
    keys = (flat[:, 0] << 16) | (flat[:, 1] << 8) | flat[:, 2]
    uniq, inverse, counts = np.unique(keys, return_inverse=True, return_counts=True)
    if len(uniq) > 256:
        top = uniq[np.argsort(-counts)[:256]]
        rgb = np.stack([(top >> 16) & 255, (top >> 8) & 255, top & 255], axis=1).astype(np.int32)
        pix = flat.astype(np.int32)
        index = np.empty(len(pix), dtype=np.uint8)
        for start in range(0, len(pix), 4096):
            d = ((pix[start:start + 4096, None, :] - rgb[None, :, :]) ** 2).sum(axis=2)
            index[start:start + 4096] = d.argmin(axis=1)
        palette = [tuple(int(v) for v in c) for c in rgb]
    else:
        index = inverse.reshape(-1).astype(np.uint8)
        palette = [((int(k) >> 16) & 255, (int(k) >> 8) & 255, int(k) & 255) for k in uniq]
    return ud.encode_png(index.reshape(h, w), palette=palette)


def docs_copy(src, dst):
    """The guide's copy of a screen: full size as a palette PNG, or at half
    size when that is over the guide's limit; its size in bytes."""
    import numpy as np
    with open(src, "rb") as f:
        p = ud.decode_png(f.read())
    data = palette_png(p)
    if len(data) > DOCS_LIMIT:
        h, w = p.shape[:2]
        small = p.reshape(h // 2, 2, w // 2, 2, 3).astype(np.uint16).mean(axis=(1, 3)).round().astype(np.uint8)
        data = palette_png(small)
    with open(dst, "wb") as f:
        f.write(data)
    return len(data)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(SOURCE, "build", "screens"))
    parser.add_argument("--torvex", default=os.environ.get("TORVEX_BIN") or
                        os.path.join(SOURCE, "build", "release", "src", "torvex"))
    parser.add_argument("--docs", action="store_true", help="also write the guide's small copies into docs/screens")
    parser.add_argument("--only", default="", help="boots to run: owner,simulator,gps,ice,card-vendor,...")
    parser.add_argument("--cards", action="store_true", help="also the ready cards' boots (scripts/cards.sh)")
    parser.add_argument("--charts", help="the flash's basemap charts of the card boots (TORVEX_CHARTS; "
                        "default: the world basemap scripts/run.sh installs)")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("TORVEX_SCREENS_JOBS", "2")),
                        help="boots run side by side")
    parser.add_argument("--keep", action="store_true", help="keep the boots' roots")
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args(argv)

    exe = os.path.abspath(args.torvex)
    if not os.access(exe, os.X_OK):
        print("screens: no torvex at %s" % exe, file=sys.stderr)
        return 2
    scene = os.path.join(os.path.dirname(os.path.dirname(exe)), "root", "usr", "torvex")
    os.makedirs(args.folder, exist_ok=True)
    shooter = Shooter(args.folder, True)
    global CARD_CHARTS
    CARD_CHARTS = os.path.abspath(args.charts) if args.charts else None
    every = BOOTS + CARD_BOOTS
    if args.only:
        boots = [b for b in every if b[0] in args.only.split(",")]
    else:
        boots = every if args.cards or args.docs else BOOTS
    started = time.monotonic()
    threads = []
    pending = list(boots)
    while pending or threads:
        threads = [t for t in threads if t.is_alive()]
        while pending and len(threads) < max(1, args.jobs):
            b = pending.pop(0)
            t = threading.Thread(target=run_boot, args=(b, exe, scene, shooter, args.keep, args.verbose,
                                                        args.folder))
            t.start()
            threads.append(t)
        time.sleep(0.1)
    print("screens: %d of %d screens in %s (%.0f s)" % (len(shooter.taken), sum(len(b[2]) for b in boots),
                                                        args.folder, time.monotonic() - started))
    status = 0
    for b in boots:
        for screen in b[2]:
            if screen not in shooter.taken:
                print("screens: %s not taken: %s (log: %s)" % (
                    screen, shooter.failed.get(screen, "?"), os.path.join(args.folder, "boot-%s.log" % b[0])),
                    file=sys.stderr)
                status = 1
    if args.docs:
        docs = os.path.join(SOURCE, "docs", "screens")
        os.makedirs(docs, exist_ok=True)
        for screen in DOCS:
            if screen not in shooter.taken:
                continue
            size = docs_copy(shooter.taken[screen], os.path.join(docs, screen + ".png"))
            if size > DOCS_LIMIT:
                print("screens: docs copy of %s is %d bytes, over %d" % (screen, size, DOCS_LIMIT), file=sys.stderr)
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
