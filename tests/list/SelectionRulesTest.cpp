/*
 * Builds lists of update rows and checks which other rows GetSelectionChanges says must follow
 * when one row is checked or unchecked. Each test adds rows through Add, which keeps raw pointers
 * in m_aItem for the function and owns the rows in m_aOwned. Changes then turns the returned
 * changes into "+name" or "-name" strings, in the order they were returned. The expectations fix
 * three rules: a BIOS row and the first flash utility row go together, checking a row checks its
 * direct dependencies only, and a dependency list ends at its first zero or at its full length.
 */
#include "SelectionRules.h"

#include <gtest/gtest.h>

#include <memory>

#include "WideText.h"

namespace {

// One row to add: its type, name, index and the dependency indexes to copy into the row.
struct ItemSpec
{
    BYTE type;
    const wchar_t* name;
    LONG index;
    std::vector<LONG> dependence;
};

class SelectionRulesTest : public testing::Test
{
protected:
    // Fills a new row from spec, appends it to the list under test and returns it, so a test can
    // click it or edit its dependency array afterwards.
    UpdateItem* Add(const ItemSpec& spec)
    {
        auto item = std::make_unique<UpdateItem>();
        item->bType = spec.type;
        CopyBounded(item->szName, spec.name);
        item->nIndex = spec.index;
        // Copies only as many entries as the spec gives; a spec must not hold more than
        // anDependence can take.
        for (size_t i = 0; i < spec.dependence.size(); ++i)
            item->anDependence[i] = spec.dependence[i];
        // m_aItem holds borrowed pointers in list order, which is the order the rules search;
        // m_aOwned keeps each row alive, so clearing m_aItem drops rows from the list without
        // freeing them.
        m_aItem.push_back(item.get());
        m_aOwned.push_back(std::move(item));
        return m_aItem.back();
    }

    // The names of the changed items, "+" for checked, "-" for unchecked.
    std::vector<std::wstring> Changes(const UpdateItem& clicked, bool checking)
    {
        std::vector<std::wstring> names;
        for (const SelectionChange& change : GetSelectionChanges(m_aItem, clicked, checking))
            names.push_back((change.bCheck ? L"+" : L"-") + std::wstring(change.pItem->szName));
        return names;
    }

    UpdateItemArray m_aItem;
    std::vector<std::unique_ptr<UpdateItem>> m_aOwned;
};

using Names = std::vector<std::wstring>;

TEST_F(SelectionRulesTest, BiosTakesTheFirstFlashUtilityAlong)
{
    UpdateItem* bios = Add({kItemTypeBios, L"BIOS", 1, {}});
    Add({kItemTypeAP, L"Player", 2, {}});
    UpdateItem* romtool = Add({kItemTypeAP, L"ROMTOOL", 3, {}});
    Add({kItemTypeAP, L"Romtool", 4, {}});
    // Both ROMTOOL and Romtool count as the utility whatever their case, but only the first one in
    // the list is checked along; Player is an ordinary application and is ignored.
    EXPECT_EQ(Changes(*bios, true), (Names{L"+ROMTOOL"}));
    EXPECT_EQ(Changes(*bios, false), Names{});
    // Unchecking the utility unchecks the first BIOS image; checking it
    // alone changes nothing.
    EXPECT_EQ(Changes(*romtool, false), (Names{L"-BIOS"}));
    EXPECT_EQ(Changes(*romtool, true), Names{});
}

TEST_F(SelectionRulesTest, BiosWithoutUtilityAndUtilityWithoutBiosChangeNothing)
{
    UpdateItem* bios = Add({kItemTypeBios, L"BIOS", 1, {}});
    EXPECT_EQ(Changes(*bios, true), Names{});
    // Empties the list so the utility is tested with no BIOS row at all; the BIOS row stays alive
    // in m_aOwned.
    m_aItem.clear();
    UpdateItem* romtool = Add({kItemTypeAP, L"Romtool", 3, {}});
    EXPECT_EQ(Changes(*romtool, false), Names{});
}

TEST_F(SelectionRulesTest, CheckingAnItemChecksItsDirectDependencies)
{
    UpdateItem* player = Add({kItemTypeAP, L"Player", 5, {7, 9, 42, 5}});
    Add({kItemTypeDriver, L"Codec", 7, {8}});
    Add({kItemTypeDriver, L"Runtime", 8, {}});
    Add({kItemTypeHotfix, L"Fix", 9, {}});
    // Fix and Fix again share index 9, and the expectation shows only the first row with a
    // matching index is checked.
    Add({kItemTypeHotfix, L"Fix again", 9, {}});
    // 42 is not in the list and 5 is the item itself: neither adds a row;
    // Codec's own dependency (Runtime) is not followed.
    EXPECT_EQ(Changes(*player, true), (Names{L"+Codec", L"+Fix"}));
    // Unchecking leaves the dependencies as they are.
    EXPECT_EQ(Changes(*player, false), Names{});
}

TEST_F(SelectionRulesTest, TheDependencyListEndsAtTheFirstZero)
{
    UpdateItem* player = Add({kItemTypeAP, L"Player", 5, {7, 0, 8}});
    Add({kItemTypeDriver, L"Codec", 7, {}});
    Add({kItemTypeDriver, L"Runtime", 8, {}});
    EXPECT_EQ(Changes(*player, true), (Names{L"+Codec"}));

    // A full list of 20 is read to its end and no further.
    UpdateItem* full = Add({kItemTypeAP, L"Suite", 6, {}});
    // Every slot holds 8, so Runtime is found once per slot: kMaxDependence identical rows, with
    // no merging of duplicates and no read past the array.
    for (LONG& entry : full->anDependence)
        entry = 8;
    EXPECT_EQ(Changes(*full, true), Names(kMaxDependence, L"+Runtime"));
}

// However a BIOS row gets checked, the flashing utility comes with it, and
// dropping the utility drops every BIOS row.
TEST_F(SelectionRulesTest, BiosRulesHoldForEveryBiosRow)
{
    Add({kItemTypeBios, L"BIOS", 1, {}});
    UpdateItem* secondBios = Add({kItemTypeBios, L"BIOS EC", 2, {}});
    UpdateItem* romtool = Add({kItemTypeAP, L"Romtool", 3, {}});
    UpdateItem* tuner = Add({kItemTypeAP, L"Fan tuner", 4, {2}});
    UpdateItem* suite = Add({kItemTypeAP, L"Suite", 5, {1, 2}});
    UpdateItem* player = Add({kItemTypeAP, L"Player", 6, {4}});
    struct Case
    {
        const char* what;
        const UpdateItem* clicked;
        bool checking;
        Names expected;
    };
    // Suite lists indexes 1 and 2: BIOS is added, the utility follows right after it, then BIOS EC
    // is added without a second utility row.
    const Case cases[] = {
        {"the second BIOS image takes the utility", secondBios, true, {L"+Romtool"}},
        {"unchecking the utility drops both images", romtool, false, {L"-BIOS", L"-BIOS EC"}},
        {"a BIOS image as a dependency takes the utility", tuner, true,
         {L"+BIOS EC", L"+Romtool"}},
        {"two BIOS dependencies take the utility once", suite, true,
         {L"+BIOS", L"+Romtool", L"+BIOS EC"}},
        {"a dependency's own BIOS dependency is not followed", player, true, {L"+Fan tuner"}},
        {"unchecking a BIOS dependent leaves the rest", tuner, false, {}},
    };
    for (const Case& c : cases)
    {
        // Names the failing case in the test output, since all cases share one assertion line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Changes(*c.clicked, c.checking), c.expected);
    }
}

}  // namespace
