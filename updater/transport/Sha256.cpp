/*
 * Hashes data in pieces through a CryptoAPI hash object, and whole files by reading them from the
 * first byte in blocks of kReadBytes. Start acquires a verify-only provider once and creates a new
 * hash on each call, Add feeds it, and Finish reads the 32-byte value.
 */
#include "Sha256.h"

#include <vector>

namespace {

constexpr DWORD kReadBytes = 1 << 20;

}  // namespace

bool CSha256::Start()
{
    m_hash.Reset();
    // The provider is acquired only on the first Start; later calls keep it and replace only the
    // hash.
    if (!m_provider &&
        !CryptAcquireContextW(m_provider.Put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return false;
    return CryptCreateHash(m_provider.Get(), CALG_SHA_256, 0, 0, m_hash.Put()) != FALSE;
}

bool CSha256::Add(const void* data, size_t bytes)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    while (bytes > 0)
    {
        // CryptHashData takes a DWORD length, so larger inputs go in steps of at most kReadBytes:
        // 2.5 MiB is hashed as 1 MiB, 1 MiB, then 0.5 MiB.
        DWORD step = bytes > kReadBytes ? kReadBytes : static_cast<DWORD>(bytes);
        if (!CryptHashData(m_hash.Get(), p, step, 0))
            return false;
        p += step;
        bytes -= step;
    }
    return true;
}

bool CSha256::Finish(Sha256Digest& digest)
{
    DWORD length = static_cast<DWORD>(digest.size());
    // Succeeds only when the provider reports exactly the 32 bytes the digest holds.
    return CryptGetHashParam(m_hash.Get(), HP_HASHVAL, digest.data(), &length, 0) &&
           length == digest.size();
}

bool HashFileSha256(const wchar_t* path, Sha256Digest& digest, ULONGLONG& bytes)
{
    bytes = 0;
    CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file && HashFileSha256(file.Get(), digest, bytes);
}

bool HashFileSha256(HANDLE file, Sha256Digest& digest, ULONGLONG& bytes)
{
    bytes = 0;
    LARGE_INTEGER start = {};
    CSha256 hash;
    // Rewinds first, so a handle that was already read from still hashes the whole file.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !hash.Start())
        return false;
    std::vector<BYTE> buffer(kReadBytes);
    for (;;)
    {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), kReadBytes, &read, nullptr))
            return false;
        if (read == 0)
            break;
        if (!hash.Add(buffer.data(), read))
            return false;
        // On a failure, bytes holds the count hashed up to that point.
        bytes += read;
    }
    return hash.Finish(digest);
}
