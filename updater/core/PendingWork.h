// The pending-work file "process.xml": the chosen items not yet installed
// when the machine restarts or the product's own setup takes over. It uses
// the index's element vocabulary and is read back through the index parser.
#pragma once

#include <windows.h>

#include <string>

#include "UpdateCatalogue.h"
#include "UpdateItem.h"

// The file's text without its FF FE mark: the product line and each item's
// lines, CR LF line ends, every line at most 1023 characters. Texts are
// escaped so that the parser gives them back unchanged; a text too long for
// its line is cut at a whole character.
std::wstring FormatPendingWork(const wchar_t* modelName, int runMode, LANGID userLangId,
                               const UpdateItemArray& items);

// The seal line and the closing line that end a file whose earlier bytes
// are sealedBytes. The seal is an empty element, which the index parser
// passes over, carrying the HMAC-SHA256 under key of those bytes. Empty
// without a key.
std::string PendingWorkSeal(const std::string& sealedBytes, const std::string& key);

// The file's bytes for a text of FormatPendingWork: FF FE, the text, and
// the seal before its closing line.
std::string SealPendingWork(const std::wstring& text, const std::string& key);

// True when file ends in the seal that key gives for its earlier bytes.
bool IsPendingWorkSealed(const std::string& file, const std::string& key);

// Writes programFolder\process.xml from the catalogue's items, sealed with
// the machine's key and readable but not writable by Users, replacing any
// earlier file in one step: a crash leaves the old file or the new one.
// False (and nothing changed) when the file could not be written or sealed.
bool WritePendingWork(const wchar_t* programFolder, const wchar_t* modelName,
                      const CUpdateCatalogue& catalogue);

// At the start of a run: first removes a Temp folder that is not
// protected (IsProtectedFolder). Then reports in found whether
// programFolder\process.xml exists and reads its items into the catalogue
// (no operating-system check: they were chosen on this system). A file
// without a valid seal is not read: it is deleted with the Temp folder, one
// failure record goes to the history and found is FALSE. TRUE when that
// produced at least one item.
BOOL LoadPendingWork(const wchar_t* programFolder, const wchar_t* modelName,
                     CUpdateCatalogue& catalogue, BOOL& found);

// Removes programFolder\Temp with everything in it.
void RemoveTempFolder(const wchar_t* programFolder);

// Removes the index and its signature from programFolder\Temp: a run that
// ends never leaves them for the next one.
void RemoveIndexFiles(const std::wstring& indexPath);

// Deletes programFolder\process.xml and a half-written copy of it.
void DeletePendingWork(const wchar_t* programFolder);

// Removes the folder of a downloaded package (its item's own folder), but
// only when it lies directly below programFolder\Temp.
void RemoveItemFolder(const wchar_t* programFolder, const wchar_t* packagePath);
