#!/usr/bin/env python3
"""How an update run ends, seen from outside: what each end leaves in the
program folder (the Temp folder, "process.xml"), the history and the window
say, for the ends that are easy to miss: a scheduled or title-bar close, a
stale index, items sharing an index, a resumed run stopped or closed, Cancel
while an installer or the flashing utility runs or while the server stalls,
and pending work that cannot be saved."""

import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import SHARED_KEY, Dmi, run_scenarios, wait_until, windows_path  # noqa: E402
from test_update_restart import (LOAD_DEFAULTS, REBOOT, choose_all_and_start,  # noqa: E402
                                 pending_items)
from test_update_run import (COMPLETED, FAMILY_FOLDER, MODEL, NO_NEED, PRESS_OK,  # noqa: E402
                             bench, item, requested, start_and_connect)
from update_bench import (CANCEL, OK, STATUS, YES, answer, history_records,  # noqa: E402
                          index_path, install_applications, pending_work, remove_power, rows,
                          set_power, wait_gone, wait_status)

STOPPING = "Stopping: waiting for the running installation to finish..."
FLASH_CANNOT_STOP = ("The BIOS is being updated and must not be interrupted. Please wait until "
                     "it has finished.")
NOT_SAVED = ("Unable to save the list of updates still to install. The computer will not "
             "restart; please run the update again.")
FOLDER = r"C:\Program Files\Vexa\Vexa Kestrel\Temp"


def installed(title, version="1"):
    return {"status": 1, "type": 4, "name": title,
            "text": "%s %s has been installed." % (title, version)}


class Hold:
    """Makes the installer doubles started with "hold" (and the flashing
    double) wait until released."""

    def __init__(self, m):
        self.release_file = os.path.join(m.prefix, "drive_c", "hold-release")
        m.extra_env["KESTREL_HOLD_FILE"] = windows_path(self.release_file)

    def wait_running(self, timeout=120):
        wait_until(lambda: os.path.exists(self.release_file + ".running"),
                   "a held program running", timeout=timeout)

    def release(self):
        with open(self.release_file, "w"):
            pass


def publish_hotfixes(files, *hotfixes):
    """The index of these hotfixes, (name, index, item options) each, with
    an installer package for every one."""
    files.add_index(*[item(name, "Hotfix", "1", "Fixes/%s.zip" % name, index, "Hotfix " + name,
                           **options) for name, index, options in hotfixes])
    for name, _, _ in hotfixes:
        files.add_installer_package("Fixes/%s.zip" % name)


def temp_entries(m):
    """What the Temp folder holds, or None without it."""
    if not os.path.exists(m.temp_folder()):
        return None
    return sorted(os.listdir(m.temp_folder()))


class UpdateEndsTest(unittest.TestCase):

    def test_every_end_removes_the_index_and_a_stale_copy_is_never_resumed(self):
        with bench("end_stale_index") as (files, m, server):
            files.add_index(item("Vexa Notes", "AP", "1.0", "Apps/Notes.zip", 1, "Vexa Notes 1.0"))
            install_applications(m, {"Vexa Notes": "1.0"})
            m.set_registry({SHARED_KEY: {"Server": server.url}})
            # A scheduled run that finds nothing closes unseen...
            self.assertEqual(m.start("Kestupdt.exe", "/SCHEDULE").wait(timeout=60), 0)
            self.assertIsNone(temp_entries(m))
            # ... and so does a run closed from the title bar.
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            m.click(window, OK)
            wait_status(m, window, NO_NEED)
            m.close(window)
            self.assertEqual(wait_gone(run), 0)
            self.assertIsNone(temp_entries(m))

            # The maker publishes a longer index that offers a hotfix, while
            # copies of the old index and its signature, as long as the new
            # ones, lie in Temp.
            old = os.path.join(files.root, index_path(MODEL, FAMILY_FOLDER))
            with open(old, "rb") as f:
                old_index = f.read()
            old_signature = None
            if os.path.exists(old + ".sig"):
                with open(old + ".sig", "rb") as f:
                    old_signature = f.read()
            files.add_index(item("KB900", "Hotfix", "1", "Fixes/KB900.zip", 1, "Hotfix KB900"))
            files.add_installer_package("Fixes/KB900.zip")
            with open(old, "rb") as f:
                new_length = len(f.read())
            self.assertGreater(new_length, len(old_index))
            os.makedirs(m.temp_folder())
            local = os.path.join(m.temp_folder(), MODEL + ".idx")
            with open(local, "wb") as f:
                f.write(old_index.ljust(new_length, b" "))
            if old_signature:
                with open(local + ".sig", "wb") as f:
                    f.write(old_signature)

            run, window = start_and_connect(m, server)
            self.assertIn((1, "Hotfix KB900", 1), rows(m, window))
            sent = [r["sent"] for r in server.requests()
                    if urllib.parse.unquote(r["path"]).endswith("/%s.idx" % MODEL)]
            self.assertEqual(sent[-1], new_length, "the whole index is fetched again")
            self.assertEqual(history_records(m), [])
            m.close(window)
            self.assertEqual(wait_gone(run), 0)
            self.assertIsNone(temp_entries(m))

    def test_items_sharing_an_index_keep_their_own_folders_across_a_restart(self):
        with bench("end_shared_index") as (files, m, server):
            publish_hotfixes(files, ("KB901", 5, {"reboot": True}), ("KB902", 5, {}))

            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            self.assertEqual(answer(m, OK, timeout=120), REBOOT)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(pending_items(m), ["KB902"])
            self.assertIn("\r\n<path> %s\\5_2\\KB902.zip </path>\r\n" % FOLDER, pending_work(m))
            self.assertEqual(temp_entries(m), ["5_2"])

            m.restart()
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            wait_status(m, window, COMPLETED, timeout=90)
            self.assertEqual(m.starts(), [("setup.exe", "", FOLDER + "\\5", FOLDER + "\\5"),
                                          ("setup.exe", "", FOLDER + "\\5_2", FOLDER + "\\5_2")])
            self.assertEqual(history_records(m),
                             [installed("Hotfix KB901"), installed("Hotfix KB902")])
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)
            self.assertIsNone(temp_entries(m))

    def test_resumed_run_keeps_exactly_the_work_not_yet_done(self):
        with bench("end_resumed") as (files, m, server):
            hold = Hold(m)
            publish_hotfixes(files, ("KB910", 1, {"reboot": True}),
                             ("KB911", 2, {"execute": "setup.exe%%exit=1603"}),
                             ("KB912", 3, {"execute": "setup.exe%%hold"}), ("KB913", 4, {}))
            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            self.assertEqual(answer(m, OK, timeout=120), REBOOT)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(pending_items(m), ["KB911", "KB912", "KB913"])

            # The resumed run rewrites the file after each item, a failed one
            # too; closed from the title bar during an install, it stops
            # after that item.
            m.restart()
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            hold.wait_running()
            self.assertEqual(pending_items(m), ["KB912", "KB913"])
            m.close(window)
            wait_status(m, window, STOPPING)
            hold.release()
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(history_records(m), [
                installed("Hotfix KB910"),
                {"status": 0, "type": 4, "name": "Hotfix KB911", "text": "Update failed!"},
                installed("Hotfix KB912")])
            self.assertEqual(pending_items(m), ["KB913"])
            self.assertEqual(temp_entries(m), ["4"])

            # The next start finishes the rest; closed from the title bar at
            # "Update Completed." nothing is left to run again.
            m.restart()
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            wait_status(m, window, COMPLETED, timeout=90)
            m.close(window)
            self.assertEqual(wait_gone(run), 0)
            self.assertIsNone(pending_work(m))
            self.assertIsNone(temp_entries(m))
            self.assertIn("LastUpdateTime", m.registry_values(SHARED_KEY))

            m.restart()
            run = m.start("Kestupdt.exe")
            window = m.wait_window(control=STATUS)
            wait_status(m, window, PRESS_OK)
            self.assertEqual(len(history_records(m)), 4)
            self.assertEqual([s[0] for s in m.starts()], ["setup.exe"] * 4)
            m.close(window)
            self.assertEqual(wait_gone(run), 0)

    def test_cancel_during_an_installer_waits_for_it_and_records_it(self):
        with bench("end_cancel_install") as (files, m, server):
            hold = Hold(m)
            publish_hotfixes(files, ("KB920", 1, {"execute": "setup.exe%%hold"}), ("KB921", 2, {}))
            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            hold.wait_running()
            m.click(window, CANCEL)
            answer(m, YES)
            wait_status(m, window, STOPPING)
            # The running installer's files stay until it has ended.
            self.assertTrue(os.path.exists(os.path.join(m.temp_folder(), "1", "setup.exe")))
            m.screenshot("stopping")
            hold.release()
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(history_records(m), [installed("Hotfix KB920")])
            self.assertEqual([s[2] for s in m.starts()], [FOLDER + "\\1"])
            self.assertIsNone(temp_entries(m))
            self.assertIsNone(pending_work(m))

    def test_cancel_during_a_flash_is_refused(self):
        with bench("end_cancel_flash", dmi=Dmi(bios_version="0501")) as (files, m, server):
            hold = Hold(m)
            files.add_index(
                item("BIOS", "BIOS", "0602", "Bios/0602.zip", 1, "BIOS 0602", execute="bios.bin"))
            files.add_package("Bios/0602.zip", {"bios.bin": b"dword 530"})
            m.doubles.register_romtool()
            # With applications installed, the BIOS needs no Romtool row.
            install_applications(m, {"Vexa Notes": "1.0"})
            set_power(on_ac=True)
            self.addCleanup(remove_power)

            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            hold.wait_running()
            m.click(window, CANCEL)
            self.assertEqual(answer(m, OK), FLASH_CANNOT_STOP)
            m.close(window)
            self.assertEqual(answer(m, OK), FLASH_CANNOT_STOP)
            self.assertTrue(run.running())
            hold.release()
            self.assertEqual(answer(m, OK, timeout=60), REBOOT + "\n" + LOAD_DEFAULTS)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(m.registry_values(SHARED_KEY)["BIOS"], ("REG_SZ", "0501%0602"))
            self.assertEqual(pending_items(m), [])

    def test_cancel_during_a_stalled_download_ends_the_run(self):
        with bench("end_stalled") as (files, m, server):
            files.add_index(item("KB930", "Hotfix", "1", "_fault/stall=4096/Fixes/KB930.zip", 1,
                                 "Hotfix KB930"))
            files.add_installer_package("Fixes/KB930.zip")
            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            package = os.path.join(m.temp_folder(), "1", "KB930.zip")
            wait_until(lambda: os.path.exists(package) and os.path.getsize(package) == 4096,
                       "the download stalling")
            m.click(window, CANCEL)
            answer(m, YES)
            # The server sends nothing more and keeps the connection open.
            self.assertEqual(wait_gone(run, timeout=15), 0)
            self.assertEqual(history_records(m), [])
            self.assertEqual(m.starts(), [])
            # The server logs the request once the client has left it.
            wait_until(lambda: [p for p in requested(server) if p.endswith(".zip")] ==
                       ["/_fault/stall=4096/Fixes/KB930.zip"], "the stalled request ending")

    def test_pending_work_that_cannot_be_saved_means_no_restart(self):
        with bench("end_not_saved") as (files, m, server):
            publish_hotfixes(files, ("KB940", 1, {"reboot": True}), ("KB941", 2, {}))
            # A folder where the file's new copy must be written.
            os.makedirs(os.path.join(m.program_dir, "process.xml.tmp"))

            run, window = start_and_connect(m, server)
            choose_all_and_start(m, window)
            self.assertEqual(answer(m, OK, timeout=120), NOT_SAVED)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual(history_records(m), [
                installed("Hotfix KB940"),
                {"status": 0, "type": None, "name": None, "text": NOT_SAVED}])
            self.assertIsNone(pending_work(m))
            # Only the package not yet installed stays.
            self.assertEqual(temp_entries(m), ["2"])
            self.assertEqual(os.listdir(os.path.join(m.temp_folder(), "2")), ["KB941.zip"])
            self.assertEqual(len(m.starts()), 1)


if __name__ == "__main__":
    run_scenarios()
