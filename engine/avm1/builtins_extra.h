#pragma once
// Installers of the built-ins that InstallStubs sets up before it fills in the remaining names.

namespace sonavel::avm1 {

class TVm;

void InstallAsNative(TVm& vm); // ASnative, ASSetNative


} // namespace sonavel::avm1
