/*
 * Checks the pure rules of the install run: the order ChooseNextItem picks items in, how record
 * texts and message ids are formed, when an item needs a restart, and which step a run starts
 * from. ItemList turns a fixture list into an install order by asking ChooseNextItem for an index
 * again and again, recording and freeing that item and erasing it, so each later choice sees only
 * the items still left. Each table row carries a label that SCOPED_TRACE prints, so a failure
 * names the row that broke.
 */
#include "UpdateRunRules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TestItems.h"
#include "UnpackPackage.h"
#include "WideText.h"

namespace {

// The items of one case, freed with the case.
class ItemList : public CTestItems
{
public:
    using CTestItems::CTestItems;

    // The names in the order the run installs them.
    std::vector<std::wstring> InstallOrder()
    {
        // The walk consumes the list: afterwards m_aItem is empty, so each ItemList gives its
        // order once and its destructor has nothing left to free.
        std::vector<std::wstring> order;
        while (!m_aItem.empty())
        {
            size_t next = ChooseNextItem(m_aItem);
            order.push_back(m_aItem[next]->szName);
            // The item is freed before its pointer is erased, so no item is lost or freed twice.
            FreeUpdateItem(m_aItem[next]);
            m_aItem.erase(m_aItem.begin() + static_cast<std::ptrdiff_t>(next));
        }
        return order;
    }
};

using Order = std::vector<std::wstring>;

// ChooseNextItem walks dependencies from the first item left until it reaches an item with no
// dependency left in the run or closes a cycle. Chain A→2→3 reaches C first, then B, then A. In
// A→B→A the walk closes at B, in A→B→C→A at C, and a self-dependent A is picked at once.
TEST(ChooseNextItemTest, InstallOrderTable)
{
    struct Case
    {
        const char* what;
        ItemList* items;
        Order expected;
    };
    ItemList plain({{L"A", kItemTypeDriver, 1, {}}, {L"B", kItemTypeAP, 2, {}}});
    ItemList romtool({{L"BIOS", kItemTypeBios, 1, {}},
                      {L"Driver", kItemTypeDriver, 2, {}},
                      {L"romtool", kItemTypeAP, 3, {}}});
    ItemList biosWithoutRomtool({{L"BIOS", kItemTypeBios, 1, {}}, {L"Driver", kItemTypeDriver, 2, {}}});
    ItemList chain({{L"A", kItemTypeAP, 1, {2}}, {L"B", kItemTypeAP, 2, {3}}, {L"C", kItemTypeAP, 3, {}}});
    ItemList missing({{L"A", kItemTypeAP, 1, {9, 2}}, {L"B", kItemTypeAP, 2, {}}});
    ItemList cycleOfTwo({{L"A", kItemTypeAP, 1, {2}}, {L"B", kItemTypeAP, 2, {1}}});
    ItemList cycleOfThree({{L"A", kItemTypeAP, 1, {2}}, {L"B", kItemTypeAP, 2, {3}},
                           {L"C", kItemTypeAP, 3, {1}}});
    ItemList selfDependent({{L"A", kItemTypeAP, 1, {1}}, {L"B", kItemTypeAP, 2, {}}});
    // The first 0 ends the list: 3 after it is not a dependency.
    ItemList endedByZero({{L"A", kItemTypeAP, 1, {0, 3}}, {L"B", kItemTypeAP, 2, {}},
                          {L"C", kItemTypeAP, 3, {}}});
    // d runs from 30 down to 12, giving 19 indexes, none of them in a run of indexes 1 and 2.
    std::vector<LONG> twenty;
    for (LONG d = 30; d > 11; --d)
        twenty.push_back(d);  // 19 indexes not in the run
    // The order {B, A} comes out only if this twentieth entry is read as a dependency.
    twenty.push_back(2);      // the 20th, the last entry read
    ItemList twentyDependencies({{L"A", kItemTypeAP, 1, twenty}, {L"B", kItemTypeAP, 2, {}}});
    // Romtool before any flash, however the walk reaches the BIOS image.
    ItemList biosAsDependency({{L"Tuner", kItemTypeAP, 1, {2}},
                               {L"BIOS", kItemTypeBios, 2, {}},
                               {L"Romtool", kItemTypeAP, 3, {}}});
    // A leads through B to the BIOS, so the flash utility item must go first; it names Runtime, so
    // Runtime goes before it, giving Runtime, utility, BIOS, B, A.
    ItemList biosDeepInAChain({{L"A", kItemTypeAP, 1, {2}}, {L"B", kItemTypeDriver, 2, {3}},
                               {L"BIOS", kItemTypeBios, 3, {}}, {L"Romtool", kItemTypeAP, 4, {5}},
                               {L"Runtime", kItemTypeAP, 5, {}}});
    // Both images wait for the flash utility item and then follow array order.
    ItemList twoImages({{L"BIOS", kItemTypeBios, 1, {}}, {L"BIOS EC", kItemTypeBios, 2, {}},
                        {L"Romtool", kItemTypeAP, 3, {}}});
    // The utility item names the BIOS image as a dependency, yet the expected order still puts it
    // before the image.
    ItemList romtoolNamingTheImage({{L"A", kItemTypeAP, 1, {2}}, {L"BIOS", kItemTypeBios, 2, {}},
                                    {L"Romtool", kItemTypeAP, 3, {2}}});

    const Case cases[] = {
        {"array order without dependencies", &plain, {L"A", L"B"}},
        {"Romtool before the BIOS image", &romtool, {L"romtool", L"BIOS", L"Driver"}},
        {"BIOS image without Romtool", &biosWithoutRomtool, {L"BIOS", L"Driver"}},
        {"a chain of dependencies", &chain, {L"C", L"B", L"A"}},
        {"a dependency not in the run is skipped", &missing, {L"B", L"A"}},
        {"a cycle of two ends where it closes", &cycleOfTwo, {L"B", L"A"}},
        {"a cycle of three ends where it closes", &cycleOfThree, {L"C", L"B", L"A"}},
        {"an item naming itself", &selfDependent, {L"A", L"B"}},
        {"the first 0 ends the list", &endedByZero, {L"A", L"B", L"C"}},
        {"twenty dependencies, the last one in the run", &twentyDependencies, {L"B", L"A"}},
        {"a BIOS dependency waits for Romtool", &biosAsDependency,
         {L"Romtool", L"BIOS", L"Tuner"}},
        {"Romtool and its own dependency before a BIOS deep in a chain", &biosDeepInAChain,
         {L"Runtime", L"Romtool", L"BIOS", L"B", L"A"}},
        {"two images after Romtool", &twoImages, {L"Romtool", L"BIOS", L"BIOS EC"}},
        {"Romtool depending on the image still goes first", &romtoolNamingTheImage,
         {L"Romtool", L"BIOS", L"A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.items->InstallOrder(), c.expected);
    }
}

// FormatRecordText fills %1, %2 and %3 from its arguments in one pass. In the third call %1
// becomes 50%2, the %2 it brings in is not expanded again, %3 has no argument and stays, and the
// final % is kept.
TEST(UpdateRunRulesTest, RecordTexts)
{
    EXPECT_EQ(FormatRecordText(L"%1 has been updated from %2 to %3.", L"Notes", L"1.0", L"2.0"),
              L"Notes has been updated from 1.0 to 2.0.");
    EXPECT_EQ(FormatRecordText(L"%1 %2 has been installed.", L"Notes", L"2.0"),
              L"Notes 2.0 has been installed.");
    // Markers without an argument, and a "%" in an argument, stay as they are.
    EXPECT_EQ(FormatRecordText(L"%1 at %3 of 100%", L"50%2", nullptr), L"50%2 at %3 of 100%");

    // With false as the first argument the id is 41 whatever the second; with true it is 39 or 40
    // by the second.
    EXPECT_EQ(InstallRecordMessageId(false, true), 41u);
    EXPECT_EQ(InstallRecordMessageId(false, false), 41u);
    EXPECT_EQ(InstallRecordMessageId(true, true), 39u);
    EXPECT_EQ(InstallRecordMessageId(true, false), 40u);
    // The runner's own reason (a BIOS image without Romtool) replaces 41.
    EXPECT_EQ(InstallRecordMessageId(false, false, 13), 13u);
    EXPECT_EQ(InstallRecordMessageId(true, true, 13), 39u);

    // Success and a cancelled unpack give 0, meaning no message; a format error gives 37 and a
    // file error 38.
    EXPECT_EQ(UnpackFailureMessageId(0), 0u);
    EXPECT_EQ(UnpackFailureMessageId(UNPACK_E_CANCELLED), 0u);
    EXPECT_EQ(UnpackFailureMessageId(UNPACK_E_FORMAT), 37u);
    EXPECT_EQ(UnpackFailureMessageId(UNPACK_E_FILE), 38u);
}

// The rows expect a restart for a BIOS item, or when bReboot is set, the installer asked, or a
// shutdown was seen, and none for a driver with all three unset.
TEST(UpdateRunRulesTest, RestartAndFirstStep)
{
    struct Case
    {
        BYTE bType;
        BOOL bReboot;
        bool bInstallerAsked;
        BOOL bShutdownSeen;
        bool expected;
    };
    const Case cases[] = {
        {kItemTypeDriver, FALSE, false, FALSE, false},
        {kItemTypeBios, FALSE, false, FALSE, true},
        {kItemTypeAP, TRUE, false, FALSE, true},
        {kItemTypeHotfix, FALSE, true, FALSE, true},
        {kItemTypeAP, FALSE, false, TRUE, true},
    };
    for (const Case& c : cases)
    {
        // BYTE is cast to int so the type prints as a number and not as a character.
        SCOPED_TRACE(testing::Message() << int(c.bType) << c.bReboot << c.bInstallerAsked
                                        << c.bShutdownSeen);
        EXPECT_EQ(ItemNeedsRestart(c.bType, c.bReboot, c.bInstallerAsked, c.bShutdownSeen),
                  c.expected);
    }

    // Traces of FirstRunStep: both FALSE gives StepConnect, the first TRUE alone gives
    // StepFinished, and both TRUE give StepResume.
    EXPECT_EQ(FirstRunStep(FALSE, FALSE), StepConnect);
    EXPECT_EQ(FirstRunStep(TRUE, FALSE), StepFinished);
    EXPECT_EQ(FirstRunStep(TRUE, TRUE), StepResume);
}

}  // namespace
