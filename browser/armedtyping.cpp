/*
 * Scope guard: construction arms the file field, End attaches the typed path and disarms,
 * destruction drops any arming left.
 */
#include "browser/armedtyping.h"

#include "browser/filefieldtyping.h"

TArmedTyping::TArmedTyping(TFileFieldTyping &typing, int32_t formIndex, int32_t elementIndex,
                           const TTypedScope &scope)
    : typing_(typing)
{
    typing_.Arm(formIndex, elementIndex, scope);
}

TArmedTyping::~TArmedTyping()
{
    typing_.Drop();
}

bool TArmedTyping::End()
{
    return typing_.Disarm();
}
