#!/usr/bin/env python3
"""A release cannot be configured open: the project's signing-key choice
(cmake/SigningKey.cmake, through the configure-only entry beside this
script) in throwaway build trees, with keys made here by openssl."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ENTRY = os.path.join(HERE, "signing-key")
KEYS = os.path.join(HERE, "..", "fixtures", "keys")


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


class SigningKeyConfigureTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kestrel-signing-key-")
        cls.private = os.path.join(cls.folder, "maker.pem")
        cls.public = os.path.join(cls.folder, "maker.pub.pem")
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                "-out", cls.private)
        openssl("pkey", "-in", cls.private, "-pubout", "-out", cls.public)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def configure(self, *options):
        """(exit code, output) of configuring a fresh tree."""
        tree = tempfile.mkdtemp(dir=self.folder)
        result = subprocess.run(["cmake", "-S", ENTRY, "-B", tree] + list(options),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.tree = tree
        return result.returncode, result.stdout

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def read(self, path):
        with open(path) as f:
            return f.read()

    def compiled_key(self):
        return self.read(os.path.join(self.tree, "signing-key.pub.pem"))

    def assertRefused(self, options, reason):
        code, output = self.configure(*options)
        self.assertNotEqual(code, 0, output)
        self.assertIn("KESTREL_SIGNING_KEY", output)
        self.assertIn(reason, " ".join(output.split()))

    def test_a_release_without_a_key_is_refused_unless_unsigned_is_asked_for(self):
        self.assertRefused([], "A release build needs KESTREL_SIGNING_KEY")
        code, output = self.configure("-DKESTREL_ALLOW_UNSIGNED=ON")
        self.assertEqual(code, 0, output)
        self.assertIn("this updater takes unsigned catalogues", output)
        self.assertIn("public key file: \n", self.read(os.path.join(self.tree, "choice.txt")))

    def test_the_test_key_is_refused_in_a_release_under_any_name(self):
        test_key = self.read(os.path.join(KEYS, "test-signing-key.pub.pem"))
        for copy in (test_key, test_key.replace("\n", "\r\n"), "maker's key\n" + test_key):
            path = self.write("renamed.pem", copy)
            self.assertRefused(["-DKESTREL_SIGNING_KEY=" + path], "copy of the test signing key")
        # A test build takes it, and takes it by default.
        code, output = self.configure("-DKESTREL_TEST_BUILD=ON")
        self.assertEqual(code, 0, output)
        self.assertEqual(self.read(os.path.join(self.tree, "choice.txt")).split("\n")[1],
                         "test key: ON")
        self.assertEqual(self.compiled_key(), test_key)

    def test_a_file_holding_a_private_key_is_refused(self):
        private = self.read(self.private)
        public = self.read(self.public)
        with open(os.path.join(KEYS, "test-other-key.pem")) as f:
            traditional = subprocess.run(["openssl", "rsa", "-traditional"], input=f.read(),
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         text=True, check=True).stdout
        for text in (private, public + private, public + traditional):
            path = self.write("with-private.pem", text)
            for build in ("OFF", "ON"):
                self.assertRefused(["-DKESTREL_SIGNING_KEY=" + path,
                                    "-DKESTREL_TEST_BUILD=" + build], "holds a private key")

    def test_a_fresh_maker_key_configures_and_only_its_public_block_is_compiled_in(self):
        public = self.read(self.public)
        code, output = self.configure("-DKESTREL_SIGNING_KEY=" + self.public)
        self.assertEqual(code, 0, output)
        self.assertEqual(self.compiled_key(), public)
        path = self.write("annotated.pem", "Vexa catalogue key 2030\r\n" +
                          public.replace("\n", "\r\n") + "kept offline: maker.pem\r\n")
        code, output = self.configure("-DKESTREL_SIGNING_KEY=" + path)
        self.assertEqual(code, 0, output)
        self.assertEqual(self.compiled_key(), public)
        two = self.write("two.pem", public + self.read(os.path.join(KEYS, "test-signing-key.pub.pem")))
        self.assertRefused(["-DKESTREL_SIGNING_KEY=" + two], "exactly one PEM public key")


if __name__ == "__main__":
    unittest.main()
