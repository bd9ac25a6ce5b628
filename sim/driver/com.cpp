// The pool of faces, IUnknown, and the slots that abort.
#include "com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kiv::driver {
namespace {

/// Handed out in turn, so that a released face stays unused for as long as possible.
std::array<Face, 8192> g_faces;
size_t g_next_face = 0;

Face& FreeFace()
{
    // The search goes on from the face after the last one given out and wraps from 8191 to 0. A
    // face counts as taken only once AddFace has filled in its object.
    for (size_t tried = 0; tried < g_faces.size(); ++tried) {
        Face& face = g_faces[g_next_face];
        g_next_face = (g_next_face + 1) % g_faces.size();
        if (!face.object)
            return face;
    }
    throw Refusal{E_OUTOFMEMORY, "thousands of objects are still referenced"};
}

template <size_t kSlot>
void WINAPI UnusedSlot(const Face* face)
{
    std::fprintf(stderr, "The simulated driver has no method in slot %u of %s.\n", unsigned{kSlot}, face->name);
    std::fflush(stderr);
    std::abort();
}

template <size_t... kSlots>
constexpr auto UnusedSlots(std::index_sequence<kSlots...>)
{
    return std::array{&UnusedSlot<kSlots>...};
}

} // namespace

Object::~Object()
{
    // Only the object is cleared. The table and name stay, so a call through a stale pointer still
    // reaches binding::Invoke, which sees the null and refuses.
    for (Face* face : faces_)
        face->object = nullptr;
}

void Object::AddFace(const char* name, const GUID& iid, const void* table)
{
    faces_.push_back(&FreeFace());
    *faces_.back() = {table, this, name, &iid};
}

Object* Object::Find(const void* pointer)
{
    // The subtraction is unsigned, so a pointer below the array, null included, wraps to a huge
    // offset and fails the same test as one beyond it. The remainder rejects pointers into the
    // middle of a face.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(g_faces.data());
    return offset < sizeof g_faces && offset % sizeof(Face) == 0 ? g_faces[offset / sizeof(Face)].object : nullptr;
}

std::vector<std::string> Object::LiveNames()
{
    std::vector<std::string> names;
    for (const Face& face : g_faces) {
        // An object with several faces is listed once, under its first.
        if (face.object && face.object->Interface() == &face)
            names.emplace_back(face.name);
    }
    return names;
}

HRESULT Object::QueryInterface(Call& call, const GUID& iid, void** out)
{
    // IUnknown matches the first face whichever face was asked, so an object has one identity, as
    // COM demands.
    const auto found = std::find_if(faces_.begin(), faces_.end(),
                                    [&](const Face* face) { return iid == *face->iid || iid == IID_IUnknown; });
    call.Begin(found == faces_.end() ? "" : (*found)->name);
    if (found == faces_.end())
        return E_NOINTERFACE;
    Required(out) = *found;
    AddRef();
    return S_OK;
}

ULONG Object::Release()
{
    // The count is copied because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

void binding::StartTable(void* table, size_t size)
{
    static constexpr auto kUnused = UnusedSlots(std::make_index_sequence<kMaxSlots>());
    // Expose has checked that `size` is within kMaxSlots. IUnknown's three slots are laid over
    // this afterwards.
    std::memcpy(table, kUnused.data(), size);

    IUnknownVtbl unknown;
    Bind<"QueryInterface", &Object::QueryInterface, Logging::Detailed>(unknown.QueryInterface);
    Bind<"AddRef", &Object::AddRef, Logging::None>(unknown.AddRef);
    Bind<"Release", &Object::Release, Logging::None>(unknown.Release);
    std::memcpy(table, &unknown, sizeof unknown);
}

} // namespace kiv::driver
