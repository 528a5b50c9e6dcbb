// Update items made from the few fields a rule looks at, freed with the
// list: the fixture of the tests of the run's rules.
#pragma once

#include <initializer_list>
#include <vector>

#include "UpdateItem.h"
#include "WideText.h"

struct ItemSpec
{
    const wchar_t* pszName;  // also the title
    BYTE bType;
    LONG nIndex;
    std::vector<LONG> aDependence;
};

class CTestItems
{
public:
    explicit CTestItems(std::initializer_list<ItemSpec> specs)
    {
        for (const ItemSpec& spec : specs)
        {
            auto* item = new UpdateItem;
            CopyBounded(item->szName, spec.pszName);
            CopyBounded(item->szTitle, spec.pszName);
            item->bType = spec.bType;
            item->nIndex = spec.nIndex;
            for (size_t d = 0; d < spec.aDependence.size() && d < kMaxDependence; ++d)
                item->anDependence[d] = spec.aDependence[d];
            m_aItem.push_back(item);
        }
    }
    ~CTestItems() { ClearUpdateItemArray(m_aItem); }
    CTestItems(const CTestItems&) = delete;
    CTestItems& operator=(const CTestItems&) = delete;

    UpdateItemArray m_aItem;
};
