#!/usr/bin/env python3
"""Fails when a source includes a header across the layering.

    check_layers.py SOURCE_DIR

Layers, from the bottom: the engine (submodules/zkr), the device library
(submodules/libstolvex), discovery (submodules/tokenmonitor); then app/ui,
app/core, and the windows (app/mainwindow, app/dialogs, app/init).
The libraries never see the application; the UI framework never sees the
core or the windows, and of the device library it includes only the
exceptions it turns into text, the logger, the test event channel and the
quit flag (UI_LIBRARY_HEADERS); the core never sees a window; a window asks
app/core for what it needs of the engine and of the device library, and
includes of the library only the record and value headers of
WINDOW_LIBRARY_HEADERS. Neither the UI framework nor a window includes the
Device facade (stolvex/Device.h): they hold a drive only as app/core hands
it to them.
Inside app/core the calls run one way: the application state
(global_state) calls the device operations (device_operations.h, with a
source a subject: device_operations_<subject>.cpp), which call the device
helpers (global_libstolvex_helper), never back; the operations' shared steps
(device_operations_steps.h) are included by the operations' files alone. The state alone
includes its own header and the device controller: every other file of
app/core may run on the pool, so none reaches the state or the controller.
Includes are resolved the way the build resolves them: "folder/X.h" by its
first component, a relative path from the including file, and the engine's
headers by their "zkr" names.
"""

import os
import re
import sys

APP_FOLDERS = ("core", "ui", "mainwindow", "dialogs", "init")
LIBRARY_FOLDERS = {"zkr": "zkr", "libstolvex": "stolvex", "tokenmonitor": "tokenmonitor"}
WINDOWS = ("mainwindow", "dialogs", "init")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")

# The device library's headers a window may include: records and values it
# shows or hands to the core (SecureBuffer carries typed secrets and wipes
# them, Wipe holds the wiping scope guard; neither makes a device call).
WINDOW_LIBRARY_HEADERS = {
    "stolvex/AccountParameters.h",
    "stolvex/AdditionalInitInformation.h",
    "stolvex/AdminTemplate.h",
    "stolvex/DeviceInformation.h",
    "stolvex/DeviceLUNStatus.h",
    "stolvex/PasswordPolicy.h",
    "stolvex/SecureBuffer.h",
    "stolvex/Wipe.h",
}

# The device library's headers app/ui may include: the exceptions that
# ui/messages turns into the user's sentences and the framework routes, the
# logger under the program's log, the test event channel and the quit flag
# that device work checks before it starts.
UI_LIBRARY_HEADERS = {
    "stolvex/CardException.h",
    "stolvex/ChecksumAppletException.h",
    "stolvex/ConfigurationAppletException.h",
    "stolvex/DeviceRetired.h",
    "stolvex/JournalAccessBlocked.h",
    "stolvex/Remote2Exception.h",
    "stolvex/SespakeError.h",
    "stolvex/StolvexAppletException.h",
    "stolvex/Logger.h",
    "stolvex/EventChannel.h",
    "stolvex/ProcessQuit.h",
}

# The facade itself stays below app/core: the layers above hold a Device
# only through the shared pointer app/core hands them.
DEVICE_FACADE = "stolvex/Device.h"
_FACADE_WHY = "only app/core talks to a drive: the Device facade is never included above it"

# Of discovery a window includes only the drive-table value types; the
# controller itself is reached through the application state.
WINDOW_DISCOVERY_HEADERS = {"tokenmonitor/DeviceFileTypes.h"}

# layer -> {forbidden layer: why}
RULES = {
    "core": {w: "the core never includes a window" for w in WINDOWS},
    "ui": {
        "core": "the UI framework sits below the core",
        "stolvex": "the UI framework includes of the device library only the exceptions, the logger, the event "
        "channel and the quit flag: " + ", ".join(sorted(UI_LIBRARY_HEADERS)),
        **{w: "the UI framework never includes a window" for w in WINDOWS},
    },
    **{
        w: {
            "zkr": "a window asks app/core for the engine's work",
            "stolvex": "a window asks app/core for device work and includes of the device library only "
            "the records it shows: " + ", ".join(sorted(WINDOW_LIBRARY_HEADERS)),
            "tokenmonitor": "a window reaches the drives through app/core (the application state) and includes "
            "of discovery only " + ", ".join(sorted(WINDOW_DISCOVERY_HEADERS)),
        }
        for w in WINDOWS
    },
    **{
        lib: {a: "a library never includes the application" for a in APP_FOLDERS}
        for lib in LIBRARY_FOLDERS.values()
    },
}
RULES["zkr"].update({"stolvex": "the engine depends on nothing", "tokenmonitor": "the engine depends on nothing"})
RULES["stolvex"]["tokenmonitor"] = "the device library sits below discovery"

# Within a layer: source (path without its suffix, for the header and its
# source alike) -> {header it never includes, as "app/core/X.h" or
# "tokenmonitor/X.h": why}.
_STATE_WHY = "work that may run on the pool never changes the application state; its caller does, on the GUI thread"
_CONTROLLER_WHY = (
    "work that may run on the pool works on the devices it is given; the application state knows the device controller"
)

# The files of app/core that are the application state; every other file of
# app/core follows CORE_RULES.
STATE_FILES = {"app/core/global_state"}
CORE_RULES = {
    "app/core/global_state.h": _STATE_WHY,
    "tokenmonitor/DeviceControllerNoDubles.h": _CONTROLLER_WHY,
}
_HELPERS_WHY = "the device helpers sit below the device operations"
_STEPS_WHY = "the device operations' shared steps are theirs alone; callers include core/device_operations.h"
FILE_RULES = {
    "app/core/global_libstolvex_helper": {
        "app/core/device_operations.h": _HELPERS_WHY,
        "app/core/device_operations_steps.h": _HELPERS_WHY,
    },
}

# The device operations are one header and a source a subject, every file
# named device_operations or device_operations_<subject>; a new subject's
# file is one of them by its name. Their shared steps header is included by
# them alone.
DEVICE_OPERATIONS = re.compile(r"app/core/device_operations(_\w+)?$")
DEVICE_OPERATIONS_STEPS = "app/core/device_operations_steps.h"

# Includes against the rules that are still to be moved behind app/core,
# as (including file, included header). An entry that no longer matches
# fails the check too, so the list only shrinks.
ALLOWED = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of_path(rel):
    """The layer of a file at a path relative to the source root, or None."""
    parts = rel.replace(os.sep, "/").split("/")
    if len(parts) >= 3 and parts[0] == "app" and parts[1] in APP_FOLDERS:
        return parts[1]
    if len(parts) >= 3 and parts[0] == "submodules" and parts[1] in LIBRARY_FOLDERS:
        return LIBRARY_FOLDERS[parts[1]]
    return None


def layer_of_include(root, including, header, quoted):
    """The layer an include reaches, or None for a system or foreign header."""
    here = os.path.dirname(os.path.join(root, including))
    if quoted:
        beside = os.path.normpath(os.path.join(here, header))
        if os.path.isfile(beside):
            return layer_of_path(os.path.relpath(beside, root))
    name = header.replace("\\", "/")
    first = name.split("/")[0]
    if first in APP_FOLDERS and "/" in name:
        return first
    if first in ("stolvex", "tokenmonitor") and "/" in name:
        return first
    if re.match(r"zkr(_\w+)?\.h$", os.path.basename(name)) or first == "zkr":
        return "zkr"
    return None


def public_library_header(root, including, header, quoted):
    """A device-library include as "stolvex/X.h" when it names a public header, else None."""
    name = header.replace("\\", "/")
    if name.startswith("stolvex/"):
        return os.path.normpath(name)
    if quoted:
        here = os.path.dirname(os.path.join(root, including))
        rel = os.path.relpath(os.path.normpath(os.path.join(here, name)), root).replace(os.sep, "/")
        public = "submodules/libstolvex/include/"
        if rel.startswith(public + "stolvex/"):
            return rel[len(public) :]
    return None


def file_of_include(root, including, header, quoted):
    """An include as FILE_RULES names headers: "app/<folder>/X.h" or "tokenmonitor/X.h"; None otherwise."""
    name = header.replace("\\", "/")
    if quoted:
        here = os.path.dirname(os.path.join(root, including))
        beside = os.path.normpath(os.path.join(here, name))
        if os.path.isfile(beside):
            rel = os.path.relpath(beside, root).replace(os.sep, "/")
            public = "submodules/tokenmonitor/include/"
            return rel[len(public) :] if rel.startswith(public + "tokenmonitor/") else rel
    name = os.path.normpath(name).replace(os.sep, "/")
    first = name.split("/")[0]
    if first in APP_FOLDERS and "/" in name:
        return "app/" + name
    if first == "tokenmonitor" and "/" in name:
        return name
    return None


def file_rules(rel):
    """The headers a source never includes by the rules of its own file and folder."""
    stem = os.path.splitext(rel)[0]
    rules = {}
    if stem.startswith("app/core/") and stem not in STATE_FILES:
        rules.update(CORE_RULES)
    if stem.startswith("app/") and not DEVICE_OPERATIONS.match(stem):
        rules[DEVICE_OPERATIONS_STEPS] = _STEPS_WHY
    rules.update(FILE_RULES.get(stem, {}))
    return rules


def permitted(root, rel, layer, target, header, quoted):
    """Whether a forbidden direction is open for this one header."""
    if layer in WINDOWS and target == "stolvex":
        return public_library_header(root, rel, header, quoted) in WINDOW_LIBRARY_HEADERS
    if layer == "ui" and target == "stolvex":
        return public_library_header(root, rel, header, quoted) in UI_LIBRARY_HEADERS
    if layer in WINDOWS and target == "tokenmonitor":
        return os.path.normpath(header.replace("\\", "/")) in WINDOW_DISCOVERY_HEADERS
    return False


def sources(root):
    for top in ("app", "submodules"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, f), root).replace(os.sep, "/")


def check(root, allowed=ALLOWED):
    """Returns (violations, stale allow-list entries); a violation is a line of text."""
    violations = []
    used = set()
    for rel in sources(root):
        layer = layer_of_path(rel)
        forbidden = RULES.get(layer, {})
        own = file_rules(rel)
        if not forbidden and not own:
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(2)
                quoted = m.group(1) == '"'
                reached = file_of_include(root, rel, header, quoted)
                if reached in own:
                    if (rel, header) in allowed:
                        used.add((rel, header))
                        continue
                    source = os.path.basename(os.path.splitext(rel)[0])
                    violations.append(
                        f'{rel}:{number}: includes "{header}" ({source} -> '
                        f'{os.path.basename(os.path.splitext(reached)[0])}): {own[reached]}'
                    )
                    continue
                target = layer_of_include(root, rel, header, quoted)
                if target not in forbidden or permitted(root, rel, layer, target, header, quoted):
                    continue
                if (rel, header) in allowed:
                    used.add((rel, header))
                    continue
                why = forbidden[target]
                if target == "stolvex" and public_library_header(root, rel, header, quoted) == DEVICE_FACADE:
                    why = _FACADE_WHY
                violations.append(f'{rel}:{number}: includes "{header}" ({layer} -> {target}): {why}')
    stale = sorted(allowed - used)
    return violations, stale


def main(argv, allowed=ALLOWED):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    violations, stale = check(argv[1], allowed)
    for v in violations:
        print(v)
    for rel, header in stale:
        print(f'{rel}: no longer includes "{header}": remove it from ALLOWED in {__file__}')
    return 1 if violations or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
