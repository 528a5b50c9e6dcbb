#include "PendingWorkSeal.h"

#include <shlwapi.h>

#include "ProtectedAccess.h"
#include "UniqueHandle.h"

namespace {

constexpr wchar_t kKeyValue[] = L"Key";
constexpr DWORD kHmacBytes = 32;
constexpr DWORD kSecurityBytes = 4096;
constexpr REGSAM kKeyAccess =
    KEY_QUERY_VALUE | KEY_SET_VALUE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;

bool AcquireProvider(CCryptContext& provider)
{
    return CryptAcquireContextW(provider.Put(), nullptr, nullptr, PROV_RSA_AES,
                                CRYPT_VERIFYCONTEXT) != FALSE;
}

std::string ToHex(const BYTE* bytes, DWORD count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (DWORD i = 0; i < count; ++i)
    {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

bool IsOwnKey(HKEY key)
{
    BYTE descriptor[kSecurityBytes];
    DWORD bytes = sizeof(descriptor);
    if (RegGetKeySecurity(key, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor,
                          &bytes) != ERROR_SUCCESS)
        return false;
    return IsProtectedDescriptor(descriptor);
}

// Opens the key, creating it protected. One found with another owner or
// list is deleted first and made again: someone may hold it open or know
// its value.
CRegKey OpenProtectedKey()
{
    CProtectedSecurity security(ProtectedKind::RegistryKey);
    if (!security.Attributes())
        return CRegKey();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        CRegKey key;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, kKeyAccess, security.Attributes(), key.Put(),
                            &disposition) != ERROR_SUCCESS)
            return CRegKey();
        if (disposition == REG_CREATED_NEW_KEY)
        {
            // Set again: not every registry applies what was given at creation.
            RegSetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              security.Attributes()->lpSecurityDescriptor);
            return key;
        }
        if (IsOwnKey(key.Get()))
            return key;
        key.Reset();
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, kPendingWorkKeyPath);
    }
    return CRegKey();
}

std::string MakeKey(HKEY key)
{
    CCryptContext provider;
    std::string secret(kPendingWorkKeyBytes, '\0');
    BYTE* bytes = reinterpret_cast<BYTE*>(&secret[0]);
    if (!AcquireProvider(provider) ||
        !CryptGenRandom(provider.Get(), kPendingWorkKeyBytes, bytes) ||
        RegSetValueExW(key, kKeyValue, 0, REG_BINARY, bytes, kPendingWorkKeyBytes) != ERROR_SUCCESS)
        return std::string();
    return secret;
}

}  // namespace

std::string HmacSha256Hex(const std::string& key, const void* data, DWORD bytes)
{
    // CryptoAPI takes an HMAC key as a plain-text blob of any algorithm
    // once it is marked as an HMAC key.
    std::string blob(sizeof(BLOBHEADER) + sizeof(DWORD), '\0');
    auto* header = reinterpret_cast<BLOBHEADER*>(&blob[0]);
    header->bType = PLAINTEXTKEYBLOB;
    header->bVersion = CUR_BLOB_VERSION;
    header->aiKeyAlg = CALG_RC2;
    const DWORD keyBytes = static_cast<DWORD>(key.size());
    memcpy(&blob[sizeof(BLOBHEADER)], &keyBytes, sizeof(keyBytes));
    blob += key;

    CCryptContext provider;
    CCryptKey hmacKey;
    CCryptHash hash;
    HMAC_INFO info = {};
    info.HashAlgid = CALG_SHA_256;
    BYTE mac[kHmacBytes];
    DWORD macBytes = sizeof(mac);
    const bool ok =
        AcquireProvider(provider) &&
        CryptImportKey(provider.Get(), reinterpret_cast<const BYTE*>(blob.data()),
                       static_cast<DWORD>(blob.size()), 0, CRYPT_IPSEC_HMAC_KEY, hmacKey.Put()) &&
        CryptCreateHash(provider.Get(), CALG_HMAC, hmacKey.Get(), 0, hash.Put()) &&
        CryptSetHashParam(hash.Get(), HP_HMAC_INFO, reinterpret_cast<const BYTE*>(&info), 0) &&
        CryptHashData(hash.Get(), static_cast<const BYTE*>(data), bytes, 0) &&
        CryptGetHashParam(hash.Get(), HP_HASHVAL, mac, &macBytes, 0) && macBytes == kHmacBytes;
    SecureZeroMemory(&blob[0], blob.size());
    return ok ? ToHex(mac, macBytes) : std::string();
}

std::string GetPendingWorkKey()
{
    CRegKey key = OpenProtectedKey();
    if (!key)
        return std::string();
    std::string secret(kPendingWorkKeyBytes, '\0');
    DWORD type = 0;
    DWORD bytes = kPendingWorkKeyBytes;
    if (RegQueryValueExW(key.Get(), kKeyValue, nullptr, &type, reinterpret_cast<BYTE*>(&secret[0]),
                         &bytes) == ERROR_SUCCESS &&
        type == REG_BINARY && bytes == kPendingWorkKeyBytes)
        return secret;
    return MakeKey(key.Get());
}
