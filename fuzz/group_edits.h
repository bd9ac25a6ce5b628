// Turns a fuzzer's input into edits of valid group-signature material.
//
// Random bytes are never a point of a group or a prime, so an input is a script instead: each edit names a field and
// changes it as its kind suggests, and all else stays valid. An edit is a field, an operation and two operand bytes.
#pragma once

#include "epid/known_answers.h"

#include <initializer_list>

namespace kiv::epid {

enum class Holds { Number, G1Point, G3Point, FreeBytes };

struct EditableField {
    ByteVector Scenario::*blob;
    size_t at;
    /// `Holds::FreeBytes` is the whole blob, whose length may change.
    size_t size;
    Holds holds = Holds::Number;
};

/// Applies the rest of `script`. Edits of a field that its blob is too short for do nothing.
void ApplyEdits(ByteReader script, std::span<const EditableField> fields, Scenario& scenario);

/// Ends the program unless `holds`.
void Require(bool holds);
void RequireOneOf(Status status, std::initializer_list<Status> allowed);

} // namespace kiv::epid
