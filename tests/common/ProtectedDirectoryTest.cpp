/*
 * Tests RemoveProtectedDirectory through both its UTF-16 and ANSI overloads. The fixture is
 * parameterised with a function that calls one overload, so every removal case runs twice. Each
 * case builds a tree under a scratch folder with read-only, hidden, held-open or hard-linked
 * entries, then checks what is gone, what stays and who may still write to what stays. A separate
 * test runs GrantFullAccess and TakeOwnership with wide and narrow arguments.
 */
#include "ProtectedDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccessReadBack.h"
#include "TestFiles.h"
#include "UniqueHandle.h"

namespace {

// The updater's UTF-16 build and the self-updater's ANSI build must behave
// the same, so every case runs through both.
using RemoveForm = void (*)(const std::wstring& folder);

// Calls the wide overload directly with the path.
void RemoveWide(const std::wstring& folder)
{
    RemoveProtectedDirectory(folder.c_str());
}

// Converts with the ANSI code page into a MAX_PATH buffer, so the path must fit in MAX_PATH
// characters and be representable in that code page.
void RemoveAnsi(const std::wstring& folder)
{
    char ansi[MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, ansi, MAX_PATH, nullptr, nullptr);
    RemoveProtectedDirectory(ansi);
}

// Each TEST_P below runs once for every RemoveForm listed in INSTANTIATE_TEST_SUITE_P.
class ProtectedDirectoryTest : public testing::TestWithParam<RemoveForm>
{
protected:
    // The result of CreateDirectoryW is not checked, so a folder that already exists is used as it
    // is.
    std::wstring Folder(const wchar_t* relative)
    {
        std::wstring path = m_scratch.File(relative);
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    // Writes the four bytes "data" and then applies attributes. The default NORMAL leaves the file
    // with no other attributes.
    std::wstring File(const wchar_t* relative, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        std::wstring path = m_scratch.WriteBytes(relative, "data");
        SetFileAttributesW(path.c_str(), attributes);
        return path;
    }

    CTempFolder m_scratch;
};

TEST_P(ProtectedDirectoryTest, ReadOnlyEntriesGoWithTheirFolders)
{
    const std::wstring root = Folder(L"Temp");
    Folder(L"Temp\\3");
    Folder(L"Temp\\3\\bin");
    File(L"Temp\\3\\bin\\setup.exe", FILE_ATTRIBUTE_READONLY);
    File(L"Temp\\3\\readme.txt");
    File(L"Temp\\index.xml", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const std::wstring lockedFolder = Folder(L"Temp\\locked");
    File(L"Temp\\locked\\a.txt");
    // The read-only attributes on the folders are set after their contents are in place, and the
    // removal must get past them.
    SetFileAttributesW(lockedFolder.c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_READONLY);
    // This file lies next to root, not inside it, so it shows the removal stays within root.
    const std::wstring sibling = File(L"sibling.txt");

    GetParam()(root);

    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(sibling));
}

TEST_P(ProtectedDirectoryTest, MissingFolderChangesNothing)
{
    const std::wstring sibling = File(L"sibling.txt");
    // Both a missing folder and a path below a missing folder must return without touching
    // anything.
    GetParam()(m_scratch.File(L"none"));
    GetParam()(m_scratch.File(L"none\\deeper"));
    EXPECT_TRUE(PathExists(sibling));
    EXPECT_TRUE(PathExists(m_scratch.Path()));
}

TEST_P(ProtectedDirectoryTest, FileInUseKeepsItsFoldersAndEverythingElseGoes)
{
    const std::wstring root = Folder(L"Temp");
    Folder(L"Temp\\5");
    Folder(L"Temp\\5\\drv");
    const std::wstring held = File(L"Temp\\5\\drv\\held.sys");
    File(L"Temp\\5\\drv\\other.inf", FILE_ATTRIBUTE_READONLY);
    File(L"Temp\\5\\setup.exe");
    Folder(L"Temp\\7");
    File(L"Temp\\7\\app.msi");
    File(L"Temp\\index.xml");

    {
        // Share mode 0 blocks every other open of held.sys while the handle lives. The handle
        // closes at the end of this block, before the second pass below.
        CFileHandle inUse(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
        ASSERT_TRUE(inUse);
        GetParam()(root);
    }

    EXPECT_TRUE(PathExists(held));
    // What stays is the attacker's chance to swap or plant files: nobody but
    // administrators may write to it or to a folder above it.
    for (const std::wstring& kept : {held, m_scratch.File(L"Temp\\5\\drv"),
                                     m_scratch.File(L"Temp\\5"), root})
        EXPECT_EQ(OtherWriters(kept), std::vector<std::wstring>()) << Narrow(kept);
    // Everything not on the path to the held file is removed, read-only entries included.
    EXPECT_FALSE(PathExists(m_scratch.File(L"Temp\\5\\drv\\other.inf")));
    EXPECT_FALSE(PathExists(m_scratch.File(L"Temp\\5\\setup.exe")));
    EXPECT_FALSE(PathExists(m_scratch.File(L"Temp\\7")));
    EXPECT_FALSE(PathExists(m_scratch.File(L"Temp\\index.xml")));

    // Once the file is free, a second pass takes the rest.
    GetParam()(root);
    EXPECT_FALSE(PathExists(root));
}

// A user links a system file into the tree, hoping the removal opens it up
// for everyone: the file keeps its attributes, owner and access list, and
// only the linked name goes.
TEST_P(ProtectedDirectoryTest, HardLinkedFileOutsideIsNotChanged)
{
    const std::wstring root = Folder(L"Temp");
    Folder(L"Temp\\5");
    const std::wstring system =
        File(L"system.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const std::wstring linked = m_scratch.File(L"Temp\\5\\setup.dat");
    // Both names refer to the same file, so any change made through linked (attributes, access
    // list, contents) would show on system.
    ASSERT_TRUE(CreateHardLinkW(linked.c_str(), system.c_str(), nullptr));
    const DWORD attributesBefore = GetFileAttributesW(system.c_str());
    ASSERT_TRUE(attributesBefore & FILE_ATTRIBUTE_READONLY);
    const std::wstring accessBefore = ReadAccessText(system);
    ASSERT_FALSE(accessBefore.empty());

    GetParam()(root);

    // Attributes, access list and contents of the outside file must all be exactly as before the
    // removal.
    EXPECT_EQ(GetFileAttributesW(system.c_str()), attributesBefore);
    EXPECT_EQ(ReadAccessText(system), accessBefore);
    EXPECT_EQ(ReadFileBytes(system), "data");
}

// The results of granting by name: the world group's name resolves, an
// unknown account does not.
TEST(ProtectedEntryAccess, GrantFullAccessNeedsAnAccountThatResolves)
{
    CTempFolder scratch;
    const std::wstring path = scratch.WriteBytes(L"file.txt", "data");
    SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
    PSID world = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0,
                                         0, &world));
    wchar_t worldName[256], domain[256];
    DWORD nameChars = 256, domainChars = 256;
    SID_NAME_USE use;
    // The group's name is taken from its well-known SID, so the test works under any system
    // language.
    BOOL found = LookupAccountSidW(nullptr, world, worldName, &nameChars, domain, &domainChars, &use);
    FreeSid(world);
    ASSERT_TRUE(found);

    // Each call is made once with wide arguments and once with narrow ones converted by Narrow;
    // both overloads must give the same result.
    EXPECT_TRUE(GrantFullAccess(path.c_str(), worldName, GENERIC_ALL));
    EXPECT_TRUE(GrantFullAccess(Narrow(path).c_str(), Narrow(worldName).c_str(), GENERIC_ALL));
    EXPECT_FALSE(GrantFullAccess(path.c_str(), L"No Such Account 7f3a", GENERIC_ALL));
    EXPECT_FALSE(GrantFullAccess(Narrow(path).c_str(), "No Such Account 7f3a", GENERIC_ALL));
    // The file was created by the test itself, so taking ownership of it must succeed in both
    // forms.
    EXPECT_TRUE(TakeOwnership(path.c_str()));
    EXPECT_TRUE(TakeOwnership(Narrow(path).c_str()));
}

// The name generator gives the instances readable suffixes; index 0 is RemoveWide, listed first.
INSTANTIATE_TEST_SUITE_P(BothForms, ProtectedDirectoryTest,
                         testing::Values(&RemoveWide, &RemoveAnsi),
                         [](const testing::TestParamInfo<RemoveForm>& info) {
                             return info.index == 0 ? "Utf16" : "Ansi";
                         });

}  // namespace
