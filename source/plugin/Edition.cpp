/*
 * Decides by an exact, case-sensitive search of a fixed id list whether a parameter affects the
 * notes; null and any id outside the list give false.
 */
#include "plugin/Edition.h"

#include <cstring>

namespace vlk
{

bool shapesNotes(const char* paramId) noexcept
{
    static constexpr const char* kNoteParams[] = { "styleA", "styleB",  "fusion",   "chaos",      "mood",     "key",
                                                   "swing",  "density", "stutRate", "playTarget", "scaleLock" };
    if (paramId == nullptr)
        return false;
    for (const char* id : kNoteParams)
        if (std::strcmp(id, paramId) == 0)
            return true;
    return false;
}

} // namespace vlk
