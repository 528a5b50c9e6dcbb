#!/usr/bin/env python3
"""The administrators' unattended run ("/UNATTENDED"): its command line, its
exit codes and its report, each run watched for any window that becomes
visible, since nobody is there to answer one."""

import os
import sys
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import SHARED_KEY, run_scenarios  # noqa: E402
from test_update_restart import pending_items, restart_and_resume  # noqa: E402
from test_update_run import (FAMILY_FOLDER, MODEL, UNREACHABLE, bench, item,  # noqa: E402
                             requested)
from update_bench import (OK, SIGNING_KEY, STATUS, UpdateServer, history_records,  # noqa: E402
                          index_path, install_applications, wait_gone)

# A folder with a blank: the switch's value arrives quoted.
REPORT = r"C:\Admin Reports\kestrel.xml"
NOT_VERIFIED = "Unable to verify the update information from the server!"
NOT_ON_SERVER = "Unable to find the file on the remote server!"
TYPE_NOT_CHOSEN = "Its type is not named in /TYPES."


def report_file(m):
    return os.path.join(m.prefix, "drive_c", "Admin Reports", "kestrel.xml")


def read_report(m):
    """The report as a dict of its top elements' texts, with "machine" and
    "index" as dicts and "items" as a list of dicts."""
    root = ElementTree.parse(report_file(m)).getroot()
    assert root.tag == "updateReport", root.tag
    report = {}
    for child in root:
        if child.tag == "items":
            report["items"] = [{field.tag: field.text or "" for field in entry} for entry in child]
        elif len(child):
            report[child.tag] = {field.tag: field.text or "" for field in child}
        else:
            report[child.tag] = child.text or ""
    return report


def prepare(m, server):
    """The machine asks this server, and the report's folder exists."""
    m.set_registry({SHARED_KEY: {"Server": server.url}})
    os.makedirs(os.path.dirname(report_file(m)))


def results(report):
    """(title, result, text) of each item of the report."""
    return [(entry["title"], entry["result"], entry["text"]) for entry in report["items"]]


class UnattendedTest(unittest.TestCase):

    def run_unattended(self, m, *switches, timeout=300):
        """Runs the updater with "/UNATTENDED" and these switches to its end
        while watching the screen: a window that was not there before the
        run and becomes visible fails the test. Returns the exit code."""
        before = {w["hwnd"] for w in m.windows()}
        run = m.start("Kestupdt.exe", "/UNATTENDED", *switches)
        deadline = time.time() + timeout
        while run.running():
            shown = [w for w in m.windows() if w["hwnd"] not in before]
            m.message_boxes(shown)  # a message box's text, for the failure
            self.assertEqual([(w["title"], w.get("text")) for w in shown], [],
                             "no window becomes visible")
            self.assertLess(time.time(), deadline, "the unattended run ends by itself")
        status = run.wait()
        # The exit status under Linux keeps the low 8 bits; the debugger
        # records the whole code.
        with open(run.trace_path + ".exit") as f:
            code = int(f.read())
        self.assertEqual(status, code & 0xFF)
        return code

    def test_command_line_nothing_to_do_and_another_updater(self):
        with bench("unattended_none") as (files, m, server):
            files.add_index(
                item("Vexa Notes", "AP", "1.0", "Apps/Notes.zip", 1, "Vexa Notes 1.0"))
            install_applications(m, {"Vexa Notes": "1.0"})
            prepare(m, server)

            # A bad switch changes nothing: no request, no report.
            self.assertEqual(self.run_unattended(m, "/TYPES:foo", "/REPORT:" + REPORT), 87)
            self.assertEqual(server.paths(), [])
            self.assertFalse(os.path.exists(report_file(m)))

            self.assertEqual(self.run_unattended(m, "/report:" + REPORT), 0)
            report = read_report(m)
            self.assertEqual(report["exitCode"], "0")
            self.assertEqual(report["mode"], "install")
            self.assertEqual(report["items"], [])
            self.assertEqual(report["machine"], {
                "model": MODEL, "family": "Pellar", "boardProduct": "Q7KM2-RTS",
                "biosVersion": "0501", "systemName": report["machine"]["systemName"]})
            self.assertTrue(report["machine"]["systemName"])
            self.assertEqual(urllib.parse.unquote(report["index"]["url"]),
                             server.url + "/" + index_path(MODEL, FAMILY_FOLDER))
            self.assertEqual(report["index"]["serial"], "1")
            self.assertRegex(report["start"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertLessEqual(report["start"], report["end"])
            self.assertEqual(history_records(m), [])
            self.assertEqual([f for f in os.listdir(os.path.dirname(report_file(m)))],
                             ["kestrel.xml"], "no temporary file is left")

            # An updater of the debug mode holds its own mutex: still another
            # updater.
            requests = len(server.paths())
            m.start("Kestupdt.exe", "/T")
            m.wait_window(control=STATUS)
            self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 3)
            self.assertEqual(read_report(m)["exitCode"], "3")
            self.assertEqual(len(server.paths()), requests)

    def test_scan_then_install_then_a_missing_package(self):
        with bench("unattended_install") as (files, m, server):
            files.add_index(
                item("BIOS", "BIOS", "0703", "Bios/B0703.zip", 1, "BIOS 0703",
                     execute="B0703.bin"),
                # The display adapter every Wine machine has.
                item("Display Driver", "driver", "99.0.0.0", "Drivers/Display.zip", 2, "Graphics",
                     hwid=r"PCI\VEN_0000&DEV_0000"),
                item("KB100", "Hotfix", "1", "Fixes/KB100.zip", 3, "Hotfix KB100"))
            files.add_installer_package("Drivers/Display.zip")
            files.add_installer_package("Fixes/KB100.zip")
            prepare(m, server)

            # /SCAN tells what a run would do and does none of it.
            self.assertEqual(self.run_unattended(m, "/SCAN", "/REPORT:" + REPORT), 10)
            report = read_report(m)
            self.assertEqual(report["mode"], "scan")
            self.assertEqual(results(report), [("BIOS 0703", "skipped", TYPE_NOT_CHOSEN),
                                               ("Graphics", "offered", ""),
                                               ("Hotfix KB100", "offered", "")])
            self.assertEqual([(e["type"], e["name"], e["offeredVersion"])
                              for e in report["items"]],
                             [("bios", "BIOS", "0703"), ("driver", "Display Driver", "99.0.0.0"),
                              ("hotfix", "KB100", "1")])
            # Wine's display adapter has no driver version to tell.
            self.assertEqual([e["installedVersion"] for e in report["items"]], ["0501", "", ""])
            self.assertFalse([p for p in requested(server) if p.endswith(".zip")])
            self.assertEqual(m.starts(), [])
            self.assertEqual(history_records(m), [])
            self.assertFalse(os.path.exists(m.temp_folder()))
            self.assertNotIn("LastUpdateTime", m.registry_values(SHARED_KEY),
                             "a scan is not an update run")

            # The run: the driver and the hotfix; the BIOS is not named.
            self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 0)
            report = read_report(m)
            history = history_records(m)
            self.assertEqual([(r["status"], r["type"], r["name"]) for r in history],
                             [(1, 2, "Graphics"), (1, 4, "Hotfix KB100")])
            self.assertEqual(results(report), [
                ("BIOS 0703", "skipped", TYPE_NOT_CHOSEN),
                ("Graphics", "installed", history[0]["text"]),
                ("Hotfix KB100", "installed", history[1]["text"])])
            self.assertEqual(len(m.starts()), 2)
            self.assertNotIn("/Bios/B0703.zip", requested(server))
            self.assertIn("LastUpdateTime", m.registry_values(SHARED_KEY))
            self.assertFalse(os.path.exists(m.temp_folder()))

            # A package missing on the server fails its item: 1.
            files.add_index(
                item("Vexa Notes", "AP", "2.0", "Apps/Notes.zip", 4, "Vexa Notes 2.0"))
            install_applications(m, {"Vexa Notes": "1.0"})
            self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 1)
            report = read_report(m)
            self.assertEqual(history_records(m)[-1],
                             {"status": 0, "type": 3, "name": "Vexa Notes 2.0",
                              "text": NOT_ON_SERVER})
            self.assertEqual(results(report), [("Vexa Notes 2.0", "failed", NOT_ON_SERVER)])
            self.assertEqual(report["items"][0]["installedVersion"], "1.0")
            self.assertEqual(report["exitCode"], "1")
            self.assertEqual(len(m.starts()), 2)

    def test_update_information_not_fetched_or_not_trusted_gives_2(self):
        with bench("unattended_index") as (files, m, server):
            files.add_index(
                item("Vexa Notes", "AP", "2.0", "Apps/Notes.zip", 1, "Vexa Notes 2.0"))
            files.add_installer_package("Apps/Notes.zip")
            install_applications(m, {"Vexa Notes": "1.0"})
            prepare(m, server)
            server.stop()

            self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 2)
            report = read_report(m)
            self.assertEqual((report["exitCode"], report["message"], report["items"]),
                             ("2", UNREACHABLE, []))
            self.assertTrue(report["index"]["url"].startswith(server.url + "/"))
            self.assertEqual(history_records(m), [
                {"status": 0, "type": None, "name": None, "text": UNREACHABLE}])

            # A server that wants a password: nobody is asked.
            with UpdateServer(files.root, faults=["auth=kestrel:pass"]) as guarded:
                m.set_registry({SHARED_KEY: {"Server": guarded.url}})
                self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 2)
                self.assertEqual([r["status"] for r in guarded.requests()], [401])
            report = read_report(m)
            self.assertEqual(report["exitCode"], "2")
            self.assertEqual(report["message"], "The update information could not be fetched: "
                             + NOT_ON_SERVER + " (status 80000007)")

            if not SIGNING_KEY:
                return  # a build without the test key checks no signature
            os.remove(os.path.join(files.root, index_path(MODEL, FAMILY_FOLDER)) + ".sig")
            with UpdateServer(files.root) as second:
                m.set_registry({SHARED_KEY: {"Server": second.url}})
                self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 2)
                self.assertFalse([p for p in second.paths() if p.endswith(".zip")])
            report = read_report(m)
            self.assertEqual((report["exitCode"], report["message"], report["items"]),
                             ("2", NOT_VERIFIED, []))
            self.assertEqual(m.starts(), [])

    def test_a_restart_left_to_the_administrator_is_finished_at_the_next_start(self):
        with bench("unattended_noreboot") as (files, m, server):
            files.add_index(
                item("Vexa Notes", "AP", "2.0", "Apps/Notes.zip", 1, "Vexa Notes 2.0",
                     reboot=True),
                item("KB200", "Hotfix", "1", "Fixes/KB200.zip", 2, "Hotfix KB200"))
            files.add_installer_package("Apps/Notes.zip")
            files.add_installer_package("Fixes/KB200.zip")
            install_applications(m, {"Vexa Notes": "1.0"})
            prepare(m, server)

            self.assertEqual(self.run_unattended(m, "/NOREBOOT", "/REPORT:" + REPORT), 3010)
            history = history_records(m)
            self.assertEqual([(r["status"], r["name"]) for r in history],
                             [(1, "Vexa Notes 2.0")])
            self.assertEqual(results(read_report(m)), [
                ("Vexa Notes 2.0", "installed", history[0]["text"]),
                ("Hotfix KB200", "pending-restart", "Installed after the restart.")])
            self.assertEqual(pending_items(m), ["KB200"])

            # The next start, as the tray agent makes it at the next logon.
            run, window = restart_and_resume(m)
            m.click(window, OK)
            self.assertEqual(wait_gone(run), 0)
            self.assertEqual([(r["status"], r["name"]) for r in history_records(m)],
                             [(1, "Vexa Notes 2.0"), (1, "Hotfix KB200")])
            self.assertIsNone(pending_items(m))

            # Without /NOREBOOT the updater restarts the machine itself
            # (Wine's ExitWindowsEx ends nothing), without its notice.
            files.add_index(
                item("Vexa Paint", "AP", "3.0", "Apps/Paint.zip", 3, "Vexa Paint 3.0",
                     reboot=True))
            files.add_installer_package("Apps/Paint.zip")
            install_applications(m, {"Vexa Paint": "2.0"})
            self.assertEqual(self.run_unattended(m, "/REPORT:" + REPORT), 1641)
            report = read_report(m)
            self.assertEqual(report["exitCode"], "1641")
            self.assertEqual([(r["status"], r["name"]) for r in history_records(m)][-1],
                             (1, "Vexa Paint 3.0"))
            self.assertEqual(results(report)[0][:2], ("Vexa Paint 3.0", "installed"))


if __name__ == "__main__":
    run_scenarios()
