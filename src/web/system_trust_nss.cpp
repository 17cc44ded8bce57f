#include "web/system_trust.h"

#include <nss.h>
#include <prerror.h>
#include <secmod.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string nssError()
{
    const char *text = PR_ErrorToString(PR_GetError(), PR_LANGUAGE_I_DEFAULT);
    return text && *text ? text : "error " + std::to_string(PR_GetError());
}

}  // namespace

std::string trustSystemCertificates(const std::string &module)
{
    // NSS is opened once per process, and the runtime's later opening keeps what it finds: the
    // user's database, as the runtime would open it, but read-only, so that nothing is written
    // outside the program's folders; without one, none.
    if (!NSS_IsInitialized()) {
        const char *home = std::getenv("HOME");
        const std::filesystem::path database = std::filesystem::path(home ? home : "") / ".pki/nssdb";
        std::error_code error;
        const bool opened = home && *home && std::filesystem::exists(database / "cert9.db", error) &&
                            NSS_Init(("sql:" + database.string()).c_str()) == SECSuccess;
        if (!opened && NSS_NoDB_Init(nullptr) != SECSuccess)
            return "NSS cannot be opened: " + nssError();
    }
    std::string spec = "name=\"System trust\" library=\"" + module + "\"";
    SECMODModule *trust = SECMOD_LoadUserModule(spec.data(), nullptr, PR_FALSE);
    const bool loaded = trust && trust->loaded;
    const std::string problem = loaded ? std::string() : module + " cannot be loaded: " + nssError();
    if (trust)
        SECMOD_DestroyModule(trust);  // the module stays loaded; this was our reference
    return problem;
}
