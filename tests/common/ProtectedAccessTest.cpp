/*
 * Tests the access-list helpers. IsProtectedDescriptor is run on descriptors built from SDDL text
 * against a fixed account SID. CreateProtectedFolder and IsProtectedFolder are run on real folders
 * in a scratch tree. CProtectedSecurity supplies the attributes for a newly created file.
 * OtherWriters checks every result, while the exact list text from ReadAccessText is compared only
 * where PlatformStoresAccessLists says the platform returns lists as they were set.
 */
#include "ProtectedAccess.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "AccessReadBack.h"
#include "TestFiles.h"

namespace {

// One table row: an SDDL descriptor and whether IsProtectedDescriptor must accept it for the
// account S-1-5-21-1-2-3-1000.
struct DescriptorCase
{
    const wchar_t* text;
    bool protectedList;
};

// What an updater may trust as its own, and what someone else may have
// left in its place. S-1-5-21-1-2-3-1000 stands for the updater's account.
const DescriptorCase kDescriptorCases[] = {
    {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true},
    {L"O:SYD:P(A;;FA;;;SY)", true},
    {L"O:S-1-5-21-1-2-3-1000D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-1-2-3-1000)", true},
    {L"O:BAD:(A;;FA;;;BA)(A;CIIOOI;GR;;;BU)", true},  // for children only
    {L"O:BAD:(A;;FA;;;BA)(D;;FA;;;WD)", true},
    {L"O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;WD)", false},  // the world may read
    {L"O:BAD:(A;;FA;;;BA)(A;;FR;;;BU)", false},
    {L"O:BAD:(A;;FA;;;BA)(A;;FA;;;AU)", false},
    {L"O:BUD:P(A;;FA;;;BA)", false},  // a user's own folder
    {L"O:BA", false},
};

// Copies the SID made by ConvertStringSidToSidW into storage and frees the original with
// LocalFree. The returned pointer points into storage, so it lives as long as storage does and
// must not be freed. text must be a valid SID string.
PSID Sid(const wchar_t* text, std::vector<BYTE>& storage)
{
    PSID sid = nullptr;
    ConvertStringSidToSidW(text, &sid);
    storage.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    LocalFree(sid);
    return storage.data();
}

TEST(ProtectedAccess, OnlyAdministratorsSystemAndSelfMayHoldAnything)
{
    std::vector<BYTE> self;
    // The return value is not needed; self.data() already points at the copied SID.
    Sid(L"S-1-5-21-1-2-3-1000", self);
    for (const DescriptorCase& c : kDescriptorCases)
    {
        // Labels any failure inside the loop with the case's SDDL text.
        SCOPED_TRACE(Narrow(c.text));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // The conversion allocates the descriptor, and it is released with LocalFree after each
        // check.
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.text, SDDL_REVISION_1,
                                                                         &descriptor, nullptr));
        EXPECT_EQ(IsProtectedDescriptor(descriptor, self.data()), c.protectedList);
        LocalFree(descriptor);
    }

    // No list at all lets everyone do anything.
    SECURITY_DESCRIPTOR open;
    // Holds the owner SID for as long as open refers to it, since an absolute descriptor stores
    // the owner as a pointer, not a copy.
    std::vector<BYTE> administrators;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, Sid(L"S-1-5-32-544", administrators), FALSE));
    // A present DACL that is nullptr is a NULL DACL, which grants everyone full access, so it must
    // be refused even though the owner is Administrators.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_FALSE(IsProtectedDescriptor(&open, self.data()));
}

TEST(ProtectedAccess, NewFolderIsClosedToUsersAndPassesThatOn)
{
    CTempFolder scratch;
    const std::wstring folder = scratch.File(L"Temp");
    ASSERT_TRUE(CreateProtectedFolder(folder.c_str()));
    const std::wstring item = folder + L"\\3";
    // The inner folder and the file written into it afterwards must get the outer folder's
    // protection through inheritance, so none of the three paths may have another writer.
    ASSERT_TRUE(CreateProtectedFolder(item.c_str()));
    const std::wstring package = scratch.WriteBytes(L"Temp\\3\\package.zip", "zip");

    for (const std::wstring& path : {folder, item, package})
        EXPECT_EQ(OtherWriters(path), std::vector<std::wstring>()) << Narrow(path);
    EXPECT_TRUE(IsProtectedFolder(folder.c_str()));
    // Made again on the next use: the folder is taken as it is.
    EXPECT_TRUE(CreateProtectedFolder(folder.c_str()));

    // The skip comes after the writer checks, so those checks still count on platforms that do not
    // return access lists as they were set.
    if (!PlatformStoresAccessLists())
        GTEST_SKIP() << "this platform does not give access lists back as set";
    // The folder's list is protected (P) and gives inheritable full access to Administrators and
    // SYSTEM; the package's entries carry ID, which shows they came by inheritance.
    EXPECT_NE(ReadAccessText(folder).find(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"),
              std::wstring::npos);
    EXPECT_NE(ReadAccessText(package).find(L"D:P(A;ID;FA;;;BA)(A;ID;FA;;;SY)"),
              std::wstring::npos);
}

TEST(ProtectedAccess, FolderSomeoneElseCouldWriteIsNotTaken)
{
    CTempFolder scratch;
    // As an older version left it: Users may change it, the world may list
    // it (Wine keeps only the latter).
    const std::wstring open = scratch.File(L"Temp");
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // This list is not protected and gives the Users and everyone groups entries, so both calls
    // below must refuse the folder.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)(A;OICI;0x1200a9;;;WD)", SDDL_REVISION_1,
        &descriptor, nullptr));
    ASSERT_TRUE(SetFileSecurityW(open.c_str(), DACL_SECURITY_INFORMATION, descriptor));
    LocalFree(descriptor);
    EXPECT_FALSE(IsProtectedFolder(open.c_str()));
    EXPECT_FALSE(CreateProtectedFolder(open.c_str()));

    // A plain file and a missing path are never taken as protected folders, and
    // CreateProtectedFolder does not turn a file into one.
    const std::wstring file = scratch.WriteBytes(L"file", "not a folder");
    EXPECT_FALSE(IsProtectedFolder(file.c_str()));
    EXPECT_FALSE(CreateProtectedFolder(file.c_str()));
    EXPECT_FALSE(IsProtectedFolder(scratch.File(L"missing").c_str()));
}

TEST(ProtectedAccess, FilesForUnelevatedReadersGiveUsersReadOnly)
{
    CTempFolder scratch;
    // The descriptor is passed to CreateFileW, so the file has its list from the moment it is
    // created.
    CProtectedSecurity security(ProtectedKind::FileUsersRead);
    ASSERT_NE(security.Attributes(), nullptr);
    const std::wstring path = scratch.File(L"process.xml");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    EXPECT_EQ(OtherWriters(path), std::vector<std::wstring>());
    if (!PlatformStoresAccessLists())
        GTEST_SKIP() << "this platform does not give access lists back as set";
    // Protected list: full access for Administrators and SYSTEM, read-only access for Users.
    EXPECT_NE(ReadAccessText(path).find(L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)"),
              std::wstring::npos);
}

}  // namespace
