#pragma once

#include "browser/typedfile.h"

#include <cstdint>

class TFileFieldTyping;

// The tool's typing of a path into the file field it focused: only keys
// typed into that field, while the tool types, can attach a file. However
// the typing ends, the field is disarmed.
class TArmedTyping {
public:
    // A stock's photo step names where its files lie (see typedfile.h).
    TArmedTyping(TFileFieldTyping &typing, int32_t formIndex, int32_t elementIndex,
                 const TTypedScope &scope = {});
    ~TArmedTyping();
    TArmedTyping(const TArmedTyping &) = delete;
    TArmedTyping &operator=(const TArmedTyping &) = delete;

    // The typed path is attached, then the field disarmed; true when the
    // field took the file.
    bool End();

private:
    TFileFieldTyping &typing_;
};
