/*
 * Checks the keyed seal on the pending-work file. HmacSha256Hex must match known HMAC-SHA256
 * values, and GetPendingWorkKey must create, store and reuse a random secret under
 * kPendingWorkKeyPath in HKEY_LOCAL_MACHINE. The fixture deletes that key before and after each
 * test, so every test starts on the first-use path. It reads the stored value and the key's DACL
 * straight from the registry rather than through the code under test. The second test plants a key
 * with a known value and an open DACL, to show that GetPendingWorkKey does not accept a key it did
 * not make.
 */
#include "PendingWorkSeal.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <shlwapi.h>

#include <string>

#include "UniqueHandle.h"

namespace {

// The third argument is the message length in bytes, so the message needs no terminator; "Hi
// There" is 8 bytes.
TEST(PendingWorkSeal, HmacSha256GivesThePublishedValues)
{
    // RFC 4231, test cases 1 and 2.
    EXPECT_EQ(HmacSha256Hex(std::string(20, '\x0b'), "Hi There", 8),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    const std::string question = "what do ya want for nothing?";
    EXPECT_EQ(HmacSha256Hex("Jefe", question.data(), static_cast<DWORD>(question.size())),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

class PendingWorkKeyTest : public testing::Test
{
protected:
    // Deleting the key in both constructor and destructor keeps a key left by an earlier run or a
    // failed test from deciding whether GetPendingWorkKey takes its first-use path.
    PendingWorkKeyTest() { Forget(); }
    ~PendingWorkKeyTest() override { Forget(); }

    static void Forget() { SHDeleteKeyW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath); }

    // The key's access list as the registry gives it back.
    static std::wstring ReadKeyAccess()
    {
        CRegKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath, 0, READ_CONTROL, key.Put()) !=
            ERROR_SUCCESS)
            return L"no key";
        // The buffer is fixed at 4096 bytes. A larger descriptor makes RegGetKeySecurity fail, and
        // the helper then returns "unreadable" rather than partial text.
        BYTE descriptor[4096];
        DWORD bytes = sizeof(descriptor);
        wchar_t* text = nullptr;
        if (RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor, &bytes) !=
                ERROR_SUCCESS ||
            !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
            return L"unreadable";
        std::wstring result = text;
        // The conversion call allocates the SDDL text, so it is released with LocalFree once
        // copied.
        LocalFree(text);
        return result;
    }

    static std::string ReadStoredKey()
    {
        // There is room for 64 bytes, and RegGetValueW shrinks bytes to the stored length. Any
        // failure yields an empty string, including a value that is not REG_BINARY or is longer
        // than 64 bytes.
        std::string value(64, '\0');
        DWORD bytes = static_cast<DWORD>(value.size());
        DWORD type = 0;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath, L"Key", RRF_RT_REG_BINARY, &type,
                         &value[0], &bytes) != ERROR_SUCCESS)
            return std::string();
        value.resize(bytes);
        return value;
    }
};

TEST_F(PendingWorkKeyTest, MadeOnFirstUseForAdministratorsAloneAndKept)
{
    const std::string first = GetPendingWorkKey();
    ASSERT_EQ(first.size(), kPendingWorkKeyBytes);
    EXPECT_NE(first, std::string(kPendingWorkKeyBytes, '\0'));
    EXPECT_EQ(ReadStoredKey(), first);
    // This is SDDL for a protected DACL with no inherited entries, giving full key access only to
    // built-in Administrators and LocalSystem.
    EXPECT_EQ(ReadKeyAccess(), L"D:P(A;;KA;;;BA)(A;;KA;;;SY)");
    EXPECT_EQ(GetPendingWorkKey(), first);

    // Another machine (or a key made anew) has another secret.
    Forget();
    EXPECT_NE(GetPendingWorkKey(), first);
}

TEST_F(PendingWorkKeyTest, KeyPlacedBySomeoneElseIsReplaced)
{
    // A user who could create the key first would know its value and could
    // read or change it later.
    const std::string planted(kPendingWorkKeyBytes, 'A');
    {
        CRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.Get(), L"Key", 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(planted.data()),
                                 static_cast<DWORD>(planted.size())),
                  ERROR_SUCCESS);
        PSECURITY_DESCRIPTOR open = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;KA;;;BA)(A;;KA;;;BU)", SDDL_REVISION_1, &open, nullptr));
        ASSERT_EQ(RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, open), ERROR_SUCCESS);
        LocalFree(open);
    }

    const std::string secret = GetPendingWorkKey();
    ASSERT_EQ(secret.size(), kPendingWorkKeyBytes);
    EXPECT_NE(secret, planted);
    EXPECT_EQ(ReadKeyAccess(), L"D:P(A;;KA;;;BA)(A;;KA;;;SY)");
}

}  // namespace
