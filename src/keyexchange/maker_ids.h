// The identifiers that are private to Velor: its graphics adapter, its driver's interfaces and its certificates.
// Constants only. The GUIDs exist on Windows alone; the rest needs no Windows header.
#pragma once

#include <cstdint>

/// The arc below which Velor's key algorithms and certificate extensions lie. A macro, so that tables can append
/// to it.
#define VELOR_OID_ARC "2.25.112322078069919011"

namespace kiv {

inline constexpr uint32_t VELOR_PCI_VENDOR_ID = 0x5645;

/// What the lower-cased description of a Velor adapter contains.
inline constexpr char VELOR_ADAPTER_NAME[] = "velor";

/// The corporate type face, in which the branding strip is written. Windows substitutes another where it is missing.
inline constexpr wchar_t kVelorTypeFace[] = L"Velor Sans";

} // namespace kiv

#ifdef _WIN32

#include <guiddef.h>

namespace kiv {

/// The crypto type of the protected path on Direct3D 11, which also serves as its key-exchange type.
inline constexpr GUID kVelorCryptoTypeD3D11 = {
    0x0be61bcf, 0xf674, 0x43e8, {0x8d, 0x41, 0x56, 0x2c, 0xda, 0x21, 0xe0, 0x0c}};
/// The crypto type of the protected path on Direct3D 9Ex.
inline constexpr GUID kVelorCryptoTypeD3D9 = {
    0x227c5ec8, 0xb385, 0x49a4, {0xbc, 0x1e, 0xbd, 0x6a, 0x31, 0x61, 0x0e, 0x88}};

// The authenticated-channel queries that ask whether the protected session is alive.
inline constexpr GUID kVelorSessionStatusQueryD3D11 = {
    0x3cf99401, 0xe741, 0x42ea, {0x94, 0x36, 0x63, 0xd5, 0xb4, 0x0d, 0x21, 0xd6}};
inline constexpr GUID kVelorSessionStatusQueryD3D9 = {
    0xeee3b6f4, 0x199d, 0x42e6, {0xab, 0x29, 0x19, 0x5b, 0x78, 0x67, 0x05, 0xa5}};

// The driver functions 512, 525 and 526, as a crypto session's key-exchange call names them.
inline constexpr GUID kLumoKeyExchangeGuid = {
    0xd158a02b, 0x7272, 0x4163, {0x9e, 0x8c, 0x89, 0xca, 0x90, 0xca, 0x20, 0xff}};
inline constexpr GUID kLumoKeyExchangeHeavyGuid = {
    0xf9a72ee7, 0xffc1, 0x4d9e, {0xa0, 0x65, 0x67, 0x78, 0x10, 0x98, 0xda, 0x3c}};
inline constexpr GUID kLumoKeyExchangeIdGuid = {
    0x86ab5d8b, 0x19bb, 0x4039, {0xa0, 0x48, 0x40, 0xc5, 0x35, 0x5e, 0xf1, 0x8c}};
/// Every other driver function; its id travels in the data record.
inline constexpr GUID GUID_VELOR_PROPRIETARY_FUNCTION = {
    0x352a7da8, 0x8b63, 0x4c66, {0x84, 0xd4, 0x73, 0xbe, 0x4d, 0xbf, 0xfe, 0xb9}};

/// The DXVA2 decoder whose extension call reaches the protected path.
inline constexpr GUID kVelorDecoderGuid = {
    0xc45e7501, 0xe8c3, 0x4b12, {0xad, 0xb6, 0x18, 0x61, 0x1d, 0x24, 0xe9, 0x25}};
/// The key-exchange service of that decoder.
inline constexpr GUID kVelorDecoderKeyExchangeGuid = {
    0x5439c235, 0xa63c, 0x4bb1, {0xbd, 0xe0, 0x98, 0x61, 0x5c, 0x18, 0xc8, 0x58}};

/// The private input with which the driver is asked for new hardware-key data.
inline constexpr uint8_t kVelorHardwareKeyRequest[8] = {0x56, 0x48, 0x4b, 0x01, 0x00, 0x00, 0x00, 0x00};

} // namespace kiv

#endif
