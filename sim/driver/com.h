// COM objects from C++ classes: counted references, and C vtables whose unused slots abort.
//
// A class derives from Com<itself>, names its interfaces with EXPOSE in its constructor, and has for each of them a
// static Fill(vtable& table) that names the methods in use with IMPLEMENT. Such a method has the interface's
// parameters, after a Call& if it wants one.
//
// Objects never refer to each other, only to shared data such as a Device or a Surface. So every reference that is
// counted is the caller's.
#pragma once

#include "direct3d.h"

#include "call.h"

#include <algorithm>

namespace kiv::driver {

class Object;

/// What an interface pointer points to. Faces outlive their objects, so that a late call is recognised.
struct Face {
    const void* table;
    Object* object;
    const char* name;
    const GUID* iid;
};

class Object {
public:
    explicit Object(std::shared_ptr<Device> owner = nullptr) : device(std::move(owner)) {}
    Object(const Object&) = delete;
    virtual ~Object();

    /// The first interface exposed, without a new reference.
    void* Interface() const { return faces_.front(); }

    /// The live object behind an interface pointer, or null.
    static Object* Find(const void* pointer);
    static std::vector<std::string> LiveNames();

    /// The object behind an argument, which must be of that class and of this object's device.
    template <class T>
    T& Sibling(const void* pointer) const
    {
        T* sibling = dynamic_cast<T*>(Find(pointer));
        Require(sibling, "an argument is null, released or of another kind");
        Require(sibling->device == device, "an argument belongs to another device");
        return *sibling;
    }

    HRESULT QueryInterface(Call& call, const GUID& iid, void** out);
    ULONG AddRef() { return ++references_; }
    ULONG Release();

    const std::shared_ptr<Device> device;

protected:
    void AddFace(const char* name, const GUID& iid, const void* table);

private:
    std::vector<Face*> faces_;
    ULONG references_ = 1;
};

/// Makes an object and hands its one reference to the caller.
template <class T, class Interface, class... Arguments>
T& Create(Interface** out, Arguments&&... arguments)
{
    Required(out);
    T* object = new T(std::forward<Arguments>(arguments)...);
    *out = static_cast<Interface*>(object->Interface());
    return *object;
}

namespace binding {

enum class Logging {
    Plain,
    Detailed, ///< The method calls Call::Begin, with the detail.
    None,
};

template <size_t kSize>
struct Literal {
    constexpr Literal(const char (&literal)[kSize]) { std::copy_n(literal, kSize, text); }
    char text[kSize];
};

template <class Class, class Function>
Class* ClassOf(Function Class::*);

/// The last pointer to a pointer among a method's arguments is what it makes, and is null unless it succeeds.
template <class... Arguments>
void ClearOutput(Arguments... arguments)
{
    void* output = nullptr;
    [[maybe_unused]] const auto consider = [&]<class T>(T argument) {
        using Target = std::remove_pointer_t<T>;
        if constexpr (std::is_pointer_v<T> && std::is_pointer_v<Target> && !std::is_const_v<Target>) {
            // A handle follows the object that it belongs to.
            if (!output || !std::is_same_v<Target, HANDLE>)
                output = argument;
        }
    };
    (consider(arguments), ...);
    if (output)
        *static_cast<void**>(output) = nullptr;
}

template <Literal kName, auto kMethod, Logging kLogging, class Result, class Interface, class... Arguments>
Result WINAPI Invoke(Interface* self, Arguments... arguments)
{
    const Face& face = *reinterpret_cast<Face*>(self);
    constexpr bool kOfUnknown = std::is_same_v<decltype(ClassOf(kMethod)), Object*>;
    Call call({kOfUnknown ? "IUnknown" : face.name, kName.text, "", std::is_same_v<Result, HRESULT>},
              face.object ? face.object->device : nullptr);
    return call.Run<Result>([&]() -> Result {
        ClearOutput<std::remove_reference_t<Arguments>...>(arguments...);
        if constexpr (kLogging == Logging::Plain)
            call.Begin();
        Require(face.object, "the object has been released", E_UNEXPECTED);
        auto* object = static_cast<decltype(ClassOf(kMethod))>(face.object);
        if constexpr (std::is_invocable_v<decltype(kMethod), decltype(object), Call&, Arguments...>)
            return (object->*kMethod)(call, arguments...);
        else
            return (object->*kMethod)(arguments...);
    });
}

template <Literal kName, auto kMethod, Logging kLogging, class Result, class Interface, class... Arguments>
void Bind(Result(WINAPI*& slot)(Interface*, Arguments...))
{
    slot = Invoke<kName, kMethod, kLogging, Result, Interface, Arguments...>;
}

inline constexpr size_t kMaxSlots = 140;

/// Fills a vtable with IUnknown's methods, followed by slots that abort with their number.
void StartTable(void* table, size_t size);

} // namespace binding

template <class T>
class Com : public Object {
public:
    using Object::Object;

protected:
    using Self = T;

    template <class Table>
    void Expose(const char* name, const GUID& iid)
    {
        static_assert(sizeof(Table) <= binding::kMaxSlots * sizeof(void*));
        static const Table filled = [] {
            Table table;
            binding::StartTable(&table, sizeof table);
            if constexpr (requires { T::Fill(table); })
                T::Fill(table);
            return table;
        }();
        AddFace(name, iid, &filled);
    }
};

#define EXPOSE(Interface) Expose<Interface##Vtbl>(#Interface, IID_##Interface)
#define IMPLEMENT(Name) binding::Bind<#Name, &Self::Name, binding::Logging::Plain>(table.Name)
#define IMPLEMENT_DETAILED(Name) binding::Bind<#Name, &Self::Name, binding::Logging::Detailed>(table.Name)

} // namespace kiv::driver
