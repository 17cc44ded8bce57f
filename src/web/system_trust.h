// The certificate authorities the system trusts, trusted by the browser too.
#pragma once

#include <string>

// Makes NSS, with which the runtime checks certificates, trust what the system's store trusts (on
// Debian the authorities of update-ca-certificates), through p11-kit's trust module at `module`.
// Call it in the browser process before the runtime starts. Returns an empty string, or what went
// wrong: then only NSS's own roots and the user's database count, as without the call.
std::string trustSystemCertificates(const std::string &module);
