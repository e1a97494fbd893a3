/*
 * Flattens up to two styles into an ordered list of parameter ids and values, which the
 * processor's timer writes to the host one by one.
 */
#include "plugin/SummonMirror.h"

namespace vlk
{

SummonMirror summonMirror(const Style* feel, const Style* lead) noexcept
{
    SummonMirror m;
    // Nine entries from feel and one from lead fill kMaxParams exactly, so a further add needs a
    // larger array.
    auto add = [&m](const char* id, float value) { m.params[static_cast<size_t>(m.count++)] = { id, value }; };

    if (feel != nullptr)
    {
        add("acidCut", feel->acidCut);
        add("acidRes", feel->acidRes);
        add("acidEnv", feel->acidEnv);
        add("acidDec", feel->acidDec);
        add("acidDrive", feel->acidDrive);
        // Plain values, not normalised: setParameterNotifying converts them to 0..1.
        add("kit", static_cast<float>(feel->kit));
        add("bassMode", static_cast<float>(feel->bassMode));
        add("mood", static_cast<float>(feel->mood));
    }
    if (lead != nullptr)
        add("leadMode", static_cast<float>(lead->leadMode));
    // The feel style's own swing, not the blend the summon stored in the pattern.
    if (feel != nullptr)
        add("swing", feel->swing);
    return m;
}

} // namespace vlk
