// The reference count of the seam's COM-shaped objects: AddRef, and Release
// deleting the object at 0.
#pragma once

#include <atomic>

#include "win32/types.h"

namespace gs {

template <class Interface>
class ComRefCounted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

}  // namespace gs
