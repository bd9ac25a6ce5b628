// The parts of event writing that need no template.
#include "trace/trace.h"

namespace kiv::trace {

void FieldList::Add(const field::Sides& sides)
{
    for (const int32_t& side : sides.wire)
        fields_[count_++] = {&side, sizeof side};
}

void FieldList::Add(const State& state)
{
    Add(field::UnicodeString(state.text));
}

void FieldList::Add(const Msg& message)
{
    fields_[count_++] = {&message, sizeof message};
}

void FieldList::Add(const Fn& function)
{
    fields_[count_++] = {&function, sizeof function};
}

uint32_t Scope::Exit(uint32_t status) const
{
    Exit(ev::StatusExit, status);
    return status;
}

long Scope::Exit(long hr) const
{
    Exit(ev::HResultExit, hr);
    return hr;
}

} // namespace kiv::trace
