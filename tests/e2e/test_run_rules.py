#!/usr/bin/env python3
"""The run's rules where the choice and the order of the items matter: the
flashing utility with every BIOS image however it got checked and installed
before any flash; a hand-over to the product's own setup that never
started; and a scheduled run that nobody watches, which never asks."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import SHARED_KEY, Dmi, run_scenarios, wait_until  # noqa: E402
from test_update_restart import REBOOT, LOAD_DEFAULTS, pending_items  # noqa: E402
from test_update_run import (COMPLETED, MODEL, PRESS_OK, FAMILY_FOLDER, bench,  # noqa: E402
                             item, requested, start_and_connect)
from update_bench import (CHECK_ALL, OK, STATUS, UNCHECK_ALL, UpdateServer,  # noqa: E402
                          answer, click_check_box, history_records, index_path,
                          install_applications, rows, wait_gone, wait_status)

SELF_UPDATE_NOTICE = "Program will be closed for a time to update itself."


def states(m, window):
    """{row title: check state} of the item rows."""
    return {title: state for level, title, state in rows(m, window) if level == 1}


def click_and_wait(m, window, title, expected):
    click_check_box(m, window, title)
    wait_until(lambda: states(m, window) == expected,
               "the rows after clicking %r: %r" % (title, expected))


class RunRulesTest(unittest.TestCase):

    def test_romtool_goes_with_every_bios_image_and_installs_before_any_flash(self):
        with bench("rules_romtool", dmi=Dmi(bios_version="0501")) as (files, m, server):
            files.add_index(
                # First in the index: the run reaches the BIOS image through it.
                item("Fan tuner", "Hotfix", "1", "Fixes/Tuner.zip", 1, "Fan tuner", depends=[3]),
                item("BIOS EC", "BIOS", "0602", "Bios/EC0602.zip", 2, "BIOS EC 0602",
                     execute="ec.bin"),
                item("BIOS", "BIOS", "0602", "Bios/0602.zip", 3, "BIOS 0602",
                     execute="bios.bin"),
                item("Romtool", "AP", "2.0", "Apps/Romtool.zip", 4, "Vexa Romtool 2.0"))
            files.add_installer_package("Fixes/Tuner.zip")
            files.add_package("Bios/EC0602.zip", {"ec.bin": b"dword 530"})
            files.add_package("Bios/0602.zip", {"bios.bin": b"dword 530"})
            files.add_installer_package("Apps/Romtool.zip")
            m.doubles.register_romtool()
            # An application is offered as an update of an installed one.
            install_applications(m, {"Romtool": "1.0"})
            run, window = start_and_connect(m, server)
            none = {"Fan tuner": 1, "BIOS EC 0602": 1, "BIOS 0602": 1, "Vexa Romtool 2.0": 1}
            self.assertEqual(states(m, window), none)

            # An item that depends on a BIOS image takes the image and the
            # utility along.
            click_and_wait(m, window, "Fan tuner",
                           dict(none, **{"Fan tuner": 2, "BIOS 0602": 2, "Vexa Romtool 2.0": 2}))
            click_and_wait(m, window, "BIOS EC 0602",
                           {"Fan tuner": 2, "BIOS EC 0602": 2, "BIOS 0602": 2,
                            "Vexa Romtool 2.0": 2})
            # Without the utility neither image stays checked.
            click_and_wait(m, window, "Vexa Romtool 2.0", dict(none, **{"Fan tuner": 2}))
            m.screenshot("romtool-unchecked")

            m.click(window, UNCHECK_ALL)
            wait_until(lambda: states(m, window) == none, "every row unchecked")
            click_and_wait(m, window, "Fan tuner",
                           dict(none, **{"Fan tuner": 2, "BIOS 0602": 2, "Vexa Romtool 2.0": 2}))
            m.click(window, OK)
            # The flash restarts the machine; the utility was installed first.
            self.assertEqual(answer(m, OK, timeout=120), REBOOT + "\n" + LOAD_DEFAULTS)
            self.assertEqual(wait_gone(run), 0)
            started = [(os.path.basename(s[0]).lower(), s[2]) for s in m.starts()]
            self.assertEqual(started, [("setup.exe", m.item_folder(4)),
                                       ("romtool.exe",
                                        r"C:\Program Files\Vexa\Vexa Kestrel")])
            self.assertEqual(history_records(m), [
                {"status": 1, "type": 3, "name": "Vexa Romtool 2.0",
                 "text": "Vexa Romtool 2.0 has been updated from 1.0 to 2.0."}])
            self.assertEqual(pending_items(m), ["Fan tuner"])

    def test_a_product_setup_that_cannot_start_is_never_reported_as_done(self):
        with bench("rules_self_update_fails") as (files, m, server):
            files.add_index(
                item("Vexa Kestrel", "AP", "V2.2.0", "Apps/Kestrel.zip", 1, "Vexa Kestrel 2.2"),
                item("KB410", "Hotfix", "1", "Fixes/KB410.zip", 2, "Hotfix KB410"))
            # The package's setup.exe is no program: the shell cannot start it.
            files.add_package("Apps/Kestrel.zip", {"setup.exe": b"this is no program\r\n"})
            files.add_installer_package("Fixes/KB410.zip")
            install_applications(m, {"Vexa Kestrel": "2.1.0"})

            run, window = start_and_connect(m, server)
            m.click(window, CHECK_ALL)
            wait_until(lambda: all(state == 2 for state in states(m, window).values()),
                       "every item checked")
            m.click(window, OK)
            self.assertEqual(answer(m, OK, timeout=120), SELF_UPDATE_NOTICE)
            wait_status(m, window, COMPLETED, timeout=120)
            failed = [{"status": 0, "type": 3, "name": "Vexa Kestrel 2.2",
                       "text": "Update failed!"},
                      {"status": 1, "type": 4, "name": "Hotfix KB410",
                       "text": "Hotfix KB410 1 has been installed."}]
            self.assertEqual(history_records(m), failed)
            # The hand-over state is taken back.
            values = m.registry_values(SHARED_KEY)
            self.assertEqual(values["SelfUpdating"], ("REG_SZ", ""))
            self.assertEqual(values["Source"], ("REG_SZ", ""))
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)

            # The next start has no hand-over to report.
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            wait_status(m, window, PRESS_OK)
            self.assertEqual(history_records(m), failed)
            m.close(window)
            self.assertEqual(wait_gone(run), 0)

    def test_a_scheduled_run_asked_for_credentials_shows_nothing_and_ends(self):
        with bench("rules_scheduled_401") as (files, m, server):
            files.add_index(
                item("KB420", "Hotfix", "1", "Fixes/KB420.zip", 1, "Hotfix KB420"))
            # The same files behind a server that wants a password for everything.
            with UpdateServer(files.root, faults=["auth=kestrel:pass"]) as guarded:
                m.set_registry({SHARED_KEY: {"Server": guarded.url}})
                run = m.start("Kestupdt.exe", "/SCHEDULE")
                seen = []
                # A guard, not a measure: a run held by a dialog never ends.
                deadline = time.time() + 60
                while run.running() and time.time() < deadline:
                    seen += [w["title"] or w["class"] for w in m.windows()]
                self.assertEqual(seen, [], "no window, no password dialog")
                self.assertEqual(run.wait(), 0)
                index = "/" + index_path(MODEL, FAMILY_FOLDER)
                self.assertEqual(requested(guarded), [index], "asked once, never again")
                self.assertEqual([r["status"] for r in guarded.requests()], [401])
                self.assertEqual(history_records(m), [])


if __name__ == "__main__":
    run_scenarios()
