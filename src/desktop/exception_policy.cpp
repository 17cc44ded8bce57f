#include "desktop/exception_policy.h"

void handleEscapedException(QObject *, std::exception_ptr)
{
    // Dropped, as the header says: the only place that would change if failures were ever reported.
}
