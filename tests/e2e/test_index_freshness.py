#!/usr/bin/env python3
"""Only the newest index meant for this PC is listed: on the keyed test
build, a signed index that replays an older serial, has expired, lacks
<issued>, belongs to the other channel or to another model is refused
before anything is listed, with its own status text and one short history
record; the highest serial taken survives the self-updater's removal of the
shared key, and a newer serial is taken again."""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kestrel_e2e import SHARED_KEY, run_scenarios, wait_until  # noqa: E402
from test_update_run import (CHOOSE, FAMILY_FOLDER, MODEL, PRESS_OK, bench, index_xml,  # noqa: E402
                             item)
from update_bench import (CANCEL, OK, SIGNING_KEY, STATUS, YES, answer, catalog,  # noqa: E402
                          history_records, rows, status_text, wait_gone, wait_status,
                          write_raw_index)

OUT_OF_DATE = "The update information from the server is out of date or not meant for this PC."
SERIAL_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Vexa\Vexa Kestrel Catalogue\Release"
REFUSED = {"status": 0, "type": None, "name": None, "text": OUT_OF_DATE}


@unittest.skipUnless(SIGNING_KEY, "the build carries no test key")
class IndexFreshnessTest(unittest.TestCase):

    def test_only_the_newest_index_for_this_pc_is_listed(self):
        with bench("index_freshness") as (files, m, server):
            files.add_index(item("KB990", "Hotfix", "1", "Fixes/KB990.zip", 1, "Hotfix KB990"))
            files.add_installer_package("Fixes/KB990.zip")
            m.set_registry({SHARED_KEY: {"Server": server.url}})

            def publish(serial=1, expires=None, channel="Release", model=MODEL, issued=True):
                """The signed index at the Release path, with <issued> as given."""
                element = ElementTree.fromstring(files.index)
                catalog.seal_index(element, files.package_file)
                if issued:
                    catalog.set_issued(element, serial, expires or catalog.expiry_time(60),
                                       channel)
                    element.find("issued").set("model", model)
                write_raw_index(files.root, MODEL, FAMILY_FOLDER,
                                ElementTree.tostring(element, encoding="utf-8",
                                                     xml_declaration=True))

            def connect():
                """The status after connecting, and the items listed."""
                run = m.start("Kestupdt.exe")
                window = m.wait_window(control=STATUS)
                wait_status(m, window, PRESS_OK)
                m.click(window, OK)
                wait_until(lambda: status_text(m, window) in (CHOOSE, OUT_OF_DATE),
                           "the list or the refusal")
                status = status_text(m, window)
                listed = [r[1] for r in rows(m, window) if r[0] == 1]
                if status == CHOOSE:
                    m.click(window, CANCEL)
                    answer(m, YES)
                else:
                    m.click(window, OK)
                self.assertEqual(wait_gone(run), 0)
                return status, listed

            def stored_serial():
                return int(m.registry_values(SERIAL_KEY)[MODEL][1], 16)

            steps = [
                ("serial 5", dict(serial=5), True, 5),
                ("serial 4 after 5", dict(serial=4), False, 5),
                ("expired", dict(serial=6, expires="2020-01-01T00:00:00Z"), False, 5),
                ("without <issued>", dict(issued=False), False, 5),
                ("the Debug channel's index at the Release path", dict(serial=6, channel="Debug"),
                 False, 5),
                ("another model's index", dict(serial=6, model="Pellar D23"), False, 5),
                ("serial 5 again", dict(serial=5), True, 5),
                ("newer serial 6", dict(serial=6), True, 6),
                ("serial 5 after 6", dict(serial=5), False, 6),
            ]
            records = 0
            for name, issued, accepted, serial in steps:
                with self.subTest(name):
                    publish(**issued)
                    status, listed = connect()
                    if accepted:
                        self.assertEqual((status, listed), (CHOOSE, ["Hotfix KB990"]))
                    else:
                        records += 1
                        self.assertEqual((status, listed), (OUT_OF_DATE, []))
                    self.assertEqual(history_records(m), [REFUSED] * records)
                    self.assertEqual(stored_serial(), serial)
                if name == "serial 5":
                    # The self-updater deletes and restores the shared key;
                    # the serial taken lies beside it and stays.
                    m.reg("delete", SHARED_KEY.replace("HKEY_LOCAL_MACHINE", "HKLM"), "/f")
                    m.set_registry({SHARED_KEY: {"Server": server.url}})
            self.assertFalse([p for p in server.paths() if p.endswith(".zip")])


if __name__ == "__main__":
    run_scenarios()
