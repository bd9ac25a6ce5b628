// The scratch pool that every field and curve context carries, and the owner of a loan from it.
#pragma once

#include "epid/words.h"

namespace kiv::epid {

/// Takes `count` slots from the top of a context's pool. The pool is a stack, and its room is not checked.
template <class Context>
Word* PoolGet(int count, Context* context)
{
    Word* const top = context->pool_top;
    context->pool_top += count * context->PoolSlotLength();
    return top;
}

/// Gives back the `count` slots that were taken last.
template <class Context>
void PoolRelease(int count, Context* context)
{
    context->pool_top -= count * context->PoolSlotLength();
}

/// Adjacent, uninitialised slots of a context's pool, given back at the end of the scope.
template <class Context>
class Scratch {
public:
    Scratch(Context* context, int count) : context_(context), count_(count), words_(PoolGet(count, context)) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { PoolRelease(count_, context_); }

    /// As many slots as hold `length` words.
    static Scratch OfWords(Context* context, int length)
    {
        const int slot = context->PoolSlotLength();
        return Scratch(context, (length + slot - 1) / slot);
    }

    Word* operator[](int slot) const { return words_ + slot * context_->PoolSlotLength(); }

private:
    Context* context_;
    int count_;
    Word* words_;
};

} // namespace kiv::epid
