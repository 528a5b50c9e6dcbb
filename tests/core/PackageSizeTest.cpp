// Package sizes of 2 GiB and more: the index's size as the parser reads it,
// the list's size column, the package check and the pending-work file.
#include <gtest/gtest.h>

#include <string>

#include "IndexParser.h"
#include "ListArithmetic.h"
#include "PackageCheck.h"
#include "PendingWork.h"
#include "TestFiles.h"
#include "WideText.h"

namespace {

constexpr LONGLONG kGiB = 1024LL * 1024 * 1024;
constexpr LONGLONG kLargest = 0x7FFFFFFFFFFFFFFFLL;

TEST(PackageSizeTest, SizesAreReadShownAndComparedIn64Bits)
{
    struct Case
    {
        const char* indexText;
        LONGLONG bytes;
        const wchar_t* column;
    };
    const Case cases[] = {
        {"1048576", 1048576, L"1,024"},
        {"2147483647", 2147483647, L"2,097,151"},
        {"2147483648", 2 * kGiB, L"2,097,152"},
        {"3221225472", 3 * kGiB, L"3,145,728"},
        {"4294968320", 4 * kGiB + 1024, L"4,194,305"},
        {"5368709120", 5 * kGiB, L"5,242,880"},
        // Beyond 64 bits the size stays at the largest value, never wraps.
        {"99999999999999999999", kLargest, L"9,007,199,254,740,991"},
        {"-3221225472", -3 * kGiB, L"0"},
    };
    CTempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indexText);
        std::wstring index = folder.WriteBytes(
            L"index.xml", std::string("<product name='P1'><item name='Big'><os>Win7</os><size>") +
                              c.indexText + "</size><index>1</index></item></product>");
        IndexParseContext context;
        context.pszModelName = L"P1";
        context.pszOSName = L"Win7";
        UpdateItemArray items;
        int runMode = 0;
        ParseIndexFile(index.c_str(), context, items, runMode);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->nSize, c.bytes);
        EXPECT_EQ(FormatKilobytes(items[0]->nSize), c.column);

        // A sound package of exactly that length passes; one byte more or
        // one 4 GiB more (what a 32-bit length would not tell apart) fails.
        PackageFacts facts;
        facts.bHashed = true;  // the digest of zeros below
        const wchar_t* zeroHash =
            L"0000000000000000000000000000000000000000000000000000000000000000";
        if (c.bytes > 0)
        {
            facts.nBytes = static_cast<ULONGLONG>(c.bytes);
            EXPECT_EQ(JudgePackage(TRUE, zeroHash, items[0]->nSize, true, facts),
                      PackageVerdict::Verified);
            facts.nBytes = static_cast<ULONGLONG>(c.bytes) + 1;
            EXPECT_EQ(JudgePackage(TRUE, zeroHash, items[0]->nSize, true, facts),
                      PackageVerdict::WrongSize);
            facts.nBytes = static_cast<ULONGLONG>(c.bytes) + 4 * kGiB;
            EXPECT_EQ(JudgePackage(TRUE, zeroHash, items[0]->nSize, true, facts),
                      PackageVerdict::WrongSize);
        }
        ClearUpdateItemArray(items);
    }
}

TEST(PackageSizeTest, PendingWorkCarriesSizesBeyond4GiB)
{
    CTempFolder program;
    CUpdateCatalogue written;
    auto* item = new UpdateItem;
    item->bType = kItemTypeAP;
    CopyBounded(item->szName, L"Big");
    item->nIndex = 1;
    item->nSize = 5 * kGiB + 1;
    written.m_aUpdateItem.push_back(item);
    ASSERT_TRUE(WritePendingWork(program.Path().c_str(), L"P1", written));

    CUpdateCatalogue read;
    BOOL found = FALSE;
    ASSERT_TRUE(LoadPendingWork(program.Path().c_str(), L"P1", read, found));
    ASSERT_EQ(read.m_aUpdateItem.size(), 1u);
    EXPECT_EQ(read.m_aUpdateItem[0]->nSize, 5 * kGiB + 1);
}

}  // namespace
