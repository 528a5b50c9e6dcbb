#!/usr/bin/env python3
"""The updater on 64-bit Windows sees the applications of 64-bit and of
32-bit setups: an application whose Uninstall entry lies only in the 64-bit
registry view and one whose entry lies only in the 32-bit view are both
offered their newer versions, the private version of each lands in its own
entry (and nowhere in the other view), and the next run offers nothing."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import run_scenarios, wait_until  # noqa: E402
from test_update_run import (COMPLETED, PRIVATE_VERSION, bench,  # noqa: E402
                             connect_finding_nothing, item, start_and_connect)
from update_bench import (CHECK_ALL, OK, UNINSTALL_KEY, history_records, rows,  # noqa: E402
                          wait_gone, wait_status)

# Display name: the registry view its setup wrote.
APPLICATIONS = {"Vexa Wide Player": 64, "Vexa Narrow Player": 32}


def entry(name):
    return UNINSTALL_KEY + "\\" + name


class Wow64InventoryTest(unittest.TestCase):

    def test_applications_of_both_registry_views_are_updated(self):
        with bench("wow64_inventory") as (files, m, server):
            files.add_index(
                item("Vexa Wide Player", "AP", "2.0", "Apps/Wide.zip", 1, "Vexa Wide Player 2.0"),
                item("Vexa Narrow Player", "AP", "2.0", "Apps/Narrow.zip", 2,
                     "Vexa Narrow Player 2.0"))
            files.add_installer_package("Apps/Wide.zip")
            files.add_installer_package("Apps/Narrow.zip")
            for name, view in APPLICATIONS.items():
                m.set_registry({entry(name): {"DisplayName": name, "DisplayVersion": "1.0"}},
                               view=view)

            run, window = start_and_connect(m, server)
            self.assertEqual([r for r in rows(m, window) if r[0] == 1],
                             [(1, "Vexa Wide Player 2.0", 1), (1, "Vexa Narrow Player 2.0", 1)])
            m.click(window, CHECK_ALL)
            wait_until(lambda: all(r[2] == 2 for r in rows(m, window) if r[0] == 1),
                       "every item checked")
            m.click(window, OK)
            wait_status(m, window, COMPLETED, timeout=120)
            self.assertEqual(history_records(m), [
                {"status": 1, "type": 3, "name": "Vexa Wide Player 2.0",
                 "text": "Vexa Wide Player 2.0 has been updated from 1.0 to 2.0."},
                {"status": 1, "type": 3, "name": "Vexa Narrow Player 2.0",
                 "text": "Vexa Narrow Player 2.0 has been updated from 1.0 to 2.0."}])
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)

            for name, view in APPLICATIONS.items():
                other = 32 if view == 64 else 64
                values = m.registry_values(entry(name), view=view)
                self.assertEqual(values[PRIVATE_VERSION], ("REG_SZ", "2.0"), name)
                self.assertEqual(values["DisplayVersion"], ("REG_SZ", "1.0"), name)
                self.assertIsNone(m.registry_values(entry(name), view=other), name)

            # Both are up to date now.
            run, window = connect_finding_nothing(m, server)
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(len(history_records(m)), 2)


if __name__ == "__main__":
    run_scenarios()
