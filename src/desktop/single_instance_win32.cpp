// Windows keeps a file in use from being deleted, so a second copy in the same folder cannot
// destroy the first one's session there: every start runs, as on the platform the program comes
// from.
#include "desktop/single_instance.h"

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    return Claim::First;
}

void SingleInstance::listen()
{
}

void SingleInstance::stopListening()
{
}
