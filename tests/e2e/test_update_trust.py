#!/usr/bin/env python3
"""What a standard user can leave in the program folder must not steer the
updater, which runs as administrator: a pending-work file changed during the
restart runs nothing, and a link in place of the Temp folder or inside it is
never followed. Wine cannot make junctions; a Unix symbolic link to a folder
is what it shows as one (a directory with the reparse-point attribute), so
the bench plants those."""

import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import run_scenarios  # noqa: E402
from test_update_restart import choose_all_and_start, run_until_restart  # noqa: E402
from test_update_run import (PRESS_OK, bench, connect_finding_nothing, item,  # noqa: E402
                             start_and_connect)
from update_bench import (OK, STATUS, history_records, pending_work, wait_gone,  # noqa: E402
                          wait_status)

REFUSED = "The updates waiting for the restart could not be verified and were not installed."


def process_xml(m):
    return os.path.join(m.program_dir, "process.xml")


class UpdateTrustTest(unittest.TestCase):

    def test_a_pending_work_file_changed_during_the_restart_runs_nothing(self):
        with bench("trust_forged") as (files, m, server):
            run_until_restart(self, files, m, server, "KB900")
            starts = m.starts()
            self.assertEqual(len(starts), 1)
            # Someone who can write the program folder points the waiting
            # hotfix at a program of their own; the seal no longer matches.
            with open(process_xml(m), "rb") as f:
                data = f.read()
            planted = data.replace("<execute> setup.exe </execute>".encode("utf-16-le"),
                                   "<execute> setup.exe%%planted </execute>".encode("utf-16-le"))
            self.assertNotEqual(planted, data)
            with open(process_xml(m), "wb") as f:
                f.write(planted)

            m.restart()
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            wait_status(m, window, PRESS_OK)
            self.assertEqual(m.starts(), starts, "nothing of the changed file runs")
            self.assertIsNone(pending_work(m))
            self.assertFalse(os.path.exists(m.temp_folder()))
            self.assertEqual(history_records(m), [
                {"status": 1, "type": 3, "name": "Vexa Notes 2.0",
                 "text": "Vexa Notes 2.0 has been updated from 1.0 to 2.0."},
                {"status": 0, "type": None, "name": None, "text": REFUSED}])

    def test_links_in_place_of_temp_or_inside_it_are_not_followed(self):
        with bench("trust_links") as (files, m, server):
            files.add_index(item("KB910", "Hotfix", "1", "Fixes/KB910.zip", 1, "Hotfix KB910"))
            files.add_installer_package("Fixes/KB910.zip")
            victim = os.path.join(m.prefix, "drive_c", "victim")
            os.makedirs(victim)
            kept = os.path.join(victim, "kept.dll")
            with open(kept, "wb") as f:
                f.write(b"system file")
            os.chmod(kept, 0o644)

            def victim_untouched():
                self.assertEqual(sorted(os.listdir(victim)), ["kept.dll"])
                with open(kept, "rb") as f:
                    self.assertEqual(f.read(), b"system file")
                self.assertEqual(stat.S_IMODE(os.stat(kept).st_mode), 0o644)
                self.assertEqual(stat.S_IMODE(os.stat(victim).st_mode), 0o755)

            # Temp itself is a link to the victim: nothing is listed,
            # changed or stored through it; the index is not fetched.
            os.chmod(victim, 0o755)
            os.symlink(victim, m.temp_folder())
            run, window = connect_finding_nothing(m, server)
            victim_untouched()
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)

            # Temp is a folder a user made, with a link where an item's
            # folder goes: the link is not followed, and the item's package
            # is not stored through it.
            os.remove(m.temp_folder())
            os.makedirs(m.temp_folder())
            os.symlink(victim, os.path.join(m.temp_folder(), "1"))
            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            wait_status(m, window, "Update Completed.", timeout=120)
            victim_untouched()
            self.assertEqual(m.starts(), [])
            self.assertEqual(history_records(m), [
                {"status": 0, "type": 4, "name": "Hotfix KB910",
                 "text": "Unable to create local file!"}])
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)
            victim_untouched()


if __name__ == "__main__":
    run_scenarios()
