// Keeping blobs in files. A name without a path lies in the current directory.
#pragma once

#include "crypto/status.h"
#include "epid/blobs.h"

namespace kiv::epid {

/// `name` unless that is null; else the type's own file name, or "invalidtype.dat" for a number that is no type.
const char* Epid11BlobFileName(Epid11BlobType type, const char* name);

/// Reads a whole file. `size` brings the buffer's size and takes the file's length. `kErrNullPointer` without a name or
/// `size`; `kErrFile`; `kErrNoMemory`, with the length reported and nothing read, when the buffer is too small;
/// `kErrMalformed` when it is large enough by `size`, but null.
crypto::Status Epid11ReadFile(const char* name, uint8_t* buffer, uint32_t* size);

/// `Epid11ReadFile` on the file that `Epid11BlobFileName` names.
crypto::Status Epid11LoadBlob(Epid11BlobType type, uint8_t* buffer, uint32_t* size, const char* name);

/// Replaces the file that `Epid11BlobFileName` names. `kErrFile`, also for a size of 0; a failed save may leave a
/// partial or empty file. `kErrNullPointer`, with the file untouched, for a null buffer of another size.
crypto::Status Epid11SaveBlob(Epid11BlobType type, const uint8_t* buffer, uint32_t size, const char* name);

} // namespace kiv::epid
