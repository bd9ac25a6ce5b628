// Elements and points as big-endian octet strings.
//
// A prime-field value takes 32 octets. An extension's element is its values in storage order; a point is x, then y, and
// all zeros at infinity.
#pragma once

#include "epid/points.h"

namespace kiv::epid {

inline constexpr int kFieldBits = 256;
inline constexpr int kFieldWords = kFieldBits / kWordBits;
inline constexpr int kFieldBytes = kFieldBits / 8;
inline constexpr int kCubicDegree = 3;
inline constexpr int kFq3Words = kCubicDegree * kFieldWords;
inline constexpr int kFq3Bytes = kCubicDegree * kFieldBytes;
inline constexpr int kGtWords = 2 * kFq3Words;
inline constexpr int kGtBytes = 2 * kFq3Bytes;
/// Of G1 and of G3.
inline constexpr int kPointBytes = 2 * kFieldBytes;
inline constexpr int kG2PointBytes = 2 * kFq3Bytes;

/// Fills ⌈count/4⌉ words.
Status Epid11OctStrToBnu(const uint8_t* octets, int count, Word* words);
/// Writes ⌈count/4⌉ words; `kErrSize` when their value needs more octets.
Status Epid11BnuToOctStr(const Word* words, uint8_t* octets, int count);

/// `kErrSize` when the value does not fit.
Status Epid11WriteFqElem(const PFElement* element, uint8_t* octets, int count, const PrimeField* field);
/// The value is reduced. `kErrSize` for more than 32 octets.
Status Epid11ReadFqElem(const uint8_t* octets, int count, PFElement* element, PrimeField* field);

/// `kErrSize` unless `count` is the element's size.
Status Epid11WriteFq3Elem(const PFXElement* element, uint8_t* octets, int count, const FiniteField* field);
Status Epid11WriteGtElem(const PFXQElement* element, uint8_t* octets, int count, const QuadFieldExt* field);
/// Also `kErrBadArgument` for a value of q or more.
Status Epid11ReadGtElem(const uint8_t* octets, int count, PFXQElement* element, QuadFieldExt* field);

// The operations on points allocate working elements, or else answer `kErrElementAllocation`. They give each coordinate
// half of the octets, and answer `kErrSize` as the operations on elements do.

/// Serves G3 as well.
Status Epid11WriteG1Point(const PFECPoint* point, uint8_t* octets, int count, ECPField* curve);

/// The coordinates are reduced, and the point is not checked.
Status ReadUncheckedPoint(const uint8_t* octets, int count, PFECPoint* point, ECPField* curve);
/// The same, but `kErrNotInGroup` for a finite point outside the curve's group.
Status Epid11ReadG1Point(const uint8_t* octets, int count, PFECPoint* point, ECPField* curve);

/// `kErrInvalidPoint`, with nothing written, for a finite point outside the curve's group.
Status Epid11WriteG2Point(const PFXECPoint* point, uint8_t* octets, int count, ECFField* curve);
/// The same for g2 and w only, which go into every challenge. The check costs more than two pairings, so a point that
/// passes is marked `kPointChecked` and spared it from then on: its curve must be the same each time, and never change.
Status WriteCertifiedG2Point(PFXECPoint* point, uint8_t* octets, int count, ECFField* curve);

/// Whether `point` is a finite point of the curve's group.
bool IsInGroup(const PFECPoint* point, ECPField* curve);

} // namespace kiv::epid
