// Dumps of the mathematical objects on the standard output, for debugging. Nothing in the library calls them.
//
// Values print in the sizes of a 256-bit prime. A printer that runs out of memory stops the program with an assertion.
#pragma once

#include "epid/params.h"

namespace kiv::epid {

/// Groups of four octets, 32 to a line. With `reverse` a word array reads as its number.
void PrintHexBytes(const uint8_t* octets, int count, bool reverse);

/// The certificate's numbers; `params` may be null.
void Epid11PrintParams(const Epid11Params* params);

void PrintPrimeField(const PrimeField* field);
void PrintFiniteField(const FiniteField* field);
void PrintQuadFieldExt(const QuadFieldExt* field);

void PrintPFElement(const PFElement* element, const PrimeField* field);
void PrintPFXElement(const PFXElement* element, const FiniteField* field);
void PrintPFXQElement(const PFXQElement* element, const QuadFieldExt* field);

void PrintECPField(const ECPField* curve);
void PrintECFField(const ECFField* curve);

/// The affine coordinates; zeros at infinity.
void PrintPFECPoint(const PFECPoint* point, ECPField* curve);
void PrintPFXECPoint(const PFXECPoint* point, ECFField* curve);

} // namespace kiv::epid
