"""The layering check against small source trees of its own."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# Headers every case tree holds, so that includes written beside a file resolve.
TREE = (
    "app/core/state.h",
    "app/core/zkr_rng_clear_wrapper.h",
    "app/core/global_state.h",
    "app/core/device_operations.h",
    "app/core/device_operations_steps.h",
    "app/core/global_libstolvex_helper.h",
    "app/ui/Base.h",
    "app/dialogs/signin.h",
    "app/init/wizard.h",
    "app/mainwindow/Main.h",
    "submodules/zkr/include/zkr_random.h",
    "submodules/libstolvex/include/stolvex/Device.h",
    "submodules/libstolvex/include/stolvex/AdminTemplate.h",
    "submodules/libstolvex/include/stolvex/SecureBuffer.h",
    "submodules/libstolvex/include/stolvex/Wipe.h",
    "submodules/libstolvex/src/AdminTemplate.h",
    "submodules/tokenmonitor/include/tokenmonitor/Monitor.h",
    "submodules/tokenmonitor/include/tokenmonitor/DeviceControllerNoDubles.h",
)

# (including file, include line, forbidden?)
CASES = (
    ("app/ui/Widget.cpp", '#include "core/state.h"', True),
    ("app/ui/Widget.cpp", '#include "../core/state.h"', True),
    ("app/ui/Widget.cpp", "#include <mainwindow/Main.h>", True),
    # The UI framework takes of the device library the exceptions it tells,
    # the logger, the event channel and the quit flag; never the facade.
    ("app/ui/Widget.cpp", '#include "stolvex/Device.h"', True),
    ("app/ui/messages/Text.cpp", '#include "stolvex/StolvexAppletException.h"', False),
    ("app/ui/framework/Base.cpp", '#include "stolvex/DeviceRetired.h"', False),
    ("app/ui/framework/Log.cpp", "#include <stolvex/Logger.h>", False),
    ("app/ui/framework/Log.cpp", '#include "stolvex/EventChannel.h"', False),
    ("app/ui/framework/Host.cpp", '#include "stolvex/ProcessQuit.h"', False),
    ("app/ui/widgets/Table.cpp", '#include "stolvex/AccountParameters.h"', True),
    ("app/ui/framework/Base.cpp", '#include "../../../submodules/libstolvex/include/stolvex/Device.h"', True),
    ("app/ui/Widget.cpp", '#include "Base.h"', False),
    ("app/core/worker.cpp", '#include "dialogs/signin.h"', True),
    ("app/core/worker.cpp", '  #  include "init/wizard.h"', True),
    ("app/core/worker.cpp", '#include "ui/Base.h"', False),
    ("app/core/worker.cpp", '#include "zkr_random.h"', False),
    ("app/dialogs/signin.cpp", "#include <zkr_random.h>", True),
    ("app/dialogs/signin.cpp", '#include "../../submodules/zkr/include/zkr_random.h"', True),
    ("app/mainwindow/Main.cpp", '#include "zkr.h"', True),
    ("app/init/wizard.cpp", '#include "core/zkr_rng_clear_wrapper.h"', False),
    ("app/init/wizard.cpp", '#include "dialogs/signin.h"', False),
    ("submodules/libstolvex/src/Device.cpp", '#include "ui/Base.h"', True),
    ("submodules/tokenmonitor/qt/Monitor.cpp", '#include "../../../app/core/state.h"', True),
    ("submodules/tokenmonitor/qt/Monitor.cpp", '#include "stolvex/Device.h"', False),
    ("submodules/libstolvex/src/Device.cpp", '#include "tokenmonitor/Monitor.h"', True),
    ("submodules/zkr/src/random.cpp", '#include "stolvex/Device.h"', True),
    ("submodules/zkr/src/random.cpp", '#include "zkr_random.h"', False),
    ("app/main.cpp", '#include "mainwindow/Main.h"', False),
    ("app/ui/Widget.cpp", '// #include "core/state.h" is not an include', False),
    # A window takes of the device library only the records it shows.
    ("app/init/wizard.cpp", '#include "stolvex/AdminTemplate.h"', False),
    ("app/dialogs/signin.h", "#include <stolvex/SecureBuffer.h>", False),
    ("app/dialogs/signin.cpp", '#include "stolvex/Wipe.h"', False),
    ("app/dialogs/signin.cpp", '#include "../../submodules/libstolvex/include/stolvex/AdminTemplate.h"', False),
    ("app/dialogs/signin.cpp", '#include "stolvex/Device.h"', True),
    ("app/mainwindow/Main.cpp", "#include <stolvex/Logger.h>", True),
    ("app/init/wizard.cpp", '#include "stolvex/StolvexAppletException.h"', True),
    ("app/dialogs/signin.cpp", '#include "../../submodules/libstolvex/include/stolvex/Device.h"', True),
    # A record's name does not open the library's private sources.
    ("app/dialogs/signin.cpp", '#include "../../submodules/libstolvex/src/AdminTemplate.h"', True),
    ("app/init/wizard.cpp", '#include "stolvex/detail/AdminTemplate.h"', True),
    ("app/core/worker.cpp", '#include "stolvex/Device.h"', False),
    # Of discovery a window takes only the drive table's value types.
    ("app/init/record.h", '#include "tokenmonitor/DeviceFileTypes.h"', False),
    ("app/mainwindow/Main.cpp", '#include "tokenmonitor/DeviceControllerNoDubles.h"', True),
    ("app/core/worker.cpp", '#include "tokenmonitor/DeviceControllerNoDubles.h"', True),
    # Inside the core: state -> device operations -> device helpers, one way.
    ("app/core/global_state.cpp", '#include "core/device_operations.h"', False),
    ("app/core/global_state.cpp", '#include "core/global_libstolvex_helper.h"', False),
    ("app/core/device_operations.cpp", '#include "core/global_libstolvex_helper.h"', False),
    ("app/core/device_operations.cpp", '#include "core/global_state.h"', True),
    ("app/core/device_operations.h", '#include "global_state.h"', True),
    ("app/core/device_operations.cpp", '#include "../core/global_state.h"', True),
    ("app/core/device_operations.cpp", '#include "tokenmonitor/DeviceControllerNoDubles.h"', True),
    ("app/core/device_operations.cpp",
     '#include "../../submodules/tokenmonitor/include/tokenmonitor/DeviceControllerNoDubles.h"', True),
    ("app/core/device_operations.cpp", '#include "tokenmonitor/Monitor.h"', False),
    ("app/core/global_libstolvex_helper.cpp", '#include "core/device_operations.h"', True),
    ("app/core/global_libstolvex_helper.cpp", '#include "core/device_operations_steps.h"', True),
    # A subject's file of the device operations is one of them by its name:
    # it follows the core's rules and alone shares the operations' steps.
    ("app/core/device_operations_seeding.cpp", '#include "core/device_operations_steps.h"', False),
    ("app/core/device_operations_lock.cpp", '#include "device_operations_steps.h"', False),
    ("app/core/device_operations_lock.cpp", '#include "core/global_state.h"', True),
    ("app/core/device_operations_lock.cpp", '#include "tokenmonitor/DeviceControllerNoDubles.h"', True),
    ("app/core/global_state.cpp", '#include "core/device_operations_steps.h"', True),
    ("app/core/worker.cpp", '#include "device_operations_steps.h"', True),
    ("app/dialogs/signin.cpp", '#include "core/device_operations_steps.h"', True),
    ("app/core/global_libstolvex_helper.h", "#include <core/global_state.h>", True),
    ("app/core/global_libstolvex_helper.cpp", '#include "tokenmonitor/DeviceControllerNoDubles.h"', True),
    # Only the state reaches the state and the controller; any other file of
    # the core may run on the pool, a new one or one in a subfolder too.
    ("app/core/worker.cpp", '#include "core/global_state.h"', True),
    ("app/core/init_operations.cpp", '#include "global_state.h"', True),
    ("app/core/init_operations.h", "#include <tokenmonitor/DeviceControllerNoDubles.h>", True),
    ("app/core/pool/steps.cpp", '#include "../global_state.h"', True),
    ("app/core/global_state.h", '#include "tokenmonitor/DeviceControllerNoDubles.h"', False),
    ("app/core/global_state.cpp", '#include "global_state.h"', False),
    ("app/core/global_state_extra.cpp", '#include "core/global_state.h"', True),
    # The state is a window's to include, and the rest of discovery the core's.
    ("app/dialogs/signin.cpp", '#include "core/global_state.h"', False),
    ("app/core/worker.cpp", '#include "tokenmonitor/Monitor.h"', False),
)


def make_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        make_tree(self.root, {rel: "#pragma once\n" for rel in TREE})

    def tearDown(self):
        self.dir.cleanup()

    def test_each_direction(self):
        for rel, line, forbidden in CASES:
            with self.subTest(file=rel, line=line):
                make_tree(self.root, {rel: "#pragma once\n" + line + "\n"})
                violations, _ = check_layers.check(self.root, allowed=set())
                os.remove(os.path.join(self.root, rel))
                if forbidden:
                    self.assertEqual(len(violations), 1, violations)
                    self.assertTrue(violations[0].startswith(rel + ":2: "), violations[0])
                else:
                    self.assertEqual(violations, [])

    def test_allowed_entries_pass_and_stale_ones_are_reported(self):
        make_tree(self.root, {"app/dialogs/signin.cpp": '#include "zkr_random.h"\n#include <zkr.h>\n'})
        allowed = {
            ("app/dialogs/signin.cpp", "zkr_random.h"),
            ("app/init/wizard.cpp", "zkr_random.h"),
        }
        violations, stale = check_layers.check(self.root, allowed=allowed)
        self.assertEqual(violations, ['app/dialogs/signin.cpp:2: includes "zkr.h" (dialogs -> zkr): '
                                      "a window asks app/core for the engine's work"])
        self.assertEqual(stale, [("app/init/wizard.cpp", "zkr_random.h")])

    def test_command_fails_on_a_violation_and_passes_a_clean_tree(self):
        self.assertEqual(check_layers.main(["check", self.root], allowed=set()), 0)
        make_tree(self.root, {"app/ui/Widget.cpp": '#include "core/state.h"\n'})
        self.assertEqual(check_layers.main(["check", self.root], allowed=set()), 1)

    def test_the_facade_is_refused_with_its_own_reason(self):
        for rel in ("app/ui/framework/Base.cpp", "app/mainwindow/Main.cpp", "app/init/wizard.cpp"):
            with self.subTest(file=rel):
                make_tree(self.root, {rel: '#include "stolvex/Device.h"\n'})
                violations, _ = check_layers.check(self.root, allowed=set())
                os.remove(os.path.join(self.root, rel))
                self.assertEqual(len(violations), 1, violations)
                self.assertTrue(violations[0].endswith(check_layers._FACADE_WHY), violations[0])

    def test_a_window_reaching_the_library_is_told_what_it_may_include(self):
        make_tree(self.root, {"app/mainwindow/Tray.cpp": '#include "stolvex/Logger.h"\n'})
        violations, _ = check_layers.check(self.root, allowed=set())
        self.assertEqual(len(violations), 1, violations)
        self.assertTrue(violations[0].startswith('app/mainwindow/Tray.cpp:1: includes "stolvex/Logger.h" '
                                                 "(mainwindow -> stolvex): "), violations[0])
        for record in sorted(check_layers.WINDOW_LIBRARY_HEADERS):
            self.assertIn(record, violations[0])

    def test_a_call_back_up_the_core_names_both_files_and_why(self):
        make_tree(self.root, {"app/core/device_operations.cpp": '#include "stolvex/Device.h"\n'
                              '#include "core/global_state.h"\n'})
        violations, _ = check_layers.check(self.root, allowed=set())
        self.assertEqual(violations, ['app/core/device_operations.cpp:2: includes "core/global_state.h" '
                                      "(device_operations -> global_state): " + check_layers._STATE_WHY])
        # An entry of the allow-list covers it, like any other, until it is stale.
        allowed = {("app/core/device_operations.cpp", "core/global_state.h")}
        self.assertEqual(check_layers.check(self.root, allowed=allowed), ([], []))

    def test_the_checked_in_allow_list_works_when_empty(self):
        # The real list, whatever it holds, against a clean tree and a broken one.
        self.assertIsInstance(check_layers.ALLOWED, set)
        self.assertEqual(check_layers.main(["check", self.root]), 1 if check_layers.ALLOWED else 0)
        make_tree(self.root, {"app/dialogs/signin.cpp": '#include "zkr_random.h"\n'})
        self.assertEqual(check_layers.main(["check", self.root]), 1)


if __name__ == "__main__":
    unittest.main()
