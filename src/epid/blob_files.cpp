// Keeping blobs in files.
#include "epid/blob_files.h"

#include "epid/objects.h"

#include <cstdio>
#include <iterator>

namespace kiv::epid {
namespace {

constexpr const char* kInvalidName = "invalidtype.dat";

/// By blob type.
constexpr const char* kFileNames[] = {
    "epid_paramcert.dat",      kInvalidName,
    "epid_grpprivkey.dat",     "epid_m_privkey.dat",
    "epid_m_comp_privkey.dat", "epid_basicsig.dat",
    "epid_precomputedsig.dat", "epid_m_precmp.dat",
    "epid_v_precmp.dat",       "epid_rootverifykey.dat",
    "epid_rootsignkey.dat",    "epid_sig.dat",
    "epid_grpcrt.dat",         "epid_keyrevlist.dat",
    "epid_sigrevlist.dat",     "epid_grprevlist.dat",
    "epid_m_partkey.dat",      "epid_prngstate.dat",
    "epid_usedgids.dat",       "epid_allowednames.dat",
    "epid_rekeyseed.dat",      "epid_comp_rekeyseed.dat",
};
static_assert(std::size(kFileNames) == static_cast<size_t>(Epid11BlobType::CompressedRekeySeed) + 1);

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

/// Unbuffered, since some blobs are private keys and the stream would free its copy unwiped.
File Open(const char* name, const char* mode)
{
    File file(std::fopen(name, mode));
    if (file)
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

} // namespace

const char* Epid11BlobFileName(Epid11BlobType type, const char* name)
{
    if (name)
        return name;
    const auto number = static_cast<size_t>(type);
    return number < std::size(kFileNames) ? kFileNames[number] : kInvalidName;
}

Status Epid11ReadFile(const char* name, uint8_t* buffer, uint32_t* size)
{
    if (!name || !size)
        return kErrNullPointer;
    const File file = Open(name, "rb");
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return kErrFile;
    const long end = std::ftell(file.get());
    if (end < 0 || static_cast<uint64_t>(end) > kLargestBuffer || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return kErrFile;

    const auto length = static_cast<uint32_t>(end);
    if (length > *size) {
        *size = length;
        return kErrNoMemory;
    }
    if (!buffer)
        return kErrMalformed;
    if (std::fread(buffer, 1, length, file.get()) != length)
        return kErrFile;
    *size = length;
    return kOk;
}

Status Epid11LoadBlob(Epid11BlobType type, uint8_t* buffer, uint32_t* size, const char* name)
{
    return Epid11ReadFile(Epid11BlobFileName(type, name), buffer, size);
}

Status Epid11SaveBlob(Epid11BlobType type, const uint8_t* buffer, uint32_t size, const char* name)
{
    if (!buffer && size != 0)
        return kErrNullPointer;
    File file = Open(Epid11BlobFileName(type, name), "wb");
    if (!file)
        return kErrFile;
    const bool written = size != 0 && std::fwrite(buffer, size, 1, file.get()) == 1;
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed ? kOk : kErrFile;
}

} // namespace kiv::epid
