// Script API: SystemClock, Unix time stamps of the runtime's dates.
#include <cmath>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
// Gives scripts the runtime's current date and counts the milliseconds between s_Epoch and a date,
// refusing counts that do not fit an int64_t.
System::DateTime SystemClock::get_now() { return System::DateTime::get_Now(); }

int64_t SystemClock::ToUnixTimeMilliseconds(System::DateTime date)
{
    // Going to UTC first keeps a local date's zone offset out of the count.
    const System::TimeSpan sinceEpoch = System::DateTime::op_Subtraction(date.ToUniversalTime(), s_Epoch);
    // Halves round away from zero: 1.5 gives 2 and -1.5 gives -2.
    const double milliseconds = std::round(sinceEpoch.get_TotalMilliseconds());
    // Written negated so that NaN is refused too. The upper bound is exclusive because 2^63 itself
    // does not fit.
    if (!(milliseconds >= -9223372036854775808.0 && milliseconds < 9223372036854775808.0))
        ManagedRaiseFormat("System", "OverflowException", "%s", "Value was either too large or too small for an Int64.");
    return int64_t(milliseconds);
}

namespace
{
ManagedClassRegistration<SystemClock> s_SystemClock(
    kManagedEngineImageName, "VeltoEngine", "SystemClock", [](ManagedClassBuilder<SystemClock>& c) {
        c.StaticField("s_Epoch", &SystemClock::s_Epoch)
            .Method("get_now", &SystemClock::get_now)
            .Method("ToUnixTimeMilliseconds", &SystemClock::ToUnixTimeMilliseconds);
    });
}
}

VELTO_SCRIPT_API_UNIT(SystemClock)
