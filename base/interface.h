// The root of the library's interface classes: add-reference and release.
#pragma once

class IGsInterface {
public:
    virtual int AddRef() = 0;   // returns 0
    virtual int Release() = 0;  // deletes the object, returns 0

protected:
    ~IGsInterface() = default;
};
