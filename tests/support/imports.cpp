// Redirecting a loaded module's imports.
#include "support/imports.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kiv::test {
namespace {

template <class T>
T* At(HMODULE module, DWORD offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

void Store(const std::vector<void**>& slots, void* function)
{
    for (void** slot : slots) {
        DWORD protection = 0;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
        *slot = function;
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
}

} // namespace

std::vector<void**> FindImportSlots(HMODULE module, const char* name)
{
    if (!module)
        module = GetModuleHandleW(nullptr);
    const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;

    std::vector<void**> slots;
    for (auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(module, imports); library->Name; ++library) {
        void** slot = At<void*>(module, library->FirstThunk);
        for (auto* entry = At<DWORD>(module, library->OriginalFirstThunk); *entry; ++entry, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL32(*entry))
                continue;
            if (std::strcmp(At<char>(module, *entry + offsetof(IMAGE_IMPORT_BY_NAME, Name)), name) == 0)
                slots.push_back(slot);
        }
    }
    return slots;
}

void Redirection::Install(HMODULE module, const char* name, void* replacement)
{
    slots_ = FindImportSlots(module, name);
    if (slots_.empty())
        throw std::runtime_error(std::string("the module does not import ") + name);
    original_ = *slots_.front();
    Store(slots_, replacement);
}

Redirection::~Redirection()
{
    Store(slots_, original_);
}

} // namespace kiv::test
