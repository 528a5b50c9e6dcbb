/*
 * Tests LoadIndexDocument, which turns index bytes into a DOM, and ReadIndexIssued, which reads
 * the optional issued element. The issued element must be the product's first element child, and
 * the item parsers, both in memory and by file path, must pass it over. It also checks that a
 * document type declaration makes the load fail with a trace, in both UTF-8 and UTF-16.
 */
#include "IndexDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "IndexParser.h"
#include "TestFiles.h"
#include "TraceCapture.h"

namespace {

const char kIssued[] = "<issued serial='5' expires='2030-01-31T12:00:00Z' channel='Release' "
                       "model='Pellar D22'/>";

// Puts the given text before a single item whose os matches Context, so a parse should yield
// exactly that one item.
std::string IndexWith(const std::string& first)
{
    return "<?xml version='1.0' encoding='utf-8'?>\r\n<product name='Pellar D22' opt='0'>\r\n" +
           first + "\r\n<item name='Notes'><type>AP</type><version>2</version><os>Win7</os></item>"
                   "\r\n</product>\r\n";
}

// The model and OS must match the index for its item to be accepted.
IndexParseContext Context()
{
    IndexParseContext context;
    context.pszModelName = L"Pellar D22";
    context.pszOSName = L"Win7";
    return context;
}

TEST(IndexDocument, IssuedIsReadAndIsNoItemForAnyParser)
{
    const std::string bytes = IndexWith(kIssued);
    CComPtr<IXMLDOMDocument> document;
    ASSERT_TRUE(LoadIndexDocument(bytes, document));
    const IndexIssued issued = ReadIndexIssued(document.Get());
    EXPECT_TRUE(issued.bPresent);
    EXPECT_EQ(issued.strSerial, L"5");
    EXPECT_EQ(issued.strExpires, L"2030-01-31T12:00:00Z");
    EXPECT_EQ(issued.strChannel, L"Release");
    EXPECT_EQ(issued.strModel, L"Pellar D22");

    // In memory, and as an older updater reads the same file by path.
    UpdateItemArray items;
    int runMode = -1;
    ParseIndexDocument(document.Get(), Context(), items, runMode);
    CTempFolder folder;
    // Both parses append into the same array, so two entries mean that each parse accepted only
    // the Notes item and skipped the issued element.
    ParseIndexFile(folder.WriteBytes(L"index.idx", bytes).c_str(), Context(), items, runMode);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0]->szName, L"Notes");
    EXPECT_STREQ(items[1]->szName, L"Notes");
    EXPECT_EQ(runMode, 0);
    // Clears the array that the two parses filled.
    ClearUpdateItemArray(items);
}

TEST(IndexDocument, IssuedCountsOnlyAsTheFirstElement)
{
    struct Case
    {
        std::string bytes;
        bool present;
    };
    // The cases cover several placements. A comment before the issued element does not count as an
    // element, so it is still first. The issued element is not found after an item, the tag name
    // is case-sensitive, and a product with no children has none.
    const Case cases[] = {
        {IndexWith(std::string("<!-- published 2030-01-01 -->") + kIssued), true},
        {IndexWith(""), false},
        {IndexWith("<item name='Early'><os>Win7</os></item>" + std::string(kIssued)), false},
        {IndexWith("<Issued serial='5'/>"), false},
        {"<product name='Pellar D22'/>", false},
    };
    for (const Case& c : cases)
    {
        CComPtr<IXMLDOMDocument> document;
        ASSERT_TRUE(LoadIndexDocument(c.bytes, document)) << c.bytes;
        EXPECT_EQ(ReadIndexIssued(document.Get()).bPresent, c.present) << c.bytes;
    }
}

TEST(IndexDocument, Utf16WithByteOrderMarkLoads)
{
    CComPtr<IXMLDOMDocument> document;
    // The two leading bytes are the little-endian UTF-16 byte order mark.
    ASSERT_TRUE(LoadIndexDocument(
        "\xff\xfe" + Utf16Bytes("<product name='Pellar D22'>" + std::string(kIssued) +
                                "</product>"),
        document));
    EXPECT_EQ(ReadIndexIssued(document.Get()).strModel, L"Pellar D22");
}

TEST(IndexDocument, DocumentTypeDeclarationsAreRefusedUnread)
{
    // Entities that would multiply on expansion, and one that reaches for a file.
    const std::string declaration =
        "<!DOCTYPE product [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c SYSTEM 'file:///C:/windows/win.ini'>]>";
    const std::string body = "<product name='Pellar D22'>" + std::string(kIssued) +
                             "<item name='&b;&c;'><os>Win7</os></item></product>";
    const std::string documents[] = {
        "<?xml version='1.0'?>" + declaration + body,
        "\xff\xfe" + Utf16Bytes("<?xml version='1.0' encoding='utf-16'?>" + declaration + body),
    };
    for (const std::string& bytes : documents)
    {
        CTraceCapture trace;
        CComPtr<IXMLDOMDocument> document;
        EXPECT_FALSE(LoadIndexDocument(bytes, document));
        // The refusal is traced as one line, so nothing in the declaration is read before the load
        // fails.
        EXPECT_EQ(trace.Lines(), std::vector<std::wstring>{
            L"LoadIndexDocument - a document type declaration is refused"});
    }
}

TEST(IndexDocument, BrokenBytesDoNotLoad)
{
    CComPtr<IXMLDOMDocument> document;
    EXPECT_FALSE(LoadIndexDocument("<product name='Pellar D22'><item>", document));
    // Empty input fails as well.
    EXPECT_FALSE(LoadIndexDocument("", document));
}

}  // namespace
