// What the files of the certificate parser share. Each sub-parser takes its element from the context's cursor.
#pragma once

#include "keyexchange/x509.h"

namespace kiv {

struct X509ParseContext {
    X509ParseHandle& handle;
    ByteReader cursor;

    X509Certificate& record() const { return *handle.record; }

    /// The same context, limited to the value of one element.
    X509ParseContext Within(Bytes value) const { return {handle, ByteReader(value)}; }

    template <class Record>
    X509Error Allocate(size_t count, std::span<Record>& records) const
    {
        Record* first = ArenaNew<Record>(handle.arena, static_cast<uint32_t>(count));
        X509_TRY(X509Require(first != nullptr, X509Error::OutOfMemory));
        records = {first, count};
        return X509Error::None;
    }

    /// Copies into the arena. A zero byte follows each copy.
    X509Error Keep(Bytes source, Bytes& copy) const;
    X509Error Keep(Bytes source, std::string_view& copy) const;
};

/// Checks the parameters of the algorithm `id`.
using X509ParameterReader = X509Error (*)(X509ParseContext& context, uint32_t id);

/// Without a reader, parameters that are present must be a NULL.
X509Error X509ParseAlgorithmId(X509ParseContext& context, uint32_t& id, OidTable table,
                               X509ParameterReader readParameters = nullptr);
X509Error X509ParseValidity(X509ParseContext& context);
X509Error X509ParseSubjectPublicKeyInfo(X509ParseContext& context);

/// The unique identifiers and the extensions: all that is left of the signed part.
X509Error X509ParseTbsTrailer(X509ParseContext& context);

} // namespace kiv
