// System.security: the sandbox the movie plays in, and the cross-domain calls, which change
// nothing for a player that loads only local files.

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

NATIVE(SecuritySandboxType) { return vm.Host().SandboxType(); }
NATIVE(SecurityNothing) { return TValue(); }

} // namespace

void InstallSecurity(TVm& vm, TObject* system) {
    if (!system || system->FindOwn("security")) return;
    TObject* security = vm.NewObject();
    system->Define("security", security);
    // Read-only and asked of the host each time: the host knows the movie only once it plays.
    TProperty& p = security->SetOwn("sandboxType", TValue(), pfDontEnum | pfDontDelete);
    p.Virtual = true;
    p.Getter = vm.NewFunction(SecuritySandboxType);
    for (const char* name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"})
        vm.DefineNative(security, name, SecurityNothing);
}

} // namespace sonavel::avm1
