#pragma once
// Common base of every object that a factory hands out by shared pointer: the
// pointer's deleter calls DeleteInstance, so the object is destroyed by the
// code that created it.

class VekDeleter {
public:
    virtual void DeleteInstance() = 0;

    struct deleter {
        void operator()(VekDeleter* p) const {
            if (p) p->DeleteInstance();
        }
    };

protected:
    virtual ~VekDeleter() = default;
};
