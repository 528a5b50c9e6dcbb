// An update index held in memory: the bytes whose signature was checked are
// the bytes that are parsed, and the facts of its publication (<issued>)
// are read from the same document.
#pragma once

#include <windows.h>
#include <msxml2.h>

#include <string>

#include "ComPtr.h"

// Loads the index from bytes. A document type declaration is refused before
// the reader sees it: an index never has one, and its entities could make a
// small file expand without end or reach for other files.
bool LoadIndexDocument(const std::string& bytes, CComPtr<IXMLDOMDocument>& document);

// The attributes of the root's first element child when that is <issued>;
// bPresent false otherwise. Values are as written (checked by the caller).
struct IndexIssued
{
    bool bPresent = false;
    std::wstring strSerial;
    std::wstring strExpires;
    std::wstring strChannel;
    std::wstring strModel;
};
IndexIssued ReadIndexIssued(IXMLDOMDocument* document);
