// Whether a signed index is meant for this machine now: a replayed older
// index, one frozen past its expiry, one of the other channel or another
// model is refused even though its signature holds.
#pragma once

#include <windows.h>

#include "IndexDocument.h"

enum class IndexFreshness
{
    Fresh,
    Missing,       // no <issued> as the first element of <product>
    Malformed,     // a serial that is not a decimal number, a time not as written
    OtherChannel,  // published for the other folder
    OtherModel,    // published for another model
    Expired,       // expires at or before the machine's clock
    Replayed,      // a serial lower than this machine has already accepted
};

// "N": 1 to 19 decimal digits, nothing else.
bool ParseIssuedSerial(const std::wstring& text, ULONGLONG& serial);

// "YYYY-MM-DDThh:mm:ssZ", a valid UTC time, as a FILETIME count.
bool ParseIssuedTime(const std::wstring& text, ULONGLONG& time);

// Judges issued for the channel the run fetched from, the machine's model
// (any case), the highest serial accepted so far for them (0 for none) and
// the machine's clock now (FILETIME count). The same serial again is fresh.
// serial receives the index's serial when it parses.
IndexFreshness JudgeIndexFreshness(const IndexIssued& issued, const wchar_t* pszChannel,
                                   const wchar_t* pszModel, ULONGLONG nHighestSerial,
                                   ULONGLONG nNow, ULONGLONG& serial);
